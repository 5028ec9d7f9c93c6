/*
 * Draws a slider from pictures and turns mouse drags into messages for the parent widget. Images
 * are masked once, when they are set. Placement, hit tests and dragging then rest on
 * PixelOfValue() and ValueOfPixel(), which convert between values and thumb-centre pixels from the
 * channel size, margins and thumb size. A press picks a thumb and notes where it was gripped,
 * DragTo() moves it through SetValue() or SetLowerValue(), and Post() queues the report. The
 * setters themselves post nothing, so the owner can move a thumb without hearing back.
 */
#include "controls/CBitmapSlider.h"

#include "controls/BitmapFile.h"
#include "controls/StretchBitmap.h"

#include "platform/MessageEvent.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace controls
{

namespace
{

// Smallest distance the two thumbs of range mode keep, in value units.
constexpr int kRangeGap = 1000;

// The image ready for drawing: premultiplied ARGB where every pixel of the
// transparent colour has alpha 0, so that drawing it leaves the target as it
// was there. An invalid colour means the colour of the pixel at `at`.
QImage MaskedImage(const QImage &source, bool transparent, const QColor &colour, QPoint at)
{
    // The fixed 32-bit format is what lets the loop below walk each line as QRgb values.
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!transparent || image.isNull())
        return image;
    QRgb key = 0;
    if (colour.isValid())
        key = colour.rgb();
    else if (image.rect().contains(at))
        key = source.pixel(at);
    else
        return image; // no pixel gives the colour: nothing is transparent
    // Alpha is dropped from the key, since the comparison below is on red, green and blue alone.
    key &= RGB_MASK;
    for (int y = 0; y < image.height(); ++y) {
        // The non-const scanLine() detaches shared pixel data, so the caller's image keeps its
        // pixels even when the conversion had nothing to change and shared its buffer.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Only opaque pixels carry the key colour as stored; pixels
            // that already have alpha stay as the file gives them.
            if (qAlpha(line[x]) == 255 && (line[x] & RGB_MASK) == key)
                line[x] = 0;
        }
    }
    return image;
}

} // namespace

CBitmapSlider::CBitmapSlider(QWidget *parent) : QWidget(parent)
{
    // Tab stop that also takes the focus on a click.
    setFocusPolicy(Qt::StrongFocus);
}

CBitmapSlider::~CBitmapSlider() = default;

void CBitmapSlider::SetValueRange(int minimum, int maximum, bool redraw)
{
    m_minimum = minimum;
    m_maximum = maximum;
    // The upper position is settled first because the lower one is limited by it: positions 80 and
    // 60 under a new range of 0 to 50 both become 50. With the minimum applied last, a reversed
    // range yields the minimum, where std::clamp would be undefined.
    m_position = std::max(std::min(m_position, m_maximum), m_minimum);
    m_lowerPosition = std::max(std::min(m_lowerPosition, m_position), m_minimum);
    if (redraw)
        update();
}

void CBitmapSlider::SetValue(int value)
{
    // The maximum is applied first and the lower bound last, so the lower bound wins. In range
    // mode with the lower thumb at 2000, a value of 2500 becomes 3000. The sum is taken in 64 bits
    // so that adding the gap cannot overflow.
    int position = std::min(value, m_maximum);
    if (m_rangeMode)
        position = static_cast<int>(
            std::max<std::int64_t>(position, static_cast<std::int64_t>(m_lowerPosition) + kRangeGap));
    else
        position = std::max(position, m_minimum);
    // The old pixel has to be taken before the position changes; UpdateSpan() needs both ends of
    // the move.
    const int before = PixelOfValue(m_position);
    m_position = position;
    UpdateSpan(before, PixelOfValue(m_position));
}

void CBitmapSlider::SetLowerValue(int value)
{
    // Mirror image of SetValue(): the minimum first, then the gap below the upper thumb, which
    // wins. With the upper thumb at 5000, a value of 4500 becomes 4000.
    int lower = std::max(value, m_minimum);
    if (m_rangeMode)
        lower = static_cast<int>(
            std::min<std::int64_t>(lower, static_cast<std::int64_t>(m_position) - kRangeGap));
    else
        lower = std::min(lower, m_maximum);
    const int before = PixelOfValue(m_lowerPosition);
    m_lowerPosition = lower;
    UpdateSpan(before, PixelOfValue(m_lowerPosition));
}

void CBitmapSlider::UpdateSpan(int from, int to)
{
    // A thumb that moved changes the pictures only between its old and new
    // places: the thumb itself and the end of the active stretch.
    const int half = ThumbLength() / 2 + 1;
    // The extra pixel in `half` covers the halving of odd thumb lengths. A 20-pixel thumb going
    // from centre 100 to 120 repaints pixels 89 to 131 along the axis, and the full width across
    // it.
    const int first = std::min(from, to) - half;
    const int last = std::max(from, to) + half;
    if (m_vertical)
        update(QRect(0, first, width(), last - first + 1));
    else
        update(QRect(first, 0, last - first + 1, height()));
}

void CBitmapSlider::SetRangeMode(bool on)
{
    m_rangeMode = on;
    update();
}

void CBitmapSlider::SetVertical(bool on)
{
    // The channel picture is not refitted here; FitChannel() reads the axis when the next resize
    // event arrives.
    m_vertical = on;
    update();
}

void CBitmapSlider::SetThumbMargins(int left, int top, int right, int bottom)
{
    // Along the axis the margins bound the track. The left margin of a vertical slider and the top
    // margin of a horizontal one also place the thumb across the channel. No repaint is requested
    // here.
    m_marginLeft = left;
    m_marginTop = top;
    m_marginRight = right;
    m_marginBottom = bottom;
}

void CBitmapSlider::EnableFocusFrame(bool enable, bool redraw)
{
    m_focusFrameEnabled = enable;
    if (redraw)
        update();
}

bool CBitmapSlider::LoadChannelImages(const QString &channelPath, const QString &activePath, bool transparent,
                                      const QColor &colour, QPoint at)
{
    if (channelPath.isEmpty())
        return SetChannelImages(QImage(), QImage(), transparent, colour, at);
    const QImage channel = LoadBitmapFile(channelPath);
    // Nothing has been released yet, so a channel file that fails to load leaves the pictures in
    // use as they were.
    if (channel.isNull())
        return false;
    QImage active;
    if (!activePath.isEmpty()) {
        active = LoadBitmapFile(activePath);
        if (active.isNull()) {
            ReleaseChannel();
            update();
            return false;
        }
    }
    return SetChannelImages(channel, active, transparent, colour, at);
}

bool CBitmapSlider::LoadThumbImage(const QString &thumbPath, bool transparent, const QColor &colour,
                                   QPoint at)
{
    if (thumbPath.isEmpty())
        return SetThumbImage(QImage(), transparent, colour, at);
    const QImage thumb = LoadBitmapFile(thumbPath);
    // As with the channel, a failed load keeps the current thumb.
    if (thumb.isNull())
        return false;
    return SetThumbImage(thumb, transparent, colour, at);
}

bool CBitmapSlider::SetChannelImages(const QImage &channel, const QImage &active, bool transparent,
                                     const QColor &colour, QPoint at)
{
    // Releasing first also clears m_hasActive, so a call without an active picture cannot leave
    // the former one showing.
    ReleaseChannel();
    if (channel.isNull()) {
        // With the picture gone, the thumb runs over the whole widget, so the track is measured
        // from the widget's size.
        if (m_thumbLoaded)
            m_channelSize = size();
        update();
        return true;
    }
    // The source copy stays at its original length; FitChannel() stretches from it, while
    // m_channel is what gets painted.
    m_channelSource = m_channel = MaskedImage(channel, transparent, colour, at);
    if (!active.isNull()) {
        m_activeSource = m_active = MaskedImage(active, transparent, colour, at);
        m_hasActive = true;
    }
    m_channelSize = m_channel.size();
    // On a visible widget the resize event arrives inside this call, while m_channelLoaded is
    // still false, so FitChannel() does not run for it.
    resize(m_channelSize);
    m_channelTransparent = transparent;
    m_channelLoaded = true;
    update();
    return true;
}

bool CBitmapSlider::SetThumbImage(const QImage &thumb, bool transparent, const QColor &colour, QPoint at)
{
    ReleaseThumb();
    if (thumb.isNull()) {
        update();
        return true;
    }
    m_thumb = MaskedImage(thumb, transparent, colour, at);
    m_thumbSize = m_thumb.size();
    // Without a channel picture the track length comes from the widget; resizeEvent() keeps it
    // current afterwards.
    if (!m_channelLoaded)
        m_channelSize = size();
    m_thumbTransparent = transparent;
    m_thumbLoaded = true;
    update();
    return true;
}

void CBitmapSlider::ReleaseChannel()
{
    m_channel = QImage();
    m_active = QImage();
    m_channelSource = QImage();
    m_activeSource = QImage();
    m_hasActive = false;
    m_channelLoaded = false;
    m_channelTransparent = false;
}

void CBitmapSlider::ReleaseThumb()
{
    m_thumb = QImage();
    // A default QSize is -1 by -1, so ThumbLength() gives -1 without a thumb and OnThumb() matches
    // no pixel.
    m_thumbSize = QSize();
    m_thumbLoaded = false;
    m_thumbTransparent = false;
}

QSize CBitmapSlider::sizeHint() const
{
    return m_channelLoaded ? m_channelSize : QWidget::sizeHint();
}

int CBitmapSlider::ChannelLength() const
{
    return m_vertical ? m_channelSize.height() : m_channelSize.width();
}

int CBitmapSlider::LeadMargin() const
{
    return m_vertical ? m_marginTop : m_marginLeft;
}

int CBitmapSlider::TrailMargin() const
{
    return m_vertical ? m_marginBottom : m_marginRight;
}

int CBitmapSlider::ThumbLength() const
{
    return m_vertical ? m_thumbSize.height() : m_thumbSize.width();
}

int CBitmapSlider::TrackLength() const
{
    // A 200-pixel channel with margins of 10 at both ends and a 20-pixel thumb leaves 160 pixels
    // of travel for the thumb centre.
    return ChannelLength() - TrailMargin() - ThumbLength() - LeadMargin();
}

int CBitmapSlider::PixelOfValue(int value) const
{
    // The product of track and value can exceed an int, hence 64 bits: 1000 pixels times 3,600,000
    // is already too much. With a track of 160, a lead margin of 10, a thumb of 20 and a range of
    // 0 to 100, value 50 gives 10 + 80 + 10 = 100. Values outside the range are not limited here,
    // so callers check or clamp them first.
    const std::int64_t track = TrackLength();
    const std::int64_t span = static_cast<std::int64_t>(m_maximum) - m_minimum;
    std::int64_t offset = 0;
    // An empty range (0 to 0 until a recording opens) or a channel too short
    // for the thumb keeps the thumb at the track start.
    if (track > 0 && span > 0)
        offset = track * (static_cast<std::int64_t>(value) - m_minimum) / span;
    return static_cast<int>(LeadMargin() + offset + ThumbLength() / 2);
}

int CBitmapSlider::ValueOfPixel(int pixel) const
{
    const int track = TrackLength();
    const double span = static_cast<double>(m_maximum) - m_minimum;
    if (track <= 0 || span <= 0)
        return m_minimum;
    // The inverse of PixelOfValue(): pixel 100 in the same example gives (100 - 10 - 10) / 160 *
    // 100 = 50. The fraction is cut off, so a value finer than one pixel does not survive the
    // round trip. DragTo() allows for this.
    const double value =
        m_minimum + static_cast<double>(pixel - ThumbLength() / 2 - LeadMargin()) / track * span;
    // The clamp is needed even for pixels DragTo() has limited. An odd thumb of 21 leaves a track
    // of 159, but the last drag pixel lies 160 from the start, which would give 100.6.
    return static_cast<int>(
        std::clamp(value, static_cast<double>(m_minimum), static_cast<double>(m_maximum)));
}

bool CBitmapSlider::OnThumb(int along, int value) const
{
    const int start = PixelOfValue(value) - ThumbLength() / 2;
    return along >= start && along < start + ThumbLength();
}

void CBitmapSlider::Post(int message, int position)
{
    // The event queue owns the posted event, and the parent receives it later from the event loop.
    // The position is the one at posting time; the slider may have moved on by then. A slider
    // without a parent reports nothing.
    if (QWidget *target = parentWidget())
        QCoreApplication::postEvent(target, new platform::MessageEvent(message, ControlNumber(), position));
}

void CBitmapSlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The press grabs the mouse implicitly until the release.
    setFocus(Qt::MouseFocusReason);
    m_dragging = true;
    const int along = Along(event->position().toPoint());
    // With no offset, a press beside the thumb brings its centre to the pointer. A press on the
    // thumb keeps its grip: centre 100 pressed at 105 stores 5, so DragTo() computes 100 again and
    // the thumb stays put.
    m_dragOffset = 0;
    if (!m_rangeMode) {
        if (OnThumb(along, m_position))
            m_dragOffset = along - PixelOfValue(m_position);
    } else if (OnThumb(along, m_position)) {
        // The upper thumb is tested first and wins where the two overlap. At most one flag is set;
        // a press on neither thumb sets none, so the drag moves nothing and the release posts
        // nothing.
        m_dragUpper = true;
        m_dragOffset = along - PixelOfValue(m_position);
    } else if (OnThumb(along, m_lowerPosition)) {
        m_dragLower = true;
        m_dragOffset = along - PixelOfValue(m_lowerPosition);
    }
    DragTo(along);
    update();
}

void CBitmapSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging || !isEnabled()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    DragTo(Along(event->position().toPoint()));
}

void CBitmapSlider::DragTo(int along)
{
    const int first = LeadMargin() + ThumbLength() / 2;
    const int last = ChannelLength() - TrailMargin() - ThumbLength() / 2;
    // When the channel is too short, the track start wins.
    const int pixel = std::max(first, std::min(along - m_dragOffset, last));
    if (!m_rangeMode) {
        // An unchanged pixel must not be converted back. With a track of 160 and a range of 0 to
        // 100000, value 50300 sits on the same pixel as 50000, and a mere click would shift it.
        if (pixel == PixelOfValue(m_position))
            return;
        const int before = m_position;
        // Nearness is measured in pixels, so the snap feels the same for any range. With home 50
        // at pixel 100 and a reach of 4, pixel 97 gives 50 instead of 48.
        const bool nearHome = m_hasHome && std::abs(pixel - PixelOfValue(m_home)) <= m_homePixels;
        SetValue(nearHome ? m_home : ValueOfPixel(pixel));
        // The limits in SetValue() can leave the position as it was, and then there is nothing to
        // report.
        if (m_position != before)
            Post(SLIDER_MOVING, m_position);
        return;
    }
    // The same pixel test as above, per thumb. SetValue() and SetLowerValue() stop the dragged
    // thumb at the gap, so it does not push the other one.
    if (m_dragUpper && pixel != PixelOfValue(m_position)) {
        const int before = m_position;
        SetValue(ValueOfPixel(pixel));
        if (m_position != before)
            Post(SLIDER_MOVING, m_position);
    } else if (m_dragLower && pixel != PixelOfValue(m_lowerPosition)) {
        const int before = m_lowerPosition;
        SetLowerValue(ValueOfPixel(pixel));
        if (m_lowerPosition != before)
            Post(SLIDER_MOVING, m_lowerPosition);
    }
}

void CBitmapSlider::SetHome(int value, int pixels)
{
    // The thumb does not move now, and the home value is stored unchecked because SetValue()
    // limits it on use. A negative reach counts as 0, which snaps on the home pixel alone.
    m_hasHome = true;
    m_home = value;
    m_homePixels = std::max(0, pixels);
}

void CBitmapSlider::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt's default handler passes a double-click on to mousePressEvent(), so without a home value,
    // or in range mode, the second click starts a drag like the first.
    if (event->button() != Qt::LeftButton || !isEnabled() || !m_hasHome || m_rangeMode) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    SetValue(m_home);
    // Both messages are posted here because no drag is under way: the release that follows finds
    // m_dragging false and reports nothing.
    Post(SLIDER_MOVING, m_position);
    Post(SLIDER_MOVED, m_position);
    update();
}

void CBitmapSlider::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !isEnabled() || !m_dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    update();
    // The final position is reported even if the drag changed nothing. The thumb flags are read
    // here, so they are cleared afterwards.
    if (!m_rangeMode)
        Post(SLIDER_MOVED, m_position);
    else if (m_dragUpper)
        Post(SLIDER_MOVED, m_position);
    else if (m_dragLower)
        Post(SLIDER_MOVED, m_lowerPosition);
    m_dragLower = false;
    m_dragUpper = false;
}

void CBitmapSlider::keyPressEvent(QKeyEvent *event)
{
    // The slider takes every key but Tab, so that a dialog's Enter and
    // Escape do not act while it has the focus; it does nothing with them.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        QWidget::keyPressEvent(event);
        return;
    }
    // An accepted key event does not travel on to the parent widget.
    event->accept();
}

void CBitmapSlider::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    event->accept();
}

void CBitmapSlider::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void CBitmapSlider::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void CBitmapSlider::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Disabling in mid-drag ends the drag without SLIDER_MOVED. The later release is turned
        // away by the isEnabled() test, so the flags would otherwise survive until the slider is
        // enabled again.
        if (!isEnabled()) {
            m_dragging = false;
            m_dragLower = false;
            m_dragUpper = false;
        }
        update();
    }
    QWidget::changeEvent(event);
}

void CBitmapSlider::resizeEvent(QResizeEvent *event)
{
    // Without a channel picture the whole client area is the channel.
    if (!m_channelLoaded && m_thumbLoaded)
        m_channelSize = size();
    if (m_channelLoaded)
        FitChannel();
    QWidget::resizeEvent(event);
}

void CBitmapSlider::FitChannel()
{
    // A slider longer than its channel picture stretches the picture's
    // middle; its rounded ends (as long as the channel is thick) keep their
    // shape.
    const QSize source = m_channelSource.size();
    const int thickness = m_vertical ? source.width() : source.height();
    const int length = m_vertical ? source.height() : source.width();
    const int wanted = m_vertical ? height() : width();
    QSize fitted = source;
    QRect band;
    // A 200 x 20 picture in a 300-pixel slider keeps 20 pixels at each end and stretches the 160
    // between them. A shorter widget, or a picture with no middle left between its ends, keeps the
    // picture's own size.
    if (wanted > length && length > 2 * thickness) {
        fitted = m_vertical ? QSize(source.width(), wanted) : QSize(wanted, source.height());
        band = m_vertical ? QRect(0, thickness, thickness, length - 2 * thickness)
                          : QRect(thickness, 0, length - 2 * thickness, thickness);
    }
    if (fitted == m_channel.size())
        return;
    // Stretching starts from the source pictures, so repeated resizes do not add up their losses.
    // Both pictures get the same band and size because paintEvent() cuts the active one at channel
    // coordinates.
    m_channel = StretchBitmap(m_channelSource, band, fitted);
    if (m_hasActive)
        m_active = StretchBitmap(m_activeSource, band, fitted);
    // PixelOfValue() and the drag limits follow this size, so the thumb can reach the end of the
    // stretched channel.
    m_channelSize = m_channel.size();
    update();
}

void CBitmapSlider::SetMarks(const QList<int> &values)
{
    if (values == m_marks)
        return;
    m_marks = values;
    update();
}

void CBitmapSlider::SetHighlight(int from, int to)
{
    if (from == m_highlightFrom && to == m_highlightTo)
        return;
    m_highlightFrom = from;
    m_highlightTo = to;
    update();
}

void CBitmapSlider::SetMarkColours(const QColor &marks, const QColor &highlight)
{
    m_markColour = marks;
    m_highlightColour = highlight;
    update();
}

void CBitmapSlider::PaintMarks(QPainter &painter) const
{
    const int across = m_vertical ? width() : height();
    const auto band = [&](int fromPixel, int toPixel, int thickness) {
        const int lead = (across - thickness) / 2;
        return m_vertical ? QRect(lead, fromPixel, thickness, toPixel - fromPixel)
                          : QRect(fromPixel, lead, toPixel - fromPixel, thickness);
    };
    const auto inRange = [&](int v) { return v >= m_minimum && v <= m_maximum; };
    // The second condition also keeps std::clamp valid, as it requires the lower bound not to
    // exceed the upper.
    if (m_highlightTo > m_highlightFrom && m_maximum > m_minimum) {
        const int from = PixelOfValue(std::clamp(m_highlightFrom, m_minimum, m_maximum));
        const int to = PixelOfValue(std::clamp(m_highlightTo, m_minimum, m_maximum));
        QColor fill = m_highlightColour;
        // This replaces any alpha the caller's colour had, so the channel shows through a little.
        fill.setAlpha(200);
        // The band is at least one pixel long, so a stretch too short for the scale still shows.
        // Marks are drawn after it and stay visible on top.
        painter.fillRect(band(from, std::max(to, from + 1), std::max(4, across / 2)), fill);
    }
    for (const int value : m_marks) {
        if (!inRange(value) || m_maximum <= m_minimum)
            continue;
        const int pixel = PixelOfValue(value);
        // Each tick is three pixels long along the axis, centred on the value's pixel.
        painter.fillRect(band(pixel - 1, pixel + 2, std::max(6, across - 4)), m_markColour);
    }
}

void CBitmapSlider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // An opaque channel starts from the background colour; a transparent or
    // missing one draws over the parent, which Qt has already painted here.
    if (m_channelLoaded && !m_channelTransparent)
        painter.fillRect(rect(), palette().color(backgroundRole()));

    const bool enabled = isEnabled();
    if (m_channelLoaded) {
        painter.drawImage(0, 0, m_channel);
        if (m_hasActive && enabled) {
            // The active stretch begins at the channel's edge, not at the track start, so the lead
            // end is filled too. It ends at the thumb's centre, where the thumb drawn later covers
            // the cut.
            int from = 0;
            int to = PixelOfValue(m_position);
            if (m_rangeMode)
                from = PixelOfValue(m_lowerPosition);
            // One rectangle serves as both source and target, which keeps the active picture
            // aligned with the channel beneath it.
            const QRect stretch = m_vertical ? QRect(0, from, m_active.width(), to - from)
                                             : QRect(from, 0, to - from, m_active.height());
            if (stretch.isValid())
                painter.drawImage(stretch.topLeft(), m_active, stretch);
        }
    }

    // A disabled slider shows just its background and channel: marks, active stretch, thumbs and
    // focus frame are all left out.
    if (enabled)
        PaintMarks(painter);

    if (m_thumbLoaded && enabled) {
        auto drawThumb = [&](int value) {
            const int pixel = PixelOfValue(value);
            const QPoint at = m_vertical ? QPoint(m_marginLeft, pixel - m_thumbSize.height() / 2)
                                         : QPoint(pixel - m_thumbSize.width() / 2, m_marginTop);
            painter.drawImage(at, m_thumb);
        };
        // The lower thumb is drawn second and lies on top where the two overlap, though a press
        // there takes the upper one.
        drawThumb(m_position);
        if (m_rangeMode)
            drawThumb(m_lowerPosition);
    }

    if (m_focusFrameEnabled && hasFocus() && enabled) {
        // A dotted frame by inversion, as the system draws focus.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        QPen pen(Qt::white, 1, Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel outline extends one pixel past the rectangle's width and height, so the
        // rectangle is shrunk to keep the right and bottom edges inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

} // namespace controls
