#pragma once

#include "skin/dialogs/StandardMessageBox.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

namespace skin
{

// A dialog painted with a background bitmap, shaped by the bitmap without
// one colour, and moved by a left-button drag inside its drag rectangle.
// A shaped top-level dialog is frameless and its mask is the shape: clicks on
// the cut-out pixels reach the window below.
//
// Results follow the skins' message-box numbers: accept() ends with 1 (OK),
// reject() (Escape, closing) with 2 (Cancel).
class CBitmapDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CBitmapDialog(QWidget *parent = nullptr);
    ~CBitmapDialog() override;

    // Releases the old bitmap and loads the file (controls::LoadBitmapFile:
    // any bit depth, a name that differs in case); no bitmap when it does not
    // load. True when it loaded.
    bool SetBackground(const QString &path);
    // The same with a decoded bitmap (a null image: none).
    bool SetBackground(const QImage &bitmap);
    void ClearBackground();
    // The bitmap as loaded.
    const QImage &Background() const { return m_source; }
    // The columns and rows of the bitmap that grow with the window
    // (StretchBitmap); empty: the bitmap keeps its size.
    void SetBackgroundStretch(const QRect &band);
    // What is painted and shapes the window: the bitmap stretched to the
    // window's size.
    const QImage &PaintedBackground() const { return m_background; }

    // Makes the background bitmap's pixels that are not of `colour`
    // (0xRRGGBB) the window's shape, and repaints.
    void SetTransparentColor(unsigned colour);
    // Removes the shape, and repaints.
    void ClearTransparentColor();
    bool IsShaped() const { return m_shaped; }
    // The shape in client coordinates (empty when not shaped).
    QRegion WindowShape() const { return m_shape; }

    // The client area in which a left-button drag moves the window; an empty
    // rectangle switches dragging off.
    void SetDragRect(const QRect &rect) { m_dragRect = rect; }
    QRect DragRect() const { return m_dragRect; }
    bool IsDragPending() const { return m_dragPending; }

    void accept() override;
    void reject() override;

protected:
    // Step 1 of painting: the window's own background, then the bitmap
    // unscaled from the top-left corner.
    void PaintBackground(QPainter &painter);

    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ApplyShape();
    // The painted background made again for the window's size.
    void FitBackground();

    bool m_dragPending = false;
    bool m_placed = false;     // shown once: where it opens is settled
    bool m_manualDrag = false; // the window system could not move it: we do
    QPoint m_dragOffset;       // pointer minus window position at the press
    QImage m_source;
    QImage m_background;
    QRect m_stretch;
    QRegion m_shape;
    bool m_shaped = false;
    unsigned m_shapeColour = 0;
    QRect m_dragRect;
};

} // namespace skin
