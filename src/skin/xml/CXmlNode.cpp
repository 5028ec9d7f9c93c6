#include "skin/xml/CXmlNode.h"

#include <QLatin1StringView>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

using Pos = const char16_t *;

// White space between tags and attributes: space, tab, LF, VT, FF, CR. An
// 8-bit classification, so characters above U+00FF never count.
inline bool IsSkipSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// White space trimmed from values: the wide-character classification.
inline bool IsTrimSpace(char16_t c)
{
    return QChar::isSpace(c);
}

// First position in [p, end) that holds one of the characters `cs`, or `end`.
// Eight code units at a time where the instructions are there: most of a
// document is attribute values and text, and this scan crosses all of them.
template <typename... Chars> inline Pos FindAny(Pos p, Pos end, Chars... cs)
{
#if defined(__SSE2__)
    for (; end - p >= 8; p += 8) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const __m128i hit = (... | _mm_cmpeq_epi16(x, _mm_set1_epi16(short(cs))));
        const unsigned mask = unsigned(_mm_movemask_epi8(hit));
        if (mask != 0)
            return p + std::countr_zero(mask) / 2;
    }
#endif
    for (; p < end; ++p)
        if (((*p == cs) || ...))
            return p;
    return end;
}

const QString kCommentName = QStringLiteral("#COMMENT");
const QString kCDataName = QStringLiteral("#CDATA");

// A text of the document as a string of its own; an empty run gives an
// empty (not null) text.
QString CopyText(const char16_t *begin, qsizetype size)
{
    if (size == 0)
        return QStringLiteral("");
    return QString(reinterpret_cast<const QChar *>(begin), size);
}

} // namespace

// One parse over one text. Positions are pointers into the text; the text
// ends at its first NUL (or at the end of the view), and no scan reads past it.
// A position of nullptr means "none" (not found, or the parse failed).
class CXmlParser
{
public:
    CXmlParser(QStringView text, CXmlParseState &state)
        : m_begin(text.utf16()), m_end(m_begin + TextSize(text)), m_state(state), m_escape(state.escape),
          m_table(state.decodeReferences ? state.entities : nullptr), m_lead(m_table ? m_table->Lead() : 0)
    {
    }

    // Parse of the first element at or after `from` into `node`; returns the
    // offset after it, or -1.
    qsizetype Parse(CXmlNode &node)
    {
        const Pos end = ParseElement(node, m_begin, 0);
        return end ? end - m_begin : -1;
    }

private:
    // What a value scan saw before the character it stopped at. Only hints:
    // a value without either flag needs no processing at all.
    enum : unsigned char {
        kSawEscape = 1,
        kSawLead = 2,
    };
    struct PendingAttribute {
        Pos name;
        Pos nameEnd;
        Pos value = nullptr; // nullptr: no value (not even an empty one)
        Pos valueEnd = nullptr;
        unsigned char seen = 0;
    };

    static qsizetype TextSize(QStringView text)
    {
        const Pos begin = text.utf16();
        const Pos end = begin + text.size();
        return FindAny(begin, end, u'\0') - begin;
    }
    // The character at `p`, or 0 at the end.
    char16_t At(Pos p) const { return p < m_end ? *p : u'\0'; }
    qsizetype Offset(Pos p) const { return p - m_begin; }

    // First position at or after `from` holding one of `cs`, or nullptr.
    template <typename... Chars> Pos Find(Pos from, Chars... cs) const
    {
        const Pos p = FindAny(from, m_end, char16_t(cs)...);
        return p == m_end ? nullptr : p;
    }
    // First unescaped `a` or `b` at or after `from`: a character after the
    // escape character never matches, and an escape character at the very end
    // ends the search. `seen` collects whether an escape character or the
    // lead of a reference stood before the match.
    Pos FindUnescaped(Pos from, char16_t a, char16_t b, unsigned char &seen) const
    {
        for (Pos p = from;;) {
            p = FindAny(p, m_end, a, b, m_escape, m_lead);
            if (p == m_end)
                return nullptr;
            const char16_t c = *p;
            if (m_escape != 0 && c == m_escape) {
                seen |= kSawEscape;
                if (m_end - p <= 2)
                    return nullptr;
                p += 2;
            } else if (c == a || c == b) {
                return p;
            } else {
                seen |= kSawLead;
                ++p;
            }
        }
    }
    Pos FindSequence(Pos from, QStringView sequence) const
    {
        const qsizetype found = QStringView(m_begin, m_end).indexOf(sequence, Offset(from));
        return found < 0 ? nullptr : m_begin + found;
    }
    Pos SkipSpace(Pos p) const
    {
        while (p < m_end && IsSkipSpace(*p))
            ++p;
        return p;
    }

    QString CopyRaw(Pos from, Pos to) { return CopyText(from, to - from); }
    // Value copy: trim, drop escapes, decode references, as the state says.
    QString CopyValue(Pos from, Pos to, unsigned char seen);
    Pos ReadText(CXmlNode &node, Pos q, const QString &message);

    // Handles "<?", "<!--" and "<![CDATA[" at `p`, which holds a '<'.
    // Returns the position after the construct, nullptr when its terminator
    // is missing, or `p` when none starts there. A comment or CDATA section
    // becomes a child of `parent` (discarded without one).
    Pos SkipOther(Pos p, CXmlNode *parent);
    // From `from`, past text and other constructs (those of a comment or
    // CDATA section go to `parent`) to the next '<'. Sets `element` and
    // returns its position where an element starts there; otherwise returns
    // what ends the search: nullptr (the end, or a construct not closed), an
    // end tag's position (the caller's), or, with a parent, the position
    // after a comment or CDATA section (inside an element it ends a parse).
    Pos FindElement(Pos from, CXmlNode *parent, bool &element);

    // Parse of the first element at or after `from` into `node` (cleared
    // first); returns the position after it or nullptr. `depth` is the
    // nesting level of `node` (the root is 0). An end tag found first is the
    // caller's: its position is returned and `node` stays empty. A comment
    // or CDATA section found first inside an element also ends the parse.
    Pos ParseElement(CXmlNode &node, Pos from, int depth);
    // The same for what a child parse of `node` from `from` would do: the
    // child node is made only once an element starts.
    Pos ParseChild(CXmlNode &node, Pos from, int depth);
    // Parse of the element whose start tag opens at `p` into the empty `node`.
    Pos ParseElementAt(CXmlNode &node, Pos p, int depth);
    // Moves the attributes read so far into `node`, exactly sized.
    void TakeAttributes(CXmlNode &node);

    const Pos m_begin;
    const Pos m_end;
    CXmlParseState &m_state;
    // The settings, read once: they hold still during a parse.
    const char16_t m_escape;              // 0: none
    const CXmlEntityTable *const m_table; // nullptr: no decoding
    const char16_t m_lead;                // first character of every reference; 0: none common
    // Attributes of the start tag being read, as positions in the text.
    std::vector<PendingAttribute> m_pending;
    // Where a processed value is built before it is looked up or copied.
    std::vector<char16_t> m_scratch;
};

QString CXmlParser::CopyValue(Pos b, Pos e, unsigned char seen)
{
    if (m_state.trimValues) {
        while (b < e && IsTrimSpace(*b))
            ++b;
        while (e > b && IsTrimSpace(e[-1]))
            --e;
    }
    // A table without a common lead is not seen by the scans: ask it.
    if (m_table && m_lead == 0 && m_table->MayHoldReference(QStringView(b, e)))
        seen |= kSawLead;
    if (m_table == nullptr)
        seen &= ~kSawLead;
    if (seen == 0)
        return CopyText(b, e - b);

    // Escapes go first, then references are decoded in the unescaped text.
    if (m_scratch.size() < size_t(e - b))
        m_scratch.resize(size_t(e - b));
    char16_t *const out = m_scratch.data();
    qsizetype size = 0;
    if (seen & kSawEscape) {
        // An escape character keeps the character after it; one at the very
        // end has nothing to keep and is dropped.
        for (Pos p = b; p < e; ++p) {
            if (*p == m_escape && ++p == e)
                break;
            out[size++] = *p;
        }
    } else {
        size = e - b;
        std::copy(b, e, out);
    }
    // The scan skips the character after an escape: a reference may start there.
    if (m_table)
        size = m_table->DecodeInPlace(out, size);
    return CopyText(out, size);
}

Pos CXmlParser::SkipOther(Pos p, CXmlNode *parent)
{
    const char16_t second = At(p + 1);
    if (second == u'?') {
        const Pos end = FindSequence(p + 2, u"?>");
        return end ? end + 2 : nullptr;
    }
    if (second != u'!')
        return p;
    struct Construct {
        QLatin1StringView opener;
        QStringView terminator;
        CXmlNode::Kind kind;
    };
    static constexpr Construct constructs[] = {
        {QLatin1StringView("<!--"), u"-->", CXmlNode::Kind::Comment},
        {QLatin1StringView("<![CDATA["), u"]]>", CXmlNode::Kind::CData},
    };
    for (const Construct &c : constructs) {
        // Openers compare without regard to case ("<![cdata[").
        if (m_end - p < c.opener.size() ||
            QStringView(p, c.opener.size()).compare(c.opener, Qt::CaseInsensitive) != 0)
            continue;
        const Pos start = p + c.opener.size();
        const Pos end = FindSequence(start, c.terminator);
        if (!end)
            return nullptr;
        if (parent) {
            auto node = std::make_unique<CXmlNode>();
            node->m_name = c.kind == CXmlNode::Kind::Comment ? kCommentName : kCDataName;
            node->m_kind = c.kind;
            node->m_value = CopyRaw(start, end);
            parent->AppendChild(std::move(node));
        }
        return end + c.terminator.size();
    }
    return p;
}

// Reads the text that starts at q up to the next unescaped '<' into the
// node's value; without one, records NotClosed with `message` (its %1 is the
// element's name) and returns null.
Pos CXmlParser::ReadText(CXmlNode &node, Pos q, const QString &message)
{
    unsigned char seen = 0;
    const Pos textEnd = FindUnescaped(q, u'<', u'<', seen);
    if (!textEnd) {
        m_state.SetError(CXmlParseState::NotClosed, Offset(q), message.arg(node.m_name));
        return nullptr;
    }
    node.m_value = CopyValue(q, textEnd, seen);
    return textEnd;
}

Pos CXmlParser::FindElement(Pos from, CXmlNode *parent, bool &element)
{
    element = false;
    Pos p = from;
    for (;;) {
        p = Find(p, u'<');
        if (!p)
            return nullptr;
        if (At(p + 1) == u'/')
            return p;
        const Pos next = SkipOther(p, parent);
        if (!next)
            return nullptr;
        if (next == p) {
            element = true;
            return p;
        }
        if (p[1] == u'!' && parent)
            return next;
        p = next;
    }
}

Pos CXmlParser::ParseElement(CXmlNode &node, Pos from, int depth)
{
    node.Clear();

    // Before the root, comments and CDATA sections are dropped; text between
    // such constructs is not part of any element.
    bool element = false;
    const Pos p = FindElement(from, node.m_parent, element);
    return element ? ParseElementAt(node, p, depth) : p;
}

Pos CXmlParser::ParseChild(CXmlNode &node, Pos from, int depth)
{
    // ParseElement on a new child of `node`, without the child while nothing
    // but text, end tags and other constructs are met: those leave the child
    // empty, and the caller would drop it.
    bool element = false;
    const Pos p = FindElement(from, &node, element);
    if (!element)
        return p;
    auto child = std::make_unique<CXmlNode>();
    child->m_parent = &node;
    const Pos after = ParseElementAt(*child, p, depth);
    // A child whose name was read stays, even when its parse failed.
    if (!child->m_name.isEmpty())
        node.m_children.push_back(std::move(child));
    return after;
}

void CXmlParser::TakeAttributes(CXmlNode &node)
{
    node.m_attributes.reserve(node.m_attributes.size() + m_pending.size());
    for (const PendingAttribute &a : m_pending)
        node.m_attributes.push_back(CXmlAttribute{
            CopyRaw(a.name, a.nameEnd), a.value ? CopyValue(a.value, a.valueEnd, a.seen) : QString(), &node});
    m_pending.clear();
}

Pos CXmlParser::ParseElementAt(CXmlNode &node, Pos p, int depth)
{
    if (depth >= CXmlParseState::kMaxDepth) {
        m_state.SetError(
            CXmlParseState::TooDeep, Offset(p),
            QStringLiteral("Elements are nested deeper than %1 levels.").arg(CXmlParseState::kMaxDepth));
        return nullptr;
    }

    // Name.
    const Pos nameEnd = Find(p + 1, u' ', u'/', u'>', u'\t', u'\r', u'\n');
    if (!nameEnd)
        return nullptr;
    node.m_name = CopyRaw(p + 1, nameEnd);

    // Attributes, as positions first; whatever was read goes into the node on
    // every way out, errors included.
    m_pending.clear();
    p = nameEnd;
    for (;;) {
        p = SkipSpace(p);
        if (p >= m_end) {
            TakeAttributes(node);
            return m_end; // a start tag still open at the end of the text
        }
        if (*p == u'>' || *p == u'/')
            break;
        const Pos attrEnd = Find(p, u' ', u'=');
        if (!attrEnd) {
            TakeAttributes(node);
            m_state.SetError(CXmlParseState::BadAttribute, Offset(p),
                             QStringLiteral("<%1> attribute has error ").arg(node.m_name));
            return nullptr;
        }
        PendingAttribute &attribute = m_pending.emplace_back(PendingAttribute{p, attrEnd});
        p = SkipSpace(attrEnd);
        if (At(p) != u'=')
            continue; // no value
        p = SkipSpace(p + 1);
        const char16_t quote = At(p);
        unsigned char seen = 0;
        if (quote == u'"' || quote == u'\'') {
            const Pos close = FindUnescaped(p + 1, quote, quote, seen);
            if (!close) {
                TakeAttributes(node);
                return nullptr;
            }
            attribute.value = p + 1;
            attribute.valueEnd = close;
            p = close + 1;
        } else {
            Pos end = FindUnescaped(p, u' ', u'>', seen);
            if (!end)
                end = m_end;
            attribute.value = p;
            attribute.valueEnd = end;
            p = end;
        }
        attribute.seen = seen;
    }
    TakeAttributes(node);

    if (*p == u'/') {
        if (At(p + 1) == u'>')
            return p + 2; // empty element
        m_state.SetError(CXmlParseState::ElementNotClosed, Offset(p + 1),
                         QStringLiteral("Element must be closed."));
        return nullptr;
    }

    // Content: the first text, then children and end tag.
    Pos q = p + 1;
    if (q >= m_end)
        return q; // still open at the end of the text: accepted
    q = ReadText(node, q, QStringLiteral("%1 must be closed with </%1>"));
    if (!q)
        return nullptr;
    // Loop invariant: q < m_end holds a '<', or q is just after a child.
    for (;;) {
        if (q >= m_end)
            return q; // still open at the end of the text: accepted
        const bool endTag = *q == u'<' && At(q + 1) == u'/';
        if (!endTag) {
            q = ParseChild(node, q, depth + 1);
            if (!q)
                return nullptr;
        }

        if (At(q) == u'<' && At(q + 1) == u'/') {
            const Pos name = SkipSpace(q + 2);
            const Pos nameEnd = Find(name, u' ', u'>');
            if (!nameEnd) {
                m_state.SetError(CXmlParseState::NotClosed, Offset(name),
                                 QStringLiteral("it must be closed with </%1>").arg(node.m_name));
                return nullptr;
            }
            const QStringView closeName(name, nameEnd);
            if (closeName.size() == node.m_name.size() &&
                std::equal(name, nameEnd, reinterpret_cast<const char16_t *>(node.m_name.constData()))) {
                const Pos gt = Find(nameEnd, u'>');
                return gt ? gt + 1 : m_end;
            }
            m_state.SetError(
                CXmlParseState::NotNested, Offset(nameEnd + 1),
                QStringLiteral("'<%1> ... </%2>' is not wel-formed.").arg(node.m_name, closeName.toString()));
            return nullptr;
        }
        if (node.m_value.isEmpty() && q < m_end && *q != u'<') {
            q = ReadText(node, q, QStringLiteral("it must be closed with </%1>"));
            if (!q)
                return nullptr;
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
    return parser.Parse(*this);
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
