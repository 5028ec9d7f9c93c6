#pragma once

#include "skin/model/CControlArray.h"
#include "skin/model/CSkinArea.h"
#include "skin/model/CSkinGroup.h"
#include "skin/model/CSkinImage.h"
#include "skin/model/CSkinItemArray.h"
#include "skin/model/CSkinLayout.h"
#include "skin/model/CSkinText.h"
#include "skin/model/ControlKind.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace skin
{

using CAreaArray = CSkinItemArray<CSkinArea>;
using CImageArray = CSkinItemArray<CSkinImage>;
using CTextArray = CSkinItemArray<CSkinText>;
using CGroupArray = std::vector<CSkinGroup>; // creation order, no names

// Which control a window is.
struct ControlRef {
    ControlContainer container;
    quint32 number;
};

// What one skin created in a window (and its sheet pages): the control
// windows by container and name, and the areas, images, texts and groups.
// Every lookup may find nothing.
class CSkinModel
{
public:
    CSkinModel();
    CSkinModel(const CSkinModel &) = delete;
    CSkinModel &operator=(const CSkinModel &) = delete;
    // Destroys every control window and item.
    ~CSkinModel();

    // The control window of a kind and name; nullptr for an unknown name or
    // a kind outside 0 to 17. Kinds sharing a container find each other's
    // controls (kind 1 finds a kind-0 button, kind 12 a radio button).
    QWidget *GetControl(int kind, const QString &name) const;
    // Its number, or 0.
    quint32 GetControlId(int kind, const QString &name) const;

    // Area (type 0), image (1) or text (2) of that name, active or not;
    // nullptr for another type or an unknown name.
    CSkinItem *GetItem(int type, const QString &name) const;
    CSkinArea *GetArea(const QString &name) const { return m_areas.Find(name); }
    CSkinImage *GetImage(const QString &name) const { return m_images.Find(name); }
    CSkinText *GetText(const QString &name) const { return m_texts.Find(name); }

    // Iterate the areas, images or texts (type 0, 1, 2) in the order they
    // were first loaded; nullptr at the end or for another type. One
    // iteration per type at a time.
    CSkinItem *FirstItem(int type);
    CSkinItem *NextItem(int type);

    // Before a window loads its skin again: every control hidden, every area
    // inactive, every image invalid (bitmaps kept), texts kept, groups and
    // the layout gone.
    void ResetForReload();

    // The container and number of a control window of this model.
    std::optional<ControlRef> FindWindow(const QObject *window) const;

    CControlArray &Controls(ControlContainer container) { return *m_controls[Index(container)]; }
    const CControlArray &Controls(ControlContainer container) const { return *m_controls[Index(container)]; }
    // The control windows of every container.
    int ControlCount() const;
    CAreaArray &Areas() { return m_areas; }
    CImageArray &Images() { return m_images; }
    CTextArray &Texts() { return m_texts; }
    CGroupArray &Groups() { return m_groups; }
    // How the loaded elements follow the window's size.
    CSkinLayout &Layout() { return m_layout; }
    const CGroupArray &Groups() const { return m_groups; }

private:
    static size_t Index(ControlContainer container) { return static_cast<size_t>(container); }
    // `use` called with the item array of `type` (area, image or text);
    // nullptr for another type.
    template <typename Model, typename Use> static CSkinItem *WithItems(Model &model, int type, Use use);

    // Items first, control windows after them: the windows go first when the
    // model is destroyed (players before the views they use, sheets with
    // their pages before the controls on those pages notice).
    CAreaArray m_areas;
    CImageArray m_images;
    CTextArray m_texts;
    CGroupArray m_groups;
    CSkinLayout m_layout;
    std::array<std::unique_ptr<CControlArray>, kContainerCount> m_controls;
};

} // namespace skin
