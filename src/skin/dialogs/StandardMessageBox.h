#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace skin
{

// Message-box flags as the skins' callers pass them: one button set, one
// icon and optionally a default button, or-ed together.
enum MessageBoxFlags : unsigned {
    kMbOk = 0x0,
    kMbOkCancel = 0x1,
    kMbAbortRetryIgnore = 0x2,
    kMbYesNoCancel = 0x3,
    kMbYesNo = 0x4,
    kMbRetryCancel = 0x5,
    kMbOkOpenFolder = 0x6, // OK and "Open folder", after work that wrote into a folder
    kMbButtonMask = 0xF,
    kMbIconError = 0x10,
    kMbIconQuestion = 0x20,
    kMbIconWarning = 0x30,
    kMbIconInformation = 0x40,
    kMbIconMask = 0xF0,
    kMbDefButton2 = 0x100,
    kMbDefButton3 = 0x200,
    kMbDefButtonMask = 0xF00,
    // The text is markup the program wrote (a table of its own texts, never
    // a file name or anything from outside), shown formatted.
    kMbRichText = 0x1000,
};

// What a message box returns: the button chosen. Escape, and closing the
// box, give Cancel when the box has one, else its only button.
enum MessageBoxResult : int {
    kIdOk = 1,
    kIdCancel = 2,
    kIdAbort = 3,
    kIdRetry = 4,
    kIdIgnore = 5,
    kIdYes = 6,
    kIdNo = 7,
    kIdOpenFolder = 8,
};

// Shows a modal message box over `owner` (may be null) with the text, the
// caption and the buttons and icon of `flags`, and returns the button
// chosen. Non-empty details go under a "Details" button (the reason behind
// the text, for whoever wants it). While a hook is set, the hook answers
// instead and nothing is shown.
int ShowMessageBox(QWidget *owner, const QString &text, const QString &caption, unsigned flags,
                   const QString &details = {});

// Shows the same box without waiting for it: it stays over `owner` until
// the user closes it while everything else goes on, and it does not take
// the keyboard from the window below. While a hook is set, the hook is
// given it instead.
void ShowMessageNote(QWidget *owner, const QString &text, const QString &caption, unsigned flags);

// Test seam for every message box of the skinned dialogs (ShowMessageBox,
// CSkin::SkinMessageBox, the load-failure message): a process-wide hook that
// is given what the box would show and returns the button "pressed".
using MessageBoxHook =
    std::function<int(QWidget *owner, const QString &text, const QString &caption, unsigned flags)>;
// Sets the hook (an empty function removes it) and returns the earlier one.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// Sets a hook for its own lifetime and puts the earlier one back after it.
class ScopedMessageBoxHook
{
public:
    explicit ScopedMessageBoxHook(MessageBoxHook hook) : m_previous(SetMessageBoxHook(std::move(hook))) {}
    ~ScopedMessageBoxHook() { SetMessageBoxHook(std::move(m_previous)); }
    ScopedMessageBoxHook(const ScopedMessageBoxHook &) = delete;
    ScopedMessageBoxHook &operator=(const ScopedMessageBoxHook &) = delete;

private:
    MessageBoxHook m_previous;
};

} // namespace skin
