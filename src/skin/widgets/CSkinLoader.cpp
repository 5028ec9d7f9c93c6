/*
 * Parses the text of a skin and fills the window's info, the skin's model and the window's
 * controls from it. Load handles the root element first, then walks its children, then sets the
 * font. Walk and LoadGroup call each other, so each nested group becomes the parent rectangle of
 * what it holds. Elements are read through CSkinElement, which also tells the optional diagnostics
 * what was looked at, so reading an attribute has a visible effect there.
 */
#include "skin/widgets/CSkinLoader.h"

#include "controls/BitmapFile.h"
#include "controls/CXInfoTip.h"
#include "platform/CaseInsensitivePath.h"
#include "skin/CSkinPackStore.h"
#include "skin/CXmlNode.h"
#include "skin/widgets/CMonitor.h"
#include "skin/widgets/CSkin.h"
#include "skin/widgets/CSkinDiagnostics.h"
#include "skin/widgets/CSkinDialog.h"
#include "skin/widgets/CSkinElement.h"
#include "skin/widgets/SkinFont.h"

#include <QUrl>

namespace skin
{

namespace
{

constexpr unsigned kDefaultTransparent = 0xFF00FF; // RGB 255, 0, 255
constexpr int kMaxFaceName = 31;                   // characters of a font face name used

} // namespace

CSkinLoader::CSkinLoader(CSkin &skin, CSkinDialog &window, SkinWindowInfo &info)
    : m_skin(skin), m_window(window), m_info(info), m_diagnostics(skin.Diagnostics())
{
}

bool CSkinLoader::Load(QStringView text)
{
    // The root lives only for this call, so the diagnostics must not use its address after
    // DocumentLoaded.
    CXmlNode root;
    CXmlParseState state;
    root.Parse(text, state);
    if (m_diagnostics)
        m_diagnostics->DocumentParsed(&root);
    // A parse error does not end the load: what was parsed up to then is still used, and only a
    // root without a name makes Load fail.
    if (state.errorOccurred && m_diagnostics)
        m_diagnostics->ParseError(state.errorOffset, state.errorMessage);
    if (root.Name().isEmpty())
        return false;
    LoadRoot(root);
    Walk(root, CMonitor::MonitorRect(&m_window));
    // This document's font reaches the window after its controls are made; LoadControl gives them
    // the font the window had before.
    LoadFont(root);
    if (m_diagnostics)
        m_diagnostics->DocumentLoaded(&root);
    return true;
}

void CSkinLoader::LoadRoot(const CXmlNode &root)
{
    const CSkinElement e(root, m_diagnostics);
    m_info.border = e.Boolean(u"border");
    m_info.backgroundSource = e.Text(u"src");
    const QRect monitor = CMonitor::MonitorRect(&m_window);
    // The default alignment is passed in, so an "align" attribute on the root is not read.
    m_info.rect = e.Place(Alignment{}, monitor);
    const bool autoSize = e.Boolean(u"autosize");
    const bool sizeless = m_info.rect.width() <= 0 || m_info.rect.height() <= 0;
    // Drops the background kept by an earlier load first, so that a bitmap that is not loaded or
    // fails below leaves none behind.
    m_skin.KeepLoadedBackground(QString(), QImage());
    // The bitmap is read here only when its size is needed or when diagnostics should hear that it
    // cannot be loaded. A root of width 0 with an 800 by 600 bitmap becomes 800 by 600 at the same
    // top-left corner; a null bitmap makes it 0 by 0.
    if (autoSize || sizeless || (m_diagnostics && !m_info.backgroundSource.isEmpty())) {
        const QImage bitmap = LoadBitmap(root, QStringLiteral("src"), m_info.backgroundSource);
        if (autoSize || sizeless)
            m_info.rect.setSize(bitmap.size());
        if (!bitmap.isNull())
            m_skin.KeepLoadedBackground(m_skin.ResolvePath(m_info.backgroundSource), bitmap);
    }
    // The colour alone cannot show whether the skin gave one, since the fallback is a valid colour
    // too, so its presence is kept apart.
    m_info.hasTransparentColour = e.Has(u"transcolor");
    m_info.transparentColour = e.Colour(u"transcolor", kDefaultTransparent);
    m_info.hasBackgroundColour = e.Has(u"backcolor");
    m_info.backgroundColour = e.Colour(u"backcolor", 0x000000);
}

// Children are taken by element name, not in plain document order: a control written before an
// image is still made after it. Groups come last, so everything directly in an element is loaded
// before what its groups hold. Document order counts only among children of one name.
void CSkinLoader::Walk(const CXmlNode &element, const QRect &parent)
{
    const CSkinElement e(element, m_diagnostics);
    for (const CXmlNode *node : e.Children(u"area"))
        LoadArea(*node, parent);
    for (const CXmlNode *node : e.Children(u"image"))
        LoadImage(*node, parent);
    for (const CXmlNode *node : e.Children(u"text"))
        LoadText(*node, parent);
    for (const CXmlNode *node : e.Children(u"control"))
        LoadControl(*node, parent);
    for (const CXmlNode *node : e.Children(u"group"))
        LoadGroup(*node, parent);
}

void CSkinLoader::LoadArea(const CXmlNode &node, const QRect &parent)
{
    const CSkinElement e(node, m_diagnostics);
    const QString name = e.Text(u"name");
    const QRect rect = e.Place(parent);
    // A name seen before gives back the same area, for instance one made inactive by
    // ResetForReload. Every field is therefore set again, and the link is cleared before "href" is
    // looked at, or an old link would outlive its attribute.
    CSkinArea *area = m_skin.Model().Areas().Obtain(name);
    area->rect = rect;
    area->window = &m_window;
    area->active = true;
    area->link.clear();
    area->hasLink = false;
    QString href = e.Text(u"href");
    if (href.isEmpty())
        return;
    // A URL is kept as written; another value is taken as a path of the skin and resolved.
    if (IsUrl(href)) {
        area->link = href;
    } else {
        // A file of the skin: an absolute file URL to it.
        area->link = QUrl::fromLocalFile(m_skin.ResolvePath(href)).toString(QUrl::FullyEncoded);
    }
    area->hasLink = true;
}

void CSkinLoader::LoadImage(const CXmlNode &node, const QRect &parent)
{
    const CSkinElement e(node, m_diagnostics);
    const QString name = e.Text(u"name");
    const QString source = e.Text(u"src");
    QRect rect = e.Place(parent);
    // Loaded before the lookup, because whether a new image is stored depends on it.
    const QImage bitmap = LoadBitmap(node, QStringLiteral("src"), source);
    CImageArray &images = m_skin.Model().Images();
    CSkinImage *image = images.Find(name);
    // An image that is already stored is updated even when its bitmap did not load, and then holds
    // a null one.
    if (!image) {
        if (bitmap.isNull())
            return; // a new image without a bitmap is not kept
        image = images.Insert(name, std::make_unique<CSkinImage>());
    }
    image->valid = true;
    image->window = &m_window;
    image->source = source;
    image->SetBitmap(bitmap);
    image->autoSize = e.Boolean(u"autosize");
    // One missing extent is enough to take both from the bitmap: a width of 100 with height 0 and
    // a 64 by 32 bitmap gives 64 by 32.
    if (image->autoSize || rect.width() == 0 || rect.height() == 0)
        rect.setSize(bitmap.size());
    image->rect = rect;
    // The mere presence of "transcolor" turns transparency on; a value that does not parse is
    // reported by Colour.
    image->transparent = e.Has(u"transcolor");
    image->transparentColour = e.Colour(u"transcolor", kDefaultTransparent);
    image->visible = e.Boolean(u"visible");
}

void CSkinLoader::LoadText(const CXmlNode &node, const QRect &parent)
{
    const CSkinElement e(node, m_diagnostics);
    // A text of the same name is reused and overwritten, so the last one in loading order wins.
    CSkinText *text = m_skin.Model().Texts().Obtain(e.Text(u"name"));
    text->rect = e.Place(parent);
    text->SetText(e.Content());
    text->fontFace = e.Text(u"font");
    text->fontSize = e.Integer(u"fontsize", 0);
}

void CSkinLoader::LoadGroup(const CXmlNode &node, const QRect &parent)
{
    // Kept outside the block because the nested elements are placed against it after the group
    // itself has been moved into the model.
    QRect rect;
    {
        const CSkinElement e(node, m_diagnostics);
        rect = e.Place(parent);
        CSkinGroup group;
        group.rect = rect;
        group.window = &m_window;
        const QString back = e.Text(u"backcolor");
        // An empty "backcolor" counts as none here, whereas LoadRoot goes by the presence of the
        // attribute.
        group.hasBackColour = !back.isEmpty();
        group.backColour = e.Colour(u"backcolor", 0);
        group.source = e.Text(u"src");
        group.hasSource = !group.source.isEmpty();
        if (group.hasSource)
            group.bitmap = LoadBitmap(node, QStringLiteral("src"), group.source);
        // Stored before its children are walked, so an outer group stands ahead of the groups
        // nested in it.
        m_skin.Model().Groups().push_back(std::move(group));
    }
    Walk(node, rect);
}

void CSkinLoader::LoadFont(const CXmlNode &root)
{
    const CSkinElement rootElement(root, m_diagnostics);
    const CXmlNode *node = rootElement.FirstChild(u"font");
    // Without a font element the window keeps the font it has.
    if (!node)
        return;
    const CSkinElement e(*node, m_diagnostics);
    const int height = e.Integer(u"height", 9);
    const int weight = e.Integer(u"weight", 400);
    QString face = e.Text(u"facename");
    if (face.size() > kMaxFaceName) {
        Report(
            *node, QStringLiteral("facename"),
            QStringLiteral("a face name has at most %1 characters; the rest is cut off").arg(kMaxFaceName));
        face.truncate(kMaxFaceName);
    }
    m_window.SetSkinFont(MakeSkinFont(face, height, weight));
}

QImage CSkinLoader::LoadBitmap(const CXmlNode &node, const QString &attribute, const QString &path)
{
    // An empty path means that no bitmap was asked for, so it gives a null image without a report.
    if (path.isEmpty())
        return QImage();
    QImage bitmap = controls::LoadBitmapFile(m_skin.ResolvePath(path));
    // The report quotes the path as the skin wrote it, not the resolved one.
    if (bitmap.isNull())
        Report(node, attribute, QStringLiteral("bitmap \"%1\" cannot be loaded").arg(path));
    return bitmap;
}

void CSkinLoader::Report(const CXmlNode &node, const QString &attribute, const QString &reason)
{
    if (m_diagnostics)
        m_diagnostics->Report(&node, attribute, reason);
}

// Reads what all kinds have in common, lets the Make method of the kind create the window from the
// rest, then applies font, visibility, geometry and tooltip in one place.
void CSkinLoader::LoadControl(const CXmlNode &node, const QRect &parent)
{
    CSkinElement e(node, m_diagnostics);
    const QString name = e.Text(u"name");
    const QRect rect = e.Place(parent);
    const bool visible = e.Boolean(u"visible");
    const QString keyword = e.Text(u"type");
    const int kind = KindFromKeyword(keyword);
    // Kind 0 stands for both a missing and an unknown keyword; only the unknown one is worth a
    // report, and both become image buttons.
    if (!keyword.isEmpty() && kind == kKindImgButton)
        Report(node, QStringLiteral("type"),
               QStringLiteral("unknown control type \"%1\" (made an image button)").arg(keyword));
    const CXmlNode *tipNode = e.FirstChild(u"tooltip");
    const QString tip = tipNode ? tipNode->Value() : QString();

    QWidget *window = nullptr;
    switch (kind) {
    case kKindImgButton:
    case kKindImgCheckBox:
        window = MakeImageButton(e, kind, name, rect);
        break;
    case kKindEditBox:
        window = MakeEdit(e, name, rect);
        break;
    case kKindStatic:
        window = MakeStatic(e, name, rect);
        break;
    case kKindListCtrl:
        window = MakeList(e, name, rect);
        break;
    case kKindSpeed:
        window = MakeSpeed(e, name, rect);
        break;
    case kKindSlider:
        window = MakeSlider(e, name, rect);
        break;
    case kKindMap:
        window = MakeMap(e, name, rect);
        break;
    case kKindGraph:
        window = MakeGraph(e, name, rect);
        break;
    case kKindSheet:
        window = MakeSheet(e, name, rect);
        break;
    case kKindRadio:
    case kKindGroupBox:
    case kKindButton:
    case kKindCheckBox:
        window = MakeButton(e, kind, name, rect);
        break;
    case kKindComboBox:
        window = MakeComboBox(e, name, rect);
        break;
    case kKindDate:
    case kKindTime:
        window = MakeDateTime(e, kind, name, rect);
        break;
    case kKindQorPlayer:
        window = MakePlayer(e, name, rect, parent);
        break;
    default:
        break;
    }

    if (window) {
        if (m_window.HasSkinFont())
            window->setFont(m_window.SkinFont());
        window->setVisible(visible);
        // Pictures size image buttons and sliders themselves; a skin that
        // gives them no size leaves them at their pictures' size.
        const bool selfSized = kind == kKindImgButton || kind == kKindImgCheckBox || kind == kKindSlider;
        // A button at (10, 20) with size 0 by 0 and a 64 by 24 window is only moved and stays 64
        // by 24. One extent of 1 or less is enough, so 200 by 0 is ignored as well. A window still
        // without a size takes the rectangle, and a graph gets no geometry here.
        if (selfSized && (rect.width() <= 1 || rect.height() <= 1) && !window->size().isEmpty())
            window->move(rect.topLeft());
        else if (kind != kKindGraph)
            window->setGeometry(rect);
        // A tip needs both a text and a tooltip object; without either the control simply has
        // none.
        if (!tip.isEmpty())
            if (controls::CXInfoTip *toolTip = m_skin.ToolTip())
                toolTip->RegisterTip(window, tip);
        if (m_diagnostics)
            m_diagnostics->ControlLoaded(&node, ContainerOfKind(kind), name, window);
    } else {
        Report(node, QString(), QStringLiteral("the control \"%1\" could not be made").arg(name));
    }
    // Recorded even when the control could not be made. The call names the class, not m_skin, so
    // the value is not tied to this skin.
    CSkin::SetPreviousControlKind(kind);
}

} // namespace skin
