#pragma once

#include "controls/ControlEventSink.h"
#include "skin/dialogs/CBitmapDialog.h"
#include "skin/loader/SkinWindowInfo.h"
#include "skin/model/CSkin.h"
#include "skin/routing/TypeDelegate.h"

#include <QFont>

#include <cstdint>
#include <memory>

namespace skin
{

// The events BindEvent binds.
enum SkinEvent : int {
    kEventClick = 0,       // buttons, check boxes, statics with "notify"; sliders' position
    kEventDoubleClick = 1, // statics with "notify"; list rows
    kEventChange = 2,      // edit boxes, combo boxes, date and time pickers
};

// Base of every skinned dialog: an empty dialog that a skin fills. It owns
// its CSkin (or shares one, as a sheet page does), paints the skin's
// background, groups and images, turns link areas into links, relays the
// mouse to the skin's tooltip and routes control events to member functions
// of the derived dialog through its delegate table.
//
// A derived dialog does its set-up in OnInitDialog, which runs once, before
// the dialog is first shown (DoModal, exec, show):
//
//   bool CMyDlg::OnInitDialog()
//   {
//       CSkinDialog::OnInitDialog();
//       if (!LoadSkin("my.xml")) {
//           ShowLoadFailure();
//           return false;
//       }
//       BindEvent("close", kKindImgButton, kEventClick, MakeDelegate(this, &CMyDlg::OnClose));
//       return true;
//   }
class CSkinDialog : public CBitmapDialog, public controls::ControlEventSink
{
    Q_OBJECT

public:
    // With `skin` null the dialog makes its own CSkin and owns it; otherwise
    // it shares `skin`, which must outlive it.
    explicit CSkinDialog(QWidget *parent = nullptr, CSkin *skin = nullptr);
    ~CSkinDialog() override;

    CSkin &Skin() const { return *m_skin; }
    bool OwnsSkin() const { return m_ownsSkin; }
    SkinWindowInfo &WindowInfo() { return m_windowInfo; }

    // Runs CSkin::Load (LoadText) for this dialog and, when it succeeds,
    // applies the window settings: background, shape, drag rectangle (the
    // area "drag", else the root rectangle), the text "title" as window
    // title, the border and the size. Returns whether the load succeeded.
    bool LoadSkin(const QString &name, bool reload = true);
    bool LoadSkin(const QString &name, SkinWindowInfo &info, bool reload);
    bool LoadSkinText(QStringView text, bool reload = true);
    bool LoadSkinText(QStringView text, SkinWindowInfo &info, bool reload);

    // Binds an event of the named control to `delegate`, which the skin's
    // table keeps:
    //   click        kinds 0, 1, 10, 12, 13, and 3 ("notify"): OnClick
    //   click        kind 6: OnChange(position) while dragged and at the end
    //   double-click kind 3 ("notify"): OnClick
    //   double-click kind 4: OnItem(row, column)
    //   change       kind 2: OnChange(controls::CEditEx *)
    //   change       kind 14: OnChange(QComboBox *), on the user's choice
    //   change       kinds 15, 16: OnChange(QDateTimeEdit *)
    // Any other combination, and a name the skin does not have, binds
    // nothing (false). A second binding of one event replaces the first.
    bool BindEvent(const QString &name, int kind, int event, std::unique_ptr<Delegate> delegate);

    // Short cuts to the skin.
    QWidget *GetControl(int kind, const QString &name) const { return m_skin->GetControl(kind, name); }
    template <class T> T *GetControlAs(int kind, const QString &name) const
    {
        return m_skin->GetControlAs<T>(kind, name);
    }
    quint32 GetControlId(int kind, const QString &name) const { return m_skin->GetControlId(kind, name); }
    CSkinItem *GetItem(int type, const QString &name) const { return m_skin->GetItem(type, name); }
    void ShowControl(const QString &name, int kind, bool show) { m_skin->ShowControl(name, kind, show); }
    void RedrawControl(const QString &name, int kind) { m_skin->RedrawControl(name, kind); }
    // CSkin::SkinMessageBox with this dialog as owner.
    int SkinMessageBox(const QString &textName, const QString &captionName, unsigned flags) const
    {
        return m_skin->SkinMessageBox(const_cast<CSkinDialog *>(this), textName, captionName, flags);
    }

    // The standard message "Fail to load skin xml file.\nReinstall program,
    // please." (caption "Error", error icon), then a queued close.
    void ShowLoadFailure();

    // Runs OnInitDialog (once), then the dialog modally. Returns the result
    // it ended with (1 OK, 2 Cancel ...), or 2 when initialisation failed.
    int DoModal();
    // Runs OnInitDialog once; its result (true once it ran before).
    bool EnsureInitialised();

    // The skin's "font" element's font; none until a skin sets it.
    bool HasSkinFont() const { return m_hasSkinFont; }
    const QFont &SkinFont() const { return m_skinFont; }
    // Keeps `font` and gives it to the dialog and every window inside it.
    void SetSkinFont(const QFont &font);

    // Routes one control event: the delegate bound to (container, number,
    // code) is called as the event table says. True when the event is one
    // the table routes, bound or not; it goes no further then.
    bool RouteEvent(ControlContainer container, quint32 number, int code, std::intptr_t param, int item = 0,
                    int subItem = 0);
    void OnControlEvent(const controls::ControlEvent &event) override;

    void setVisible(bool visible) override;

protected:
    // Shows the wait cursor while it runs and gives the dialog its
    // look (no system background; the skin paints). Returns true.
    virtual bool OnInitDialog();

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    // Paints steps 2 to 4 over the background: the skin's background colour,
    // the groups, then the valid and visible images, of the skin loads of
    // this window (a sheet page and its owner share a model but not their
    // pictures).
    void PaintSkin(QPainter &painter);

private:
    void ApplyWindowInfo(const SkinWindowInfo &info);
    // A resizable skin's elements placed for the window's size.
    void FollowSize();
    // The drag rectangle: the area "drag" where it now is, else the window.
    void SetFollowedDragRect();
    void UpdateTextPalette(const SkinWindowInfo &info);
    bool OverLink(const QPoint &point) const;

    CSkin *m_skin;
    std::unique_ptr<CSkin> m_ownedSkin;
    bool m_ownsSkin;
    SkinWindowInfo m_windowInfo; // what painting uses (a sheet page's too, which applies none)
    QFont m_skinFont;
    bool m_hasSkinFont = false;
    bool m_initialised = false;
    bool m_initResult = true;
    bool m_linkCursor = false;
    bool m_routing = true; // off while the dialog goes
};

} // namespace skin
