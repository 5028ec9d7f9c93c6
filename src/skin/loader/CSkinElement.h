#pragma once

#include "skin/loader/SkinAttributes.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringView>

class CXmlNode;

namespace skin
{

class CSkinDiagnostics;

// Reads the attributes and children of one skin element in the value syntax
// of SkinAttributes, telling the diagnostics (when given) every attribute it
// looks for, every child it takes into account and every value that does
// not parse.
class CSkinElement
{
public:
    CSkinElement(const CXmlNode &node, CSkinDiagnostics *diagnostics);

    const CXmlNode &Node() const { return m_node; }
    // The element's text content.
    QString Content() const;

    // The attribute's value as it stands; nullptr when it is absent.
    const QString *Raw(QStringView name) const;
    QString Text(QStringView name) const;
    bool Has(QStringView name) const { return Raw(name) != nullptr; }
    int Integer(QStringView name, int fallback) const;
    int Size(QStringView name, int parentExtent) const;
    unsigned Colour(QStringView name, unsigned fallback) const;
    bool Boolean(QStringView name) const;
    Alignment Align(QStringView name) const;
    // The edges the element keeps to ("anchor").
    Anchors Anchor() const;

    // The element's rectangle against `parent` from "x", "y", "width" and
    // "height", aligned as `alignment` says, or as its own "align" says.
    QRect Place(const Alignment &alignment, const QRect &parent) const;
    QRect Place(const QRect &parent) const { return Place(Align(u"align"), parent); }

    // Child elements of that name in document order; the loader takes them
    // into account.
    QList<CXmlNode *> Children(QStringView name) const;
    // The first child of that name; the others are reported as unused.
    const CXmlNode *FirstChild(QStringView name) const;

private:
    QString *Problem(QString &problem) const { return m_diagnostics ? &problem : nullptr; }
    void Note(QStringView name, const QString &problem) const;

    const CXmlNode &m_node;
    CSkinDiagnostics *m_diagnostics;
};

} // namespace skin
