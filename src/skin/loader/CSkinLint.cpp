/*
 * Checks a skin text by loading it into a dialog that is never shown here and listening to the
 * loader's diagnostics. During the load the callbacks note which elements were visited, which
 * attributes were read and which controls were made. When the outermost tree is done, the notes
 * are compared with the tree, and findings, which point at nodes, become issues, which hold text
 * offsets. That conversion has to happen before the tree goes. Node and start tag are matched
 * purely by their order, so the tree walk and the text scan must agree.
 */
#include "skin/loader/CSkinLint.h"

#include "skin/dialogs/CSkinDialog.h"
#include "skin/model/CSkin.h"
#include "skin/xml/CXmlNode.h"

#include <QButtonGroup>
#include <QRadioButton>

#include <algorithm>

namespace skin
{

namespace
{

// The index past `end` of the text, or the text's size when it does not occur.
qsizetype After(QStringView text, qsizetype from, QStringView end)
{
    const qsizetype at = text.indexOf(end, from);
    // An unterminated construct runs to the end of the text, which ends the caller's scan.
    return at < 0 ? text.size() : at + end.size();
}

// Collects the elements of a tree in pre-order.
void PreOrder(const CXmlNode &node, std::vector<const CXmlNode *> &out)
{
    if (node.NodeKind() != CXmlNode::Kind::Element)
        return;
    // A parent goes in before its children, just as its start tag comes first in the text.
    out.push_back(&node);
    for (const auto &child : node.Children())
        PreOrder(*child, out);
}

// The attributes of the start tag that opens at `start`: the offset of the
// first attribute of each name. Values are skipped as the parser skips them
// (quoted ones may hold '>', escaped quotes and the names of others).
QHash<QString, qsizetype> AttributeOffsets(QStringView text, qsizetype start)
{
    // For <a x='1>2' y=3> opening at 0 the result is x at 3 and y at 11; the '>' inside the quotes
    // does not end the tag.
    QHash<QString, qsizetype> offsets;
    const qsizetype end = text.size();
    const auto isSpace = [](QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    qsizetype i = start + 1;
    while (i < end && !isSpace(text[i]) && text[i] != u'/' && text[i] != u'>')
        ++i; // the element's name
    for (;;) {
        while (i < end && isSpace(text[i]))
            ++i;
        if (i >= end || text[i] == u'>' || text[i] == u'/')
            break;
        const qsizetype nameStart = i;
        while (i < end && text[i] != u' ' && text[i] != u'=' && text[i] != u'>')
            ++i;
        const QString name = text.mid(nameStart, i - nameStart).toString();
        // The first offset is kept because the first of two equal attributes is the one that
        // counts.
        if (!offsets.contains(name))
            offsets.insert(name, nameStart);
        while (i < end && isSpace(text[i]))
            ++i;
        // A name without '=' has no value to skip; the loop goes on with the next name.
        if (i >= end || text[i] != u'=')
            continue;
        ++i;
        while (i < end && isSpace(text[i]))
            ++i;
        if (i < end && (text[i] == u'"' || text[i] == u'\'')) {
            const QChar quote = text[i];
            // A backslash takes the next character with it, so an escaped quote does not close the
            // value.
            for (++i; i < end && text[i] != quote; ++i)
                if (text[i] == u'\\')
                    ++i;
            ++i;
        } else {
            while (i < end && text[i] != u' ' && text[i] != u'>')
                ++i;
        }
    }
    return offsets;
}

} // namespace

// For <a><!-- <b> --><c/></a> the result is 0 and 15: the tag inside the comment is not counted.
// One offset too many or too few would shift the position of the elements after it.
std::vector<qsizetype> CSkinLint::ElementOffsets(QStringView text)
{
    std::vector<qsizetype> offsets;
    qsizetype i = 0;
    while ((i = text.indexOf(u'<', i)) >= 0) {
        const QStringView rest = text.mid(i);
        // Comments and CDATA are tested before the general "<!" case, which stops at the first '>'
        // and would then count tags inside them.
        if (rest.startsWith(u"<!--")) {
            i = After(text, i + 4, u"-->");
        } else if (rest.startsWith(u"<![CDATA[")) {
            i = After(text, i + 9, u"]]>");
        } else if (rest.startsWith(u"<?")) {
            i = After(text, i + 2, u"?>");
        } else if (rest.startsWith(u"</") || rest.startsWith(u"<!")) {
            i = After(text, i + 2, u">");
        } else {
            offsets.push_back(i);
            // The rest of the start tag; quoted values may hold '>' and
            // escaped quotes.
            QChar quote;
            // A null `quote` means outside quotes; only there does '>' end the tag.
            for (++i; i < text.size(); ++i) {
                const QChar c = text[i];
                if (!quote.isNull()) {
                    if (c == u'\\')
                        ++i;
                    else if (c == quote)
                        quote = QChar();
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                } else if (c == u'>') {
                    ++i;
                    break;
                }
            }
        }
    }
    return offsets;
}

std::vector<CSkinLint::Issue> CSkinLint::Check(QStringView text)
{
    CSkinLint lint(text);
    CSkinDialog dialog;
    dialog.Skin().SetDiagnostics(&lint);
    // Radio and check-box grouping as if this were the first skin.
    CSkin::SetPreviousControlKind(0);
    dialog.LoadSkinText(text);
    // Detached before the tree-less findings are taken; `lint` is declared before `dialog` and so
    // also outlives it.
    dialog.Skin().SetDiagnostics(nullptr);
    lint.TakeFindings(); // a document without an element: the parse error only
    // The stable sort keeps findings at one offset in the order they were made. It has to come
    // before std::unique, which only compares neighbours.
    std::stable_sort(lint.m_issues.begin(), lint.m_issues.end(),
                     [](const Issue &a, const Issue &b) { return a.offset < b.offset; });
    lint.m_issues.erase(std::unique(lint.m_issues.begin(), lint.m_issues.end()), lint.m_issues.end());
    return lint.m_issues;
}

void CSkinLint::DocumentParsed(const CXmlNode *root)
{
    // Pages load copies of their elements: those come mapped to this tree.
    if (!m_root)
        m_root = root;
}

void CSkinLint::DocumentLoaded(const CXmlNode *root)
{
    // A nested load of a page ends here as well; only the end of the outermost one starts the
    // checks.
    if (root != m_root)
        return;
    // Both checks add findings through Report, so they run before TakeFindings, which needs m_root
    // to place them.
    CheckRadioGroups();
    CheckUnread(*root);
    TakeFindings();
    m_root = nullptr; // it goes now
}

void CSkinLint::ParseError(qsizetype offset, const QString &message)
{
    // There is no element to point at, so the finding carries its own offset, raised to 0 if
    // negative.
    m_findings.push_back(
        {nullptr, QString(),
         QStringLiteral("parse error: %1 (the rest of the document is not loaded)").arg(message),
         std::max<qsizetype>(0, offset)});
}

void CSkinLint::Report(const CXmlNode *element, const QString &attribute, const QString &reason)
{
    // A report without an attribute concerns the whole element and keeps CheckUnread from adding
    // "unknown element" to it.
    if (attribute.isEmpty())
        m_explained.insert(element);
    m_findings.push_back({element, attribute, reason});
}

void CSkinLint::AttributeRead(const CXmlNode *element, const QString &attribute)
{
    m_read[element].insert(attribute);
}

void CSkinLint::ElementVisited(const CXmlNode *element)
{
    m_visited.insert(element);
}

void CSkinLint::ElementSkipped(const CXmlNode *element)
{
    // No longer visited, so CheckUnread does not go into it and its unread attributes raise no
    // findings.
    m_visited.remove(element);
}

void CSkinLint::ControlLoaded(const CXmlNode *element, ControlContainer container, const QString &name,
                              QWidget *window)
{
    // One name may occur in two containers without a clash. The first element keeps the entry, so
    // a third of the same name is reported against it too.
    const QPair<int, QString> key(static_cast<int>(container), name);
    const auto it = m_controls.constFind(key);
    if (it != m_controls.constEnd() && *it != element)
        Report(element, QStringLiteral("name"),
               QStringLiteral("a second %1 control named \"%2\": both are one control")
                   .arg(ContainerName(container), name));
    else
        m_controls.insert(key, element);
    // Only collected here: a group can still grow while later controls load, so its size is judged
    // at the end.
    if (auto *radio = qobject_cast<QRadioButton *>(window))
        m_radios.emplace_back(element, radio);
}

void CSkinLint::CheckRadioGroups()
{
    QHash<const QButtonGroup *, qsizetype> sizes;
    for (const auto &[element, radio] : m_radios) {
        const QButtonGroup *group = radio->group();
        if (group && !sizes.contains(group))
            sizes.insert(group, group->buttons().size());
        // A radio button without any group counts as alone, as does one whose group has a single
        // button. Sizes are cached per group.
        if (!group || sizes.value(group) < 2)
            Report(element, QString(), QStringLiteral("a radio button alone in its group"));
    }
}

void CSkinLint::CheckUnread(const CXmlNode &element)
{
    if (!m_visited.contains(&element))
        return;
    const QSet<QString> read = m_read.value(&element);
    QSet<QString> seen;
    for (const CXmlAttribute &attribute : element.Attributes()) {
        // Unread is tested first, so an unknown attribute given twice is called unknown both
        // times. Both findings get the offset of the first, and Check merges equal neighbours.
        if (!read.contains(attribute.name))
            Report(&element, attribute.name,
                   QStringLiteral("unknown attribute \"%1\" on <%2>").arg(attribute.name, element.Name()));
        else if (seen.contains(attribute.name))
            Report(&element, attribute.name,
                   QStringLiteral("attribute \"%1\" given twice: the first counts").arg(attribute.name));
        seen.insert(attribute.name);
    }
    for (const auto &child : element.Children()) {
        if (child->NodeKind() != CXmlNode::Kind::Element)
            continue;
        // Only visited children are entered. An unknown element gives one finding, and nothing
        // below it is reported here.
        if (m_visited.contains(child.get()))
            CheckUnread(*child);
        else if (!m_explained.contains(child.get()))
            Report(child.get(), QString(),
                   QStringLiteral("unknown element <%1> in <%2>").arg(child->Name(), element.Name()));
    }
}

qsizetype CSkinLint::AttributeOffset(qsizetype start, const QString &attribute)
{
    // Several findings on one element share a single scan of its start tag.
    auto found = m_attributeOffsets.find(start);
    if (found == m_attributeOffsets.end())
        found = m_attributeOffsets.insert(start, AttributeOffsets(m_text, start));
    return found->value(attribute, start);
}

void CSkinLint::TakeFindings()
{
    QHash<const CXmlNode *, qsizetype> starts;
    if (m_root) {
        std::vector<const CXmlNode *> order;
        PreOrder(*m_root, order);
        const std::vector<qsizetype> offsets = ElementOffsets(m_text);
        // The nth element belongs to the nth start tag. After a parse error the text may hold more
        // tags than the tree has elements, so the shorter list sets the limit.
        for (size_t i = 0; i < order.size() && i < offsets.size(); ++i)
            starts.insert(order[i], offsets[i]);
    }
    for (const Finding &finding : m_findings) {
        qsizetype offset = finding.offset;
        if (finding.element) {
            // An element without a known start tag is placed at offset 0.
            offset = starts.value(finding.element, 0);
            if (!finding.attribute.isEmpty())
                offset = AttributeOffset(offset, finding.attribute);
        }
        m_issues.push_back({offset, finding.reason});
    }
    // Cleared so that the second call, made by Check after the load, does not turn the same
    // findings into issues again.
    m_findings.clear();
    m_attributeOffsets.clear();
}

} // namespace skin
