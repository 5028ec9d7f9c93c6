#pragma once

#include "skin/loader/SkinWindowInfo.h"
#include "skin/model/CSkinModel.h"
#include "skin/routing/CDelegateTable.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

namespace controls
{
class CXInfoTip;
}

namespace skin
{

class CSkinDialog;
class CSkinDiagnostics;

// What one skinned window, with its sheet pages, shares: the skin model with
// every control window the skin created, the tooltip window, the table of
// bound control events, and the folder relative skin paths start from. A
// dialog normally owns its CSkin; a sheet page shares its owner's.
class CSkin
{
public:
    CSkin();
    CSkin(const CSkin &) = delete;
    CSkin &operator=(const CSkin &) = delete;
    // Destroys the model with all control windows, then the tooltip window.
    ~CSkin();

    // Loads the skin document `name` of the skin pack store into `window`:
    // false, with nothing changed, when the store has no such document;
    // otherwise whatever the parser made of it is loaded and the result is
    // true. With `reload`, the model is reset for reload first. `info` gets
    // the root element's window settings; the dialog applies them.
    bool Load(const QString &name, SkinWindowInfo &info, CSkinDialog &window, bool reload);
    // The same with the document as text; false when the text holds no element.
    bool LoadText(QStringView text, SkinWindowInfo &info, CSkinDialog &window, bool reload);

    CSkinModel &Model() { return *m_model; }
    const CSkinModel &Model() const { return *m_model; }

    // Lookups of the model (see CSkinModel); each may find nothing.
    QWidget *GetControl(int kind, const QString &name) const { return m_model->GetControl(kind, name); }
    // The control as its class, e.g. GetControlAs<controls::CImgButton>(kKindImgButton, "play").
    template <class T> T *GetControlAs(int kind, const QString &name) const
    {
        return dynamic_cast<T *>(GetControl(kind, name));
    }
    quint32 GetControlId(int kind, const QString &name) const { return m_model->GetControlId(kind, name); }
    CSkinItem *GetItem(int type, const QString &name) const { return m_model->GetItem(type, name); }
    CSkinText *GetText(const QString &name) const { return m_model->GetText(name); }
    CSkinItem *FirstItem(int type) { return m_model->FirstItem(type); }
    CSkinItem *NextItem(int type) { return m_model->NextItem(type); }

    // Shows or hides the control; nothing when it is not found.
    void ShowControl(const QString &name, int kind, bool show);
    // Repaints, at once, the part of the window holding the control that
    // lies under it (the skin background behind a transparent control whose
    // text changed).
    void RedrawControl(const QString &name, int kind);

    // A message box whose text and caption are the skin texts named
    // `textName` and `captionName`, over `owner`, with `flags`
    // (MessageBoxFlags); returns the button chosen (MessageBoxResult). With
    // no text of that name, -1 and nothing shown; with no caption of that
    // name, an empty caption. Goes through ShowMessageBox, so its hook
    // answers in tests.
    int SkinMessageBox(QWidget *owner, const QString &textName, const QString &captionName,
                       unsigned flags) const;

    // The tooltip window, made by the first load; nullptr before.
    controls::CXInfoTip *ToolTip() const;
    // The window that loaded the skin last; nullptr before the first load.
    QWidget *LastWindow() const { return m_lastWindow; }

    // The folder relative skin paths start from, with a trailing '/': the
    // folder of the skin pack (CSkinPackStore::Folder), or the current
    // folder at load time when no pack folder is known.
    const QString &SkinFolder() const { return m_folder; }
    // A skin's file path made usable: a relative path (either separator)
    // under the skin folder, names matched without regard to case. A skin
    // reaches only the files of its folder: an absolute path, a path that
    // leaves the folder once "." and ".." are applied, and one whose links
    // lead out of it give an empty path, and `error` (when given) says why.
    QString ResolvePath(const QString &skinPath, QString *error = nullptr) const;
    // Every file ResolvePath gave so far: what the skin reads, which a
    // command that writes must never write over.
    const QStringList &ResolvedFiles() const { return m_resolved; }

    // The window background the last load decoded to size its window, for
    // the dialog to use instead of decoding the file again; a null image
    // when `path` (resolved) is not the one it decoded.
    QImage LoadedBackground(const QString &path) const
    {
        return path == m_backgroundPath ? m_background : QImage();
    }
    void KeepLoadedBackground(const QString &path, const QImage &image)
    {
        m_backgroundPath = path;
        m_background = image;
    }

    // The bound control events of this skin's windows.
    CDelegateTable &Delegates() { return m_delegates; }

    // What the loader skips or gets wrong is told to `diagnostics` while it
    // is set (the skin lint); nullptr switches that off. Not owned.
    void SetDiagnostics(CSkinDiagnostics *diagnostics) { m_diagnostics = diagnostics; }
    CSkinDiagnostics *Diagnostics() const { return m_diagnostics; }

    // The kind of the control element loaded last, in any skin of the
    // process (radio and check-box grouping carries over from one skin to
    // the next); 0 at start.
    static int PreviousControlKind();
    static void SetPreviousControlKind(int kind);

private:
    friend class CSkinLoader;

    bool Run(QStringView text, SkinWindowInfo &info, CSkinDialog &window, bool reload);

    std::unique_ptr<CSkinModel> m_model;
    QPointer<controls::CXInfoTip> m_toolTip;
    QPointer<QWidget> m_lastWindow;
    QString m_folder;
    QString m_realFolder; // m_folder with its links resolved, without the trailing '/'
    mutable QStringList m_resolved;
    QString m_backgroundPath;
    QImage m_background;
    CDelegateTable m_delegates;
    CSkinDiagnostics *m_diagnostics = nullptr;
};

} // namespace skin
