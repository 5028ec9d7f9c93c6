// The value syntax of skin attributes and element placement.
#include "SkinTestSupport.h"

#include "skin/loader/SkinAttributes.h"

#include <optional>

using namespace skin;

namespace
{

// nullopt: the attribute is absent.
const QString *Value(const std::optional<QString> &value)
{
    // The pointer refers to the text inside the caller's optional, so that object has to outlive
    // the call that uses it.
    return value ? &*value : nullptr;
}

// One row for the integer and size tests. The last field tells whether a problem must be reported;
// the wording of the report is not compared.
struct IntegerCase {
    const char *what;
    std::optional<QString> value;
    int expected;
    bool problem;
};

TEST(SkinAttributes, Integers)
{
    // The default passed below is 7, so a fallback to it can be told from a parsed 0: empty text
    // gives 7, but abc gives 0 and a problem. The smallest integer is written as a subtraction
    // because 2147483648 does not fit in an int, even before the minus sign is applied.
    const IntegerCase cases[] = {
        {"absent gives the default", std::nullopt, 7, false},
        {"empty gives the default", QString(), 7, false},
        {"plain", QStringLiteral("42"), 42, false},
        {"leading space and sign", QStringLiteral("  -15"), -15, false},
        {"plus sign", QStringLiteral("+3"), 3, false},
        {"stops at a non-digit", QStringLiteral("12px"), 12, true},
        {"no digits is 0", QStringLiteral("abc"), 0, true},
        {"sign alone is 0", QStringLiteral("-"), 0, true},
        {"too large is limited", QStringLiteral("99999999999"), 2147483647, true},
        {"too small is limited", QStringLiteral("-99999999999"), -2147483647 - 1, true},
    };
    for (const IntegerCase &c : cases) {
        // A new string for each case, so that a report from an earlier row cannot count for this
        // one.
        QString problem;
        EXPECT_EQ(ParseInteger(Value(c.value), 7, &problem), c.expected) << c.what;
        EXPECT_EQ(!problem.isEmpty(), c.problem) << c.what << ": " << problem.toStdString();
    }
}

TEST(SkinAttributes, Sizes)
{
    // The parent measures 200. Any percentage here gives all of it, and 50% is also reported as a
    // problem. A negative size is counted back from the parent: -10 gives 200 - 10 = 190, and -300
    // gives -100, which is not raised to 0.
    const IntegerCase cases[] = {
        {"absent is 0", std::nullopt, 0, false},
        {"plain", QStringLiteral("120"), 120, false},
        {"percent is the whole parent, not half", QStringLiteral("50%"), 200, true},
        {"100 percent", QStringLiteral("100%"), 200, false},
        {"a bare percent sign", QStringLiteral("%"), 200, false},
        {"negative is added to the parent", QStringLiteral("-10"), 190, false},
        {"beyond the parent goes negative", QStringLiteral("-300"), -100, false},
    };
    for (const IntegerCase &c : cases) {
        QString problem;
        EXPECT_EQ(ParseSize(Value(c.value), 200, &problem), c.expected) << c.what;
        EXPECT_EQ(!problem.isEmpty(), c.problem) << c.what << ": " << problem.toStdString();
    }
}

TEST(SkinAttributes, Colours)
{
    // After the first character the digits are taken in pairs, one pair for each component. In
    // #1G2233 the first pair stops at G and gives 01, but the next still starts at its own place,
    // so the result is 012233. A lone digit counts as the low one: #F gives 0F for red.
    const struct {
        const char *what;
        std::optional<QString> value;
        unsigned expected;
        bool problem;
    } cases[] = {
        {"absent gives the default", std::nullopt, 0xABCDEF, false},
        {"empty gives the default", QString(), 0xABCDEF, false},
        {"red green blue", QStringLiteral("#FF8000"), 0xFF8000, false},
        {"lower case digits", QStringLiteral("#0a0b0c"), 0x0A0B0C, false},
        {"the first character is not examined", QStringLiteral("x102030"), 0x102030, true},
        {"missing digits count as 0", QStringLiteral("#FF"), 0xFF0000, true},
        {"one digit of a component", QStringLiteral("#F"), 0x0F0000, true},
        {"a bad digit ends its component", QStringLiteral("#1G2233"), 0x012233, true},
    };
    for (const auto &c : cases) {
        QString problem;
        // A value with a problem still yields a usable colour, so both the result and the report
        // are checked.
        EXPECT_EQ(ParseColour(Value(c.value), 0xABCDEF, &problem), c.expected) << c.what;
        EXPECT_EQ(!problem.isEmpty(), c.problem) << c.what;
    }
}

TEST(SkinAttributes, Booleans)
{
    // An absent attribute is quietly false, but an empty one is a problem, unlike integers and
    // colours, where empty text gives the default.
    const struct {
        std::optional<QString> value;
        bool expected;
        bool problem;
    } cases[] = {
        {std::nullopt, false, false},
        {QStringLiteral("true"), true, false},
        {QStringLiteral("TRUE"), true, false},
        {QStringLiteral("tRuE"), true, false},
        {QStringLiteral("false"), false, false},
        {QStringLiteral("yes"), false, true},
        {QStringLiteral("1"), false, true},
        {QString(), false, true},
    };
    for (const auto &c : cases) {
        QString problem;
        EXPECT_EQ(ParseBoolean(Value(c.value), &problem), c.expected)
            << (c.value ? c.value->toStdString() : "-");
        EXPECT_EQ(!problem.isEmpty(), c.problem);
    }
}

TEST(SkinAttributes, AlignmentsBySubstring)
{
    // The words are searched anywhere in the text, while the problem check looks at whole words.
    // So rightcenter contains both right and center, of which center wins, and is still reported.
    // Text with no match stays at left and top, as centre does, because it does not contain
    // center.
    const struct {
        std::optional<QString> value;
        HAlign horizontal;
        VAlign vertical;
        bool problem;
    } cases[] = {
        {std::nullopt, HAlign::Left, VAlign::Top, false},
        {QStringLiteral("right bottom"), HAlign::Right, VAlign::Bottom, false},
        {QStringLiteral("center|middle"), HAlign::Centre, VAlign::Middle, false},
        {QStringLiteral("rightcenter"), HAlign::Centre, VAlign::Top, true}, // one word, unknown
        {QStringLiteral("Right"), HAlign::Left, VAlign::Top, true},         // case-sensitive
        {QStringLiteral("centre"), HAlign::Left, VAlign::Top, true},
        {QStringLiteral("left top"), HAlign::Left, VAlign::Top, false},
    };
    for (const auto &c : cases) {
        QString problem;
        const Alignment alignment = ParseAlignment(Value(c.value), &problem);
        // Names the row in a failure message, with a dash for the absent attribute.
        const std::string what = c.value ? c.value->toStdString() : "-";
        EXPECT_EQ(alignment.horizontal, c.horizontal) << what;
        EXPECT_EQ(alignment.vertical, c.vertical) << what;
        EXPECT_EQ(!problem.isEmpty(), c.problem) << what;
    }
}

TEST(SkinAttributes, PlacementAgainstTheParent)
{
    // The right edge used below is 100 + 201 = 301, one more than QRect::right() returns. Centring
    // a child of 40 by 20 gives (201 - 40) / 2 = 80 across and (100 - 20) / 2 = 40 down.
    const QRect parent(100, 50, 201, 100); // odd width: halving truncates
    const struct {
        HAlign horizontal;
        VAlign vertical;
        int x, y;
        QRect expected;
    } cases[] = {
        {HAlign::Left, VAlign::Top, 5, 6, QRect(105, 56, 40, 20)},
        {HAlign::Centre, VAlign::Middle, 0, 0, QRect(100 + 80, 50 + 40, 40, 20)},
        {HAlign::Right, VAlign::Bottom, -5, -6, QRect(301 - 40 - 5, 150 - 20 - 6, 40, 20)},
    };
    // The offset is added after the alignment, also at the right and bottom, so it takes a
    // negative value to move the child inwards: 301 - 40 - 5 = 256.
    for (const auto &c : cases)
        EXPECT_EQ(PlaceRect(Alignment{c.horizontal, c.vertical}, c.x, c.y, 40, 20, parent), c.expected);
    // A child wider than the parent: (201 - 250) / 2 truncates toward zero.
    EXPECT_EQ(PlaceRect(Alignment{HAlign::Centre, VAlign::Top}, 0, 0, 250, 1, parent).left(), 100 - 24);
}

TEST(SkinAttributes, UrlsAndPaths)
{
    // A scheme may contain a plus sign, and no slashes need to follow the colon.
    for (const char *url : {"http://example.org", "https://a.b/c?d", "mailto:me@example.org", "file:///tmp/x",
                            "about:blank", "svn+ssh://host/x"})
        EXPECT_TRUE(IsUrl(QString::fromLatin1(url))) << url;
    // A single letter before the colon is a drive, not a scheme. An empty scheme and one that
    // starts with a digit are refused as well.
    for (const char *path : {"C:\\skins\\a.html", "pages/map.html", "map.html", ":x", "", "1http://x"})
        EXPECT_FALSE(IsUrl(QString::fromLatin1(path))) << path;
}

} // namespace
