/*
 * Makes the speed gauge, the map, the sensor graph and the player for the skin loader.
 * RegisterDomainKinds puts one maker function per kind into the loader's table, and a maker later
 * receives a request that holds the skin element, the name and the rectangle. The maker passes a
 * factory to the request's Create, checks the class of the window that comes back, and then
 * applies the element's attributes and child elements to it. A bad attribute or picture is
 * reported through the request, and the control is still returned.
 */
#include "app/kinds/DomainControlKinds.h"

#include "drivingdata/map/CMapCtrl.h"
#include "drivingdata/views/CGSensorGraph.h"
#include "drivingdata/views/CSpeedCtrl.h"
#include "playback/player/CQorPlayer.h"
#include "skin/CSkinPackStore.h"
#include "skin/dialogs/CSkinDialog.h"
#include "skin/loader/CControlKindTable.h"
#include "skin/loader/CControlRequest.h"
#include "skin/loader/CSkinElement.h"
#include "skin/loader/SkinAttributes.h"
#include "skin/model/CSkin.h"
#include "skin/model/ControlKind.h"
#include "skin/xml/CXmlNode.h"

#include <QPointer>

namespace app
{

namespace
{

using skin::CControlRequest;
using skin::CSkinElement;

constexpr unsigned kDefaultTransparent = 0xFF00FF;

// Drops whatever lies above the low 24 bits and sets full alpha: 0xFF00FF becomes 0xFFFF00FF.
QRgb Opaque(unsigned colour)
{
    return 0xFF000000u | (colour & 0xFFFFFF);
}

// The maker of a driving-data view (gauge or graph) that builds its own
// window: reached by Tab, reporting to the skinned window.
template <typename View> skin::CControlArray::Factory ViewFactory(CControlRequest &r)
{
    // The factory holds the request by reference, so it must not outlive it; the makers here pass
    // it straight to r.Create.
    return [&r](QWidget *parent, quint32 number) -> QWidget * {
        auto *view = new View(parent, static_cast<int>(number));
        if (!view->Create(r.Name(), r.Rect(), parent, static_cast<int>(number))) {
            // The view already has a parent and would stay behind as a dead child window, so it is
            // deleted before null reports the failure.
            delete view;
            return nullptr;
        }
        view->setFocusPolicy(Qt::TabFocus);
        view->SetEventSink(&r.Window());
        return view;
    };
}

QWidget *MakeSpeed(CControlRequest &r)
{
    CSkinElement &e = r.Element();
    QWidget *window = r.Create(ViewFactory<drivingdata::CSpeedCtrl>(r), {}, /*showOnReuse=*/false);
    // Null or a window of another class goes back to the caller as it is, without the speed
    // settings below.
    auto *speed = dynamic_cast<drivingdata::CSpeedCtrl *>(window);
    if (!speed)
        return window;
    speed->SetBackground(QColor::fromRgb(Opaque(e.Colour(u"backcolor", 0x000000))));
    // Pairs a child element's name with the member function that loads its bitmap, so that digits
    // and unit share one loop and one error report.
    struct Strip {
        const char16_t *child;
        bool (drivingdata::CSpeedCtrl::*load)(const QString &, int, int, QRgb);
    };
    for (const Strip &strip : {Strip{u"number", &drivingdata::CSpeedCtrl::LoadDigitPictures},
                               Strip{u"unit", &drivingdata::CSpeedCtrl::LoadUnitPictures}}) {
        const CXmlNode *node = e.FirstChild(strip.child);
        if (!node)
            continue;
        const CSkinElement picture(*node, r.Diagnostics());
        const QString source = picture.Text(u"src");
        const int width = picture.Integer(u"width", 0);
        const int height = picture.Integer(u"height", 0);
        const QRgb transparent = Opaque(picture.Colour(u"transcolor", kDefaultTransparent));
        const QString file = r.PictureFile(*node, QStringLiteral("src"), source);
        // Only a source that was named but not found is skipped; an element without `src` still
        // reaches the loader, with an empty path.
        if (file.isEmpty() && !source.isEmpty())
            continue; // reported
        if (!(speed->*strip.load)(file, width, height, transparent))
            r.Report(*node, QStringLiteral("src"),
                     QStringLiteral("bitmap \"%1\" cannot be cut into %2 x %3 cells")
                         .arg(source)
                         .arg(width)
                         .arg(height));
    }
    speed->update();
    return speed;
}

QWidget *MakeMap(CControlRequest &r)
{
    CSkinElement &e = r.Element();
    const QString &name = r.Name();
    QWidget *window = r.Create([&](QWidget *parent, quint32 number) -> QWidget * {
        auto *map = new drivingdata::CMapCtrl(parent, static_cast<int>(number));
        map->setWindowTitle(name);
        map->setFocusPolicy(Qt::TabFocus);
        map->SetEventSink(&r.Window());
        return map;
    });
    auto *map = dynamic_cast<drivingdata::CMapCtrl *>(window);
    if (!map)
        return window;
    const QString source = e.Text(u"src");
    // A URL is tried first, then a page of the pack. An empty `src` sets no page and reports
    // nothing.
    if (skin::IsUrl(source)) {
        map->SetPageUrl(source);
    } else if (!source.isEmpty()) {
        if (const char16_t *page = GetPageDocument(source))
            map->SetPageHtml(QString::fromUtf16(page));
        else
            r.Report(e.Node(), QStringLiteral("src"),
                     QStringLiteral("\"%1\" is neither a URL nor a page of the skin pack").arg(source));
    }
    map->SetDrawLine(e.Boolean(u"drawline"));
    for (const CXmlNode *imageNode : e.Children(u"image")) {
        const CSkinElement image(*imageNode, r.Diagnostics());
        const QString type = image.Text(u"type");
        const QString picture = image.Text(u"src");
        // Stays -1 for a type that is neither of the two known ones; the picture is then reported
        // and skipped, and the loop goes on.
        int slot = -1;
        if (type == QLatin1String("noconnect"))
            slot = drivingdata::CMapCtrl::kPictureNoConnect;
        else if (type == QLatin1String("nogps"))
            slot = drivingdata::CMapCtrl::kPictureNoGps;
        if (slot < 0) {
            r.Report(*imageNode, QStringLiteral("type"),
                     QStringLiteral("map picture type \"%1\" is ignored (noconnect or nogps)").arg(type));
            continue;
        }
        const QString file = r.PictureFile(*imageNode, QStringLiteral("src"), picture);
        if (file.isEmpty() && !picture.isEmpty())
            continue; // reported
        // A failed load is reported only if the skin named a picture, so an `image` element
        // without `src` passes in silence.
        if (!map->SetPicture(slot, file) && !picture.isEmpty())
            r.Report(*imageNode, QStringLiteral("src"),
                     QStringLiteral("bitmap \"%1\" cannot be loaded").arg(picture));
    }
    return map;
}

QWidget *MakeGraph(CControlRequest &r)
{
    // The second function is the graph's mover: a new rectangle goes through MoveTo, in keeping
    // with the Maker placement under which this kind is registered.
    return r.Create(ViewFactory<drivingdata::CGSensorGraph>(r), [](QWidget *window, const QRect &to) {
        if (auto *graph = dynamic_cast<drivingdata::CGSensorGraph *>(window))
            graph->MoveTo(to);
    });
}

QWidget *MakePlayer(CControlRequest &r)
{
    CSkinElement &e = r.Element();
    const QRect &rect = r.Rect();
    const QRect &parent = r.ParentRect();
    QWidget *window = r.Create([&](QWidget *parentWindow, quint32 number) -> QWidget * {
        auto *player = new playback::CQorPlayer(parentWindow);
        if (!player->Create(rect, parentWindow, static_cast<int>(number))) {
            delete player;
            return nullptr;
        }
        player->setFocusPolicy(Qt::TabFocus);
        return player;
    });
    auto *player = dynamic_cast<playback::CQorPlayer *>(window);
    if (!player)
        return window;
    player->SetSeparateFiles(e.Boolean(u"separate"));
    const skin::Alignment alignment = e.Align(u"align");
    for (const CXmlNode *viewNode : e.Children(u"view")) {
        const CSkinElement view(*viewNode, r.Diagnostics());
        const QString viewName = view.Text(u"name");
        // The alignment comes from the player element, not from the view, and the rectangle is
        // worked out against the parent's rectangle.
        const QRect viewRect = view.Place(alignment, parent);
        if (!player->AddView(viewName, viewRect, view.Boolean(u"visible"))) {
            r.Report(*viewNode, QString(),
                     QStringLiteral("the player has room for two views; \"%1\" is not made").arg(viewName));
            continue;
        }
        // The mover can be called after this function has ended. It therefore holds the name by
        // value, and a QPointer that turns null when the player is destroyed, so that a late move
        // does nothing.
        r.Follow(view, viewRect,
                 [player = QPointer<playback::CQorPlayer>(player), viewName](const QRect &to) {
                     if (player)
                         player->MoveView(viewName, to);
                 });
    }
    return player;
}

} // namespace

void RegisterDomainKinds()
{
    using skin::CControlKindTable;
    using skin::ControlKindEntry;
    using skin::ControlPlacement;
    CControlKindTable::Register(skin::kKindSpeed, ControlKindEntry{MakeSpeed, ControlPlacement::Rect});
    CControlKindTable::Register(skin::kKindMap, ControlKindEntry{MakeMap, ControlPlacement::Rect});
    // The graph keeps its own geometry: MoveTo places its plot and its frame.
    CControlKindTable::Register(skin::kKindGraph, ControlKindEntry{MakeGraph, ControlPlacement::Maker});
    CControlKindTable::Register(skin::kKindQorPlayer, ControlKindEntry{MakePlayer, ControlPlacement::Rect});
}

} // namespace app
