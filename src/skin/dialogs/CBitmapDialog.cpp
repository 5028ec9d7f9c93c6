#include "skin/dialogs/CBitmapDialog.h"

#include "controls/BitmapFile.h"
#include "controls/RegionFromBitmap.h"
#include "controls/StretchBitmap.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace skin
{

CBitmapDialog::CBitmapDialog(QWidget *parent) : QDialog(parent)
{
    // Skinned windows bring their own title bar: no frame from the window system.
    setWindowFlag(Qt::FramelessWindowHint, true);
}

CBitmapDialog::~CBitmapDialog() = default;

bool CBitmapDialog::SetBackground(const QString &path)
{
    return SetBackground(controls::LoadBitmapFile(path));
}

bool CBitmapDialog::SetBackground(const QImage &bitmap)
{
    m_source = bitmap;
    FitBackground();
    return !m_source.isNull();
}

void CBitmapDialog::ClearBackground()
{
    SetBackground(QImage());
}

void CBitmapDialog::SetBackgroundStretch(const QRect &band)
{
    if (band == m_stretch)
        return;
    m_stretch = band;
    FitBackground();
}

void CBitmapDialog::FitBackground()
{
    const QImage fitted = controls::StretchBitmap(m_source, m_stretch, size());
    if (fitted.size() == m_background.size() && fitted.cacheKey() == m_background.cacheKey())
        return;
    m_background = fitted;
    if (m_shaped)
        ApplyShape();
    update();
}

void CBitmapDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (!m_stretch.isEmpty())
        FitBackground();
}

void CBitmapDialog::SetTransparentColor(unsigned colour)
{
    m_shaped = true;
    m_shapeColour = colour & 0xFFFFFF;
    ApplyShape();
    update();
}

void CBitmapDialog::ClearTransparentColor()
{
    m_shaped = false;
    m_shape = QRegion();
    clearMask();
    update();
}

void CBitmapDialog::ApplyShape()
{
    m_shape = controls::RegionFromBitmap(m_background, 0xFF000000u | m_shapeColour);
    // An empty region would mean "no mask" to Qt: a window without a single
    // pixel keeps one outside itself instead.
    setMask(m_shape.isEmpty() ? QRegion(-1, -1, 1, 1) : m_shape);
}

void CBitmapDialog::accept()
{
    done(kIdOk);
}

void CBitmapDialog::reject()
{
    done(kIdCancel);
}

void CBitmapDialog::PaintBackground(QPainter &painter)
{
    painter.fillRect(rect(), palette().color(backgroundRole()));
    if (!m_background.isNull())
        painter.drawImage(0, 0, m_background);
}

void CBitmapDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PaintBackground(painter);
}

void CBitmapDialog::showEvent(QShowEvent *event)
{
    // A dialog opens centred on its parent (QDialog's own placing), or, when
    // the parent is not on the screen yet (the password dialogs before the
    // main window), centred on the screen rather than on where the parent
    // would be.
    if (!m_placed && isWindow()) {
        m_placed = true;
        const QWidget *parent = parentWidget();
        if (parent && !parent->window()->isVisible()) {
            const QScreen *screen = parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
            if (screen)
                move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
        }
    }
    QDialog::showEvent(event);
}

void CBitmapDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_dragRect.contains(event->position().toPoint())) {
        m_dragPending = true;
        m_dragOffset = event->globalPosition().toPoint() - pos();
    }
    QDialog::mousePressEvent(event);
}

void CBitmapDialog::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && m_dragPending) {
        m_dragPending = false;
        // The window system moves the window when it can; where it cannot
        // (no window manager support) the dialog follows the pointer itself.
        QWindow *handle = isWindow() ? windowHandle() : nullptr;
        if (!handle || !handle->startSystemMove()) {
            m_manualDrag = isWindow();
            if (m_manualDrag)
                move(event->globalPosition().toPoint() - m_dragOffset);
        }
    } else if (m_manualDrag && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - m_dragOffset);
    }
    QDialog::mouseMoveEvent(event);
}

void CBitmapDialog::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragPending = false;
        m_manualDrag = false;
    }
    QDialog::mouseReleaseEvent(event);
}

} // namespace skin
