#pragma once

#include "skin/loader/CSkinDiagnostics.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringView>

#include <vector>

class QRadioButton;

namespace skin
{

// Finds what the skin loader would silently skip or get wrong in one skin
// document: unknown elements and attributes, values that do not parse,
// bitmaps that do not load, two controls of one name space with one name, a
// radio button alone in its group. It loads the document with the loader
// itself into an offscreen dialog, so it judges exactly as the loader reads.
class CSkinLint : public CSkinDiagnostics
{
public:
    struct Issue {
        qsizetype offset; // UTF-16 code units from the start of the document
        QString reason;
        bool operator==(const Issue &) const = default;
    };

    // Loads `text` (the relative paths of its bitmaps from the skin pack
    // folder) and returns what it found, in document order.
    static std::vector<Issue> Check(QStringView text);

    // Start offsets of the document's start tags, in document order, which
    // is the order of a pre-order walk of the parsed tree's elements.
    static std::vector<qsizetype> ElementOffsets(QStringView text);

    void DocumentParsed(const CXmlNode *root) override;
    void DocumentLoaded(const CXmlNode *root) override;
    void ParseError(qsizetype offset, const QString &message) override;
    void Report(const CXmlNode *element, const QString &attribute, const QString &reason) override;
    void AttributeRead(const CXmlNode *element, const QString &attribute) override;
    void ElementVisited(const CXmlNode *element) override;
    void ElementSkipped(const CXmlNode *element) override;
    void ControlLoaded(const CXmlNode *element, ControlContainer container, const QString &name,
                       QWidget *window) override;

private:
    struct Finding {
        const CXmlNode *element; // nullptr: at `offset`
        QString attribute;
        QString reason;
        qsizetype offset = 0;
    };

    explicit CSkinLint(QStringView text) : m_text(text) {}
    void CheckUnread(const CXmlNode &element);
    void CheckRadioGroups();
    // Turns the findings into issues while the tree still exists.
    void TakeFindings();
    // Where `attribute` of the element whose start tag opens at `start`
    // stands, or `start` when it is not there. Each start tag is read once.
    qsizetype AttributeOffset(qsizetype start, const QString &attribute);

    QStringView m_text;
    const CXmlNode *m_root = nullptr;
    std::vector<Finding> m_findings;
    std::vector<Issue> m_issues;
    QSet<const CXmlNode *> m_visited;
    QSet<const CXmlNode *> m_explained; // reported as a whole: not "unknown" as well
    QHash<const CXmlNode *, QSet<QString>> m_read;
    QHash<QPair<int, QString>, const CXmlNode *> m_controls;
    std::vector<QPair<const CXmlNode *, QRadioButton *>> m_radios;
    // The first offset of each attribute name, by start-tag offset.
    QHash<qsizetype, QHash<QString, qsizetype>> m_attributeOffsets;
};

} // namespace skin
