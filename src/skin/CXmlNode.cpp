#include "skin/CXmlNode.h"

#include <QLatin1StringView>

#include <algorithm>
#include <array>

namespace
{

// Character classes of the scans, for the ASCII range.
enum : unsigned char {
    kSkipSpace = 1, // space, tab, LF, VT, FF, CR: between tags and attributes
    kNameEnd = 2,   // ends an element name: space / > tab CR LF
    kAttrEnd = 4,   // ends an attribute name: space =
    kCloseEnd = 8,  // ends an end-tag name: space >
};

constexpr std::array<unsigned char, 128> MakeClasses()
{
    std::array<unsigned char, 128> classes{};
    for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'})
        classes[size_t(c)] |= kSkipSpace;
    for (const char c : {' ', '/', '>', '\t', '\r', '\n'})
        classes[size_t(c)] |= kNameEnd;
    for (const char c : {' ', '='})
        classes[size_t(c)] |= kAttrEnd;
    for (const char c : {' ', '>'})
        classes[size_t(c)] |= kCloseEnd;
    return classes;
}
constexpr std::array<unsigned char, 128> kClasses = MakeClasses();

inline bool Is(char16_t c, unsigned char cls)
{
    return c < 128 && (kClasses[c] & cls) != 0;
}

// White space between tags and attributes: an 8-bit classification, so
// characters above U+00FF never count.
inline bool IsSkipSpace(char16_t c)
{
    return Is(c, kSkipSpace);
}

// White space trimmed from values: the wide-character classification.
inline bool IsTrimSpace(char16_t c)
{
    return QChar::isSpace(c);
}

const QString kCommentName = QStringLiteral("#COMMENT");
const QString kCDataName = QStringLiteral("#CDATA");

// Names and short values repeat throughout a document ("name", "x", "10"):
// one parse hands out shared copies of a text it has made before instead of
// allocating again. A fixed open-addressing table; once half full it only
// answers lookups.
class StringCache
{
public:
    static constexpr qsizetype kMaxLength = 32;

    // A table in proportion to the text: small documents stay cheap.
    explicit StringCache(qsizetype textSize)
    {
        while (m_capacity < kMaxSlots && qsizetype(m_capacity) * 16 < textSize)
            m_capacity *= 2;
    }

    QString Make(const char16_t *begin, qsizetype size)
    {
        if (size == 0)
            return QStringLiteral(""); // empty, not null, allocates nothing
        if (size > kMaxLength)
            return QString(reinterpret_cast<const QChar *>(begin), size);
        if (!m_slots)
            m_slots = std::make_unique<Slot[]>(m_capacity);
        quint32 hash = 2166136261u; // FNV-1a over the code units
        for (qsizetype i = 0; i < size; ++i)
            hash = (hash ^ begin[i]) * 16777619u;
        hash |= 1; // 0 marks a free slot
        const quint32 mask = m_capacity - 1;
        for (quint32 i = (hash >> 7) & mask;; i = (i + 1) & mask) {
            Slot &slot = m_slots[i];
            if (slot.hash == 0) {
                QString made(reinterpret_cast<const QChar *>(begin), size);
                if (m_used < m_capacity / 2) {
                    slot.hash = hash;
                    slot.text = made;
                    ++m_used;
                }
                return made;
            }
            if (slot.hash == hash && slot.text.size() == size &&
                std::equal(begin, begin + size, slot.text.utf16()))
                return slot.text;
        }
    }

private:
    struct Slot {
        quint32 hash = 0;
        QString text;
    };
    static constexpr quint32 kMinSlots = 16;
    static constexpr quint32 kMaxSlots = 4096;
    std::unique_ptr<Slot[]> m_slots;
    quint32 m_capacity = kMinSlots; // a power of two
    quint32 m_used = 0;
};

} // namespace

// One parse over one text. Positions are offsets into the text; the text ends
// at its first NUL (or at the end of the view), and no scan reads past it.
class CXmlParser
{
public:
    CXmlParser(QStringView text, CXmlParseState &state)
        : m_text(text.utf16()), m_size(TextSize(text)), m_state(state), m_strings(m_size)
    {
    }

    // Parse of one element into `node` from `from`; returns the position
    // after it, or -1. `depth` is the nesting level of `node` (the root is 0).
    qsizetype ParseElement(CXmlNode &node, qsizetype from, int depth);

private:
    static qsizetype TextSize(QStringView text)
    {
        const qsizetype nul = text.indexOf(QChar(u'\0'));
        return nul < 0 ? text.size() : nul;
    }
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
    // First position at or after `from` that holds a character of class `cls`.
    qsizetype FindClass(qsizetype from, unsigned char cls) const
    {
        for (qsizetype p = from; p < m_size; ++p)
            if (Is(m_text[p], cls))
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

    QString CopyRaw(qsizetype from, qsizetype to) { return m_strings.Make(m_text + from, to - from); }
    // Value copy: trim, drop escapes, decode references, as the state says.
    QString CopyValue(qsizetype from, qsizetype to);

    // Handles "<?", "<!--" and "<![CDATA[" at `pos`, which holds a '<'.
    // Returns the position after the construct, -1 when its terminator is
    // missing, or `pos` when none starts there. A comment or CDATA section
    // becomes a child of `parent` (discarded without one).
    qsizetype SkipOther(qsizetype pos, CXmlNode *parent);

    const char16_t *m_text;
    qsizetype m_size;
    CXmlParseState &m_state;
    StringCache m_strings;
    // Attributes of the start tag being read; moved into its node at once
    // after the tag, so each node allocates its list exactly once.
    std::vector<CXmlAttribute> m_attributes;
};

QString CXmlParser::CopyValue(qsizetype from, qsizetype to)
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
    const CXmlEntityTable *table = m_state.decodeReferences ? m_state.entities : nullptr;
    const QStringView raw(b, e - b);
    // Values are short: one plain pass finds whether there is work to do.
    // Neither 0 (no escape character, no common lead) occurs inside the text.
    const char16_t lead = table ? table->Lead() : 0;
    bool escaped = false;
    bool reference = false;
    for (const char16_t *p = b; p < e; ++p) {
        escaped |= *p == escape;
        reference |= *p == lead;
    }
    if (table && lead == 0)
        reference = table->MayHoldReference(raw);
    if (!escaped && !reference)
        return m_strings.Make(b, e - b);

    if (!escaped)
        return table->Decode(raw);

    QString value;
    {
        value.reserve(e - b);
        // An escape character keeps the character after it; one at the very
        // end has nothing to keep and is dropped.
        const char16_t *run = b;
        for (const char16_t *p = std::find(b, e, escape); p < e; p = std::find(p, e, escape)) {
            value.append(QStringView(run, p - run));
            if (++p == e) {
                run = e;
                break;
            }
            run = p++; // the kept character starts the next run
        }
        value.append(QStringView(run, e - run));
    }
    return reference ? table->Decode(value) : value;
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
    const qsizetype nameEnd = FindClass(p + 1, kNameEnd);
    if (nameEnd < 0)
        return -1;
    node.m_name = CopyRaw(p + 1, nameEnd);

    // Attributes. Whatever was read goes into the node on every way out,
    // errors included.
    class MoveAttributes
    {
    public:
        MoveAttributes(std::vector<CXmlAttribute> &from, CXmlNode &node) : m_from(from), m_node(node) {}
        ~MoveAttributes() { Move(); }
        void Move()
        {
            if (m_moved)
                return;
            m_moved = true;
            m_node.m_attributes.reserve(m_from.size());
            for (CXmlAttribute &attribute : m_from)
                m_node.m_attributes.push_back(
                    CXmlAttribute{std::move(attribute.name), std::move(attribute.value), &m_node});
            m_from.clear();
        }

    private:
        std::vector<CXmlAttribute> &m_from;
        CXmlNode &m_node;
        bool m_moved = false;
    };
    MoveAttributes moveAttributes(m_attributes, node);
    p = nameEnd;
    for (;;) {
        p = SkipSpace(p);
        if (p >= m_size)
            return m_size; // a start tag still open at the end of the text
        if (m_text[p] == u'>' || m_text[p] == u'/')
            break;
        const qsizetype attrEnd = FindClass(p, kAttrEnd);
        if (attrEnd < 0) {
            m_state.SetError(CXmlParseState::BadAttribute, p,
                             QStringLiteral("<%1> attribute has error ").arg(node.m_name));
            return -1;
        }
        m_attributes.push_back(CXmlAttribute{CopyRaw(p, attrEnd), QString(), &node});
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
        m_attributes.back().value = std::move(value);
    }
    moveAttributes.Move();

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
        // A child parse at an end tag would return at once with an empty
        // node: skip making one.
        if (!(At(q) == u'<' && At(q + 1) == u'/')) {
            auto child = std::make_unique<CXmlNode>();
            child->m_parent = &node;
            const qsizetype after = ParseElement(*child, q, depth + 1);
            if (!child->m_name.isEmpty())
                node.m_children.push_back(std::move(child));
            if (after < 0)
                return -1;
            q = after;
        }

        if (At(q) == u'<' && At(q + 1) == u'/') {
            const qsizetype name = SkipSpace(q + 2);
            const qsizetype nameEnd = FindClass(name, kCloseEnd);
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
            m_options.entities->EncodeTo(value, m_out);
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
    // A node filled again describes only the new text: its first text run
    // must not be taken for one it held before.
    m_name.clear();
    m_value.clear();
    m_kind = Kind::Element;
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
