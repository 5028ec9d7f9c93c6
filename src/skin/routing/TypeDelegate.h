#pragma once

#include "skin/routing/Delegate.h"

#include <memory>

namespace skin
{

// A delegate that calls a member function of a dialog of class D (not
// owned). Only the member function of the bound event is set; the others do
// nothing.
template <class D> class TypeDelegate : public Delegate
{
public:
    using ClickFn = void (D::*)();
    using ChangeFn = void (D::*)(std::intptr_t);
    using ItemFn = void (D::*)(int, int);

    TypeDelegate(D *target, ClickFn fn) : m_target(target), m_onClick(fn) {}
    TypeDelegate(D *target, ChangeFn fn) : m_target(target), m_onChange(fn) {}
    TypeDelegate(D *target, ItemFn fn) : m_target(target), m_onItem(fn) {}

    void OnItem(int item, int subItem) override
    {
        if (m_onItem)
            (m_target->*m_onItem)(item, subItem);
    }
    void OnChange(std::intptr_t param) override
    {
        if (m_onChange)
            (m_target->*m_onChange)(param);
    }
    void OnClick() override
    {
        if (m_onClick)
            (m_target->*m_onClick)();
    }

private:
    D *m_target;
    ClickFn m_onClick = nullptr;
    ChangeFn m_onChange = nullptr;
    ItemFn m_onItem = nullptr;
};

// MakeDelegate(this, &CMyDlg::OnPlay): a TypeDelegate for the member's kind
// of event, to hand to BindEvent.
template <class D> std::unique_ptr<Delegate> MakeDelegate(D *target, void (D::*fn)())
{
    return std::make_unique<TypeDelegate<D>>(target, fn);
}
template <class D> std::unique_ptr<Delegate> MakeDelegate(D *target, void (D::*fn)(std::intptr_t))
{
    return std::make_unique<TypeDelegate<D>>(target, fn);
}
template <class D> std::unique_ptr<Delegate> MakeDelegate(D *target, void (D::*fn)(int, int))
{
    return std::make_unique<TypeDelegate<D>>(target, fn);
}

} // namespace skin
