#pragma once

#include "controls/ControlEventSink.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QString>
#include <QWidget>

namespace controls
{

// Numbered messages a slider posts to its parent widget as
// platform::MessageEvent: first parameter the control number, second the
// position of the thumb concerned.
inline constexpr int SLIDER_MOVING = 0x28D1; // at every change of position while dragging
inline constexpr int SLIDER_MOVED = 0x28D2;  // once, when the left button is released

// A slider drawn entirely from bitmaps: a channel (the track), optionally an
// "active" channel shown over the part of the track up to the thumb, and a
// thumb. In range mode a lower and an upper thumb select a stretch.
//
// The slider only draws, takes input and reports: it never interprets its
// position. A channel that is transparent or missing lets the parent show
// through; Qt composes the parent under the slider on every repaint, so no
// earlier thumb picture survives a move.
class CBitmapSlider : public QWidget, public ControlReporter
{
    Q_OBJECT
public:
    explicit CBitmapSlider(QWidget *parent = nullptr);
    ~CBitmapSlider() override;

    // Sets minimum, then maximum; repaints only when `redraw`. Positions
    // outside the new range are brought inside it.
    void SetValueRange(int minimum, int maximum, bool redraw = true);
    int GetMinimum() const { return m_minimum; }
    int GetMaximum() const { return m_maximum; }

    // Position (the upper thumb in range mode): limited to the maximum, then
    // to at least the minimum (in range mode at least lower position + 1000).
    void SetValue(int value);
    // A value the thumb snaps to when dragged within `pixels` of it, and goes
    // back to on a double-click (the middle of a brightness or rate slider).
    void SetHome(int value, int pixels);
    int GetValue() const { return m_position; }

    // Range mode: lower position limited to at least the minimum, then to at
    // most position - 1000 (without range mode: at most the maximum).
    void SetLowerValue(int value);
    int GetLowerValue() const { return m_lowerPosition; }

    void SetRangeMode(bool on);
    bool IsRangeMode() const { return m_rangeMode; }
    void SetVertical(bool on);
    bool IsVertical() const { return m_vertical; }

    void SetThumbMargins(int left, int top, int right, int bottom);
    void EnableFocusFrame(bool enable, bool redraw = true);

    // Marks along the channel at these values (the jolts of a recording),
    // drawn as short ticks in the mark colour over the channel and under the
    // thumb; values outside the range are not drawn. None by default.
    void SetMarks(const QList<int> &values);
    const QList<int> &Marks() const { return m_marks; }
    // A stretch of the channel from `from` to `to` drawn as a band in the
    // highlight colour (a range picked elsewhere); an empty stretch shows none.
    void SetHighlight(int from, int to);
    void ClearHighlight() { SetHighlight(0, 0); }
    QPair<int, int> Highlight() const { return {m_highlightFrom, m_highlightTo}; }
    // The colour of marks (the skins' accent by default) and of the
    // highlight (the skins' warning colour, so that it stands apart from the
    // active channel).
    void SetMarkColours(const QColor &marks, const QColor &highlight);
    static constexpr QRgb kDefaultMarkColour = 0xFF3D9BFF;
    static constexpr QRgb kDefaultHighlightColour = 0xFFFF9F1C;

    // Transparency of loaded images: with `transparent`, the pixels of
    // `colour` are left out when drawing; an invalid QColor stands for the
    // colour of the image's pixel at `at`. Alpha in the image file (PNG)
    // counts as transparent in every case.
    //
    // An empty channel path releases every channel image and succeeds. A
    // channel that fails to load gives false; an active channel that fails
    // releases the channel too. On success the widget takes the channel's
    // size without moving.
    bool LoadChannelImages(const QString &channelPath, const QString &activePath, bool transparent,
                           const QColor &colour, QPoint at = QPoint(0, 0));
    // An empty path releases the thumb and succeeds; a file that fails to
    // load gives false. Without a channel the channel size becomes the
    // client size.
    bool LoadThumbImage(const QString &thumbPath, bool transparent, const QColor &colour,
                        QPoint at = QPoint(0, 0));

    // The same from decoded images (a null image stands for "none").
    bool SetChannelImages(const QImage &channel, const QImage &active, bool transparent, const QColor &colour,
                          QPoint at = QPoint(0, 0));
    bool SetThumbImage(const QImage &thumb, bool transparent, const QColor &colour, QPoint at = QPoint(0, 0));

    bool IsDragging() const { return m_dragging; }
    // Centre of the thumb for `value`, along the slider's axis, in client
    // pixels.
    int PixelOfValue(int value) const;
    // Value under the thumb centre at client pixel `pixel` along the axis.
    int ValueOfPixel(int pixel) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Track measures along the axis: channel length, the two margins and
    // the thumb length.
    int ChannelLength() const;
    int LeadMargin() const;
    int TrailMargin() const;
    int ThumbLength() const;
    int TrackLength() const; // channel - margins - thumb; <= 0 when nothing can move
    int Along(QPoint point) const { return m_vertical ? point.y() : point.x(); }
    bool OnThumb(int along, int value) const;
    void DragTo(int along);
    void UpdateSpan(int fromPixel, int toPixel);
    void PaintMarks(QPainter &painter) const;
    void Post(int message, int position);
    void ReleaseChannel();
    void FitChannel();
    void ReleaseThumb();

    int m_maximum = 100;
    int m_minimum = 0;
    int m_position = 0;
    bool m_hasHome = false;
    int m_home = 0;
    int m_homePixels = 0;
    bool m_rangeMode = false;
    bool m_dragLower = false;
    bool m_dragUpper = false;
    int m_lowerPosition = 0;
    QSize m_channelSize;
    QSize m_thumbSize;
    int m_marginLeft = 0;
    int m_marginRight = 0;
    int m_marginTop = 0;
    int m_marginBottom = 0;
    int m_dragOffset = 0; // pointer minus thumb centre at the press
    bool m_vertical = false;
    bool m_hasActive = false;
    bool m_channelTransparent = false;
    bool m_thumbTransparent = false;
    bool m_thumbLoaded = false;
    bool m_channelLoaded = false;
    bool m_dragging = false;
    bool m_focusFrameEnabled = true;
    // Premultiplied ARGB with transparent pixels cleared: the masks are in
    // the alpha channel.
    QImage m_channel;
    QImage m_active;
    // The channel pictures as the skin gave them; m_channel and m_active are
    // them stretched along the slider when the skin makes it longer.
    QImage m_channelSource;
    QImage m_activeSource;
    QImage m_thumb;
    QList<int> m_marks;
    int m_highlightFrom = 0;
    int m_highlightTo = 0;
    QColor m_markColour{QColor::fromRgba(kDefaultMarkColour)};
    QColor m_highlightColour{QColor::fromRgba(kDefaultHighlightColour)};
};

} // namespace controls
