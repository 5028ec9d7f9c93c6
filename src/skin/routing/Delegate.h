#pragma once

#include <cstdint>

namespace skin
{

// The receiving end of a bound control event (CSkinDialog::BindEvent): one of
// the three operations is called, as the event's kind says.
class Delegate
{
public:
    // A list row double-clicked: row and column (-1 when none).
    virtual void OnItem(int item, int subItem) = 0;
    // A change: the slider position; the controls::CEditEx, QComboBox or
    // QDateTimeEdit that changed (a pointer, cast back by the receiver).
    virtual void OnChange(std::intptr_t param) = 0;
    // A click (buttons, check boxes, statics with "notify").
    virtual void OnClick() = 0;
    virtual ~Delegate() = default;
};

} // namespace skin
