/*
 * Fills an empty dialog from a skin, paints what the skin draws by itself and turns control
 * notifications into delegate calls. A load runs through CSkin, then ApplyWindowInfo gives the
 * window its background, title, size and drag rectangle and recolours the text controls.
 * Notifications come in through OnControlEvent, slider messages through event(); both end in
 * RouteEvent, which looks up the delegate BindEvent stored under the same container, number and
 * code. CodeFor (binding) and CallFor (routing) must therefore agree. OnInitDialog runs once, on
 * the first DoModal, show or EnsureInitialised.
 */
#include "skin/dialogs/CSkinDialog.h"

#include "controls/CBitmapSlider.h"
#include "platform/MessageEvent.h"
#include "skin/loader/SkinFont.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace skin
{

namespace
{

// Routes that only a message from a control of the right container and code
// reaches, and the delegate operation each calls.
enum class Call {
    None,
    Click,
    Change,
    Item,
};

// Tells which delegate operation a code means for this container. None makes RouteEvent report the
// event as not its own, so a code added in CodeFor needs its case here too.
Call CallFor(ControlContainer container, int code)
{
    using controls::NotifyCode;
    switch (container) {
    case ControlContainer::ImgBtn:
    case ControlContainer::Button:
        return code == controls::kNotifyClicked ? Call::Click : Call::None;
    case ControlContainer::Static:
        // Both clicks end in OnClick but keep separate codes, so a static can have one delegate
        // for the single and another for the double click.
        return code == controls::kNotifyClicked || code == controls::kNotifyStaticDoubleClicked ? Call::Click
                                                                                                : Call::None;
    case ControlContainer::Edit:
        return code == controls::kNotifyEditChanged ? Call::Change : Call::None;
    case ControlContainer::ComboBox:
        return code == controls::kNotifyComboSelChanged ? Call::Change : Call::None;
    // Slider messages are routed with a literal 0 from event(), while CodeFor binds them under
    // kNotifyClicked; the two meet only while that constant is 0.
    case ControlContainer::Slider:
        return code == 0 ? Call::Change : Call::None;
    case ControlContainer::DateTime:
        return code == controls::kNotifyDateTimeChanged ? Call::Change : Call::None;
    case ControlContainer::SkinListCtrl:
        return code == controls::kNotifyItemActivated ? Call::Item : Call::None;
    default:
        return Call::None;
    }
}

// The notification code an event of a kind is bound under; -1 for a
// combination that binds nothing.
int CodeFor(int kind, int event)
{
    // A result of -1 makes BindEvent refuse. For example, a double-click on kKindListCtrl gives
    // kNotifyItemActivated, which CallFor turns into OnItem, but a double-click on kKindButton
    // gives -1.
    switch (event) {
    case kEventClick:
        switch (kind) {
        case kKindImgButton:
        case kKindImgCheckBox:
        case kKindRadio:
        case kKindButton:
        case kKindCheckBox:
        case kKindStatic:
        case kKindSlider:
            return controls::kNotifyClicked;
        default:
            return -1;
        }
    case kEventDoubleClick:
        if (kind == kKindStatic)
            return controls::kNotifyStaticDoubleClicked;
        return kind == kKindListCtrl ? controls::kNotifyItemActivated : -1;
    case kEventChange:
        switch (kind) {
        case kKindEditBox:
            return controls::kNotifyEditChanged;
        case kKindComboBox:
            return controls::kNotifyComboSelChanged;
        case kKindDate:
        case kKindTime:
            return controls::kNotifyDateTimeChanged;
        default:
            return -1;
        }
    default:
        return -1;
    }
}

const char kLoadFailure[] = "Fail to load skin xml file.\nReinstall program, please.";

// Text drawn straight on a dark skin (statics, radio buttons, check boxes,
// group box titles) in the dark palette's text colours, so that it stays
// readable; on a light skin the style's own colours stay.
constexpr QRgb kLightText = 0xFFF2F4F7;
constexpr QRgb kLightDisabledText = 0xFF5C6370;

// The mean lightness (0-255) of what the skin paints under its controls.
int SkinLightness(const SkinWindowInfo &info, const QImage &background)
{
    // A background colour decides alone, because PaintSkin fills the whole window with it over the
    // background picture.
    if (info.hasBackgroundColour)
        return QColor::fromRgb(info.backgroundColour).lightness();
    // -1 means there is nothing to judge by; UpdateTextPalette then leaves the controls' palettes
    // as they are.
    if (background.isNull())
        return -1;
    // Shrinking to 16 by 16, whatever the shape, keeps the loop at 256 pixels for a picture of any
    // size.
    const QImage small = background.convertToFormat(QImage::Format_RGB32)
                             .scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int sum = 0;
    for (int y = 0; y < small.height(); ++y)
        for (int x = 0; x < small.width(); ++x)
            sum += QColor::fromRgb(small.pixel(x, y)).lightness();
    return sum / (small.width() * small.height());
}

} // namespace

CSkinDialog::CSkinDialog(QWidget *parent, CSkin *skin)
    : CBitmapDialog(parent), m_skin(skin), m_ownsSkin(skin == nullptr)
{
    // m_skin is set in both cases, so the rest of the class uses it without asking who owns the
    // skin.
    if (m_ownsSkin) {
        m_ownedSkin = std::make_unique<CSkin>();
        m_skin = m_ownedSkin.get();
    }
    // Without tracking, moves arrive only while a button is held, and the link cursor in
    // mouseMoveEvent would not follow the pointer.
    setMouseTracking(true);
    setFont(DefaultDialogFont());
}

CSkinDialog::~CSkinDialog()
{
    // No event may reach a dialog that is going: bindings point into it.
    m_routing = false;
    // Only the owner clears the delegate table and destroys the skin. A shared skin is still in
    // use by another dialog, whose bindings are in the same table.
    if (m_ownsSkin) {
        m_skin->Delegates().Clear();
        m_ownedSkin.reset();
    }
}

bool CSkinDialog::OnInitDialog()
{
    // Qt stacks override cursors, so this one needs exactly one restore; the local guard does it
    // on leaving the function.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    // The skin paints every pixel of the client; the window system paints none.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAutoFillBackground(false);
    // The empty dialog's own font (a parent's font would give way to it).
    if (!m_hasSkinFont)
        setFont(DefaultDialogFont());
    return true;
}

bool CSkinDialog::EnsureInitialised()
{
    // The flag is set before the call because OnInitDialog can lead back here, for example by
    // showing the dialog. Such an inner call returns the initial m_initResult, true, instead of
    // starting a second run.
    if (!m_initialised) {
        m_initialised = true;
        m_initResult = OnInitDialog();
    }
    return m_initResult;
}

int CSkinDialog::DoModal()
{
    // After a failed set-up exec() is not reached and the caller sees a cancelled dialog.
    if (!EnsureInitialised())
        return kIdCancel;
    return exec();
}

void CSkinDialog::setVisible(bool visible)
{
    // Covers a plain show() or exec(). The result is not looked at, so a dialog whose set-up
    // failed still appears here, and the close queued by ShowLoadFailure ends it.
    if (visible)
        EnsureInitialised();
    CBitmapDialog::setVisible(visible);
}

bool CSkinDialog::LoadSkin(const QString &name, bool reload)
{
    return LoadSkin(name, m_windowInfo, reload);
}

bool CSkinDialog::LoadSkin(const QString &name, SkinWindowInfo &info, bool reload)
{
    // A failed load returns before ApplyWindowInfo, so the window keeps its background, size and
    // title.
    if (!m_skin->Load(name, info, *this, reload))
        return false;
    ApplyWindowInfo(info);
    return true;
}

bool CSkinDialog::LoadSkinText(QStringView text, bool reload)
{
    return LoadSkinText(text, m_windowInfo, reload);
}

bool CSkinDialog::LoadSkinText(QStringView text, SkinWindowInfo &info, bool reload)
{
    if (!m_skin->LoadText(text, info, *this, reload))
        return false;
    ApplyWindowInfo(info);
    return true;
}

void CSkinDialog::ApplyWindowInfo(const SkinWindowInfo &info)
{
    // Painting and resizing read m_windowInfo, so a caller's own structure is copied into it. The
    // short overloads pass m_windowInfo itself, and the copy is skipped.
    if (&info != &m_windowInfo)
        m_windowInfo = info;
    // Stretched only once the window has its size.
    SetBackgroundStretch(QRect());
    if (info.backgroundSource.isEmpty()) {
        ClearBackground();
    } else {
        const QString path = m_skin->ResolvePath(info.backgroundSource);
        // The skin may hold this picture already decoded from the load; the path is handed on only
        // when it does not.
        const QImage decoded = m_skin->LoadedBackground(path);
        if (decoded.isNull())
            SetBackground(path);
        else
            SetBackground(decoded);
        m_skin->KeepLoadedBackground(QString(), QImage());
    }
    if (info.hasTransparentColour)
        SetTransparentColor(info.transparentColour);
    else
        ClearTransparentColor();
    if (const CSkinText *title = m_skin->GetText(QStringLiteral("title")))
        setWindowTitle(title->text);
    // A rectangle with a negative width or height counts as 0.
    const QSize design(std::max(0, info.rect.width()), std::max(0, info.rect.height()));
    // Only a top-level window can follow the user's resizing; a child dialog takes the design size
    // even if its skin is resizable.
    if (info.resizable && isWindow()) {
        // Never smaller than the skin draws it; as large as the user makes it.
        setMinimumSize(design);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // A visible window keeps its size on a reload except where the design needs more: 900x500
        // with a design of 800x600 becomes 900x600.
        resize(isVisible() ? size().expandedTo(design) : design);
        SetBackgroundStretch(info.stretch);
        // Called directly because resize() sends no resize event at once if the size stays the
        // same or the window is hidden.
        FollowSize();
    } else {
        resize(design);
        SetFollowedDragRect();
    }
    // Must come after the background is set, since it measures Background() when the skin has no
    // colour.
    UpdateTextPalette(info);
    update();
}

void CSkinDialog::SetFollowedDragRect()
{
    // Without an active "drag" area the whole window drags: the current rect() for a resizable
    // skin, the skin's own rectangle for a fixed one.
    const CSkinArea *drag = m_skin->Model().GetArea(QStringLiteral("drag"));
    if (drag && drag->active)
        SetDragRect(drag->rect);
    else
        SetDragRect(m_windowInfo.resizable ? rect() : m_windowInfo.rect);
}

void CSkinDialog::FollowSize()
{
    // Only the owner lays out the model, as a sharing dialog would place the common elements for
    // its own size. This precedes SetFollowedDragRect, which reads the area's rectangle as laid
    // out.
    if (m_ownsSkin)
        m_skin->Model().Layout().LayOut(size());
    SetFollowedDragRect();
    update();
}

void CSkinDialog::resizeEvent(QResizeEvent *event)
{
    CBitmapDialog::resizeEvent(event);
    if (m_windowInfo.resizable)
        FollowSize();
}

void CSkinDialog::UpdateTextPalette(const SkinWindowInfo &info)
{
    // Gives text on the skin a readable colour. A background of (40, 40, 40) has lightness 40 and
    // gets the light text; (200, 200, 200) reaches the limit of 100 and gets the application
    // palette's colour.
    const int lightness = SkinLightness(info, Background());
    if (lightness < 0)
        return;
    // The standard colours are written out too, not just left alone, so that going from a dark
    // skin to a light one undoes the light text.
    const QPalette standard = QApplication::palette();
    auto textColour = [&](QPalette::ColorGroup group) {
        if (lightness >= 100)
            return standard.color(group, QPalette::WindowText);
        return QColor::fromRgb(group == QPalette::Disabled ? kLightDisabledText : kLightText);
    };
    // Only what draws its text on the skin itself; edit boxes, lists,
    // combo boxes and push buttons draw on their own backgrounds.
    for (const ControlContainer container : {ControlContainer::Static, ControlContainer::Button}) {
        const CControlArray &controls = m_skin->Model().Controls(container);
        for (const QString &name : controls.Names()) {
            QWidget *control = controls.Find(name);
            // The Button container holds push buttons beside radio buttons and check boxes; the
            // cast leaves the push buttons out.
            if (!control || qobject_cast<QPushButton *>(control))
                continue;
            QPalette colours = control->palette();
            for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                colours.setColor(group, QPalette::WindowText, textColour(group));
            control->setPalette(colours);
        }
    }
}

void CSkinDialog::ShowLoadFailure()
{
    ShowMessageBox(this, QString::fromLatin1(kLoadFailure), QStringLiteral("Error"), kMbOk | kMbIconError);
    // Queued, since this is meant to be called inside OnInitDialog, when the dialog is not yet on
    // screen and a direct close would come too early.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void CSkinDialog::SetSkinFont(const QFont &font)
{
    m_skinFont = font;
    // Keeps OnInitDialog from putting the default font back over the skin's.
    m_hasSkinFont = true;
    setFont(font);
    for (QWidget *child : findChildren<QWidget *>())
        child->setFont(font);
    update();
}

bool CSkinDialog::BindEvent(const QString &name, int kind, int event, std::unique_ptr<Delegate> delegate)
{
    const quint32 number = GetControlId(kind, name);
    const int code = CodeFor(kind, event);
    // Number 0 stands for a name the skin does not have. A refused delegate is destroyed on
    // return, as it was passed by unique_ptr.
    if (number == 0 || code < 0 || !delegate)
        return false;
    m_skin->Delegates().Bind(ContainerOfKind(kind), number, code, std::move(delegate));
    return true;
}

bool CSkinDialog::RouteEvent(ControlContainer container, quint32 number, int code, std::intptr_t param,
                             int item, int subItem)
{
    const Call call = CallFor(container, code);
    if (call == Call::None)
        return false;
    // During destruction a routable event still counts as handled, but no delegate is called.
    if (!m_routing)
        return true;
    // The local shared_ptr keeps the delegate alive through its own call, even if the handler
    // rebinds this event or clears the table.
    const std::shared_ptr<Delegate> delegate = m_skin->Delegates().Find(container, number, code);
    if (!delegate)
        return true;
    switch (call) {
    case Call::Click:
        delegate->OnClick();
        break;
    case Call::Change:
        // What `param` holds depends on the sender: the position for a slider message, the source
        // widget's pointer for an event from OnControlEvent.
        delegate->OnChange(param);
        break;
    case Call::Item:
        delegate->OnItem(item, subItem);
        break;
    case Call::None:
        break;
    }
    return true;
}

void CSkinDialog::OnControlEvent(const controls::ControlEvent &event)
{
    if (!m_routing)
        return;
    // Events carry only the sending widget; the model gives its container and number. A sender it
    // does not know is dropped.
    const std::optional<ControlRef> control = m_skin->Model().FindWindow(event.source);
    if (!control)
        return;
    RouteEvent(control->container, control->number, event.code, reinterpret_cast<std::intptr_t>(event.source),
               event.first, event.second);
}

bool CSkinDialog::event(QEvent *event)
{
    const int type = static_cast<int>(event->type());
    if (type == controls::SLIDER_MOVING || type == controls::SLIDER_MOVED) {
        const auto *message = static_cast<platform::MessageEvent *>(event);
        // First() is the slider's control number and Second() its position. Moving and moved both
        // use code 0, so one delegate sees the drag and its end.
        RouteEvent(ControlContainer::Slider, static_cast<quint32>(message->First()), 0, message->Second());
        return true;
    }
    return CBitmapDialog::event(event);
}

void CSkinDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PaintBackground(painter);
    PaintSkin(painter);
}

void CSkinDialog::PaintSkin(QPainter &painter)
{
    // The fill is opaque and covers any background picture, so it has to come before the groups
    // and images.
    if (m_windowInfo.hasBackgroundColour)
        painter.fillRect(rect(), QColor::fromRgb(m_windowInfo.backgroundColour));
    for (const CSkinGroup &group : m_skin->Model().Groups()) {
        if (group.window != this)
            continue;
        if (group.hasBackColour)
            painter.fillRect(group.rect, QColor::fromRgb(group.backColour));
        if (group.hasSource && !group.bitmap.isNull()) {
            // Centred, offsets truncated toward zero.
            const int dx = (group.rect.width() - group.bitmap.width()) / 2;
            // With a bitmap taller than its group the offset is negative: heights 50 and 101 give
            // -51 / 2 = -25. The bitmap then sticks out of the group, as no clip is set here.
            const int dy = (group.rect.height() - group.bitmap.height()) / 2;
            painter.drawImage(group.rect.left() + dx, group.rect.top() + dy, group.bitmap);
        }
    }
    CImageArray &images = m_skin->Model().Images();
    // Images are drawn by index, so a later one covers an earlier one where they overlap.
    for (int i = 0; i < images.Count(); ++i) {
        const CSkinImage *image = images.At(i);
        if (!image->valid || !image->visible || image->window != this)
            continue;
        const QPixmap &picture = image->Picture();
        if (picture.isNull())
            continue;
        painter.save();
        // A picture larger than its rectangle is cut off, not scaled; save and restore keep the
        // clip from the next image.
        painter.setClipRect(image->rect);
        painter.drawPixmap(image->rect.topLeft(), picture);
        painter.restore();
    }
    if (m_windowInfo.border) {
        painter.setPen(palette().color(QPalette::Mid));
        // A one-pixel pen draws the right and bottom edges at x + width and y + height. For a
        // 100x80 window the reduced rectangle puts them on column 99 and row 79, the last visible
        // ones.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

bool CSkinDialog::OverLink(const QPoint &point) const
{
    // Uses the same conditions as mousePressEvent; keep the two alike, so that the hand cursor
    // shows just where a press opens a link.
    CAreaArray &areas = m_skin->Model().Areas();
    for (int i = 0; i < areas.Count(); ++i) {
        const CSkinArea *area = areas.At(i);
        if (area->active && area->hasLink && area->window == this && area->rect.contains(point))
            return true;
    }
    return false;
}

void CSkinDialog::mouseMoveEvent(QMouseEvent *event)
{
    const bool overLink = OverLink(event->position().toPoint());
    // The cursor is touched only on entering or leaving a link, not on every move.
    if (overLink != m_linkCursor) {
        m_linkCursor = overLink;
        if (overLink)
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
    }
    CBitmapDialog::mouseMoveEvent(event);
}

void CSkinDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint point = event->position().toPoint();
        CAreaArray &areas = m_skin->Model().Areas();
        for (int i = 0; i < areas.Count(); ++i) {
            const CSkinArea *area = areas.At(i);
            if (area->active && area->hasLink && area->window == this && area->rect.contains(point))
                area->OpenLink();
        }
    }
    // The base class gets the press even when a link was opened.
    CBitmapDialog::mousePressEvent(event);
}

} // namespace skin
