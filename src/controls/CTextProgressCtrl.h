#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QWidget>

namespace controls
{

// A progress bar that draws its own text over the bar: the window text,
// followed by the percentage when that is on, in one colour over the
// background and in another over the bar. Colours left invalid (the default)
// follow the palette: bar = highlight, background = button face, text =
// window text, text on the bar = base (window) colour.
class CTextProgressCtrl : public QWidget
{
    Q_OBJECT

public:
    // Where the text sits along the bar.
    enum TextAlign : int {
        kAlignLeft = 0,   // left, or bottom in the vertical style
        kAlignCentre = 1, // centred (default)
        kAlignRight = 2,  // right, or top in the vertical style
    };

    struct Range {
        int lower = 0;
        int upper = 100;
        bool operator==(const Range &) const = default;
    };

    static constexpr int kDefaultMarqueeIntervalMs = 30; // an interval of 0 means this

    explicit CTextProgressCtrl(QWidget *parent = nullptr);

    // The progress-bar operations; each setter returns the previous value.
    Range SetRange(int lower, int upper); // the position is kept inside the new range
    Range GetRange() const { return m_range; }
    int SetPos(int position); // limited to the range (see MaxPos)
    int GetPos() const { return m_pos; }
    int OffsetPos(int delta); // SetPos(position + delta)
    int SetStep(int step);
    int StepIt(); // adds the step, wrapping around the range
    QColor SetBarColor(const QColor &colour);
    QColor SetBkColor(const QColor &colour);
    // On: no percentage, the marquee style, and a block that moves one step
    // every `intervalMs` (0: the default), to and fro. Off: the block stops.
    bool SetMarquee(bool on, int intervalMs);
    bool IsMarquee() const { return m_marquee; }

    // The text's own settings; each setter returns the previous value and
    // repaints.
    QColor GetBarColor() const; // resolved: never invalid
    QColor GetBkColor() const;
    QColor SetTextColor(const QColor &colour);
    QColor GetTextColor() const;
    QColor SetTextBkColor(const QColor &colour); // the text colour over the bar
    QColor GetTextBkColor() const;
    bool SetShowText(bool showPercent);
    bool GetShowText() const { return m_showPercent; }
    int SetTextAlign(int align);
    int GetTextAlign() const { return m_align; }
    int SetMarqueeOptions(int blockPercent); // block length in percent of the bar
    int GetMarqueeOptions() const { return m_blockPercent; }

    void SetVertical(bool vertical);
    bool IsVertical() const { return m_vertical; }

    void SetWindowText(const QString &text);
    QString GetWindowText() const { return m_text; }
    // What the bar draws: the window text, then the rounded percentage and a
    // percent sign when that is on. The window text is never a format.
    QString DrawnText() const;

    // The highest position: the maximum, or in the marquee style the maximum
    // stretched by the block so that the block can run out at the end.
    int MaxPos() const;

    QSize sizeHint() const override { return QSize(187, 17); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    double Fraction() const;
    QColor Resolve(const QColor &colour, QPalette::ColorRole role) const;
    QColor Replace(QColor &field, const QColor &colour);

    bool m_showPercent = true;
    QColor m_barColour;
    QColor m_bkColour;
    QColor m_textColour;
    QColor m_textBkColour;
    int m_align = kAlignCentre;
    int m_pos = 0;
    int m_step = 10;
    Range m_range;
    int m_blockPercent = 20;
    bool m_marquee = false;
    bool m_vertical = false;
    int m_direction = 1; // marquee movement: +1 forward, -1 back
    QString m_text;
    QBasicTimer m_marqueeTimer;
};

} // namespace controls
