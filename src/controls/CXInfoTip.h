#pragma once

#include <QBasicTimer>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <optional>

class QMouseEvent;

namespace controls
{

// The balloon tooltip of a skinned dialog (its owner). Controls register a
// text; the dialog relays its mouse moves and left presses, and once the
// pointer has rested on a registered control for the desktop's tooltip delay
// (the style's wake-up delay, counted in ticks of 100 ms) a balloon with the
// text appears with its point at the pointer. It stays while the pointer is
// on that control and goes when the pointer leaves it, a button is pressed
// or the owner hides.
class CXInfoTip : public QWidget
{
    Q_OBJECT

public:
    enum TipState : int {
        kIdle = 0,
        kWaiting = 1, // the pointer rests; counting towards showing
        kShown = 2,
    };
    static constexpr int kTickMs = 100;

    struct TipToolInfo {
        QString text;
        QIcon icon;
    };

    // A hidden balloon window for `owner`, ticking from now on. It is a child
    // of the owner (a tool window of its own on screen) and goes with it.
    explicit CXInfoTip(QWidget *owner);
    ~CXInfoTip() override;

    // Sets the tip of `control`; each backslash-n pair of `text` is a line
    // break. The entry goes when the control does.
    void RegisterTip(QWidget *control, const QString &text, const QIcon &icon = {});

    // Shows the tip one mouse event of the owner's window (positions are
    // taken from the event's global position).
    void RelayMouse(const QMouseEvent &event);
    // Relays, from now on, every mouse move and left-button press aimed at
    // the owner or a widget inside it.
    void InstallRelay();

    // Off (default): the tool is the owner's direct child under the pointer.
    // On: the deepest enabled widget under the pointer, or failing that the
    // deepest enabled widget of the owner there.
    void SetPointMode(bool on) { m_pointMode = on; }
    bool IsPointMode() const { return m_pointMode; }

    bool IsActive() const { return m_active; }
    // The balloon shows below the pointer, its point upwards.
    bool PointsUp() const { return m_pointUp; }
    int State() const { return m_state; }
    QString Text() const { return m_text; }
    QWidget *Owner() const { return m_owner; }
    // How long the pointer rests on a control before its tip shows.
    int ShowDelayMs() const { return (m_showDelay + 1) * kTickMs; }

    // The balloon for the current text: a rounded body with a point at the
    // bottom right (top right when the balloon shows below the pointer), in
    // window coordinates; and the window size around it.
    QRegion BalloonShape() const;
    QSize BalloonSize() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The body's size: text plus margins (and the icon).
    QSize BodySize() const;
    // Where the body starts in the window: below the point when it points up.
    int BodyTop() const;
    QWidget *FindTool(const QPoint &global) const;
    void SetActive(bool active);
    void ShowBalloon(const QPoint &cursor);

    QPointer<QWidget> m_owner;
    int m_showDelay = 0;             // more than this many ticks at rest show the tip
    QPointer<QWidget> m_tool;        // the control whose tip is up or coming
    std::optional<QPoint> m_lastPos; // where the timer last saw the pointer
    QString m_text;
    QIcon m_icon;
    QSize m_iconSize; // zero without an icon
    bool m_pointMode = false;
    bool m_pointUp = false; // shown below the pointer
    bool m_active = false;
    int m_ticks = 0;
    int m_state = kIdle;
    QHash<const QWidget *, TipToolInfo> m_tools;
    QBasicTimer m_timer;
};

} // namespace controls
