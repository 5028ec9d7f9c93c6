#pragma once

#include "controls/ControlEventSink.h"

#include <QAbstractButton>
#include <QBasicTimer>
#include <QImage>
#include <QPixmap>
#include <QRegion>

#include <array>

namespace controls
{

// A button drawn only from bitmaps, one per state, that takes the shape and
// size of the bitmap it shows: pixels of a state's transparent colour are not
// part of the button, so a click there reaches the widget below. Push style
// reports every click; check style also flips its check on each click.
class CImgButton : public QAbstractButton, public ControlReporter
{
    Q_OBJECT

public:
    // The state pictures, indexed by these values.
    enum State : int {
        kStateNormal = 0,
        kStateHover = 1,   // the pointer rests on the button
        kStateClick = 2,   // pressed, or checked in check style
        kStateDisable = 3, // disabled
    };
    static constexpr int kStateCount = 4;

    enum class Style {
        Push,
        Check, // the skin's "imgcheckbox"
    };

    // `caption` is kept as the button's text (the skin passes the control's
    // name) but never drawn.
    CImgButton(const QString &caption, Style style, QWidget *parent = nullptr, int number = 0);

    // Loads the picture of `state` from a file, replacing the earlier one, with
    // its shape (the pixels not of `transparent`) and its rectangle. When the
    // file does not load the state has no picture; false then, or when
    // `state` is out of range.
    bool SetStateImage(int state, const QString &path, QRgb transparent);
    // The same from a decoded image.
    bool SetStateImage(int state, const QImage &image, QRgb transparent);

    // Check style only: sets the check and repaints; push style ignores it.
    void SetCheck(bool checked);
    bool GetCheck() const { return isChecked(); }
    bool IsCheckStyle() const { return m_checkStyle; }

    // The state the last drawing chose, and the one whose picture is on
    // screen (states without a picture leave the previous one showing).
    int CurrentState() const { return m_state; }
    int ShownState() const { return m_shown; }
    bool IsHover() const { return m_hover; }

    bool HasStateImage(int state) const;
    QRegion StateRegion(int state) const;
    QRect StateRect(int state) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    struct StateImage {
        QPixmap picture; // null: the state has no picture
        QRegion region;  // the picture without its transparent colour
        QRect rect;      // (0, 0, picture width, picture height)
    };

    // The state the drawing rule gives for the button as it is now.
    int ChooseState() const;
    // Chooses the state and, when it has a picture, takes that picture's
    // shape and size; then repaints.
    void ApplyState();

    bool m_checkStyle = false;
    bool m_hover = false;
    bool m_tracking = false; // waiting for the pointer to rest, or resting, on the button
    int m_state = kStateNormal;
    int m_shown = -1; // state whose picture is on screen; -1 before any
    QPoint m_lastMove;
    QBasicTimer m_hoverTimer;
    std::array<StateImage, kStateCount> m_images;
};

} // namespace controls
