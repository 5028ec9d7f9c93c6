/*
 * Loads a skin document into the window's info and the skin's model. Load parses the text,
 * LoadRoot settles the window's rectangle and background, Walk makes the elements and goes down
 * into groups, and LoadFont comes last. On the way m_frame holds the layout frame that new
 * elements are anchored to, and m_pictureBytes adds up the decoded pictures against one budget.
 * Sheet pages come back in through the skin's LoadText with their element written out as text.
 */
#include "skin/loader/CSkinLoader.h"

#include "controls/BitmapFile.h"
#include "controls/CSheetCtrlEx.h"
#include "controls/CXInfoTip.h"
#include "platform/CaseInsensitivePath.h"
#include "platform/UserFile.h"
#include "skin/CSkinPackStore.h"
#include "skin/dialogs/CSkinDialog.h"
#include "skin/dialogs/CSkinPropPage.h"
#include "skin/loader/CControlKindTable.h"
#include "skin/loader/CControlRequest.h"
#include "skin/loader/CMonitor.h"
#include "skin/loader/CSkinDiagnostics.h"
#include "skin/loader/CSkinElement.h"
#include "skin/loader/SkinFont.h"
#include "skin/model/CSkin.h"
#include "skin/xml/CXmlNode.h"

#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPointer>
#include <QUrl>

#include <optional>

namespace skin
{

namespace
{

constexpr unsigned kDefaultTransparent = 0xFF00FF; // RGB 255, 0, 255
constexpr int kMaxFaceName = 31;                   // characters of a font face name used

// Diagnostics of a sheet page: the page loads a copy of its element written
// out as text, so what the loader says about the copy's nodes is said about
// the matching nodes of the original document.
class PageDiagnostics : public CSkinDiagnostics
{
public:
    PageDiagnostics(CSkinDiagnostics &target, const CXmlNode &original)
        : m_target(target), m_original(original)
    {
    }

    // Has to come before the other calls, since they look nodes up in the map filled here; Load
    // calls it right after parsing.
    void DocumentParsed(const CXmlNode *root) override { Match(root, &m_original); }
    // The copy is written by the writer, not by a person: its faults are the
    // original's, reported where the original is parsed.
    void ParseError(qsizetype, const QString &) override {}
    // The end of a page is not the end of the document around it, whose own loader announces that.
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
    void ElementSkipped(const CXmlNode *element) override { m_target.ElementSkipped(Original(element)); }
    void ControlLoaded(const CXmlNode *element, ControlContainer container, const QString &name,
                       QWidget *window) override
    {
        m_target.ControlLoaded(Original(element), container, name, window);
    }

private:
    // The copy has the original's shape: match the two trees node by node.
    void Match(const CXmlNode *copy, const CXmlNode *original)
    {
        if (!copy || !original)
            return;
        m_map.insert(copy, original);
        const auto &copies = copy->Children();
        const auto &originals = original->Children();
        // Stops at the shorter list, so a difference in shape leaves nodes unmatched instead of
        // reading past the end.
        for (size_t i = 0; i < copies.size() && i < originals.size(); ++i)
            Match(copies[i].get(), originals[i].get());
    }
    // A node without a match stands for the page element itself, so the target is never handed a
    // node of the copy, which goes before the original does.
    const CXmlNode *Original(const CXmlNode *copy) const { return m_map.value(copy, &m_original); }

    CSkinDiagnostics &m_target;
    const CXmlNode &m_original;
    QHash<const CXmlNode *, const CXmlNode *> m_map;
};

} // namespace

// The diagnostics are taken from the skin once, here: a later SetDiagnostics does not reach this
// loader. A window that is a property page turns m_follows off for the whole load.
CSkinLoader::CSkinLoader(CSkin &skin, CSkinDialog &window, SkinWindowInfo &info)
    : m_skin(skin), m_window(window), m_info(info), m_diagnostics(skin.Diagnostics()),
      m_follows(dynamic_cast<CSkinPropPage *>(&window) == nullptr)
{
}

int CSkinLoader::Follow(const CSkinElement &element, const QRect &design,
                        std::function<void(const QRect &)> apply)
{
    // Read for lint's sake on pages too, which do not follow.
    const Anchors anchors = element.Anchor();
    // On a page the callback is dropped, and the window frame is returned so that groups still
    // have a frame number to work with.
    if (!m_follows)
        return CSkinLayout::kWindowFrame;
    // The anchors are taken against the current frame; the number returned is the frame for
    // whatever is nested in this element.
    return m_skin.Model().Layout().Add(m_frame, design, anchors, std::move(apply));
}

bool CSkinLoader::Load(QStringView text)
{
    // The tree lives only as long as this call, so diagnostics that keep nodes must be done with
    // them by DocumentLoaded.
    CXmlNode root;
    CXmlParseState state;
    root.Parse(text, state);
    if (m_diagnostics)
        m_diagnostics->DocumentParsed(&root);
    // A parse error does not end the load: the part of the tree already built is still loaded.
    // Only a root without a name makes the load fail.
    if (state.errorOccurred && m_diagnostics)
        m_diagnostics->ParseError(state.errorOffset, state.errorMessage);
    if (root.Name().isEmpty())
        return false;
    LoadRoot(root);
    // Must follow LoadRoot, which may still take the size from the background picture.
    if (m_follows)
        m_skin.Model().Layout().SetDesignSize(m_info.rect.size());
    m_frame = CSkinLayout::kWindowFrame;
    // The root's children are placed against the monitor rectangle, not against the window's own
    // rectangle.
    Walk(root, CMonitor::MonitorRect(&m_window));
    // Runs after the walk, so LoadControl sees only a font the window already had before this
    // document's <font> is read.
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
    // A default alignment is passed on purpose of the overload: the root's own "align" is not
    // read.
    m_info.rect = e.Place(Alignment{}, monitor);
    if (const QString why = Oversized(root, m_info.rect.size()); !why.isEmpty()) {
        Report(root, QString(), QStringLiteral("%1; the window takes the size of its background").arg(why));
        // QSize() is -1 x -1, which makes the root count as sizeless below and take the bitmap's
        // size.
        m_info.rect.setSize(QSize());
    }
    const bool autoSize = e.Boolean(u"autosize");
    const bool sizeless = m_info.rect.width() <= 0 || m_info.rect.height() <= 0;
    // Drops what an earlier load kept, so a skin without a picture does not go on with the
    // previous one.
    m_skin.KeepLoadedBackground(QString(), QImage());
    // The picture is decoded here only when its size is needed, or when diagnostics are there to
    // hear that it does not load.
    if (autoSize || sizeless || (m_diagnostics && !m_info.backgroundSource.isEmpty())) {
        const QImage bitmap = LoadBitmap(root, QStringLiteral("src"), m_info.backgroundSource);
        // If the bitmap did not load, its size is 0 x 0 and so is the window's.
        if (autoSize || sizeless)
            m_info.rect.setSize(bitmap.size());
        if (!bitmap.isNull())
            m_skin.KeepLoadedBackground(m_skin.ResolvePath(m_info.backgroundSource), bitmap);
    }
    // The colour falls back to a default when the attribute is absent, so only the flag tells
    // whether the skin gave one.
    m_info.hasTransparentColour = e.Has(u"transcolor");
    m_info.transparentColour = e.Colour(u"transcolor", kDefaultTransparent);
    m_info.hasBackgroundColour = e.Has(u"backcolor");
    m_info.backgroundColour = e.Colour(u"backcolor", 0x000000);
    m_info.resizable = e.Boolean(u"resizable");
    m_info.stretch = Stretch(e);
}

QRect CSkinLoader::Stretch(const CSkinElement &root)
{
    const QString *value = root.Raw(u"stretch");
    // No "stretch" is an ordinary case and gives a null rectangle without a report.
    if (!value || value->isEmpty())
        return QRect();
    const QStringList parts = value->split(u' ', Qt::SkipEmptyParts);
    QList<int> numbers;
    for (const QString &part : parts) {
        bool ok = false;
        const int n = part.toInt(&ok);
        // Parts that are no number or are negative are left out, so the count below shows them:
        // "10 -5 90 80" leaves three numbers and is reported.
        if (ok && n >= 0)
            numbers.append(n);
    }
    if (numbers.size() != 4 || numbers[2] <= numbers[0] || numbers[3] <= numbers[1]) {
        Report(root.Node(), QStringLiteral("stretch"),
               QStringLiteral("\"%1\" is not \"LEFT TOP RIGHT BOTTOM\" with RIGHT > LEFT and BOTTOM > TOP; "
                              "the background keeps its size")
                   .arg(*value));
        return QRect();
    }
    // QRect takes its bottom right corner as inclusive, while RIGHT and BOTTOM are exclusive: "10
    // 20 90 80" gives corners (10, 20) and (89, 79), a rectangle of 80 x 60.
    return QRect(QPoint(numbers[0], numbers[1]), QPoint(numbers[2] - 1, numbers[3] - 1));
}

// Elements are taken kind by kind, not in document order; document order holds only within a kind.
// Groups come last and bring in their own children through LoadGroup.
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
    CSkinArea *area = m_skin.Model().Areas().Obtain(name);
    area->rect = rect;
    // The callback keeps a plain pointer, so the area must stay at its address for as long as the
    // layout holds the entry.
    Follow(e, rect, [area](const QRect &to) { area->rect = to; });
    area->window = &m_window;
    area->active = true;
    // The area may be one from an earlier load under the same name; without the reset it would
    // keep its old link when "href" is now empty or refused.
    area->link.clear();
    area->hasLink = false;
    QString href = e.Text(u"href");
    if (href.isEmpty())
        return;
    if (IsUrl(href)) {
        area->link = href;
    } else {
        // A file of the skin: an absolute file URL to it.
        QString why;
        const QString file = m_skin.ResolvePath(href, &why);
        if (file.isEmpty()) {
            Report(node, QStringLiteral("href"), QStringLiteral("the link is not followed: %1").arg(why));
            return;
        }
        area->link = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    }
    // Reached only with a usable link; a path that does not resolve has returned above with the
    // flag still false.
    area->hasLink = true;
}

void CSkinLoader::LoadImage(const CXmlNode &node, const QRect &parent)
{
    const CSkinElement e(node, m_diagnostics);
    const QString name = e.Text(u"name");
    const QString source = e.Text(u"src");
    QRect rect = e.Place(parent);
    const QImage bitmap = LoadBitmap(node, QStringLiteral("src"), source);
    CImageArray &images = m_skin.Model().Images();
    CSkinImage *image = images.Find(name);
    // A known image is kept even when its new bitmap is null, and is then updated with that null
    // bitmap.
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
    // One missing side is enough to replace both: a rectangle 0 wide and 40 high with a 64 x 32
    // picture becomes 64 x 32.
    if (image->autoSize || rect.width() == 0 || rect.height() == 0)
        rect.setSize(bitmap.size());
    image->rect = rect;
    // Must come after the size is settled, since this rectangle is the design position the layout
    // works from.
    Follow(e, rect, [image](const QRect &to) { image->rect = to; });
    image->transparent = e.Has(u"transcolor");
    image->transparentColour = e.Colour(u"transcolor", kDefaultTransparent);
    image->visible = e.Boolean(u"visible");
}

void CSkinLoader::LoadText(const CXmlNode &node, const QRect &parent)
{
    const CSkinElement e(node, m_diagnostics);
    CSkinText *text = m_skin.Model().Texts().Obtain(e.Text(u"name"));
    // Texts are not given to Follow, so the rectangle stays as placed when the window changes
    // size.
    text->rect = e.Place(parent);
    text->SetText(e.Content());
    text->fontFace = e.Text(u"font");
    text->fontSize = e.Integer(u"fontsize", 0);
}

void CSkinLoader::LoadGroup(const CXmlNode &node, const QRect &parent)
{
    // These two outlive the block below; the reader and the local group are destroyed before Walk
    // goes deeper.
    QRect rect;
    int frame = CSkinLayout::kWindowFrame;
    {
        const CSkinElement e(node, m_diagnostics);
        rect = e.Place(parent);
        CGroupArray &groups = m_skin.Model().Groups();
        // The group is added to the array only after Follow, so the callback finds it by the index
        // it is going to have. The bounds check turns the callback into nothing once the array is
        // shorter.
        const size_t index = groups.size();
        frame = Follow(e, rect, [&groups, index](const QRect &to) {
            if (index < groups.size())
                groups[index].rect = to;
        });
        CSkinGroup group;
        group.rect = rect;
        group.window = &m_window;
        const QString back = e.Text(u"backcolor");
        // An empty "backcolor" counts as none here, unlike at the root, where the attribute only
        // has to be present.
        group.hasBackColour = !back.isEmpty();
        group.backColour = e.Colour(u"backcolor", 0);
        group.source = e.Text(u"src");
        group.hasSource = !group.source.isEmpty();
        if (group.hasSource)
            group.bitmap = LoadBitmap(node, QStringLiteral("src"), group.source);
        groups.push_back(std::move(group));
    }
    // Children anchor to this group while it is walked. Without putting the outer frame back, the
    // groups after it would be anchored to this one instead of to their own parent.
    const int outer = m_frame;
    m_frame = frame;
    Walk(node, rect);
    m_frame = outer;
}

void CSkinLoader::LoadFont(const CXmlNode &root)
{
    const CSkinElement rootElement(root, m_diagnostics);
    const CXmlNode *node = rootElement.FirstChild(u"font");
    // Without a <font> the window keeps the font it has.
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
        // A name of 40 characters loses its last 9.
        face.truncate(kMaxFaceName);
    }
    m_window.SetSkinFont(MakeSkinFont(face, height, weight));
}

QImage CSkinLoader::LoadBitmap(const CXmlNode &node, const QString &attribute, const QString &path)
{
    const QString file = ResolvePicture(node, attribute, path);
    // ResolvePicture has already reported a refused path; an empty path means no picture and is
    // not reported.
    if (file.isEmpty())
        return QImage();
    // All the skin's pictures together are bounded: one picture named by
    // thousands of controls must not take the machine's memory.
    const qint64 left = std::max<qint64>(0, s_pictureBudget - m_pictureBytes);
    QString why;
    // The decoder gets what is left of the budget as its limit: with a budget of 100 MB and 90 MB
    // counted, a picture may take 10 MB.
    QImage bitmap = controls::LoadBitmapFile(file, &why, left);
    if (bitmap.isNull()) {
        // Recognises the decoder's refusal for size by the end of its message, so the wording in
        // LoadBitmapFile and the text here have to change together.
        if (why.endsWith(QStringLiteral(" may be decoded")))
            why = OverBudget();
        Report(node, attribute, QStringLiteral("bitmap \"%1\" cannot be loaded: %2").arg(path, why));
    }
    // A null image has 0 bytes, so a failed picture costs nothing. The count goes by load, not by
    // file: the same picture loaded twice counts twice.
    m_pictureBytes += bitmap.sizeInBytes();
    return bitmap;
}

QString CSkinLoader::OverBudget() const
{
    // The shift by 20 turns bytes into whole megabytes, rounded down: 5767168 bytes (5.5 MB) show
    // as 5.
    return QStringLiteral("the skin's pictures would take more than the %1 MB a skin may hold decoded "
                          "(%2 MB before this one)")
        .arg(s_pictureBudget >> 20)
        .arg(m_pictureBytes >> 20);
}

QString CSkinLoader::PictureFile(const CXmlNode &node, const QString &attribute, const QString &path)
{
    const QString file = ResolvePicture(node, attribute, path);
    if (file.isEmpty())
        return file;
    // The control decodes it later; its share of the skin's bound is taken
    // now, by the size its header gives (a file that is none the control
    // reports itself).
    QString ignored;
    // Declared before the QFile and so destroyed after it: a QFile opened on a descriptor does not
    // close it by default, which leaves that to this owner.
    const platform::UniqueFd fd = platform::OpenRegularFile(file, ignored);
    QFile header;
    if (!fd.IsValid() || !header.open(fd.Get(), QIODevice::ReadOnly))
        return file;
    QImageReader reader(&header);
    // The format is told by the file's content, not by its suffix; DecodedBytes is given that
    // format below.
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    // No size in the header: the path goes back without anything being counted.
    if (!size.isValid())
        return file;
    const qint64 bytes = controls::DecodedBytes(size, reader.imageFormat());
    // Compared with what is left instead of adding first, so a huge size from a header cannot
    // overflow the sum.
    if (bytes > s_pictureBudget - m_pictureBytes) {
        Report(node, attribute, QStringLiteral("bitmap \"%1\" cannot be loaded: %2").arg(path, OverBudget()));
        return QString();
    }
    // Counted now although nothing is decoded yet, so pictures loaded after this one find less
    // left.
    m_pictureBytes += bytes;
    return file;
}

QString CSkinLoader::ResolvePicture(const CXmlNode &node, const QString &attribute, const QString &path)
{
    // Both an empty and a refused path give an empty result; only the refused one is reported.
    if (path.isEmpty())
        return QString();
    QString why;
    const QString file = m_skin.ResolvePath(path, &why);
    if (file.isEmpty())
        Report(node, attribute, QStringLiteral("bitmap \"%1\" cannot be loaded: %2").arg(path, why));
    return file;
}

QString CSkinLoader::Oversized(const CXmlNode &node, const QSize &size)
{
    // An empty string means the size is accepted. A side of exactly kMaxSide passes, and so do
    // zero and negative sides, which the callers deal with.
    if (size.width() <= kMaxSide && size.height() <= kMaxSide)
        return QString();
    return QStringLiteral("<%1> is %2 x %3 pixels, more than %4 a side")
        .arg(node.Name())
        .arg(size.width())
        .arg(size.height())
        .arg(kMaxSide);
}

void CSkinLoader::Report(const CXmlNode &node, const QString &attribute, const QString &reason)
{
    if (m_diagnostics)
        m_diagnostics->Report(&node, attribute, reason);
}

QString CSkinLoader::ControlRefusal(const CXmlNode &node, const QRect &parent) const
{
    // Read without diagnostics: a control refused here is reported as a
    // whole, not attribute by attribute.
    const CSkinElement e(node, nullptr);
    const QString name = e.Text(u"name");
    // The two-argument arg() fills both places at once, so a percent sign in the element's or
    // control's name is not taken for a placeholder.
    if (const QString why = Oversized(node, e.Place(parent).size()); !why.isEmpty())
        return QStringLiteral("%1; the control \"%2\" is not made").arg(why, name);
    const int kind = KindFromKeyword(e.Text(u"type"));
    const CSkinModel &model = m_skin.Model();
    // At the limit a control whose name is already in its container still passes, because it is
    // reused and adds none.
    if (model.ControlCount() >= kMaxControls && !model.Controls(ContainerOfKind(kind)).Find(name))
        return QStringLiteral("a skin makes at most %1 controls; the control \"%2\" is not made")
            .arg(kMaxControls)
            .arg(name);
    return QString();
}

void CSkinLoader::LoadControl(const CXmlNode &node, const QRect &parent)
{
    // Decided before the reader with diagnostics exists, so a refused control does not have its
    // attributes marked as read.
    if (const QString why = ControlRefusal(node, parent); !why.isEmpty()) {
        Report(node, QString(), why);
        if (m_diagnostics)
            m_diagnostics->ElementSkipped(&node);
        return;
    }
    CSkinElement e(node, m_diagnostics);
    const QString name = e.Text(u"name");
    const QRect rect = e.Place(parent);
    const bool visible = e.Boolean(u"visible");
    const QString keyword = e.Text(u"type");
    const int kind = KindFromKeyword(keyword);
    // Only a type that was given is reported; a missing one passes quietly.
    if (!keyword.isEmpty() && kind == kKindImgButton)
        Report(node, QStringLiteral("type"),
               QStringLiteral("unknown control type \"%1\" (made an image button)").arg(keyword));
    const CXmlNode *tipNode = e.FirstChild(u"tooltip");
    const QString tip = tipNode ? tipNode->Value() : QString();

    // A kind without an entry leaves the window null and ends in the same report as a maker that
    // failed.
    const ControlKindEntry *entry = CControlKindTable::Find(kind);
    QWidget *window = nullptr;
    if (entry) {
        CControlRequest request(*this, e, kind, name, rect, parent);
        window = entry->make(request);
    }

    if (window) {
        if (m_window.HasSkinFont())
            window->setFont(m_window.SkinFont());
        // Set after the maker has run, so the element's "visible" has the last word over what the
        // maker did.
        window->setVisible(visible);
        // A skin that gives a picture-sized control no size leaves it at
        // its pictures' size.
        const bool sizeless = rect.width() <= 1 || rect.height() <= 1;
        // With a rectangle at (10, 20) of 0 x 0 and a window its pictures made 64 x 24, the window
        // only moves to (10, 20). If the window is still empty, or the skin gives 100 x 30, it
        // gets the whole rectangle.
        if (entry->placement == ControlPlacement::PictureSized && sizeless && !window->size().isEmpty())
            window->move(rect.topLeft());
        else if (entry->placement != ControlPlacement::Maker)
            window->setGeometry(rect);
        // Takes the geometry the window ended up with, not rect, since the pictures or the maker
        // may have decided it. The QPointer turns null if the widget is deleted while the layout
        // still holds the callback.
        Follow(e, window->geometry(), [window = QPointer<QWidget>(window)](const QRect &to) {
            if (window)
                window->setGeometry(to);
        });
        if (!tip.isEmpty())
            if (controls::CXInfoTip *toolTip = m_skin.ToolTip())
                toolTip->RegisterTip(window, tip);
        if (m_diagnostics)
            m_diagnostics->ControlLoaded(&node, ContainerOfKind(kind), name, window);
    } else {
        Report(node, QString(), QStringLiteral("the control \"%1\" could not be made").arg(name));
    }
    // Set for a control that could not be made as well, but not for a refused one, which returned
    // earlier.
    CSkin::SetPreviousControlKind(kind);
}

void CSkinLoader::LoadPage(const CXmlNode &node, QWidget *sheetWindow)
{
    // The cast is unchecked: the caller must pass a CSheetCtrlEx.
    auto *sheet = static_cast<controls::CSheetCtrlEx *>(sheetWindow);
    const CSkinElement e(node, m_diagnostics);
    const QString name = e.Text(u"name");
    const QString title = e.Text(u"title");
    // A sheet loaded again keeps its pages: each page of the same name loads
    // its element again instead of adding a second tab.
    CSkinPropPage *page = nullptr;
    for (int i = 0; i < sheet->PageCount(); ++i)
        if (sheet->PageName(i) == name)
            page = dynamic_cast<CSkinPropPage *>(sheet->Page(i));
    // A page found under the name that is no CSkinPropPage gives a null cast and is treated as
    // missing.
    const bool fresh = page == nullptr;
    if (fresh)
        page = new CSkinPropPage(m_skin, sheet);
    // The element becomes the root of a document of its own, which is why PageDiagnostics has to
    // map nodes back.
    const QString text = node.ToXmlText();
    // The page reads the same element again as its root: its attributes are
    // read there, not here.
    std::optional<PageDiagnostics> pageDiagnostics;
    if (m_diagnostics) {
        pageDiagnostics.emplace(*m_diagnostics, node);
        // The skin now points at a local object, which stays alive until this method returns.
        m_skin.SetDiagnostics(&*pageDiagnostics);
    }
    m_skin.LoadText(text, page->WindowInfo(), *page, false);
    // Must be put back before returning, or the skin would keep a pointer to the destroyed local.
    m_skin.SetDiagnostics(m_diagnostics);
    page->SetDragRect(QRect());
    // A reused page is already in the sheet and keeps its tab; a new one is inserted only once its
    // contents are loaded.
    if (fresh)
        sheet->InsertPage(name, title, page);
}

} // namespace skin
