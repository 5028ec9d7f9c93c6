/*
 * Builds a message box from a flag word: an optional icon, the text, optional details and a row of
 * buttons. AddButtons fills m_choices, from which the constructor then picks the default button,
 * and settles what Escape returns. A clicked button ends the dialog through done() with its own
 * result, which is what exec() returns.
 */
#include "skin/dialogs/CSkinMessageBox.h"

#include "skin/dialogs/StandardMessageBox.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace skin
{

namespace
{

constexpr int kMinTextWidth = 300;
constexpr int kMaxTextWidth = 560;
constexpr int kIconSize = 32;

// `text` is the untranslated literal; AddButtons passes it through tr().
struct ButtonText {
    int result;
    const char *text;
};

std::vector<ButtonText> ButtonsOf(unsigned flags)
{
    // The order here is both the order in the row and the index the default-button flag counts by.
    // An unknown value gives a single OK, so the list is never empty and the constructor can fall
    // back on entry 0.
    switch (flags & kMbButtonMask) {
    case kMbOkCancel:
        return {{kIdOk, "OK"}, {kIdCancel, "Cancel"}};
    case kMbAbortRetryIgnore:
        return {{kIdAbort, "Abort"}, {kIdRetry, "Retry"}, {kIdIgnore, "Ignore"}};
    case kMbYesNoCancel:
        return {{kIdYes, "Yes"}, {kIdNo, "No"}, {kIdCancel, "Cancel"}};
    case kMbYesNo:
        return {{kIdYes, "Yes"}, {kIdNo, "No"}};
    case kMbRetryCancel:
        return {{kIdRetry, "Retry"}, {kIdCancel, "Cancel"}};
    case kMbOkOpenFolder:
        return {{kIdOk, "OK"}, {kIdOpenFolder, "Open folder"}};
    default:
        return {{kIdOk, "OK"}};
    }
}

// A round sign in the skin's colours: its colour and its mark.
QPixmap IconOf(unsigned flags)
{
    QColor colour;
    QColor ink = Qt::white;
    QString mark;
    switch (flags & kMbIconMask) {
    case kMbIconError:
        colour = QColor(0xE5, 0x48, 0x4D);
        mark = QStringLiteral("\u2715");
        break;
    case kMbIconQuestion:
        colour = QColor(0x3D, 0x9B, 0xFF);
        mark = QStringLiteral("?");
        break;
    case kMbIconWarning:
        colour = QColor(0xF5, 0xA5, 0x24);
        ink = QColor(0x1C, 0x1F, 0x24);
        mark = QStringLiteral("!");
        break;
    case kMbIconInformation:
        colour = QColor(0x3D, 0x9B, 0xFF);
        mark = QStringLiteral("i");
        break;
    default:
        // A null pixmap tells the constructor to leave out the icon label, so the text starts at
        // the left edge.
        return {};
    }
    QPixmap icon(kIconSize, kIconSize);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // One pixel of margin keeps the smoothed edge of the circle inside the pixmap.
    painter.drawEllipse(QRectF(1, 1, kIconSize - 2, kIconSize - 2));
    QFont font = painter.font();
    font.setBold(true);
    // 32 * 5 / 8 gives a mark 20 pixels high, tied to the icon's size rather than to the screen's
    // resolution.
    font.setPixelSize(kIconSize * 5 / 8);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRect(0, 0, kIconSize, kIconSize), Qt::AlignCenter, mark);
    return icon;
}

// Long paths and names in a message may break after their separators, so
// that the box keeps a readable width and shows every character.
QString Breakable(const QString &text)
{
    QString breakable;
    breakable.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        breakable += c;
        // U+200B has no width but permits a line break after it. "a/b_c" gets two of them, which
        // Text() takes out again.
        if (c == u'/' || c == u'_' || c == u'\\')
            breakable += QChar(0x200B);
    }
    return breakable;
}

} // namespace

CSkinMessageBox::CSkinMessageBox(const QString &text, const QString &caption, unsigned flags,
                                 const QString &details, QWidget *parent)
    : CFramedDialog(parent)
{
    setWindowTitle(caption);
    auto *message = new QHBoxLayout;
    message->setSpacing(14);
    const QPixmap icon = IconOf(flags);
    if (!icon.isNull()) {
        auto *sign = new QLabel(this);
        sign->setPixmap(icon);
        sign->setFixedSize(kIconSize, kIconSize);
        message->addWidget(sign, 0, Qt::AlignTop);
    }
    // Rich text goes in unchanged, because a break character after each '/' or '_' would also land
    // inside tags and link targets.
    const bool rich = flags & kMbRichText;
    m_text = new QLabel(rich ? text : Breakable(text), this);
    m_text->setTextFormat(rich ? Qt::RichText : Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // As wide as the longest line, so that short messages keep their lines
    // and long ones wrap at a readable width.
    int widest = 0;
    const QFontMetrics metrics(m_text->font());
    if (rich)
        widest = m_text->sizeHint().width();
    else
        for (const QString &line : text.split(u'\n'))
            widest = std::max(widest, metrics.horizontalAdvance(line));
    // The width follows the longest line plus 4 pixels, within the limits: 200 gives 300, 400
    // gives 404, 900 gives 560 and wraps.
    m_text->setMinimumWidth(std::clamp(widest + 4, kMinTextWidth, kMaxTextWidth));
    m_text->setMaximumWidth(kMaxTextWidth);
    message->addWidget(m_text, 1);
    Body()->addLayout(message);

    // Created before the details, because AddDetails puts its toggle into this row and its text
    // box into the body above it. The stretch added next pushes the answer buttons to the right.
    auto *row = new QHBoxLayout;
    if (!details.isEmpty())
        AddDetails(details, row);
    row->addStretch(1);
    Body()->addLayout(row);
    AddButtons(flags);
    for (const Choice &choice : m_choices)
        row->addWidget(choice.button);
    // A field value of 0x100 gives index 1, the second button. An index past the end, such as 2 in
    // an OK/Cancel box, falls back to the first button.
    const size_t defaultIndex = (flags & kMbDefButtonMask) >> 8;
    m_default = m_choices[defaultIndex < m_choices.size() ? defaultIndex : 0].button;
    m_default->setDefault(true);
    m_default->setFocus();
    // Ties the window to its layout's size hint, so it grows and shrinks as the details open and
    // close, and the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void CSkinMessageBox::AddButtons(unsigned flags)
{
    const std::vector<ButtonText> texts = ButtonsOf(flags);
    for (const ButtonText &entry : texts) {
        auto *button = new QPushButton(tr(entry.text), this);
        // The focused button is the one Enter presses; the default one has
        // the focus first.
        button->setAutoDefault(true);
        const int result = entry.result;
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        m_choices.push_back({button, result});
        // The first button that qualifies wins: in an OK/Open folder box both do, and OK stays. In
        // a Yes/No box none does, which leaves 0.
        if (result == kIdCancel || texts.size() == 1 || (flags & kMbButtonMask) == kMbOkOpenFolder)
            m_escapeResult = m_escapeResult ? m_escapeResult : result;
    }
}

void CSkinMessageBox::AddDetails(const QString &details, QHBoxLayout *row)
{
    m_details = new QPlainTextEdit(details, this);
    m_details->setReadOnly(true);
    m_details->setVisible(false);
    m_details->setFixedHeight(120);
    Body()->addWidget(m_details);
    auto *toggle = new QPushButton(tr("Details"), this);
    toggle->setCheckable(true);
    // Keeps the toggle from becoming the default button when it has the focus, so Enter still goes
    // to an answer.
    toggle->setAutoDefault(false);
    connect(toggle, &QPushButton::toggled, m_details, &QWidget::setVisible);
    row->addWidget(toggle);
}

QPushButton *CSkinMessageBox::Button(int result) const
{
    for (const Choice &choice : m_choices)
        if (choice.result == result)
            return choice.button;
    return nullptr;
}

QString CSkinMessageBox::Text() const
{
    // Gives back the text without the added break characters; any U+200B the caller's own text
    // held is lost as well.
    return m_text->text().remove(QChar(0x200B));
}

void CSkinMessageBox::reject()
{
    // QDialog calls reject() for Escape and also for a window close, so with a result of 0 both
    // leave the box open until a button is chosen.
    if (m_escapeResult != 0)
        done(m_escapeResult);
}

} // namespace skin
