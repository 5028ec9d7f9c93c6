#include "skin/dialogs/StandardMessageBox.h"

#include <QAbstractButton>
#include <QIcon>
#include <QMessageBox>
#include <QPalette>

#include <utility>
#include <vector>

namespace skin
{

namespace
{

MessageBoxHook &Hook()
{
    static MessageBoxHook hook;
    return hook;
}

struct ButtonRow {
    QMessageBox::StandardButton button;
    int result;
};

std::vector<ButtonRow> ButtonsOf(unsigned flags)
{
    switch (flags & kMbButtonMask) {
    case kMbOkCancel:
        return {{QMessageBox::Ok, kIdOk}, {QMessageBox::Cancel, kIdCancel}};
    case kMbAbortRetryIgnore:
        return {
            {QMessageBox::Abort, kIdAbort}, {QMessageBox::Retry, kIdRetry}, {QMessageBox::Ignore, kIdIgnore}};
    case kMbYesNoCancel:
        return {{QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}, {QMessageBox::Cancel, kIdCancel}};
    case kMbYesNo:
        return {{QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}};
    case kMbRetryCancel:
        return {{QMessageBox::Retry, kIdRetry}, {QMessageBox::Cancel, kIdCancel}};
    default:
        return {{QMessageBox::Ok, kIdOk}};
    }
}

QMessageBox::Icon IconOf(unsigned flags)
{
    switch (flags & kMbIconMask) {
    case kMbIconError:
        return QMessageBox::Critical;
    case kMbIconQuestion:
        return QMessageBox::Question;
    case kMbIconWarning:
        return QMessageBox::Warning;
    case kMbIconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The dark skin's colours: a message box comes up over skinned windows and
// would otherwise be the toolkit's light grey.
QPalette DarkPalette(QPalette palette)
{
    const QColor window(0x1C, 0x1F, 0x24), panel(0x26, 0x2A, 0x31), raised(0x34, 0x3A, 0x43);
    const QColor text(0xF2, 0xF4, 0xF7), disabled(0x5C, 0x63, 0x70), accent(0x3D, 0x9B, 0xFF);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor ink = group == QPalette::Disabled ? disabled : text;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, ink);
        palette.setColor(group, QPalette::Base, panel);
        palette.setColor(group, QPalette::AlternateBase, raised);
        palette.setColor(group, QPalette::Text, ink);
        palette.setColor(group, QPalette::Button, raised);
        palette.setColor(group, QPalette::ButtonText, ink);
        palette.setColor(group, QPalette::Highlight, accent);
        palette.setColor(group, QPalette::HighlightedText, text);
        palette.setColor(group, QPalette::Light, raised.lighter(130));
        palette.setColor(group, QPalette::Midlight, raised.lighter(115));
        palette.setColor(group, QPalette::Mid, panel);
        palette.setColor(group, QPalette::Dark, window.darker(130));
        palette.setColor(group, QPalette::Shadow, Qt::black);
    }
    return palette;
}

} // namespace

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook)
{
    return std::exchange(Hook(), std::move(hook));
}

int ShowMessageBox(QWidget *owner, const QString &text, const QString &caption, unsigned flags,
                   const QString &details)
{
    if (const MessageBoxHook &hook = Hook())
        return hook(owner, text, caption, flags);

    QMessageBox box(IconOf(flags), caption, text, QMessageBox::NoButton, owner);
    const std::vector<ButtonRow> rows = ButtonsOf(flags);
    QMessageBox::StandardButtons buttons;
    for (const ButtonRow &row : rows)
        buttons |= row.button;
    box.setStandardButtons(buttons);
    if (!details.isEmpty())
        box.setDetailedText(details);
    box.setPalette(DarkPalette(box.palette()));
    // Plain words on the buttons, as on every other button of the player.
    for (QAbstractButton *button : box.buttons())
        button->setIcon(QIcon());
    const size_t defaultIndex = (flags & kMbDefButtonMask) >> 8;
    box.setDefaultButton(rows[defaultIndex < rows.size() ? defaultIndex : 0].button);
    // Escape and the close box: Cancel where there is one, else the only
    // button (Yes/No and Abort/Retry/Ignore boxes cannot be escaped).
    for (const ButtonRow &row : rows)
        if (row.result == kIdCancel || rows.size() == 1)
            box.setEscapeButton(row.button);
    const auto chosen = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const ButtonRow &row : rows)
        if (row.button == chosen)
            return row.result;
    return rows.size() == 1 ? rows.front().result : kIdCancel;
}

} // namespace skin
