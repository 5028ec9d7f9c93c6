#pragma once

#include "skin/model/ControlKind.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

namespace skin
{

// One control window of a skin model and its number. The item owns the
// window: destroying the item destroys it, unless Qt destroyed it first
// (with a parent that went earlier), which the guarded pointer notices.
struct CControlItem {
    CControlItem() = default;
    CControlItem(const CControlItem &) = delete;
    CControlItem &operator=(const CControlItem &) = delete;
    ~CControlItem();

    quint32 number = 0;
    QPointer<QWidget> window;
};

// A container of control windows (image buttons, edit boxes, ... one
// ControlContainer), found by name. Names compare exactly, case included.
class CControlArray
{
public:
    // Makes the window of a new control: a child of `parent` carrying
    // `number`. nullptr when it cannot be made.
    using Factory = std::function<QWidget *(QWidget *parent, quint32 number)>;
    // Moves a control that is reused to its new rectangle.
    using Mover = std::function<void(QWidget *window, const QRect &rect)>;

    explicit CControlArray(ControlContainer container) : m_container(container) {}
    CControlArray(const CControlArray &) = delete;
    CControlArray &operator=(const CControlArray &) = delete;
    ~CControlArray();

    // With a control of that name already present: moves it to `rect` (with
    // `move`, or setGeometry), shows it unless `showOnReuse` is false, and
    // returns it; `*reused` becomes true. Otherwise takes a number from the
    // container's pool for (name, parent), makes the window with `make` and
    // stores it when it was made. Returns the window or nullptr.
    QWidget *Create(const QString &name, const QRect &rect, QWidget *parent, const Factory &make,
                    bool *reused = nullptr, const Mover &move = {}, bool showOnReuse = true);

    // The window of that name, or nullptr.
    QWidget *Find(const QString &name) const;
    // The number of that name, or 0.
    quint32 FindId(const QString &name) const;
    // The item holding `window`, or nullptr.
    const CControlItem *FindWindow(const QObject *window) const;
    void HideAll();
    QStringList Names() const;
    int Count() const { return static_cast<int>(m_items.size()); }
    ControlContainer Container() const { return m_container; }

private:
    ControlContainer m_container;
    std::map<QString, std::unique_ptr<CControlItem>> m_items;
};

} // namespace skin
