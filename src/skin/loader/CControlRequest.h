#pragma once

#include "skin/model/CControlArray.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <functional>

class CXmlNode;
class QWidget;

namespace skin
{

class CSkin;
class CSkinDiagnostics;
class CSkinDialog;
class CSkinElement;
class CSkinLoader;

// What a control maker gets from the loader: the control element, where the
// control goes, the skin and the window it belongs to, and the loader's
// services (pictures, reports, sheet pages).
class CControlRequest
{
public:
    CControlRequest(CSkinLoader &loader, CSkinElement &element, int kind, const QString &name,
                    const QRect &rect, const QRect &parent);

    CSkinElement &Element() const { return m_element; }
    int Kind() const { return m_kind; }
    const QString &Name() const { return m_name; }
    // The control's rectangle, and the rectangle of its enclosing group (or
    // window) that alignments refer to.
    const QRect &Rect() const { return m_rect; }
    const QRect &ParentRect() const { return m_parent; }

    CSkin &Skin() const;
    // The dialog whose skin is loading: the parent of the control and the
    // receiver of its events.
    CSkinDialog &Window() const;
    CSkinDiagnostics *Diagnostics() const;

    // The window of this control in the container of its kind: with a control
    // of that name already present, moved to Rect() (with `move` when given)
    // and shown unless `showOnReuse` is false; otherwise made by `make`.
    QWidget *Create(const CControlArray::Factory &make, const CControlArray::Mover &move = {},
                    bool showOnReuse = true) const;

    // A skin picture by the path the skin gives; one that does not load is
    // reported on `node`. Null when it does not load.
    QImage LoadBitmap(const CXmlNode &node, const QString &attribute, const QString &path) const;
    // The file of a skin picture, for a control that loads it itself; a path
    // the skin may not use is reported on `node` and gives an empty string,
    // as an empty path does.
    QString PictureFile(const CXmlNode &node, const QString &attribute, const QString &path) const;
    // Lets a part of the control that the skin places itself (`element`, at
    // `design`) follow the window's size as the element's anchors say.
    void Follow(const CSkinElement &element, const QRect &design,
                std::function<void(const QRect &)> apply) const;
    void Report(const CXmlNode &node, const QString &attribute, const QString &reason) const;
    // Loads a sheet page element into the page of that name of `sheet`.
    void LoadPage(const CXmlNode &page, QWidget *sheet) const;

private:
    CSkinLoader &m_loader;
    CSkinElement &m_element;
    int m_kind;
    QString m_name;
    QRect m_rect;
    QRect m_parent;
};

} // namespace skin
