#include "skin/model/CSkinModel.h"

namespace skin
{

CSkinModel::CSkinModel()
{
    for (int i = 0; i < kContainerCount; ++i)
        m_controls[static_cast<size_t>(i)] =
            std::make_unique<CControlArray>(static_cast<ControlContainer>(i));
}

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

CSkinItem *CSkinModel::GetItem(int type, const QString &name) const
{
    switch (type) {
    case kItemArea:
        return m_areas.Find(name);
    case kItemImage:
        return m_images.Find(name);
    case kItemText:
        return m_texts.Find(name);
    default:
        return nullptr;
    }
}

CSkinItem *CSkinModel::FirstItem(int type)
{
    switch (type) {
    case kItemArea:
        return m_areas.First();
    case kItemImage:
        return m_images.First();
    case kItemText:
        return m_texts.First();
    default:
        return nullptr;
    }
}

CSkinItem *CSkinModel::NextItem(int type)
{
    switch (type) {
    case kItemArea:
        return m_areas.Next();
    case kItemImage:
        return m_images.Next();
    case kItemText:
        return m_texts.Next();
    default:
        return nullptr;
    }
}

void CSkinModel::ResetForReload()
{
    for (const auto &controls : m_controls)
        controls->HideAll();
    for (int i = 0; i < m_areas.Count(); ++i)
        m_areas.At(i)->active = false;
    for (int i = 0; i < m_images.Count(); ++i)
        m_images.At(i)->valid = false;
    m_groups.clear();
}

std::optional<ControlRef> CSkinModel::FindWindow(const QObject *window) const
{
    if (!window)
        return std::nullopt;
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
