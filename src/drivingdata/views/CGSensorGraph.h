#pragma once

#include "controls/ControlEventSink.h"
#include "drivingdata/CGSensorItem.h"

#include <QColor>
#include <QFont>
#include <QPen>
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

namespace drivingdata
{

// Draws the three G-sensor axes of the open recording as curves over the whole
// recording time, with a time grid and a vertical line at the playback
// position. A left click emits SeekRequested with the time of the sample
// under the pointer.
//
// The owner fills it (ClearSamples, AddSample ...), sets the range and the
// duration after an open, and moves it with SetPosition on every position
// tick. Fields that the owner sets directly (style, range, placement,
// margins) take effect at the next Layout or paint, as the setters say.
class CGSensorGraph : public QWidget, public controls::ControlReporter
{
    Q_OBJECT

public:
    // Colour indexes for SetColour / GetColour.
    enum Colour : int {
        kColourText = 0,       // time labels and "0" marks
        kColourBackground = 1, // background and text background
        kColourGrid = 2,       // grid lines (dotted)
        kColourPosition = 3,   // position line (solid)
        kColourX = 4,          // X curve and label (dotted)
        kColourY = 5,          // Y curve and label (dotted)
        kColourZ = 6,          // Z curve and label (dotted)
    };
    static constexpr int kColourCount = 7;

    // Style flags.
    enum StyleFlag : std::uint32_t {
        kStyleThreeBands = 0x1,      // X, Y, Z each in a third of the plot, "0" marks right of the plot
        kStyleLabels = 0x4,          // lay out the label box and draw the axis labels
        kStyleLabelValues = 0x100,   // labels show the current values; a column box 50 wide, not 20
        kStyleLabelColumn = 0x200,   // label box a column of the full client height
        kStyleLabelWide = 0x400,     // (without the column) label box 100 x 10
        kStyleTimeRowMask = 0xF0000, // row of the time labels; 0 = none
        kStyleTimeRowTop = 0x10000,
        kStyleTimeRowMiddle = 0x20000, // any other nonzero value: bottom
    };
    static constexpr std::uint32_t kDefaultStyle = 0x40304;

    // Label placement flags, tested in the order given for each direction.
    enum PlacementFlag : std::uint32_t {
        kPlaceTop = 0x10000,     // the plot starts below the box
        kPlaceBottom = 0x40000,  // the plot ends above the box
        kPlaceVCentre = 0x20000, // the plot keeps its height
        kPlaceLeft = 0x1,        // the plot starts right of the box
        kPlaceRight = 0x2,       // the plot ends left of the box
        kPlaceHCentre = 0x4,     // the plot keeps its width
    };
    static constexpr std::uint32_t kDefaultPlacement = 0x20002;

    explicit CGSensorGraph(QWidget *parent = nullptr, int number = 0);
    ~CGSensorGraph() override;

    // Makes it a child of `parent` named `windowName` with the control number
    // `number`, placed at `rect` (parent coordinates), then lays it out.
    bool Create(const QString &windowName, const QRect &rect, QWidget *parent, int number);
    // Moves and resizes it, then Layout (which repaints; `repaint` false only
    // delays the repaint to the next event-loop turn).
    void MoveTo(const QRect &rect, bool repaint = true);
    // Recomputes the label box, the plot rectangle and the time scale from
    // the style, placement, margins, duration and size; repaints at once.
    void Layout();

    // Index 0-6 (Colour); other indexes are ignored. Repaints.
    void SetColour(int index, const QColor &colour);
    QColor GetColour(int index) const;

    // Plain fields; the owner calls Layout after changing the style,
    // placement or margins. The range (value span that fills one band) takes
    // effect at the next paint; while it is 0 or less no curve is drawn.
    void SetStyle(std::uint32_t style);
    std::uint32_t GetStyle() const { return m_style; }
    void SetRange(std::int32_t range);
    std::int32_t GetRange() const { return m_range; }
    void SetLabelPlacement(std::uint32_t placement);
    std::uint32_t GetLabelPlacement() const { return m_placement; }
    void SetMargins(int left, int top, int right, int bottom);
    // Height of the text font in pixels (default 10); Layout follows.
    void SetFontHeight(int height);
    int GetFontHeight() const { return m_fontHeight; }

    // Length of the recording (above 0): the time axis spans 0 to ms. The time
    // scale becomes (plot right - plot left) / ms; 0 for a duration of 0 or
    // less. Takes effect at the next paint.
    void SetDuration(std::int32_t ms);
    std::int32_t GetDuration() const { return m_duration; }

    // Removes all samples; current index and time scale become 0.
    void ClearSamples();
    // Appends one sample (samples come in ascending media time).
    void AddSample(const CGSensorItem &sample);
    // Replaces all samples at once (a collected data track); current index 0.
    void SetSamples(std::vector<CGSensorItem> samples);
    const std::vector<CGSensorItem> &GetSamples() const { return m_samples; }
    int GetCount() const { return static_cast<int>(m_samples.size()); }

    // The time grid's step for a recording of `durationMs`: 1, 2, 5, 10, 15,
    // 30 or 60 s (then whole minutes), the smallest with at most ten steps.
    static std::int32_t GridStepMs(std::int32_t durationMs);
    // A grid line's label: whole seconds, or m:ss from a minute on.
    static QString TimeLabel(std::int64_t ms);

    // With samples: current index := the sample at ms, and repaint.
    void SetPosition(std::uint32_t ms);
    int GetCurrentIndex() const { return m_current; }

    // The sample for a time: the last one whose tag (unsigned) is not above
    // t, the first for any t below the second sample's tag; 0 without samples.
    int SampleAt(std::uint32_t t) const;

    // Geometry computed by Layout, in client coordinates (right and bottom
    // are exclusive edges, as for the client rectangle).
    int PlotLeft() const { return m_plotLeft; }
    int PlotTop() const { return m_plotTop; }
    int PlotRight() const { return m_plotRight; }
    int PlotBottom() const { return m_plotBottom; }
    QRect LabelBox() const;
    double TimeScale() const { return m_timeScale; }

    QSize sizeHint() const override;

Q_SIGNALS:
    // A click asks for the media time (ms) of the clicked sample.
    void SeekRequested(qint64 ms);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    struct Edges {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
    };

    void ComputeLayout();
    void PlaceLabelBox(Edges &r);
    void UpdateTimeScale();
    void RecreatePen(int index);
    void UpdateFont();
    void InvalidateLayers();
    void PaintBase(QPainter &painter) const;
    void PaintGScale(QPainter &painter) const;
    void PaintLabels(QPainter &painter) const;
    void PaintCurves(QPainter &painter) const;
    void PaintPositionLine(QPainter &painter) const;
    int PointX(std::int32_t tag) const;
    int PositionX() const;

    std::vector<CGSensorItem> m_samples;
    bool m_sorted = true; // tags (unsigned) never decrease, so lookups may bisect
    std::int32_t m_duration = 0;
    std::int32_t m_range = 0;
    int m_current = 0;
    double m_timeScale = 0; // pixels per ms
    int m_plotLeft = 0;
    int m_plotTop = 0;
    int m_plotRight = 0;
    int m_plotBottom = 0;
    Edges m_labelBox{0, 0, 100, 10};
    int m_fontHeight = 10;
    std::uint32_t m_style = kDefaultStyle;
    std::uint32_t m_placement = kDefaultPlacement;
    Edges m_margins;
    std::array<QColor, kColourCount> m_colours;
    std::array<QPen, kColourCount> m_pens; // for colours 2-6
    QFont m_font;

    // What does not change from tick to tick, kept between paints: the
    // background with grid and marks, and the curves on a transparent layer.
    // Both are rebuilt after any change of what they show.
    mutable QPixmap m_baseLayer;
    mutable QPixmap m_curveLayer;
};

} // namespace drivingdata
