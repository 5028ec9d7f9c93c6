#include "skin/CXmlNode.h"

#include <QLatin1StringView>

#include <algorithm>

namespace
{

// White space between tags and attributes: an 8-bit classification, so
// characters above U+00FF never count.
inline bool IsSkipSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// White space trimmed from values: the wide-character classification.
inline bool IsTrimSpace(char16_t c)
{
    return QChar::isSpace(c);
}

const QString kCommentName = QStringLiteral("#COMMENT");
const QString kCDataName = QStringLiteral("#CDATA");

} // namespace

// One parse over one text. Positions are offsets into the text; the text ends
// at its first NUL (or at the end of the view), and no scan reads past it.
class CXmlParser
{
public:
    CXmlParser(QStringView text, CXmlParseState &state) : m_text(text.utf16()), m_state(state)
    {
        const qsizetype nul = text.indexOf(QChar(u'\0'));
        m_size = nul < 0 ? text.size() : nul;
    }

    // Parse of one element into `node` from `from`; returns the position
    // after it, or -1. `depth` is the nesting level of `node` (the root is 0).
    qsizetype ParseElement(CXmlNode &node, qsizetype from, int depth);

private:
    // The character at `pos`, or 0 at and beyond the end.
    char16_t At(qsizetype pos) const { return pos < m_size ? m_text[pos] : u'\0'; }

    qsizetype Find(qsizetype from, char16_t c) const
    {
        const char16_t *p = std::find(m_text + from, m_text + m_size, c);
        return p == m_text + m_size ? -1 : p - m_text;
    }
    // Like Find, but a character after the escape character never matches.
    // An escape character at the very end ends the search.
    template <typename Pred> qsizetype FindUnescaped(qsizetype from, Pred matches) const
    {
        const char16_t escape = m_state.escape;
        for (qsizetype p = from; p < m_size; ++p) {
            const char16_t c = m_text[p];
            if (escape != 0 && c == escape)
                ++p;
            else if (matches(c))
                return p;
        }
        return -1;
    }
    qsizetype FindUnescaped(qsizetype from, char16_t c) const
    {
        return FindUnescaped(from, [c](char16_t x) { return x == c; });
    }
    // First position at or after `from` that holds one of `set`.
    template <size_t N> qsizetype FindAny(qsizetype from, const char16_t (&set)[N]) const
    {
        for (qsizetype p = from; p < m_size; ++p)
            for (size_t i = 0; i + 1 < N; ++i)
                if (m_text[p] == set[i])
                    return p;
        return -1;
    }
    qsizetype FindSequence(qsizetype from, QStringView sequence) const
    {
        const qsizetype found = QStringView(m_text, m_size).indexOf(sequence, from);
        return found;
    }
    qsizetype SkipSpace(qsizetype pos) const
    {
        while (pos < m_size && IsSkipSpace(m_text[pos]))
            ++pos;
        return pos;
    }
    bool StartsWith(qsizetype pos, QLatin1StringView opener) const
    {
        if (m_size - pos < opener.size())
            return false;
        return QStringView(m_text + pos, opener.size()).compare(opener, Qt::CaseInsensitive) == 0;
    }

    QString CopyRaw(qsizetype from, qsizetype to) const
    {
        return QString(reinterpret_cast<const QChar *>(m_text + from), to - from);
    }
    // Value copy: trim, drop escapes, decode references, as the state says.
    QString CopyValue(qsizetype from, qsizetype to) const;

    // Handles "<?", "<!--" and "<![CDATA[" at `pos`, which holds a '<'.
    // Returns the position after the construct, -1 when its terminator is
    // missing, or `pos` when none starts there. A comment or CDATA section
    // becomes a child of `parent` (discarded without one).
    qsizetype SkipOther(qsizetype pos, CXmlNode *parent);

    const char16_t *m_text;
    qsizetype m_size;
    CXmlParseState &m_state;
};

QString CXmlParser::CopyValue(qsizetype from, qsizetype to) const
{
    const char16_t *b = m_text + from;
    const char16_t *e = m_text + to;
    if (m_state.trimValues) {
        while (b < e && IsTrimSpace(*b))
            ++b;
        while (e > b && IsTrimSpace(e[-1]))
            --e;
    }
    const char16_t escape = m_state.escape;
    QString value;
    if (escape == 0 || std::find(b, e, escape) == e) {
        value = QString(reinterpret_cast<const QChar *>(b), e - b);
    } else {
        value.reserve(e - b);
        for (const char16_t *p = b; p < e; ++p) {
            // A backslash keeps the character after it; one at the very end
            // has nothing to keep and is dropped.
            if (*p == escape && ++p == e)
                break;
            value.append(QChar(*p));
        }
    }
    if (m_state.decodeReferences && m_state.entities)
        return m_state.entities->Decode(value);
    return value;
}

qsizetype CXmlParser::SkipOther(qsizetype pos, CXmlNode *parent)
{
    struct Construct {
        QLatin1StringView opener;
        QStringView terminator;
        CXmlNode::Kind kind;
    };
    static constexpr QLatin1StringView kPi("<?");
    if (StartsWith(pos, kPi)) {
        const qsizetype end = FindSequence(pos + 2, u"?>");
        return end < 0 ? -1 : end + 2;
    }
    const Construct constructs[] = {
        {QLatin1StringView("<!--"), u"-->", CXmlNode::Kind::Comment},
        {QLatin1StringView("<![CDATA["), u"]]>", CXmlNode::Kind::CData},
    };
    for (const Construct &c : constructs) {
        if (!StartsWith(pos, c.opener))
            continue;
        const qsizetype start = pos + c.opener.size();
        const qsizetype end = FindSequence(start, c.terminator);
        if (end < 0)
            return -1;
        if (parent) {
            auto node = std::make_unique<CXmlNode>();
            node->m_name = c.kind == CXmlNode::Kind::Comment ? kCommentName : kCDataName;
            node->m_kind = c.kind;
            node->m_value = CopyRaw(start, end);
            parent->AppendChild(std::move(node));
        }
        return end + c.terminator.size();
    }
    return pos;
}

qsizetype CXmlParser::ParseElement(CXmlNode &node, qsizetype from, int depth)
{
    node.Clear();

    // Skip what is not an element. A comment or CDATA section inside an
    // element ends this parse (the node stays empty and the caller drops it);
    // before the root they are dropped. Text between such constructs is not
    // part of any element and is skipped up to the next '<'.
    qsizetype p = from;
    for (;;) {
        p = Find(p, u'<');
        if (p < 0)
            return -1;
        if (At(p + 1) == u'/')
            return p; // an end tag: the caller's
        const qsizetype next = SkipOther(p, node.m_parent);
        if (next < 0)
            return -1;
        if (next == p)
            break;
        const bool wasNode = At(p + 1) == u'!';
        if (wasNode && node.m_parent)
            return next;
        p = next;
    }

    if (depth >= CXmlParseState::kMaxDepth) {
        m_state.SetError(
            CXmlParseState::TooDeep, p,
            QStringLiteral("Elements are nested deeper than %1 levels.").arg(CXmlParseState::kMaxDepth));
        return -1;
    }

    // Name.
    const qsizetype nameEnd = FindAny(p + 1, u" />\t\r\n");
    if (nameEnd < 0)
        return -1;
    node.m_name = CopyRaw(p + 1, nameEnd);

    // Attributes.
    p = nameEnd;
    for (;;) {
        p = SkipSpace(p);
        if (p >= m_size)
            return m_size; // a start tag still open at the end of the text
        if (m_text[p] == u'>' || m_text[p] == u'/')
            break;
        const qsizetype attrEnd = FindAny(p, u" =");
        if (attrEnd < 0) {
            m_state.SetError(CXmlParseState::BadAttribute, p,
                             QStringLiteral("<%1> attribute has error ").arg(node.m_name));
            return -1;
        }
        node.m_attributes.push_back(CXmlAttribute{CopyRaw(p, attrEnd), QString(), &node});
        p = SkipSpace(attrEnd);
        if (At(p) != u'=')
            continue; // no value
        p = SkipSpace(p + 1);
        const char16_t quote = At(p);
        QString value;
        if (quote == u'"' || quote == u'\'') {
            const qsizetype close = FindUnescaped(p + 1, quote);
            if (close < 0)
                return -1;
            value = CopyValue(p + 1, close);
            p = close + 1;
        } else {
            qsizetype end = FindUnescaped(p, [](char16_t c) { return c == u' ' || c == u'>'; });
            if (end < 0)
                end = m_size;
            value = CopyValue(p, end);
            p = end;
        }
        node.m_attributes.back().value = std::move(value);
    }

    if (m_text[p] == u'/') {
        if (At(p + 1) == u'>')
            return p + 2; // empty element
        m_state.SetError(CXmlParseState::ElementNotClosed, p + 1, QStringLiteral("Element must be closed."));
        return -1;
    }

    // Content: the first text, then children and end tag.
    qsizetype q = p + 1;
    if (q >= m_size)
        return q; // still open at the end of the text: accepted
    {
        const qsizetype textEnd = FindUnescaped(q, u'<');
        if (textEnd < 0) {
            m_state.SetError(CXmlParseState::NotClosed, q,
                             QStringLiteral("%1 must be closed with </%1>").arg(node.m_name));
            return -1;
        }
        node.m_value = CopyValue(q, textEnd);
        q = textEnd;
    }
    // Loop invariant: q < m_size holds a '<', or q is just after a child.
    for (;;) {
        if (q >= m_size)
            return q; // still open at the end of the text: accepted
        auto child = std::make_unique<CXmlNode>();
        child->m_parent = &node;
        const qsizetype after = ParseElement(*child, q, depth + 1);
        if (!child->m_name.isEmpty())
            node.m_children.push_back(std::move(child));
        if (after < 0)
            return -1;
        q = after;

        if (At(q) == u'<' && At(q + 1) == u'/') {
            const qsizetype name = SkipSpace(q + 2);
            const qsizetype nameEnd = FindAny(name, u" >");
            if (nameEnd < 0) {
                m_state.SetError(CXmlParseState::NotClosed, name,
                                 QStringLiteral("it must be closed with </%1>").arg(node.m_name));
                return -1;
            }
            const QStringView closeName(m_text + name, nameEnd - name);
            if (closeName == node.m_name) {
                const qsizetype gt = Find(nameEnd, u'>');
                return gt < 0 ? m_size : gt + 1;
            }
            m_state.SetError(
                CXmlParseState::NotNested, nameEnd + 1,
                QStringLiteral("'<%1> ... </%2>' is not wel-formed.").arg(node.m_name, closeName.toString()));
            return -1;
        }
        if (node.m_value.isEmpty() && q < m_size && m_text[q] != u'<') {
            const qsizetype textEnd = FindUnescaped(q, u'<');
            if (textEnd < 0) {
                m_state.SetError(CXmlParseState::NotClosed, q,
                                 QStringLiteral("it must be closed with </%1>").arg(node.m_name));
                return -1;
            }
            node.m_value = CopyValue(q, textEnd);
            q = textEnd;
        }
    }
}

// Writes a subtree; the depth runs from the options' depth and is back at it
// when the call returns.
class CXmlWriter
{
public:
    explicit CXmlWriter(const CXmlWriteOptions &options) : m_options(options), m_depth(options.depth) {}

    void Write(const CXmlNode &node);
    QString Take() { return std::move(m_out); }

private:
    void LineBreak(int depth)
    {
        m_out.append(u"\r\n");
        for (int i = 0; i < depth; ++i)
            m_out.append(u'\t');
    }
    void AppendValue(const QString &value)
    {
        if (m_options.encodeReferences && m_options.entities)
            m_out.append(m_options.entities->Encode(value));
        else
            m_out.append(value);
    }

    const CXmlWriteOptions &m_options;
    int m_depth;
    QString m_out;
};

void CXmlWriter::Write(const CXmlNode &node)
{
    const bool lines = m_options.lineBreaks;
    if (lines)
        LineBreak(m_depth);
    switch (node.m_kind) {
    case CXmlNode::Kind::Comment:
        m_out.append(u"<!--").append(node.m_value).append(u"-->");
        return;
    case CXmlNode::Kind::CData:
        m_out.append(u"<![CDATA[").append(node.m_value).append(u"]]>");
        return;
    case CXmlNode::Kind::Element:
        break;
    }
    m_out.append(u'<').append(node.m_name);
    if (!node.m_attributes.empty()) {
        m_out.append(u' ');
        for (const CXmlAttribute &attribute : node.m_attributes) {
            m_out.append(attribute.name).append(u'=').append(QChar(m_options.quote));
            AppendValue(attribute.value);
            m_out.append(QChar(m_options.quote)).append(u' ');
        }
    }
    const bool hasChildren = !node.m_children.empty();
    if (!hasChildren && node.m_value.isEmpty()) {
        m_out.append(u"/>");
        return;
    }
    m_out.append(u'>');
    const bool indent = lines && hasChildren;
    if (indent)
        ++m_depth;
    for (const auto &child : node.m_children)
        Write(*child);
    if (!node.m_value.isEmpty()) {
        if (indent)
            LineBreak(m_depth);
        AppendValue(node.m_value);
    }
    if (indent)
        LineBreak(m_depth - 1);
    m_out.append(u"</").append(node.m_name).append(u'>');
    if (indent)
        --m_depth;
}

CXmlNode::~CXmlNode() = default;

qsizetype CXmlNode::Parse(QStringView text, CXmlParseState &state)
{
    CXmlParser parser(text, state);
    return parser.ParseElement(*this, 0, 0);
}

CXmlNode *CXmlNode::FindChild(QStringView name) const
{
    for (const auto &child : m_children)
        if (child->m_name == name)
            return child.get();
    return nullptr;
}

QList<CXmlNode *> CXmlNode::FindChildren(QStringView name) const
{
    QList<CXmlNode *> found;
    for (const auto &child : m_children)
        if (child->m_name == name)
            found.append(child.get());
    return found;
}

const CXmlAttribute *CXmlNode::FindAttribute(QStringView name) const
{
    for (const CXmlAttribute &attribute : m_attributes)
        if (attribute.name == name)
            return &attribute;
    return nullptr;
}

const QString *CXmlNode::AttributeValue(QStringView name) const
{
    const CXmlAttribute *attribute = FindAttribute(name);
    return attribute ? &attribute->value : nullptr;
}

QString CXmlNode::AttributeText(QStringView name) const
{
    const QString *value = AttributeValue(name);
    return value ? *value : QString();
}

QString CXmlNode::ToXmlText(const CXmlWriteOptions &options) const
{
    CXmlWriter writer(options);
    writer.Write(*this);
    return writer.Take();
}

void CXmlNode::Clear()
{
    m_children.clear();
    m_attributes.clear();
}

CXmlNode *CXmlNode::AppendChild(std::unique_ptr<CXmlNode> child)
{
    child->m_parent = this;
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

CXmlAttribute &CXmlNode::AppendAttribute(const QString &name, const QString &value)
{
    m_attributes.push_back(CXmlAttribute{name, value, this});
    return m_attributes.back();
}
