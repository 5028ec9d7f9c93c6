// The per-kind rows of the skin loader: how each kind of control is made and
// what its element sets.
#include "controls/BitmapFile.h"
#include "controls/CBitmapSlider.h"
#include "controls/CEditEx.h"
#include "controls/CImgButton.h"
#include "controls/CSheetCtrlEx.h"
#include "controls/CSkinListCtrl.h"
#include "drivingdata/map/CMapCtrl.h"
#include "drivingdata/views/CGSensorGraph.h"
#include "drivingdata/views/CSpeedCtrl.h"
#include "playback/player/CQorPlayer.h"
#include "skin/CSkinPackStore.h"
#include "skin/CXmlNode.h"
#include "skin/widgets/CSkin.h"
#include "skin/widgets/CSkinDiagnostics.h"
#include "skin/widgets/CSkinDialog.h"
#include "skin/widgets/CSkinElement.h"
#include "skin/widgets/CSkinLoader.h"
#include "skin/widgets/CSkinPropPage.h"
#include "skin/widgets/CSkinStatic.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHash>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

#include <optional>

namespace skin
{

namespace
{

// Passed as the default wherever a transcolor is read here. It has no alpha byte, so each use goes
// through Opaque first.
constexpr unsigned kDefaultTransparent = 0xFF00FF;

// The radio group the last radio button joined, in any skin: a radio button
// right after another one joins it when they share a parent.
QPointer<QButtonGroup> g_radioGroup;

// Turns a colour number into a QRgb with full alpha. The top byte of the input is dropped and
// replaced, so 0xFF00FF becomes 0xFFFF00FF; left as it was, its alpha would read as 0, fully
// transparent.
QRgb Opaque(unsigned colour)
{
    return 0xFF000000u | (colour & 0xFFFFFF);
}

// Gives the horizontal part only, so callers OR in the vertical flag they want. Every value other
// than centre and right comes out as left.
Qt::Alignment HorizontalOf(const Alignment &alignment)
{
    switch (alignment.horizontal) {
    case HAlign::Centre:
        return Qt::AlignHCenter;
    case HAlign::Right:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

// The column format of a list column: 0 left, 1 right, 2 centre.
int ColumnFormatOf(const Alignment &alignment)
{
    switch (alignment.horizontal) {
    case HAlign::Centre:
        return 2;
    case HAlign::Right:
        return 1;
    default:
        return 0;
    }
}

// Diagnostics of a sheet page: the page loads a copy of its element written
// out as text, so what the loader says about the copy's nodes is said about
// the matching nodes of the original document.
class PageDiagnostics : public CSkinDiagnostics
{
public:
    // Both arguments are kept by reference and must outlive this object. The node map stays empty
    // until DocumentParsed is called.
    PageDiagnostics(CSkinDiagnostics &target, const CXmlNode &original)
        : m_target(target), m_original(original)
    {
    }

    // Builds the map from the copy's nodes to the original's. It has to run before the other
    // calls, because until then each node resolves to the page element itself.
    void DocumentParsed(const CXmlNode *root) override { Match(root, &m_original); }
    // The copy is written by the writer, not by a person: its faults are the
    // original's, reported where the original is parsed.
    void ParseError(qsizetype, const QString &) override {}
    // Not passed on: the copy's root is a node the target has never seen, and the page is only one
    // part of the document the target follows.
    void DocumentLoaded(const CXmlNode *) override {}
    void Report(const CXmlNode *element, const QString &attribute, const QString &reason) override
    {
        m_target.Report(Original(element), attribute, reason);
    }
    void AttributeRead(const CXmlNode *element, const QString &attribute) override
    {
        m_target.AttributeRead(Original(element), attribute);
    }
    void ElementVisited(const CXmlNode *element) override { m_target.ElementVisited(Original(element)); }
    // Only the element is translated. The container, name and window belong to the real control
    // made from the copy, so they go on unchanged.
    void ControlLoaded(const CXmlNode *element, ControlContainer container, const QString &name,
                       QWidget *window) override
    {
        m_target.ControlLoaded(Original(element), container, name, window);
    }

private:
    // The copy has the original's shape: match the two trees node by node.
    void Match(const CXmlNode *copy, const CXmlNode *original)
    {
        // The root is null when the parser made no element. The map then stays empty.
        if (!copy || !original)
            return;
        m_map.insert(copy, original);
        const auto &copies = copy->Children();
        const auto &originals = original->Children();
        // Children are paired by position and the walk stops at the shorter list. A child without
        // a partner gets no entry, and neither does anything below it.
        for (size_t i = 0; i < copies.size() && i < originals.size(); ++i)
            Match(copies[i].get(), originals[i].get());
    }
    // A node that is not in the map, null included, is answered with the page element, so a
    // message always lands on a node of the original document.
    const CXmlNode *Original(const CXmlNode *copy) const { return m_map.value(copy, &m_original); }

    CSkinDiagnostics &m_target;
    const CXmlNode &m_original;
    // The keys are addresses of the copy's nodes, used only for lookup and never followed.
    // LoadPage makes a new object for each page, so addresses from one copy are not mixed with
    // those of another.
    QHash<const CXmlNode *, const CXmlNode *> m_map;
};

// Reports a Qt widget's event to its dialog as a control's own report would.
void Forward(CSkinDialog *dialog, QObject *source, int code)
{
    // Only the code and the source pointer are filled in. The other fields are 0, so a receiver
    // has to recognise the control by its pointer.
    dialog->OnControlEvent(controls::ControlEvent{0, code, source, 0, 0});
}

// The locale's time format with seconds and without the time zone.
QString TimeFormat()
{
    // Qt's long time format ends in the zone mark "t" in many locales. "HH:mm:ss t" becomes
    // "HH:mm:ss " once the letter is removed, and trimming then takes off the blank left behind.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

} // namespace

// Makes or finds the button under its name, then gives it one picture for each <state> child.
// Create can hand back a window from an earlier load, so what depends on the children is applied
// after Create and not inside the lambda. The other Make methods follow the same pattern.
QWidget *CSkinLoader::MakeImageButton(CSkinElement &e, int kind, const QString &name, QRect rect)
{
    // If either side is 0, both become 1: a 0 x 40 rectangle turns into 1 x 1, not 1 x 40. The
    // rectangle is taken by value, so the caller's copy does not change.
    if (rect.width() == 0 || rect.height() == 0)
        rect.setSize(QSize(1, 1));
    const auto style =
        kind == kKindImgCheckBox ? controls::CImgButton::Style::Check : controls::CImgButton::Style::Push;
    QWidget *window = m_skin.Model()
                          .Controls(ControlContainer::ImgBtn)
                          .Create(name, rect, &m_window, [&](QWidget *parent, quint32 number) -> QWidget * {
                              auto *button =
                                  new controls::CImgButton(name, style, parent, static_cast<int>(number));
                              button->setFocusPolicy(Qt::TabFocus);
                              button->setGeometry(rect);
                              button->SetEventSink(&m_window);
                              return button;
                          });
    auto *button = dynamic_cast<controls::CImgButton *>(window);
    // The cast fails both for a null window and for a window of another class. Either way the
    // result of Create is returned as it is and the element's settings are not applied.
    if (!button)
        return window;
    for (const CXmlNode *stateNode : e.Children(u"state")) {
        const CSkinElement state(*stateNode, m_diagnostics);
        const QString type = state.Text(u"type");
        // A missing type and "normal" both mean the normal state. An unknown type is reported but
        // still loaded, so its picture takes the place of a normal picture set before it.
        int index = controls::CImgButton::kStateNormal;
        if (type == QLatin1String("hover"))
            index = controls::CImgButton::kStateHover;
        else if (type == QLatin1String("click"))
            index = controls::CImgButton::kStateClick;
        else if (type == QLatin1String("disable"))
            index = controls::CImgButton::kStateDisable;
        else if (!type.isEmpty() && type != QLatin1String("normal"))
            Report(*stateNode, QStringLiteral("type"),
                   QStringLiteral("unknown state \"%1\" (taken as the normal state)").arg(type));
        const QImage picture = LoadBitmap(*stateNode, QStringLiteral("src"), state.Text(u"src"));
        // The transparent colour is read per state, so the pictures of one button may use
        // different ones.
        button->SetStateImage(index, picture, Opaque(state.Colour(u"transcolor", kDefaultTransparent)));
    }
    return button;
}

// Makes an edit field, which a password attribute turns into a masked field and two or more
// <range> children turn into a spin box.
QWidget *CSkinLoader::MakeEdit(CSkinElement &e, const QString &name, const QRect &rect)
{
    QWidget *window = m_skin.Model()
                          .Controls(ControlContainer::Edit)
                          .Create(name, rect, &m_window, [&](QWidget *parent, quint32 number) -> QWidget * {
                              auto *edit = new controls::CEditEx(parent, static_cast<int>(number));
                              edit->SetEventSink(&m_window);
                              return edit;
                          });
    auto *edit = dynamic_cast<controls::CEditEx *>(window);
    if (!edit)
        return window;
    edit->Edit()->setFrame(e.Boolean(u"border"));
    edit->Edit()->setAlignment(HorizontalOf(e.Align(u"textalign")) | Qt::AlignVCenter);
    // One attribute carries two settings: its first character is the mask and its length is the
    // limit on the input. "****" gives a field masked with * that takes at most 4 characters.
    const QString password = e.Text(u"password");
    if (!password.isEmpty()) {
        edit->SetPasswordChar(password.front());
        edit->SetLimitText(static_cast<int>(password.size()));
    }
    edit->SetReadOnly(e.Boolean(u"readonly"));
    edit->SetWindowText(e.Content());
    const QList<CXmlNode *> ranges = e.Children(u"range");
    // The first and last <range> are the limits and those between them are not read. Ranges 0, 50
    // and 100 give limits 0 to 100, starting at 0. The start number is set after the limits it has
    // to lie within.
    if (ranges.size() >= 2) {
        const int minimum = ParseInteger(&ranges.front()->Value(), 0);
        const int maximum = ParseInteger(&ranges.back()->Value(), 0);
        edit->SetSpinMode(true);
        edit->SetSpinLimits(minimum, maximum);
        edit->SetSpinNumber(minimum);
    } else if (ranges.size() == 1) {
        // The field stays a plain edit. The attribute is left empty because the message concerns
        // the element as a whole.
        Report(*ranges.front(), QString(),
               QStringLiteral("one <range> makes no spin box: it needs two or more"));
    }
    return edit;
}

QWidget *CSkinLoader::MakeStatic(CSkinElement &e, const QString &name, const QRect &rect)
{
    const QString caption = e.Content();
    QWidget *window = m_skin.Model()
                          .Controls(ControlContainer::Static)
                          .Create(name, rect, &m_window, [&](QWidget *parent, quint32 number) -> QWidget * {
                              auto *label = new CSkinStatic(caption, parent, number);
                              label->SetEventSink(&m_window);
                              return label;
                          });
    auto *label = dynamic_cast<CSkinStatic *>(window);
    if (!label)
        return window;
    // The constructor has already set the caption on a new label. It is set again for a label
    // found from an earlier load, which would otherwise keep its old text.
    label->setText(caption);
    label->SetNotify(e.Boolean(u"notify"));
    label->setAlignment(HorizontalOf(e.Align(u"textalign")) | Qt::AlignTop);
    return label;
}

QWidget *CSkinLoader::MakeList(CSkinElement &e, const QString &name, const QRect &rect)
{
    QWidget *window = m_skin.Model()
                          .Controls(ControlContainer::SkinListCtrl)
                          .Create(name, rect, &m_window, [&](QWidget *parent, quint32 number) -> QWidget * {
                              auto *list = new controls::CSkinListCtrl(parent);
                              list->SetControlNumber(static_cast<int>(number));
                              list->SetEventSink(&m_window);
                              list->setFocusPolicy(Qt::StrongFocus);
                              return list;
                          });
    auto *list = dynamic_cast<controls::CSkinListCtrl *>(window);
    if (!list)
        return window;
    list->SetShowSelectionAlways(true);
    list->SetHeaderVisible(e.Boolean(u"header"));
    list->SetFitLastColumn(e.Boolean(u"autosize"));
    list->EnableSorting(e.Boolean(u"sort"));
    const QList<CXmlNode *> columns = e.Children(u"column");
    // Columns are added only to a list that has none. A list loaded again keeps the columns it
    // has, where adding them once more would double them.
    if (list->GetColumnCount() == 0) {
        for (const CXmlNode *columnNode : columns) {
            const CSkinElement column(*columnNode, m_diagnostics);
            // A column without a width gets 0. Columns are inserted in document order.
            list->InsertColumn(column.Content(), column.Integer(u"width", 0),
                               ColumnFormatOf(column.Align(u"textalign")));
        }
    }
    return list;
}

// Makes the speed display and loads its two picture strips, for digits and for units. A strip that
// fails to load is reported and does not stop the other one.
QWidget *CSkinLoader::MakeSpeed(CSkinElement &e, const QString &name, const QRect &rect)
{
    QWidget *window = m_skin.Model()
                          .Controls(ControlContainer::SpeedCtrl)
                          .Create(
                              name, rect, &m_window,
                              [&](QWidget *parent, quint32 number) -> QWidget * {
                                  auto *speed = new drivingdata::CSpeedCtrl(parent, static_cast<int>(number));
                                  // Construction takes two steps. When the second one fails, the
                                  // half-made widget is deleted here and null is returned, so the
                                  // cast after Create fails and the method returns early.
                                  if (!speed->Create(name, rect, parent, static_cast<int>(number))) {
                                      delete speed;
                                      return nullptr;
                                  }
                                  speed->setFocusPolicy(Qt::TabFocus);
                                  speed->SetEventSink(&m_window);
                                  return speed;
                              },
                              nullptr, {}, /*showOnReuse=*/false);
    auto *speed = dynamic_cast<drivingdata::CSpeedCtrl *>(window);
    if (!speed)
        return window;
    speed->SetBackground(QColor::fromRgb(Opaque(e.Colour(u"backcolor", 0x000000))));
    // Pairs a child element's name with the member function that loads its pictures, so that both
    // strips go through the same reading and reporting code.
    struct Strip {
        const char16_t *child;
        bool (drivingdata::CSpeedCtrl::*load)(const QString &, int, int, QRgb);
    };
    for (const Strip &strip : {Strip{u"number", &drivingdata::CSpeedCtrl::LoadDigitPictures},
                               Strip{u"unit", &drivingdata::CSpeedCtrl::LoadUnitPictures}}) {
        // A strip with no element is skipped without a report, and the control keeps whatever
        // pictures it has for it.
        const CXmlNode *node = e.FirstChild(strip.child);
        if (!node)
            continue;
        const CSkinElement picture(*node, m_diagnostics);
        const QString source = picture.Text(u"src");
        // The size of one cell, not of the whole bitmap. A missing value is passed on as 0.
        const int width = picture.Integer(u"width", 0);
        const int height = picture.Integer(u"height", 0);
        const QRgb transparent = Opaque(picture.Colour(u"transcolor", kDefaultTransparent));
        if (!(speed->*strip.load)(m_skin.ResolvePath(source), width, height, transparent))
            Report(*node, QStringLiteral("src"),
                   QStringLiteral("bitmap \"%1\" cannot be cut into %2 x %3 cells")
                       .arg(source)
                       .arg(width)
                       .arg(height));
    }
    // A control from an earlier load may already be on screen with its old colours and pictures,
    // so a repaint is asked for once all of them are set.
    speed->update();
    return speed;
}

// Loads the channel, active and thumb pictures from child elements and hands them to the slider,
// which may also work as a range slider.
QWidget *CSkinLoader::MakeSlider(CSkinElement &e, const QString &name, const QRect &rect)
{
    QWidget *window = m_skin.Model()
                          .Controls(ControlContainer::Slider)
                          .Create(name, rect, &m_window, [&](QWidget *parent, quint32 number) -> QWidget * {
                              auto *slider = new controls::CBitmapSlider(parent);
                              slider->setWindowTitle(name);
                              slider->SetControlNumber(static_cast<int>(number));
                              slider->setFocusPolicy(Qt::StrongFocus);
                              slider->setGeometry(rect);
                              return slider;
                          });
    auto *slider = dynamic_cast<controls::CBitmapSlider *>(window);
    if (!slider)
        return window;
    // Whether the attribute is present decides if transparency is used at all. The colour is
    // worked out in both cases, but without the attribute it is only the default, passed along
    // with a false flag.
    const bool transparent = e.Has(u"transcolor");
    const QColor colour = QColor::fromRgb(Opaque(e.Colour(u"transcolor", kDefaultTransparent)));
    // Loads the picture named by a child element. A missing child gives a null image, whose width
    // is 0, and is not reported here.
    auto source = [&](QStringView child) {
        const CXmlNode *node = e.FirstChild(child);
        if (!node)
            return QImage();
        const CSkinElement picture(*node, m_diagnostics);
        return LoadBitmap(*node, QStringLiteral("src"), picture.Text(u"src"));
    };
    const QImage channel = source(u"channel");
    const QImage active = source(u"active");
    const QImage thumb = source(u"thumb");
    slider->SetChannelImages(channel, active, transparent, colour);
    slider->SetThumbImage(thumb, transparent, colour);
    slider->EnableFocusFrame(false);
    if (e.Boolean(u"range")) {
        slider->SetRangeMode(true);
        // In range mode the side margins are minus half the thumb width, rounded down: a thumb 15
        // pixels wide gives -7. With no thumb picture the width is 0 and so is the margin.
        const int margin = -(thumb.width() / 2);
        slider->SetThumbMargins(margin, 0, margin, 0);
    }
    return slider;
}

QWidget *CSkinLoader::MakeMap(CSkinElement &e, const QString &name, const QRect &rect)
{
    QWidget *window = m_skin.Model()
                          .Controls(ControlContainer::MapCtrl)
                          .Create(name, rect, &m_window, [&](QWidget *parent, quint32 number) -> QWidget * {
                              auto *map = new drivingdata::CMapCtrl(parent, static_cast<int>(number));
                              map->setWindowTitle(name);
                              map->setFocusPolicy(Qt::TabFocus);
                              map->SetEventSink(&m_window);
                              return map;
                          });
    auto *map = dynamic_cast<drivingdata::CMapCtrl *>(window);
    if (!map)
        return window;
    const QString source = e.Text(u"src");
    // There are three cases: a URL is opened as a page, another name is looked up among the
    // built-in pages, and an empty source leaves the map's page alone without a report.
    if (IsUrl(source)) {
        map->SetPageUrl(source);
    } else if (!source.isEmpty()) {
        // A null result means that no page has this name. The text is UTF-16 and is read up to its
        // terminating zero, as no length is passed.
        if (const char16_t *page = GetPageDocument(source))
            map->SetPageHtml(QString::fromUtf16(page));
        else
            Report(e.Node(), QStringLiteral("src"),
                   QStringLiteral("\"%1\" is neither a URL nor a page of the skin pack").arg(source));
    }
    map->SetDrawLine(e.Boolean(u"drawline"));
    for (const CXmlNode *imageNode : e.Children(u"image")) {
        const CSkinElement image(*imageNode, m_diagnostics);
        const QString type = image.Text(u"type");
        const QString picture = image.Text(u"src");
        // -1 stands for a type that matches neither picture. Unlike an unknown button state, which
        // falls back to normal, such an image is reported and skipped.
        int slot = -1;
        if (type == QLatin1String("noconnect"))
            slot = drivingdata::CMapCtrl::kPictureNoConnect;
        else if (type == QLatin1String("nogps"))
            slot = drivingdata::CMapCtrl::kPictureNoGps;
        if (slot < 0) {
            Report(*imageNode, QStringLiteral("type"),
                   QStringLiteral("map picture type \"%1\" is ignored (noconnect or nogps)").arg(type));
            continue;
        }
        // The order of the two tests matters. SetPicture is called even for an empty source, and a
        // failure is reported only when the element named a picture.
        if (!map->SetPicture(slot, m_skin.ResolvePath(picture)) && !picture.isEmpty())
            Report(*imageNode, QStringLiteral("src"),
                   QStringLiteral("bitmap \"%1\" cannot be loaded").arg(picture));
    }
    return map;
}

// Reads nothing from the element, so Create's result is returned directly. As with the speed
// control, a failed second step deletes the widget and gives null.
QWidget *CSkinLoader::MakeGraph(CSkinElement &, const QString &name, const QRect &rect)
{
    return m_skin.Model()
        .Controls(ControlContainer::Graph)
        .Create(
            name, rect, &m_window,
            [&](QWidget *parent, quint32 number) -> QWidget * {
                auto *graph = new drivingdata::CGSensorGraph(parent, static_cast<int>(number));
                if (!graph->Create(name, rect, parent, static_cast<int>(number))) {
                    delete graph;
                    return nullptr;
                }
                graph->setFocusPolicy(Qt::TabFocus);
                graph->SetEventSink(&m_window);
                return graph;
            },
            nullptr,
            [](QWidget *window, const QRect &to) {
                // Create uses this to move a graph, so that a move goes through the graph's own
                // MoveTo. A window of another class is left where it is.
                if (auto *graph = dynamic_cast<drivingdata::CGSensorGraph *>(window))
                    graph->MoveTo(to);
            });
}

QWidget *CSkinLoader::MakeSheet(CSkinElement &e, const QString &name, const QRect &rect)
{
    QWidget *window = m_skin.Model()
                          .Controls(ControlContainer::SheetCtrl)
                          .Create(name, rect, &m_window, [&](QWidget *parent, quint32) -> QWidget * {
                              auto *sheet = new controls::CSheetCtrlEx(parent);
                              sheet->setFocusPolicy(Qt::TabFocus);
                              sheet->setGeometry(rect);
                              return sheet;
                          });
    // This check is what permits the unchecked static_cast in LoadPage.
    if (!dynamic_cast<controls::CSheetCtrlEx *>(window))
        return window;
    // Pages load in document order, which is also the order in which new tabs are inserted.
    for (const CXmlNode *page : e.Children(u"page"))
        LoadPage(*page, window);
    return window;
}

// Loads one tab page by writing its element out as text and running the skin's loader on that
// text, with the page as the window. The sheet window must be a CSheetCtrlEx, which MakeSheet has
// checked.
void CSkinLoader::LoadPage(const CXmlNode &node, QWidget *sheetWindow)
{
    auto *sheet = static_cast<controls::CSheetCtrlEx *>(sheetWindow);
    const CSkinElement e(node, m_diagnostics);
    const QString name = e.Text(u"name");
    const QString title = e.Text(u"title");
    // A sheet loaded again keeps its pages: each page of the same name loads
    // its element again instead of adding a second tab.
    CSkinPropPage *page = nullptr;
    // The name is the key, so two <page> elements of the same name in one sheet load into one tab.
    // The search runs to the end and the last match counts; a match of another class gives null,
    // and a new page is made.
    for (int i = 0; i < sheet->PageCount(); ++i)
        if (sheet->PageName(i) == name)
            page = dynamic_cast<CSkinPropPage *>(sheet->Page(i));
    const bool fresh = page == nullptr;
    if (fresh)
        page = new CSkinPropPage(m_skin, sheet);
    const QString text = node.ToXmlText();
    // The page reads the same element again as its root: its attributes are
    // read there, not here.
    std::optional<PageDiagnostics> pageDiagnostics;
    if (m_diagnostics) {
        // Lives in the optional outside this block because the skin keeps a pointer to it during
        // LoadText below.
        pageDiagnostics.emplace(*m_diagnostics, node);
        m_skin.SetDiagnostics(&*pageDiagnostics);
    }
    m_skin.LoadText(text, page->WindowInfo(), *page, false);
    // Puts the loader's own diagnostics back before pageDiagnostics goes out of scope; otherwise
    // the skin would be left with a pointer to a destroyed object. With no diagnostics this sets
    // null.
    m_skin.SetDiagnostics(m_diagnostics);
    // Done after the load, which fills this window, so that the page ends up with no drag area
    // whatever its element asked for.
    page->SetDragRect(QRect());
    // A new page becomes a tab only after its content is loaded, and it is added whatever LoadText
    // returned. The title is used only here, so a page loaded again keeps its tab title.
    if (fresh)
        sheet->InsertPage(name, title, page);
}

// Makes radio buttons, group boxes, check boxes and push buttons, which share one container. The
// kind decides only what is created. The steps after Create go by the window's actual class, and
// the checked state also depends on the control loaded just before.
QWidget *CSkinLoader::MakeButton(CSkinElement &e, int kind, const QString &name, const QRect &rect)
{
    const QString caption = e.Content();
    QWidget *window =
        m_skin.Model()
            .Controls(ControlContainer::Button)
            .Create(name, rect, &m_window, [&](QWidget *parent, quint32) -> QWidget * {
                QWidget *made = nullptr;
                // Copied to a local so that the click handler captures the dialog itself. The
                // loader lasts for one run while the connection lasts as long as the button, so
                // the handler must not reach through the loader.
                CSkinDialog *dialog = &m_window;
                switch (kind) {
                case kKindRadio:
                    made = new QRadioButton(caption, parent);
                    break;
                case kKindGroupBox: {
                    auto *box = new QGroupBox(caption, parent);
                    // A frame over other controls: clicks go through it.
                    box->setAttribute(Qt::WA_TransparentForMouseEvents);
                    made = box;
                    break;
                }
                case kKindCheckBox:
                    made = new QCheckBox(caption, parent);
                    break;
                default:
                    made = new QPushButton(caption, parent);
                    break;
                }
                // A group box is not a QAbstractButton, so it gets neither the focus policy nor a
                // click report.
                if (auto *button = qobject_cast<QAbstractButton *>(made)) {
                    button->setFocusPolicy(Qt::StrongFocus);
                    QObject::connect(button, &QAbstractButton::clicked, button,
                                     [dialog, button] { Forward(dialog, button, controls::kNotifyClicked); });
                }
                return made;
            });
    if (!window)
        return nullptr;
    if (auto *button = qobject_cast<QAbstractButton *>(window)) {
        button->setText(caption);
    } else if (auto *box = qobject_cast<QGroupBox *>(window)) {
        box->setTitle(caption);
        // Moves the frame to the bottom of the stacking order, so that it does not cover the
        // sibling controls it surrounds.
        box->lower();
    }
    const int previous = CSkin::PreviousControlKind();
    if (auto *radio = qobject_cast<QRadioButton *>(window)) {
        // A run of radio buttons starts where the preceding control was of another kind. For radio
        // A, radio B, check box, radio C, A starts a group, B joins it and C starts a second one.
        const bool startsGroup = previous != kKindRadio;
        QButtonGroup *group = g_radioGroup;
        // A new group is also needed when the remembered one was destroyed, which the QPointer
        // shows as null, or belongs to another parent. The parent widget owns the group, so the
        // group is destroyed along with it.
        if (startsGroup || !group || group->parent() != radio->parentWidget()) {
            group = new QButtonGroup(radio->parentWidget());
            group->setExclusive(true);
            g_radioGroup = group;
        }
        // A button from an earlier load may still belong to its old group and is taken out of that
        // one before it joins the new one.
        if (radio->group() != group) {
            if (QButtonGroup *old = radio->group())
                old->removeButton(radio);
            group->addButton(radio);
        }
        // The first button of a run is the selected one. It is checked after joining, so that the
        // exclusive group can clear another checked button. setChecked does not emit clicked, so
        // the dialog gets no report.
        if (startsGroup)
            radio->setChecked(true);
    } else if (auto *check = qobject_cast<QCheckBox *>(window)) {
        // Only the first check box of an unbroken run is checked; those after it keep the state
        // they have.
        if (previous != kKindCheckBox)
            check->setChecked(true);
    }
    return window;
}

QWidget *CSkinLoader::MakeComboBox(CSkinElement &e, const QString &name, const QRect &rect)
{
    QWidget *window = m_skin.Model()
                          .Controls(ControlContainer::ComboBox)
                          .Create(name, rect, &m_window, [&](QWidget *parent, quint32) -> QWidget * {
                              auto *combo = new QComboBox(parent);
                              combo->setEditable(false);
                              combo->setFocusPolicy(Qt::StrongFocus);
                              CSkinDialog *dialog = &m_window;
                              // QComboBox emits activated only when the user picks an entry, so
                              // filling the list and setting the index below send no report to the
                              // dialog.
                              QObject::connect(combo, &QComboBox::activated, combo, [dialog, combo] {
                                  Forward(dialog, combo, controls::kNotifyComboSelChanged);
                              });
                              return combo;
                          });
    auto *combo = qobject_cast<QComboBox *>(window);
    if (!combo)
        return window;
    // A combo box loaded again gets the new list, not the new list added to the old.
    combo->clear();
    for (const CXmlNode *item : e.Children(u"list"))
        combo->addItem(item->Value());
    // With no <list> children the box stays empty and has no current entry.
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
    return combo;
}

// Makes a date or time field. Nothing is read from the element, and today's date or the current
// time is set only on creation, so a field found again keeps its value.
QWidget *CSkinLoader::MakeDateTime(CSkinElement &, int kind, const QString &name, const QRect &rect)
{
    QWidget *window = m_skin.Model()
                          .Controls(ControlContainer::DateTime)
                          .Create(name, rect, &m_window, [&](QWidget *parent, quint32) -> QWidget * {
                              QDateTimeEdit *edit = nullptr;
                              // Every kind other than kKindDate makes a time field.
                              if (kind == kKindDate) {
                                  edit = new QDateEdit(QDate::currentDate(), parent);
                                  edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
                                  edit->setCalendarPopup(true);
                              } else {
                                  edit = new QTimeEdit(QTime::currentTime(), parent);
                                  edit->setDisplayFormat(TimeFormat());
                              }
                              edit->setFocusPolicy(Qt::StrongFocus);
                              CSkinDialog *dialog = &m_window;
                              // dateTimeChanged also fires when code changes the value. The
                              // starting value is given to the constructor, before this connection
                              // exists, so it is not reported.
                              QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, edit, [dialog, edit] {
                                  Forward(dialog, edit, controls::kNotifyDateTimeChanged);
                              });
                              return edit;
                          });
    return window;
}

// Makes the player and adds its <view> children. The last argument is a rectangle, not a window:
// it is the area the views are placed against.
QWidget *CSkinLoader::MakePlayer(CSkinElement &e, const QString &name, const QRect &rect, const QRect &parent)
{
    QWidget *window =
        m_skin.Model()
            .Controls(ControlContainer::QorPlayer)
            .Create(name, rect, &m_window, [&](QWidget *parentWindow, quint32 number) -> QWidget * {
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
    // The alignment comes from the player's own element and is handed to Place for each view.
    const Alignment alignment = e.Align(u"align");
    for (const CXmlNode *viewNode : e.Children(u"view")) {
        const CSkinElement view(*viewNode, m_diagnostics);
        const QString viewName = view.Text(u"name");
        // AddView returns false when there is no room left. The loop goes on, so with four views,
        // both the third and the fourth are reported.
        if (!player->AddView(viewName, view.Place(alignment, parent), view.Boolean(u"visible")))
            Report(*viewNode, QString(),
                   QStringLiteral("the player has room for two views; \"%1\" is not made").arg(viewName));
    }
    return player;
}

} // namespace skin
