/*
 * Shows a skin's static text as a plain label that, once notify is on, reports left presses and
 * double clicks itself instead of letting the mouse through to the dialog.
 */
#include "skin/dialogs/CSkinStatic.h"

#include <QMouseEvent>

namespace skin
{

CSkinStatic::CSkinStatic(const QString &caption, QWidget *parent, quint32 number) : QLabel(caption, parent)
{
    SetControlNumber(static_cast<int>(number));
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Markup in a caption is shown literally.
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(false);
    // Without notify a click goes to the dialog below (it may start a drag).
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
}

void CSkinStatic::SetNotify(bool notify)
{
    m_notify = notify;
    setAttribute(Qt::WA_TransparentForMouseEvents, !notify);
}

void CSkinStatic::mousePressEvent(QMouseEvent *event)
{
    if (m_notify && event->button() == Qt::LeftButton) {
        // Sent on the press, not the release. Qt delivers a second quick press as a double click,
        // so a double click reports one click first.
        Report(controls::kNotifyClicked, this);
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void CSkinStatic::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (m_notify && event->button() == Qt::LeftButton) {
        Report(controls::kNotifyStaticDoubleClicked, this);
        event->accept();
        return;
    }
    QLabel::mouseDoubleClickEvent(event);
}

} // namespace skin
