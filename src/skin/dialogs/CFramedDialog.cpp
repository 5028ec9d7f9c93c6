#include "skin/dialogs/CFramedDialog.h"

#include "controls/DarkPalette.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace skin
{

namespace
{

// The skin's window colours (its SVG windows use the same).
const QColor kPanel(0x1C, 0x1F, 0x24);
const QColor kTitleBand(0x26, 0x2A, 0x31);
const QColor kOutline(0x3E, 0x44, 0x4E);
const QColor kTitleText(0xF2, 0xF4, 0xF7);

// Buttons, lists and boxes inside the dialog, in the skin's look: raised
// dark buttons with the accent on the default one and on the focus.
const char *const kStyle = R"(
QPushButton { background: #343A43; color: #F2F4F7; border: 1px solid #3E444E; border-radius: 3px;
              padding: 5px 18px; min-width: 64px; }
QPushButton:hover { background: #3E444E; }
QPushButton:pressed { background: #262A31; }
QPushButton:default { border: 1px solid #3D9BFF; }
QPushButton:focus { border: 2px solid #3D9BFF; }
QComboBox { background: #262A31; color: #F2F4F7; border: 1px solid #3E444E; border-radius: 3px;
            padding: 4px 8px; }
QComboBox QAbstractItemView { background: #262A31; color: #F2F4F7; selection-background-color: #3D9BFF; }
QPlainTextEdit { background: #262A31; color: #F2F4F7; border: 1px solid #3E444E; }
QLabel { color: #F2F4F7; }
)";

} // namespace

CFramedDialog::CFramedDialog(QWidget *parent) : CBitmapDialog(parent), m_body(new QVBoxLayout(this))
{
    setPalette(controls::DarkPalette(palette()));
    setStyleSheet(QString::fromLatin1(kStyle));
    m_body->setContentsMargins(16, kTitleHeight + 14, 16, 14);
    m_body->setSpacing(12);
}

void CFramedDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kPanel);
    const QRect band(0, 0, width(), kTitleHeight);
    painter.fillRect(band, kTitleBand);
    painter.setPen(kOutline);
    painter.drawLine(0, kTitleHeight, width() - 1, kTitleHeight);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.setPen(kTitleText);
    painter.drawText(band.adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(windowTitle(), Qt::ElideRight, band.width() - 32));
}

void CFramedDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowTitleChange)
        update(0, 0, width(), kTitleHeight);
    CBitmapDialog::changeEvent(event);
}

void CFramedDialog::resizeEvent(QResizeEvent *event)
{
    SetDragRect(QRect(0, 0, width(), kTitleHeight));
    CBitmapDialog::resizeEvent(event);
}

} // namespace skin
