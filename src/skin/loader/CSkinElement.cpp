/*
 * Gives typed access to one XML node for the loader. Every attribute read goes through Raw, which
 * tells the diagnostics of the name before looking it up; the typed readers then parse the value
 * and pass a parse problem to Note. Without diagnostics the same values come back silently. The
 * node is held by reference and must outlive the reader.
 */
#include "skin/loader/CSkinElement.h"

#include "skin/loader/CSkinDiagnostics.h"
#include "skin/xml/CXmlNode.h"

namespace skin
{

CSkinElement::CSkinElement(const CXmlNode &node, CSkinDiagnostics *diagnostics)
    : m_node(node), m_diagnostics(diagnostics)
{
    if (m_diagnostics)
        m_diagnostics->ElementVisited(&node);
}

QString CSkinElement::Content() const
{
    return m_node.Value();
}

const QString *CSkinElement::Raw(QStringView name) const
{
    // Told for absent attributes too, so a name counts as looked for whether or not the skin gives
    // it.
    if (m_diagnostics)
        m_diagnostics->AttributeRead(&m_node, name.toString());
    return m_node.AttributeValue(name);
}

QString CSkinElement::Text(QStringView name) const
{
    const QString *value = Raw(name);
    // An absent attribute and an empty one look the same here; Has() tells them apart.
    return value ? *value : QString();
}

int CSkinElement::Integer(QStringView name, int fallback) const
{
    QString problem;
    // Without diagnostics Problem() gives nullptr, so the parser has nowhere to put a message and
    // Note stays quiet.
    const int value = ParseInteger(Raw(name), fallback, Problem(problem));
    Note(name, problem);
    return value;
}

int CSkinElement::Size(QStringView name, int parentExtent) const
{
    QString problem;
    const int value = ParseSize(Raw(name), parentExtent, Problem(problem));
    Note(name, problem);
    return value;
}

unsigned CSkinElement::Colour(QStringView name, unsigned fallback) const
{
    QString problem;
    const unsigned value = ParseColour(Raw(name), fallback, Problem(problem));
    Note(name, problem);
    return value;
}

bool CSkinElement::Boolean(QStringView name) const
{
    QString problem;
    const bool value = ParseBoolean(Raw(name), Problem(problem));
    Note(name, problem);
    return value;
}

Alignment CSkinElement::Align(QStringView name) const
{
    QString problem;
    const Alignment value = ParseAlignment(Raw(name), Problem(problem));
    Note(name, problem);
    return value;
}

Anchors CSkinElement::Anchor() const
{
    QString problem;
    const Anchors value = ParseAnchors(Raw(u"anchor"), Problem(problem));
    Note(u"anchor", problem);
    return value;
}

QRect CSkinElement::Place(const Alignment &alignment, const QRect &parent) const
{
    const int width = Size(u"width", parent.width());
    const int height = Size(u"height", parent.height());
    return PlaceRect(alignment, Integer(u"x", 0), Integer(u"y", 0), width, height, parent);
}

QList<CXmlNode *> CSkinElement::Children(QStringView name) const
{
    const QList<CXmlNode *> children = m_node.FindChildren(name);
    if (m_diagnostics)
        for (const CXmlNode *child : children)
            m_diagnostics->ElementVisited(child);
    return children;
}

const CXmlNode *CSkinElement::FirstChild(QStringView name) const
{
    const QList<CXmlNode *> children = m_node.FindChildren(name);
    // Of three children of one name the first is marked visited, and the second and third are each
    // reported.
    if (m_diagnostics && !children.isEmpty()) {
        m_diagnostics->ElementVisited(children.front());
        for (qsizetype i = 1; i < children.size(); ++i)
            m_diagnostics->Report(children[i], QString(),
                                  QStringLiteral("only the first <%1> is used").arg(name.toString()));
    }
    // value(0) gives nullptr for an empty list, where front() would be undefined.
    return children.value(0);
}

void CSkinElement::Note(QStringView name, const QString &problem) const
{
    if (m_diagnostics && !problem.isEmpty())
        m_diagnostics->Report(&m_node, name.toString(), problem);
}

} // namespace skin
