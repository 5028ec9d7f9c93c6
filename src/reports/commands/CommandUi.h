#pragma once

#include <QString>

class QWidget;

namespace reports
{

// What the snapshot and report commands ask of the desktop besides message
// boxes (those go through skin::ShowMessageBox and its test hook): the save
// dialog and opening a written report. Tests put a stand-in in its place.
class ICommandUi
{
public:
    virtual ~ICommandUi() = default;
    // The desktop's save dialog over owner, starting with fileName and
    // filter (the dialog's notation; empty for none), with no default
    // extension and no overwrite question of its own (the commands ask once
    // for all the files they write). The path chosen; empty when cancelled.
    virtual QString GetSaveFileName(QWidget *owner, const QString &fileName, const QString &filter) = 0;
    // Opens the file with the desktop's application for it; false when none did.
    virtual bool OpenFile(const QString &path) = 0;
};

// The commands' desktop: the stand-in while one is set, else the real one.
ICommandUi &CommandUi();
// Sets the process-wide stand-in (null: the real desktop again) and returns
// the earlier one. Not owned.
ICommandUi *SetCommandUi(ICommandUi *ui);

// Sets a stand-in for its own lifetime.
class ScopedCommandUi
{
public:
    explicit ScopedCommandUi(ICommandUi *ui) : m_previous(SetCommandUi(ui)) {}
    ~ScopedCommandUi() { SetCommandUi(m_previous); }
    ScopedCommandUi(const ScopedCommandUi &) = delete;
    ScopedCommandUi &operator=(const ScopedCommandUi &) = delete;

private:
    ICommandUi *m_previous;
};

} // namespace reports
