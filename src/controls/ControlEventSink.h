#pragma once

class QObject;

namespace controls
{

// Notification codes a skinned control reports, as its dialog's routing
// table keys them (control number << 16 | code).
enum NotifyCode : int {
    kNotifyClicked = 0x0000,         // button clicked; static clicked
    kNotifyStaticDoubleClicked = 1,  // static double-clicked
    kNotifyComboSelChanged = 1,      // combo box selection changed
    kNotifyEditChanged = 0x0300,     // edit text changed; source is the CEditEx
    kNotifyItemActivated = 0xFFFD,   // list row double-clicked; first = row, second = column
    kNotifyDateTimeChanged = 0xFD09, // date-time picker changed
};

// What a control reports: which control, what happened, and its details.
struct ControlEvent {
    int number = 0;            // the control's number from the skin's pools
    int code = kNotifyClicked; // a NotifyCode
    QObject *source = nullptr; // the reporting control
    int first = 0;             // meaning depends on the code (row, position ...)
    int second = 0;            // meaning depends on the code (column ...)
};

// Implemented by whatever routes control events to a dialog's handlers.
class ControlEventSink
{
public:
    virtual ~ControlEventSink() = default;
    virtual void OnControlEvent(const ControlEvent &event) = 0;
};

// Mixed into each control: its number and the sink it reports to. Controls
// draw, take input and report; they never decide what the report means.
class ControlReporter
{
public:
    void SetEventSink(ControlEventSink *sink) { m_sink = sink; }
    ControlEventSink *EventSink() const { return m_sink; }
    void SetControlNumber(int number) { m_number = number; }
    int ControlNumber() const { return m_number; }

protected:
    void Report(int code, QObject *source, int first = 0, int second = 0) const
    {
        if (m_sink)
            m_sink->OnControlEvent(ControlEvent{m_number, code, source, first, second});
    }

private:
    ControlEventSink *m_sink = nullptr; // not owned
    int m_number = 0;
};

} // namespace controls
