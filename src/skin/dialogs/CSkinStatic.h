#pragma once

#include "controls/ControlEventSink.h"

#include <QLabel>

namespace skin
{

// The skin's static text: a label drawn over the skin background (it paints
// no background of its own). With notify on it reports clicks and
// double-clicks to its dialog.
class CSkinStatic : public QLabel, public controls::ControlReporter
{
    Q_OBJECT

public:
    CSkinStatic(const QString &caption, QWidget *parent, quint32 number);

    void SetNotify(bool notify);
    bool IsNotify() const { return m_notify; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool m_notify = false;
};

} // namespace skin
