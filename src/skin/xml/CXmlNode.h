#pragma once

#include "skin/xml/CXmlAttribute.h"
#include "skin/xml/CXmlParseState.h"
#include "skin/xml/CXmlWriteOptions.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

// One node of a parsed XML tree: an element, a comment or a CDATA section.
// A node owns its children and attributes; destroying it destroys the whole
// subtree. The root is created by the caller (usually on the stack) and
// filled with Parse.
//
// The parser is deliberately permissive and not conforming: no DTD,
// namespaces or numeric references; a backslash escapes the next character in
// values; processing instructions are skipped; an element keeps only its first
// non-empty run of text; an element still open at the end of the text is
// accepted. Name comparisons are exact and case-sensitive.
class CXmlNode
{
public:
    enum class Kind {
        Element,
        Comment, // name "#COMMENT", value = raw contents
        CData,   // name "#CDATA", value = raw contents
    };

    using NodeList = std::vector<std::unique_ptr<CXmlNode>>;
    using AttributeList = std::vector<CXmlAttribute>;

    CXmlNode() = default;
    ~CXmlNode();
    CXmlNode(const CXmlNode &) = delete;
    CXmlNode &operator=(const CXmlNode &) = delete;

    // Fills this node from the first element of `text` and returns the offset
    // (UTF-16 code units) just after that element, or -1 when there is no
    // element or the parse failed. The text ends at its first NUL, if any.
    // Children, attributes, name and value held before are dropped first
    // (the parent link stays). Errors are recorded in `state`; after an error
    // the tree holds what was built so far.
    qsizetype Parse(QStringView text, CXmlParseState &state);

    // The first child of that name, or nullptr.
    CXmlNode *FindChild(QStringView name) const;
    // All children of that name in document order (not owning).
    QList<CXmlNode *> FindChildren(QStringView name) const;
    // The first attribute of that name, or nullptr.
    const CXmlAttribute *FindAttribute(QStringView name) const;
    // The value of FindAttribute(name), or nullptr when there is no such attribute.
    const QString *AttributeValue(QStringView name) const;
    // The value of FindAttribute(name), or an empty text when there is no such
    // attribute: how the callers of this system read attributes.
    QString AttributeText(QStringView name) const;

    // This node and its subtree as XML text. The value of an element is
    // written after its children, so the text parses back to the same tree.
    QString ToXmlText(const CXmlWriteOptions &options = {}) const;

    // Deletes all children and attributes; name and value stay.
    void Clear();

    const QString &Name() const { return m_name; }
    const QString &Value() const { return m_value; }
    Kind NodeKind() const { return m_kind; }
    CXmlNode *Parent() const { return m_parent; }
    const NodeList &Children() const { return m_children; }
    const AttributeList &Attributes() const { return m_attributes; }

    // Building a tree by hand (tests, writers).
    void SetName(const QString &name) { m_name = name; }
    void SetValue(const QString &value) { m_value = value; }
    void SetKind(Kind kind) { m_kind = kind; }
    // Takes ownership of `child`, makes this node its parent and returns it.
    CXmlNode *AppendChild(std::unique_ptr<CXmlNode> child);
    // Appends an attribute. Pointers to attributes found before may dangle afterwards.
    CXmlAttribute &AppendAttribute(const QString &name, const QString &value);

private:
    friend class CXmlParser;
    friend class CXmlWriter;

    QString m_name;
    QString m_value;
    CXmlNode *m_parent = nullptr; // not owning
    NodeList m_children;
    AttributeList m_attributes;
    Kind m_kind = Kind::Element;
};
