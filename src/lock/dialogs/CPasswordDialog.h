#pragma once

#include "platform/CBackgroundJob.h"
#include "skin/dialogs/CSkinDialog.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace controls
{
class CEditEx;
}

namespace lock
{

// What the password dialogs share: the skin load with its failure message,
// the window style, "close" and "cancel" ending with Cancel, the confirming
// button (Return in a password box confirms too), and the password boxes. Those boxes always hide what is
// typed, whatever the skin says, and when the dialog ends (or goes) their texts are overwritten in memory and
// cleared.
class CPasswordDialog : public skin::CSkinDialog
{
    Q_OBJECT

public:
    // `boxes` names the dialog's password edit boxes, `confirmButton` the
    // image button that runs OnConfirm.
    CPasswordDialog(const QString &layoutName, QStringList boxes, const QString &confirmButton,
                    QWidget *parent);
    ~CPasswordDialog() override;

    QString LayoutName() const { return m_layoutName; }

    void done(int result) override;

    // The message a refused input shows: the skin text `textName` (the
    // shared "check_string" when the skin lacks it) with the caption
    // "app_title", OK only.
    void ShowCheckMessage(const QString &textName = QStringLiteral("check_string"));

signals:
    // A typed password goes to its hash or check on a worker thread; the
    // dialog's events go on while it works.
    void CheckStarted();

protected:
    // Runs `work` (a password hash or check: 100 ms or so) on a worker
    // thread and returns, so that the dialog stays drawn and what else the
    // program does at start-up goes on beside it; the dialog takes no input
    // meanwhile. `then` runs here once the work ended, unless the dialog was
    // closed meanwhile (the result of `work` is then of no use). The work
    // must not touch the dialog (give it copies: CopyForWork). False, and
    // nothing runs, while an earlier work has not ended.
    bool RunBeside(std::function<void()> work, std::function<void()> then);
    // A copy of a typed password with characters of its own, for a work to
    // use and wipe (WipeText) while the boxes may be wiped beside it.
    static QString CopyForWork(const QString &typed) { return QString(typed.constData(), typed.size()); }

    // Loads the skin (a failure shows the standard message and closes),
    // gives the window its style, hides the password boxes and binds
    // "close", "cancel" and the confirming button. A derived dialog binds
    // any other button after it.
    bool OnInitDialog() override;

    // The confirming button or Return: check what was typed, then end the
    // dialog or show the check message and stay.
    virtual void OnConfirm() = 0;

    // Overwrites and empties every password box.
    void WipeBoxes();

    // The typed text of a password box; empty when the skin has none. The
    // text shares its buffer with the box, so wiping the box wipes it too.
    QString BoxText(const QString &name) const;
    controls::CEditEx *Box(const QString &name) const;

private:
    void OnCancel();
    // RunBeside's work, and what follows it.
    platform::CBackgroundJob m_job;
    std::function<void()> m_then;
    void OnConfirmButton() { OnConfirm(); }

    QString m_layoutName;
    QStringList m_boxes;
    QString m_confirmButton;
};

// Overwrites the characters of `text` where they lie in memory, in every
// copy that shares them, then empties it. Texts that are not on the heap
// (literals) are only emptied.
void WipeText(QString &text);

} // namespace lock
