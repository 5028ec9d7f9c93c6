/*
 * Wraps a line edit and a pair of arrow buttons in one control. An arrow click or an up or down
 * key ends in Spin, which reads the number out of the text, adds the step and writes it back
 * through SetSpinNumber. A changed text, typed or set by code, comes back through textChanged as a
 * queued report. The areas are computed in resizeEvent and applied by PlaceInner, which also runs
 * when spin mode is set or the control is shown.
 */
#include "controls/CEditEx.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace controls
{

namespace
{

// The leading decimal number of a text (after blanks, with an optional sign),
// 0 when there is none; saturated at the ends of int.
qint64 LeadingNumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    qint64 value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        // Clamping after each digit keeps the product far from overflowing qint64, however long
        // the run of digits is. The cap is one above the int maximum, 2147483648, so that its
        // negation is exactly the int minimum.
        value = std::min<qint64>(value, qint64(std::numeric_limits<int>::max()) + 1);
    }
    return negative ? -value : value;
}

QToolButton *MakeArrow(Qt::ArrowType arrow, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    // A click on an arrow leaves the keyboard focus in the edit.
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return button;
}

} // namespace

CEditEx::CEditEx(QWidget *parent, int number) : QWidget(parent)
{
    SetControlNumber(number);
    m_edit = new QLineEdit(this);
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    m_spin = new QWidget(this);
    auto *layout = new QVBoxLayout(m_spin);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up = MakeArrow(Qt::UpArrow, m_spin);
    m_down = MakeArrow(Qt::DownArrow, m_spin);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    m_spin->hide();
    connect(m_up, &QToolButton::clicked, this, [this] { Spin(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Spin(-1); });
    // Posted: the dialog hears of the change after the edit has finished
    // with it; a report still queued when this control goes is dropped.
    connect(
        m_edit, &QLineEdit::textChanged, this, [this] { Report(kNotifyEditChanged, this); },
        Qt::QueuedConnection);
}

void CEditEx::SetWindowText(const QString &text)
{
    m_edit->setText(text);
}
QString CEditEx::GetWindowText() const
{
    return m_edit->text();
}
void CEditEx::SetReadOnly(bool readOnly)
{
    m_edit->setReadOnly(readOnly);
}

void CEditEx::SetPasswordChar(QChar character)
{
    m_edit->setEchoMode(character.isNull() ? QLineEdit::Normal : QLineEdit::Password);
}

void CEditEx::SetLimitText(int characters)
{
    m_edit->setMaxLength(characters > 0 ? characters : 32767);
}

void CEditEx::SetSpinMode(bool on)
{
    m_spinMode = on;
    PlaceInner();
}

void CEditEx::SetSpinLimits(int minimum, int maximum)
{
    m_spinMinimum = minimum;
    m_spinMaximum = maximum;
}

void CEditEx::SetSpinNumber(int number)
{
    if (m_spinMode && number >= m_spinMinimum && number <= m_spinMaximum)
        m_edit->setText(QString::number(number));
}

void CEditEx::Spin(int step)
{
    // Text without a leading number counts as 0, so up on an empty edit gives 1 if the limits
    // allow it. The sum is 64-bit, so a step past either end of int is rejected by the range check
    // before the cast.
    const qint64 next = LeadingNumber(m_edit->text()) + step;
    if (next >= m_spinMinimum && next <= m_spinMaximum)
        SetSpinNumber(static_cast<int>(next));
}

void CEditEx::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    m_editArea = QRect(0, 0, w, h);
    // A square as high as the control: at 100 by 20 it is (80, 0, 20, 20), and spin mode leaves
    // the edit 80 pixels.
    m_spinArea = QRect(w - h, 0, h, h);
    PlaceInner();
}

void CEditEx::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    PlaceInner();
}

void CEditEx::PlaceInner()
{
    QRect edit = m_editArea;
    // A control narrower than it is high would give a negative width, hence the floor at 0.
    if (m_spinMode)
        edit.setWidth(std::max(0, edit.width() - m_spinArea.width()));
    m_edit->setGeometry(edit);
    m_spin->setGeometry(m_spinArea);
    m_spin->setVisible(m_spinMode);
}

bool CEditEx::eventFilter(QObject *watched, QEvent *event)
{
    // The arrow keys in the edit work the arrows.
    if (watched == m_edit && m_spinMode && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Spin(key == Qt::Key_Up ? 1 : -1);
            // Consumed even when the limits stopped the step, so the line edit does not act on the
            // key as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace controls
