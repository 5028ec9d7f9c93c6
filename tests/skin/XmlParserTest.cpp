/*
 * Runs the XML parser, its entity table and its writer on small texts and compares whole trees as
 * strings. Dump flattens a tree, and CheckParse feeds a table row to Parse and compares the return
 * value, the error fields of the parse state and the dump. The tests pin a lenient dialect: one
 * text value per element, unquoted attributes, a backslash escape, and elements that may stay open
 * where the text ends. Later tests cover lookups, the lifetime of node texts, and writing a tree
 * back.
 */
#include "skin/xml/CXmlNode.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>

// Readable failure messages.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace
{

// Compact picture of a tree: name, then @attr=value for each attribute, then
// "value" when there is one, then {child;child}. Comments are !--value,
// CDATA sections ![value].
QString Dump(const CXmlNode &node)
{
    switch (node.NodeKind()) {
    case CXmlNode::Kind::Comment:
        return QStringLiteral("!--") + node.Value();
    case CXmlNode::Kind::CData:
        return QStringLiteral("![") + node.Value() + u']';
    case CXmlNode::Kind::Element:
        break;
    }
    QString out = node.Name();
    for (const CXmlAttribute &attribute : node.Attributes())
        out += u'@' + attribute.name + u'=' + attribute.value;
    if (!node.Value().isEmpty())
        out += u'"' + node.Value() + u'"';
    if (!node.Children().empty()) {
        QStringList children;
        for (const auto &child : node.Children())
            children << Dump(*child);
        out += u'{' + children.join(u';') + u'}';
    }
    return out;
}

// One row of a parse table. A result of -1 with code 0 is a valid expectation: Parse also gives up
// without recording an error, as for a text that has no element.
struct ParseCase {
    const char *what;
    QString text;
    QString tree;     // Dump of the root afterwards
    qsizetype result; // Parse's return; kAll: the whole text
    int code;         // error code (0: none)
    qsizetype offset; // error offset (-1: none)
    QString message;  // error message (checked when not empty)
};

// -1 is Parse's failure value and a real end position is not negative, so -2 clashes with neither.
constexpr qsizetype kAll = -2;

// The state is taken by value because a recorded error sticks: each case needs a state of its own.
void CheckParse(const ParseCase &c, CXmlParseState state = {})
{
    SCOPED_TRACE(c.what);
    CXmlNode root;
    const qsizetype result = root.Parse(c.text, state);
    EXPECT_EQ(result, c.result == kAll ? c.text.size() : c.result);
    EXPECT_EQ(state.errorCode, c.code);
    EXPECT_EQ(state.errorOffset, c.offset);
    EXPECT_EQ(state.errorOccurred, c.code != 0);
    if (!c.message.isEmpty()) {
        EXPECT_EQ(state.errorMessage, c.message);
    }
    // A failed parse keeps the part of the tree built so far, so the dump is compared on errors as
    // well.
    EXPECT_EQ(Dump(root), c.tree);
}

// Nested(2) gives "<a><a></a></a>". The start tags come first, so level n begins at 3 * (n - 1).
QString Nested(int levels)
{
    return QStringLiteral("<a>").repeated(levels) + QStringLiteral("</a>").repeated(levels);
}

} // namespace

TEST(XmlParse, ElementsAttributesAndText)
{
    // The result is the position just behind the root: "<a/>tail<b/>" gives 4. An end tag met
    // first is not consumed, so "  </a>" gives 2, the position of its '<'. An unquoted value runs
    // to white space or '>', which makes "<a x=1/>" an open element whose x is "1/"; it still
    // passes, because an element with no text pending may end with the input. In these cases the
    // first text run that is not blank becomes the value, before or after children.
    const ParseCase cases[] = {
        {"quoted and unquoted attributes", u"<a x=\"1\" y=2>t</a>"_qs, u"a@x=1@y=2\"t\""_qs, kAll, 0, -1, {}},
        {"white space between tags leaves no value",
         u"<a>\n<b/>\nhello\n</a>"_qs,
         u"a\"hello\"{b}"_qs,
         kAll,
         0,
         -1,
         {}},
        {"only the first run of text is kept", u"<a>one<b/>two</a>"_qs, u"a\"one\"{b}"_qs, kAll, 0, -1, {}},
        {"first non-empty run after children",
         u"<a><b/>  later  <c/>x</a>"_qs,
         u"a\"later\"{b;c}"_qs,
         kAll,
         0,
         -1,
         {}},
        {"values are trimmed", u"<a x=\"  v  \">  t  </a>"_qs, u"a@x=v\"t\""_qs, kAll, 0, -1, {}},
        {"blank text is no value", u"<a>  \t </a>"_qs, u"a"_qs, kAll, 0, -1, {}},
        {"duplicate attributes stay", u"<a x=\"1\" x=\"2\"/>"_qs, u"a@x=1@x=2"_qs, kAll, 0, -1, {}},
        {"attribute without value", u"<a flag >"_qs, u"a@flag="_qs, kAll, 0, -1, {}},
        {"white space around =", u"<a x = \"1\"/>"_qs, u"a@x=1"_qs, kAll, 0, -1, {}},
        {"empty unquoted value", u"<a x=>t</a>"_qs, u"a@x=\"t\""_qs, kAll, 0, -1, {}},
        {"'/' before '>' belongs to an unquoted value", u"<a x=1/>"_qs, u"a@x=1/"_qs, kAll, 0, -1, {}},
        {"tab and line break end a name", u"<a\tx=\"1\"><b\r\n/></a>"_qs, u"a@x=1{b}"_qs, kAll, 0, -1, {}},
        {"names are copied raw", u"<a&amp;b c&lt;=\"&lt;\"/>"_qs, u"a&amp;b@c&lt;=<"_qs, kAll, 0, -1, {}},
        {"end tag with white space before '>'", u"<r><x>1</x ></r>"_qs, u"r{x\"1\"}"_qs, kAll, 0, -1, {}},
        {"end tag with white space after '</'", u"<r></ r>"_qs, u"r"_qs, kAll, 0, -1, {}},
        {"nested elements", u"<a><b><c k='v'/></b><b/></a>"_qs, u"a{b{c@k=v};b}"_qs, kAll, 0, -1, {}},
        {"anything after the root is ignored", u"<a/>tail<b/>"_qs, u"a"_qs, 4, 0, -1, {}},
        {"text before the root is ignored", u"junk <a/>"_qs, u"a"_qs, kAll, 0, -1, {}},
        {"text without any element", u"hello"_qs, u""_qs, -1, 0, -1, {}},
        {"empty text", u""_qs, u""_qs, -1, 0, -1, {}},
        {"an end tag first is left to the caller", u"  </a>"_qs, u""_qs, 2, 0, -1, {}},
        {"open at the end of the text", u"<a><b>"_qs, u"a{b}"_qs, kAll, 0, -1, {}},
        {"start tag open at the end of the text", u"<a x=1"_qs, u"a@x=1"_qs, kAll, 0, -1, {}},
        {"name without delimiter", u"<a"_qs, u""_qs, -1, 0, -1, {}},
        {"the text ends at a NUL",
         QStringLiteral("<a/>") + QChar(0) + QStringLiteral("<b/>"),
         u"a"_qs,
         4,
         0,
         -1,
         {}},
    };
    for (const ParseCase &c : cases)
        CheckParse(c);
}

TEST(XmlParse, ReferencesAndEscapes)
{
    const ParseCase cases[] = {
        {"five references, numeric kept",
         u"<a>x&amp;y &lt;z&gt; &#65;</a>"_qs,
         u"a\"x&y <z> &#65;\""_qs,
         kAll,
         0,
         -1,
         {}},
        {"reference without ';' is kept",
         u"<a>&amp x &ampx &quot;</a>"_qs,
         u"a\"&amp x &ampx \"\""_qs,
         kAll,
         0,
         -1,
         {}},
        {"references are case-sensitive", u"<a>&AMP;</a>"_qs, u"a\"&AMP;\""_qs, kAll, 0, -1, {}},
        {"references in attributes", u"<a x=\"&lt;&quot;&apos;\"/>"_qs, u"a@x=<\"'"_qs, kAll, 0, -1, {}},
        {"two backslashes give one",
         u"<a>C:\\\\dir\\\\file</a>"_qs,
         u"a\"C:\\dir\\file\""_qs,
         kAll,
         0,
         -1,
         {}},
        {"backslash before '<' does not end the text",
         u"<a>1 \\< 2</a>"_qs,
         u"a\"1 < 2\""_qs,
         kAll,
         0,
         -1,
         {}},
        {"escaped quote inside quotes", u"<a p='it\\'s'/>"_qs, u"a@p=it's"_qs, kAll, 0, -1, {}},
        {"escaped space in an unquoted value", u"<a x=a\\ b>t</a>"_qs, u"a@x=a b\"t\""_qs, kAll, 0, -1, {}},
        {"escaped '>' in an unquoted value", u"<a x=a\\>b>t</a>"_qs, u"a@x=a>b\"t\""_qs, kAll, 0, -1, {}},
        {"escapes are removed before decoding", u"<a>\\&amp;</a>"_qs, u"a\"&\""_qs, kAll, 0, -1, {}},
        {"trimming comes before escapes", u"<a>x\\ </a>"_qs, u"a\"x\""_qs, kAll, 0, -1, {}},
        {"wide white space is trimmed", u"<a>\u3000x\u00a0</a>"_qs, u"a\"x\""_qs, kAll, 0, -1, {}},
        // An escape character just before the end of the text ends every scan there.
        {"escape at the end of a text", u"<a>x\\"_qs, u"a"_qs, -1, 2, 3, u"a must be closed with </a>"_qs},
        {"escape at the end of an unquoted value", u"<a x=1\\"_qs, u"a@x=1"_qs, kAll, 0, -1, {}},
        {"escape at the end of a quoted value", u"<a x=\"1\\"_qs, u"a@x="_qs, -1, 0, -1, {}},
        {"escape at the end of a later text", u"<a><b/>t\\"_qs, u"a{b}"_qs, -1, 2, 7,
         u"it must be closed with </a>"_qs},
        {"the same text raw as a name and decoded as a value, twice",
         u"<r><x a&amp;b=\"a&amp;b\"/><x a&amp;b=\"a&amp;b\"/></r>"_qs,
         u"r{x@a&amp;b=a&b;x@a&amp;b=a&b}"_qs,
         kAll,
         0,
         -1,
         {}},
        {"long value with escapes and references",
         u"<a>  C:\\\\recordings\\\\front &amp; rear &lt;2026&gt;\\&amp;  </a>"_qs,
         u"a\"C:\\recordings\\front & rear <2026>&\""_qs,
         kAll,
         0,
         -1,
         {}},
    };
    for (const ParseCase &c : cases)
        CheckParse(c);
}

TEST(XmlParse, CommentsCDataAndInstructions)
{
    // Comments and CDATA inside the root become child nodes with their raw text; before the root
    // they are dropped, and instructions leave no node. One that is never closed gives -1 without
    // an error code, so a caller that looks only at the code would miss it. In
    // "<a><?pi?>t<b/></a>" the text after the instruction is not kept.
    const ParseCase cases[] = {
        {"instruction and comment before the root",
         u"<?xml version=\"1.0\"?>\n<!-- c -->\n<root/>"_qs,
         u"root"_qs,
         kAll,
         0,
         -1,
         {}},
        {"comment, element and CDATA in order",
         u"<r><!-- c --><x/><![cdata[raw <text>]]></r>"_qs,
         u"r{!-- c ;x;![raw <text>]}"_qs,
         kAll,
         0,
         -1,
         {}},
        {"CDATA before the root is dropped", u"<![CDATA[x]]><r/>"_qs, u"r"_qs, kAll, 0, -1, {}},
        {"comment is raw", u"<r><!--&amp;\\--></r>"_qs, u"r{!--&amp;\\}"_qs, kAll, 0, -1, {}},
        {"instruction inside an element", u"<a><?pi x?></a>"_qs, u"a"_qs, kAll, 0, -1, {}},
        {"text after an instruction before the root", u"<?pi?>junk<r/>"_qs, u"r"_qs, kAll, 0, -1, {}},
        {"comment inside an element never closed", u"<r><x/><!-- c"_qs, u"r{x}"_qs, -1, 0, -1, {}},
        {"instruction never closed", u"<?xml "_qs, u""_qs, -1, 0, -1, {}},
        {"CDATA never closed", u"<r><![CDATA[x"_qs, u"r"_qs, -1, 0, -1, {}},
        {"comment keeps a text value going", u"<a>x<!--c-->y</a>"_qs, u"a\"x\"{!--c}"_qs, kAll, 0, -1, {}},
        {"instruction before a child element", u"<a><?pi?>t<b/></a>"_qs, u"a{b}"_qs, kAll, 0, -1, {}},
        {"comment after the text value", u"<a>x<b/>y<!--c--></a>"_qs, u"a\"x\"{b;!--c}"_qs, kAll, 0, -1, {}},
    };
    for (const ParseCase &c : cases)
        CheckParse(c);
}

TEST(XmlParse, ErrorsWithCodeAndOffset)
{
    // Code 4 points at the start of the attribute name: "<a flag>" fails at 3 because neither '='
    // nor white space ends the name, whereas "<a flag >" is accepted. Code 3 points behind the
    // wrong end tag, 10 in "<r><a></b></r>", and code 1 behind the '/'. Code 2 points at the start
    // of the text or end-tag name left open. An inner error unwinds through its parents, so "<u/>"
    // in the last row is not read.
    const ParseCase cases[] = {
        {"attribute name runs to the end", u"<a flag>"_qs, u"a"_qs, -1, 4, 3, u"<a> attribute has error "_qs},
        {"attribute error after another attribute", u"<a x=\"1\" flag>"_qs, u"a@x=1"_qs, -1, 4, 9,
         u"<a> attribute has error "_qs},
        {"end tag of another element", u"<a></b>"_qs, u"a"_qs, -1, 3, 7,
         u"'<a> ... </b>' is not wel-formed."_qs},
        {"end tags are case-sensitive", u"<a>t</A>"_qs, u"a\"t\""_qs, -1, 3, 8,
         u"'<a> ... </A>' is not wel-formed."_qs},
        {"child keeps its name when its parse fails", u"<r><a></b></r>"_qs, u"r{a}"_qs, -1, 3, 10,
         u"'<a> ... </b>' is not wel-formed."_qs},
        {"'/' not followed by '>'", u"<a / >"_qs, u"a"_qs, -1, 1, 4, u"Element must be closed."_qs},
        {"'/' at the end", u"<a /"_qs, u"a"_qs, -1, 1, 4, u"Element must be closed."_qs},
        {"first text never closed", u"<a>text"_qs, u"a"_qs, -1, 2, 3, u"a must be closed with </a>"_qs},
        {"later text never closed", u"<a><b/>text"_qs, u"a{b}"_qs, -1, 2, 7,
         u"it must be closed with </a>"_qs},
        {"end-tag name never delimited", u"<a></a"_qs, u"a"_qs, -1, 2, 5, u"it must be closed with </a>"_qs},
        {"inner error stops every level", u"<r><s><t x=\"1\" y></t></s><u/></r>"_qs, u"r{s{t@x=1}}"_qs, -1, 4,
         15, u"<t> attribute has error "_qs},
    };
    for (const ParseCase &c : cases)
        CheckParse(c);
}

TEST(XmlParse, NestingDepthIsBounded)
{
    const int max = CXmlParseState::kMaxDepth;
    {
        CXmlParseState state;
        CXmlNode root;
        const QString text = Nested(max);
        EXPECT_EQ(root.Parse(text, state), text.size());
        EXPECT_FALSE(state.errorOccurred);
        int depth = 1;
        for (const CXmlNode *n = &root; !n->Children().empty(); n = n->Children().front().get())
            ++depth;
        EXPECT_EQ(depth, max);
    }
    // max + 1 tests the exact limit. 100000 levels must stop at the same place, since going on
    // could exhaust the stack of a parser that recurses for each level.
    for (const int levels : {max + 1, 100000}) {
        SCOPED_TRACE(levels);
        CXmlParseState state;
        CXmlNode root;
        EXPECT_EQ(root.Parse(Nested(levels), state), -1);
        EXPECT_EQ(state.errorCode, CXmlParseState::TooDeep);
        EXPECT_EQ(state.errorOffset, 3 * max); // the '<' of the first level too many
    }
}

TEST(XmlParse, OtherParseSettings)
{
    struct Case {
        const char *what;
        bool trim;
        bool decode;
        char16_t escape;
        QString text;
        QString tree;
    };
    // An escape of 0 switches escapes off, so the backslash in x='\' is an ordinary character and
    // the quote after it closes the value. With '^' as the escape, "^<^^\" reads as "<^\" and the
    // backslash is plain.
    const Case cases[] = {
        {"no trimming", false, true, u'\\', u"<a x=\" 1 \"> t </a>"_qs, u"a@x= 1 \" t \""_qs},
        {"no decoding", true, false, u'\\', u"<a x=\"&lt;\">&amp;</a>"_qs, u"a@x=&lt;\"&amp;\""_qs},
        {"no escape character", true, true, 0, u"<a x='\\'>C:\\dir\\</a>"_qs, u"a@x=\\\"C:\\dir\\\""_qs},
        {"another escape character", true, true, u'^', u"<a>^<^^\\</a>"_qs, u"a\"<^\\\""_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CXmlParseState state;
        state.trimValues = c.trim;
        state.decodeReferences = c.decode;
        state.escape = c.escape;
        CXmlNode root;
        EXPECT_EQ(root.Parse(c.text, state), c.text.size());
        EXPECT_EQ(Dump(root), c.tree);
    }
    // References that start with different characters.
    static constexpr CXmlEntityTable::Entry entries[] = {{u'x', u"&a", 2}, {u'y', u"#b;", 3}};
    // The last member of an entry is the length of its reference. "1#b;2" becomes "1y2", which a
    // search that stops only at '&' would miss. The state holds a pointer, so the table has to
    // live through the parse.
    const CXmlEntityTable mixed(entries);
    CXmlParseState mixedState;
    mixedState.entities = &mixed;
    CXmlNode mixedRoot;
    mixedRoot.Parse(u"<a v=\"1#b;2\">&a&b</a>", mixedState);
    EXPECT_EQ(Dump(mixedRoot), u"a@v=1y2\"x&b\""_qs);

    CXmlParseState noTable;
    // Without a table, references stay as written even though decoding has not been switched off.
    noTable.entities = nullptr;
    CXmlNode root;
    root.Parse(u"<a>&lt;</a>", noTable);
    EXPECT_EQ(root.Value(), u"&lt;"_qs);
}

TEST(XmlParse, OnlyTheFirstErrorIsRecorded)
{
    CXmlParseState state;
    // Stands for an error left by an earlier parse. "<a / >" alone would give code 1 at offset 4;
    // here Parse returns -1 but leaves the fields as they were, so a state that holds an error
    // cannot describe another parse.
    state.SetError(CXmlParseState::NotNested, 7, u"first"_qs);
    CXmlNode root;
    EXPECT_EQ(root.Parse(u"<a / >", state), -1);
    EXPECT_EQ(state.errorCode, CXmlParseState::NotNested);
    EXPECT_EQ(state.errorOffset, 7);
    EXPECT_EQ(state.errorMessage, u"first"_qs);
}

TEST(XmlNode, LookupsAndClear)
{
    CXmlParseState state;
    CXmlNode root;
    root.Parse(u"<r v=\"1\" w=\"\" v=\"2\">text<b n=\"1\"/><c/><b n=\"2\"/><!--b--></r>", state);
    ASSERT_FALSE(state.errorOccurred);

    // Name lookups are case-sensitive and give the first match in document order. Comment nodes go
    // by the name "#COMMENT", so the comment whose text is "b" is not counted among the b
    // children.
    ASSERT_NE(root.FindChild(u"b"), nullptr);
    EXPECT_EQ(root.FindChild(u"b")->AttributeText(u"n"), u"1"_qs);
    EXPECT_EQ(root.FindChild(u"B"), nullptr);
    EXPECT_EQ(root.FindChild(u"#COMMENT")->Value(), u"b"_qs);
    EXPECT_EQ(root.FindChild(u"b")->Parent(), &root);
    EXPECT_EQ(root.FindChild(u"#COMMENT")->Parent(), &root);

    const QList<CXmlNode *> bs = root.FindChildren(u"b");
    ASSERT_EQ(bs.size(), 2);
    EXPECT_EQ(bs[1]->AttributeText(u"n"), u"2"_qs);
    EXPECT_TRUE(root.FindChildren(u"x").isEmpty());

    // Of the two v attributes the first is found. AttributeValue returns null for a missing
    // attribute and an empty string for w="", while AttributeText gives empty text for a missing
    // one, so only the former can tell them apart.
    ASSERT_NE(root.AttributeValue(u"v"), nullptr);
    EXPECT_EQ(*root.AttributeValue(u"v"), u"1"_qs);
    ASSERT_NE(root.AttributeValue(u"w"), nullptr);
    EXPECT_TRUE(root.AttributeValue(u"w")->isEmpty());
    EXPECT_EQ(root.AttributeValue(u"V"), nullptr);
    EXPECT_EQ(root.FindAttribute(u"v")->owner, &root);
    EXPECT_TRUE(root.AttributeText(u"missing").isEmpty());

    // Clear empties only the two lists: the name and the text value survive it.
    root.Clear();
    EXPECT_TRUE(root.Children().empty());
    EXPECT_TRUE(root.Attributes().empty());
    EXPECT_EQ(root.Name(), u"r"_qs);
    EXPECT_EQ(root.Value(), u"text"_qs);
}

TEST(XmlNode, ParseAgainReplacesTheTree)
{
    CXmlParseState state;
    CXmlNode root;
    root.Parse(u"<r a=\"1\">old<x/><y/></r>", state);
    // The state can be used again because no error was recorded. Parse discards the earlier tree
    // even when it finds no element: the last call leaves name, value and children empty.
    root.Parse(u"<s>new<z/></s>", state);
    EXPECT_EQ(Dump(root), u"s\"new\"{z}"_qs);
    root.Parse(u"no element", state);
    EXPECT_EQ(Dump(root), u""_qs);
}

// The texts of a tree share their storage: copies must outlive the tree, and
// changing one must never show in another.
TEST(XmlNode, TextsAreIndependentOfTheTreeAndOfEachOther)
{
    QString name, first, second, text;
    {
        // The inner scope destroys the tree, so the checks behind it read texts whose nodes are
        // gone.
        CXmlParseState state;
        CXmlNode root;
        root.Parse(u"<r a=\"one\" b=\"two\">body</r>", state);
        name = root.Name();
        first = *root.AttributeValue(u"a");
        second = *root.AttributeValue(u"b");
        text = root.Value();
        first.append(u"+more"); // another text follows it in the same storage
        EXPECT_EQ(*root.AttributeValue(u"a"), u"one"_qs);
        EXPECT_EQ(*root.AttributeValue(u"b"), u"two"_qs);
    }
    EXPECT_EQ(name, u"r"_qs);
    EXPECT_EQ(first, u"one+more"_qs);
    EXPECT_EQ(second, u"two"_qs);
    EXPECT_EQ(text, u"body"_qs);
    second.append(u"!");
    second[0] = u'T';
    EXPECT_EQ(second, u"Two!"_qs);
    EXPECT_EQ(text, u"body"_qs);
    // The last text left of a tree may grow over what the tree held.
    name.clear();
    second.clear();
    text.prepend(u"the ");
    text.append(QString(300, u'.'));
    EXPECT_EQ(text, u"the body"_qs + QString(300, u'.'));
    // Growing must also keep the zero unit behind the last character, which code that treats
    // utf16() as a terminated string relies on.
    EXPECT_EQ(text.utf16()[text.size()], u'\0');
}

TEST(XmlNode, LargeDocumentsKeepEveryText)
{
    // Far more text than one block of storage holds, with long texts between.
    const auto length = [](int i) { return i % 500 == 0 ? 20000 : i % 50 == 0 ? 3000 : 3; };
    QString doc = u"<r>"_qs;
    // 12 of the 6000 elements carry 20000 characters and another 108 carry 3000; the rest have 3,
    // so short texts are stored before and after long ones.
    for (int i = 0; i < 6000; ++i)
        doc += QStringLiteral("<e n=\"%1\" long=\"%2\">t%1</e>").arg(i).arg(QString(length(i), u'x'));
    doc += u"</r>"_qs;
    QStringList values;
    {
        CXmlParseState state;
        CXmlNode root;
        ASSERT_EQ(root.Parse(doc, state), doc.size());
        ASSERT_EQ(root.Children().size(), 6000u);
        for (const auto &child : root.Children())
            values << *child->AttributeValue(u"n") << child->Value() << *child->AttributeValue(u"long");
    }
    for (int i = 0; i < 6000; ++i) {
        // Each child added three texts in a row: its number, its value and its long attribute.
        ASSERT_EQ(values[3 * i], QString::number(i));
        ASSERT_EQ(values[3 * i + 1], QStringLiteral("t%1").arg(i));
        ASSERT_EQ(values[3 * i + 2], QString(length(i), u'x'));
    }
}

TEST(XmlEntityTable, DecodeAndEncode)
{
    const CXmlEntityTable &table = CXmlEntityTable::Standard();
    ASSERT_EQ(table.Entries().size(), 5u);
    const struct {
        QString decoded;
        QString encoded;
    } cases[] = {
        {u"plain"_qs, u"plain"_qs},
        {u""_qs, u""_qs},
        {u"a<b & 'c' \"d\" >"_qs, u"a&lt;b &amp; &apos;c&apos; &quot;d&quot; &gt;"_qs},
        {u"&lt;"_qs, u"&amp;lt;"_qs},
    };
    // Each pair is checked both ways. "&lt;" encodes to "&amp;lt;" because the '&' is itself
    // encoded, and that is what brings the literal text back on decoding.
    for (const auto &c : cases) {
        EXPECT_EQ(table.Encode(c.decoded), c.encoded);
        EXPECT_EQ(table.Decode(c.encoded), c.decoded);
    }
    // Numeric, unknown and unfinished references stay as they are instead of being dropped.
    EXPECT_EQ(table.Decode(u"&#65; &unknown; &amp &"), u"&#65; &unknown; &amp &"_qs);
    EXPECT_EQ(table.Decode(u"&amp;amp;"), u"&amp;"_qs); // one pass, no re-decoding
    EXPECT_EQ(table.Decode(u"x&g"), u"x&g"_qs);         // a reference cut by the end
}

TEST(XmlEntityTable, EntriesAreTriedInTableOrder)
{
    static constexpr CXmlEntityTable::Entry entries[] = {
        {u'x', u"&a", 2}, {u'y', u"&ab;", 4}, {u'z', u"", 0}, // unusable: never matches, never loops
    };
    const CXmlEntityTable table(entries);
    // The first entry that fits wins, not the longest: "&a" matches before "&ab;" is tried and
    // leaves "b;" as text. With such a table, encoding y and decoding the result does not give y
    // back.
    EXPECT_EQ(table.Decode(u"&ab;"), u"xb;"_qs);
    EXPECT_EQ(table.Encode(u"yx"), u"&ab;&a"_qs);
    EXPECT_EQ(table.Encode(u"z"), u"z"_qs);
}

TEST(XmlWrite, SerializesAsSpecifiedLayout)
{
    struct Case {
        const char *what;
        QString text;
        bool lineBreaks;
        bool encode;
        int depth;
        QString xml;
    };
    // With line breaks on, an element starts on a new line with one tab per level, so depth 2 puts
    // the root behind two tabs and its child behind three. An element with only a value closes on
    // the same line; one with children closes on a line of its own. A value beside children is
    // written after them, wherever it stood in the text. Each attribute is followed by a space,
    // hence the gap before '>'.
    const Case cases[] = {
        {"nested, line breaks", u"<r a=\"1\"><x>v</x></r>"_qs, true, true, 0,
         u"\r\n<r a=\"1\" >\r\n\t<x>v</x>\r\n</r>"_qs},
        {"starting depth", u"<r><x/></r>"_qs, true, true, 2, u"\r\n\t\t<r>\r\n\t\t\t<x/>\r\n\t\t</r>"_qs},
        {"empty element", u"<e/>"_qs, true, true, 0, u"\r\n<e/>"_qs},
        {"attributes end in a space", u"<e a=\"1\" b='2'/>"_qs, false, true, 0, u"<e a=\"1\" b=\"2\" />"_qs},
        {"value after the children", u"<r>text<x/></r>"_qs, true, true, 0,
         u"\r\n<r>\r\n\t<x/>\r\n\ttext\r\n</r>"_qs},
        {"comment and CDATA", u"<r><!-- c --><![CDATA[<&>]]></r>"_qs, false, true, 0,
         u"<r><!-- c --><![CDATA[<&>]]></r>"_qs},
        {"encoding on", u"<r a=\"&quot;&lt;\">&amp;&gt;</r>"_qs, false, true, 0,
         u"<r a=\"&quot;&lt;\" >&amp;&gt;</r>"_qs},
        {"encoding off", u"<r a=\"&lt;\">&amp;</r>"_qs, false, false, 0, u"<r a=\"<\" >&</r>"_qs},
        {"deeper nesting", u"<a><b><c/></b></a>"_qs, true, true, 0,
         u"\r\n<a>\r\n\t<b>\r\n\t\t<c/>\r\n\t</b>\r\n</a>"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CXmlParseState state;
        CXmlNode root;
        root.Parse(c.text, state);
        ASSERT_FALSE(state.errorOccurred);
        CXmlWriteOptions options;
        options.lineBreaks = c.lineBreaks;
        options.encodeReferences = c.encode;
        options.depth = c.depth;
        EXPECT_EQ(root.ToXmlText(options), c.xml);
        // Children are written at greater depths, but the caller's options must come back
        // unchanged so that they can serve for another call.
        EXPECT_EQ(options.depth, c.depth);
    }
}

TEST(XmlWrite, ParsesBackToTheSameTree)
{
    const QString texts[] = {
        u"<r a=\"1\" b=\"x &amp; y\">text<x>v</x><!-- c --><y k=\"&lt;&gt;&quot;&apos;\"/></r>"_qs,
        u"<skin><dialog name=\"main\" x=10 y=20><button name=\"play\" image=\"a.bmp\"/>"
        u"<text name=\"t\">a &lt;b&gt;</text></dialog></skin>"_qs,
    };
    for (const QString &text : texts) {
        for (const bool lines : {true, false}) {
            CXmlParseState state;
            CXmlNode first;
            first.Parse(text, state);
            CXmlWriteOptions options;
            options.lineBreaks = lines;
            const QString written = first.ToXmlText(options);
            CXmlNode second;
            CXmlParseState again;
            // The breaks and tabs added by the writer are trimmed away on the way back, so the
            // trees agree although the texts differ: x=10 comes back as x="10".
            EXPECT_EQ(second.Parse(written, again), written.size());
            EXPECT_FALSE(again.errorOccurred);
            EXPECT_EQ(Dump(second), Dump(first));
        }
    }
}

TEST(XmlWrite, HandBuiltTree)
{
    CXmlNode root;
    root.SetName(u"r"_qs);
    root.AppendAttribute(u"q"_qs, u"it's"_qs);
    auto child = std::make_unique<CXmlNode>();
    child->SetName(u"#CDATA"_qs);
    child->SetKind(CXmlNode::Kind::CData);
    child->SetValue(u"x"_qs);
    // The root takes ownership and the move leaves child null, so the returned pointer is the one
    // to use.
    CXmlNode *added = root.AppendChild(std::move(child));
    EXPECT_EQ(added->Parent(), &root);
    CXmlWriteOptions options;
    options.lineBreaks = false;
    options.quote = u'\'';
    // With the apostrophe as delimiter, "it's" has to be written with &apos;, or the value would
    // end early.
    EXPECT_EQ(root.ToXmlText(options), u"<r q='it&apos;s' ><![CDATA[x]]></r>"_qs);
}
