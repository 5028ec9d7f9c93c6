/*
 * Owns one control array per container and routes lookups to it: a kind selects the container,
 * then the name selects the control. Item types 0 to 2 go through one switch to their typed
 * arrays. A reload resets state in place, keeping control windows findable by name.
 */
#include "skin/model/CSkinModel.h"

namespace skin
{

CSkinModel::CSkinModel()
{
    // Slot i must hold container i, because Controls() indexes by the enum's value.
    for (int i = 0; i < kContainerCount; ++i)
        m_controls[static_cast<size_t>(i)] =
            std::make_unique<CControlArray>(static_cast<ControlContainer>(i));
}

// The body runs before any member is destroyed, so the item arrays and layout still exist while
// control windows go.
CSkinModel::~CSkinModel()
{
    // Last container first: players before the views they were handed,
    // sheets (and the controls of their pages) before the other buttons.
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it)
        it->reset();
}

QWidget *CSkinModel::GetControl(int kind, const QString &name) const
{
    return IsValidKind(kind) ? Controls(ContainerOfKind(kind)).Find(name) : nullptr;
}

quint32 CSkinModel::GetControlId(int kind, const QString &name) const
{
    return IsValidKind(kind) ? Controls(ContainerOfKind(kind)).FindId(name) : 0;
}

// Model deduces as const for GetItem and non-const for iteration, so one switch serves both.
template <typename Model, typename Use> CSkinItem *CSkinModel::WithItems(Model &model, int type, Use use)
{
    switch (type) {
    case kItemArea:
        return use(model.m_areas);
    case kItemImage:
        return use(model.m_images);
    case kItemText:
        return use(model.m_texts);
    default:
        return nullptr;
    }
}

CSkinItem *CSkinModel::GetItem(int type, const QString &name) const
{
    return WithItems(*this, type, [&](const auto &items) -> CSkinItem * { return items.Find(name); });
}

CSkinItem *CSkinModel::FirstItem(int type)
{
    return WithItems(*this, type, [](auto &items) -> CSkinItem * { return items.First(); });
}

CSkinItem *CSkinModel::NextItem(int type)
{
    return WithItems(*this, type, [](auto &items) -> CSkinItem * { return items.Next(); });
}

void CSkinModel::ResetForReload()
{
    // Hidden controls stay in their arrays, so GetControl still returns them.
    for (const auto &controls : m_controls)
        controls->HideAll();
    for (int i = 0; i < m_areas.Count(); ++i)
        m_areas.At(i)->active = false;
    for (int i = 0; i < m_images.Count(); ++i)
        m_images.At(i)->valid = false;
    m_groups.clear();
    // Indices returned by Add earlier no longer refer to entries; elements must be added again.
    m_layout.Clear();
}

std::optional<ControlRef> CSkinModel::FindWindow(const QObject *window) const
{
    if (!window)
        return std::nullopt;
    // Searches containers in enum order and stops at the first match.
    for (const auto &controls : m_controls)
        if (const CControlItem *item = controls->FindWindow(window))
            return ControlRef{controls->Container(), item->number};
    return std::nullopt;
}

int CSkinModel::ControlCount() const
{
    int count = 0;
    for (const auto &controls : m_controls)
        count += controls->Count();
    return count;
}

} // namespace skin
