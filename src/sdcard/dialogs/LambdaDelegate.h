#pragma once

#include "skin/routing/Delegate.h"

#include <functional>
#include <memory>

namespace sdcard
{

// A delegate that runs a function on a click or a change, for dialogs that
// bind many controls to one handler with different values.
class LambdaDelegate : public skin::Delegate
{
public:
    explicit LambdaDelegate(std::function<void()> handler) : m_handler(std::move(handler)) {}

    void OnItem(int, int) override {}
    void OnChange(std::intptr_t) override { m_handler(); }
    void OnClick() override { m_handler(); }

    static std::unique_ptr<skin::Delegate> Make(std::function<void()> handler)
    {
        return std::make_unique<LambdaDelegate>(std::move(handler));
    }

private:
    std::function<void()> m_handler;
};

} // namespace sdcard
