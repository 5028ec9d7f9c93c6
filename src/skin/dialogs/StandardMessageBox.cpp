#include "skin/dialogs/StandardMessageBox.h"

#include "skin/dialogs/CSkinMessageBox.h"

#include <QApplication>

#include <utility>

namespace skin
{

namespace
{

MessageBoxHook &Hook()
{
    static MessageBoxHook hook;
    return hook;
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

    // Over the window it speaks for, centred on it and kept above it; with
    // none named (or one not on the screen yet), over whichever window of
    // the player is active, else in the middle of the screen.
    if (!owner || !owner->window()->isVisible())
        owner = QApplication::activeWindow();
    CSkinMessageBox box(text, caption, flags, details, owner);
    return box.exec();
}

void ShowMessageNote(QWidget *owner, const QString &text, const QString &caption, unsigned flags)
{
    if (const MessageBoxHook &hook = Hook()) {
        hook(owner, text, caption, flags);
        return;
    }
    if (!owner || !owner->window()->isVisible())
        owner = QApplication::activeWindow();
    auto *box = new CSkinMessageBox(text, caption, flags, {}, owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setModal(false);
    box->show();
}

} // namespace skin
