#pragma once

#include "skin/CXmlNode.h"
#include "skin/widgets/CSkinDiagnostics.h"
#include "skin/widgets/SkinAttributes.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringView>

namespace skin
{

// Reads the attributes and children of one skin element in the value syntax
// of SkinAttributes, telling the diagnostics (when given) every attribute it
// looks for, every child it takes into account and every value that does
// not parse.
class CSkinElement
{
public:
    CSkinElement(const CXmlNode &node, CSkinDiagnostics *diagnostics)
        : m_node(node), m_diagnostics(diagnostics)
    {
        if (m_diagnostics)
            m_diagnostics->ElementVisited(&node);
    }

    const CXmlNode &Node() const { return m_node; }
    QString Content() const { return m_node.Value(); }

    const QString *Raw(QStringView name) const
    {
        if (m_diagnostics)
            m_diagnostics->AttributeRead(&m_node, Name(name));
        return m_node.AttributeValue(name);
    }
    QString Text(QStringView name) const
    {
        const QString *value = Raw(name);
        return value ? *value : QString();
    }
    bool Has(QStringView name) const { return Raw(name) != nullptr; }

    int Integer(QStringView name, int fallback) const
    {
        QString problem;
        const int value = ParseInteger(Raw(name), fallback, Problem(problem));
        Note(name, problem);
        return value;
    }
    int Size(QStringView name, int parentExtent) const
    {
        QString problem;
        const int value = ParseSize(Raw(name), parentExtent, Problem(problem));
        Note(name, problem);
        return value;
    }
    unsigned Colour(QStringView name, unsigned fallback) const
    {
        QString problem;
        const unsigned value = ParseColour(Raw(name), fallback, Problem(problem));
        Note(name, problem);
        return value;
    }
    bool Boolean(QStringView name) const
    {
        QString problem;
        const bool value = ParseBoolean(Raw(name), Problem(problem));
        Note(name, problem);
        return value;
    }
    Alignment Align(QStringView name) const
    {
        QString problem;
        const Alignment value = ParseAlignment(Raw(name), Problem(problem));
        Note(name, problem);
        return value;
    }

    // The element's rectangle against `parent`, aligned as `alignment` says.
    QRect Place(const Alignment &alignment, const QRect &parent) const
    {
        const int width = Size(u"width", parent.width());
        const int height = Size(u"height", parent.height());
        return PlaceRect(alignment, Integer(u"x", 0), Integer(u"y", 0), width, height, parent);
    }
    QRect Place(const QRect &parent) const { return Place(Align(u"align"), parent); }

    // Child elements of that name in document order; the loader takes them
    // into account.
    QList<CXmlNode *> Children(QStringView name) const
    {
        const QList<CXmlNode *> children = m_node.FindChildren(name);
        if (m_diagnostics)
            for (const CXmlNode *child : children)
                m_diagnostics->ElementVisited(child);
        return children;
    }
    // The first child of that name; the others are reported as unused.
    const CXmlNode *FirstChild(QStringView name) const
    {
        const QList<CXmlNode *> children = m_node.FindChildren(name);
        if (m_diagnostics && !children.isEmpty()) {
            m_diagnostics->ElementVisited(children.front());
            for (qsizetype i = 1; i < children.size(); ++i)
                m_diagnostics->Report(children[i], QString(),
                                      QStringLiteral("only the first <%1> is used").arg(Name(name)));
        }
        return children.value(0);
    }

private:
    static QString Name(QStringView name) { return name.toString(); }
    QString *Problem(QString &problem) const { return m_diagnostics ? &problem : nullptr; }
    void Note(QStringView name, const QString &problem) const
    {
        if (m_diagnostics && !problem.isEmpty())
            m_diagnostics->Report(&m_node, Name(name), problem);
    }

    const CXmlNode &m_node;
    CSkinDiagnostics *m_diagnostics;
};

} // namespace skin
