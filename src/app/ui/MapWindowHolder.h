#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace drivingdata
{
class CMapCtrl;
class CMapDlg;
} // namespace drivingdata

namespace app
{

// The life of the main window's separate map window: made, with its web
// page, only when the user first asks for it ("map_zoom"), so that its page
// costs nothing at start-up; shown by Show(), hidden again by its own close;
// destroyed with Destroy() or with this object. A recording opened before
// reaches it when it is made: it copies the main window's route.
//
// A window whose skin does not load is not kept: the main window works on
// without one.
class MapWindowHolder : public QObject
{
    Q_OBJECT

public:
    // `skinName` is the map window's skin ("\Xml\Map"); `ownMap` the main
    // window's map, whose route a window made later copies (may be null);
    // `owner` the main window, whose tool window the map window is (may be
    // null: a window of its own).
    MapWindowHolder(QString skinName, drivingdata::CMapCtrl *ownMap, QWidget *owner = nullptr,
                    QObject *parent = nullptr);
    ~MapWindowHolder() override;

    // Makes the window now, once; later calls and calls after Destroy() do
    // nothing.
    void Create();
    // Shows and raises the window (making it first); false without one.
    bool Show();
    // Deletes the window; it is not made again.
    void Destroy();

    drivingdata::CMapDlg *Window() const { return m_window; }
    // The window's route map, or null.
    drivingdata::CMapCtrl *Map() const;
    // True between Show() and the window's close.
    bool IsShown() const { return m_shown; }

signals:
    // The user closed the window; it is hidden already.
    void Closed();

private:
    void OnClosed();
    // Marks on the large map the moment the main window's map shows.
    void ShowOwnPosition();

    QString m_skinName;
    QPointer<drivingdata::CMapCtrl> m_ownMap;
    QPointer<QWidget> m_owner;
    QPointer<drivingdata::CMapDlg> m_window; // a top-level window of its own, owned
    bool m_made = false;                     // made, or tried and failed, or destroyed
    bool m_shown = false;
};

} // namespace app
