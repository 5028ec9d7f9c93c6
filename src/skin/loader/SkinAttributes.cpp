/*
 * Turns the text of skin attributes into numbers, sizes, colours, flags, alignments and anchors,
 * and places an element's rectangle inside its parent's. The readers take a pointer that may be
 * null, return a usable result even for bad text, and describe the trouble through an optional
 * string. That string is cleared on entry and then filled through one helper that keeps the first
 * message. No state passes between calls except constant tables built once, so the readers can be
 * called in any order.
 */
#include "skin/loader/SkinAttributes.h"

#include <QRegularExpression>

#include <limits>

namespace skin
{

namespace
{

bool IsEmpty(const QString *value)
{
    return !value || value->isEmpty();
}

// Keeps the first problem of a value and drops later ones: for "99999999999x" the ignored "x" is
// told, not the range. This works only because each reader clears the string before its first call
// here.
void Note(QString *problem, const QString &text)
{
    if (problem && problem->isEmpty())
        *problem = text;
}

// Gives -1 for anything but an ASCII hexadecimal digit, since 0 is a valid digit value.
int HexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

} // namespace

int ParseInteger(const QString *value, int fallback, QString *problem)
{
    if (problem)
        problem->clear();
    if (IsEmpty(value))
        return fallback;
    const QString &text = *value;
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    const qsizetype digitsStart = i;
    qint64 magnitude = 0;
    // Digits past the int range are still consumed but no longer added, so the 64-bit magnitude
    // cannot overflow however long the number is, and they are not mistaken for trailing text.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        if (magnitude <= std::numeric_limits<int>::max())
            magnitude = magnitude * 10 + (text[i].unicode() - u'0');
    // A lone sign or plain text gives 0 and not the fallback, which stands for an absent or empty
    // value only.
    if (i == digitsStart) {
        Note(problem, QStringLiteral("\"%1\" is not a number (read as 0)").arg(text));
        return 0;
    }
    if (i < text.size())
        Note(problem, QStringLiteral("\"%1\" after the number is ignored").arg(text.mid(i)));
    // The sign is applied in 64 bits because 2147483648 fits an int only when negative.
    const qint64 signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<int>::max() || signedValue < std::numeric_limits<int>::min()) {
        Note(problem, QStringLiteral("\"%1\" is out of range").arg(text));
        return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return static_cast<int>(signedValue);
}

int ParseSize(const QString *value, int parentExtent, QString *problem)
{
    if (problem)
        problem->clear();
    // Tested before the number is read, so "-20%" is the whole extent too and its sign has no
    // effect.
    if (value && value->contains(u'%')) {
        // Any number before the sign is ignored: "50%" is the whole extent.
        const QString number = QString(*value).remove(u'%').trimmed();
        if (!number.isEmpty() && number != QLatin1String("100"))
            Note(problem, QStringLiteral("\"%1\" is the whole parent extent, not a share of it").arg(*value));
        return parentExtent;
    }
    const int size = ParseInteger(value, 0, problem);
    // With a parent extent of 300, "-20" gives 280. The sum is not clamped: "-20" in an extent of
    // 10 gives -10.
    return size < 0 ? parentExtent + size : size;
}

unsigned ParseColour(const QString *value, unsigned fallback, QString *problem)
{
    if (problem)
        problem->clear();
    if (IsEmpty(value))
        return fallback;
    const QString &text = *value;
    if (text.size() != 7 || text[0] != u'#')
        Note(problem, QStringLiteral("\"%1\" is not a colour of the form #RRGGBB").arg(text));
    unsigned colour = 0;
    for (int component = 0; component < 3; ++component) {
        int part = 0;
        for (int digit = 0; digit < 2; ++digit) {
            // Each component starts at a fixed position, so a bad digit spoils its own component
            // only: "#1G3344" gives 0x013344, and the short "#12" gives 0x120000.
            const qsizetype at = 1 + component * 2 + digit;
            const int hex = at < text.size() ? HexDigit(text[at]) : -1;
            if (hex < 0) {
                // Text that ends early was already reported by the length check above.
                if (at < text.size())
                    Note(problem, QStringLiteral("\"%1\" is not a colour of the form #RRGGBB").arg(text));
                break;
            }
            part = part * 16 + hex;
        }
        colour = (colour << 8) | unsigned(part);
    }
    return colour;
}

bool ParseBoolean(const QString *value, QString *problem)
{
    if (problem)
        problem->clear();
    // Only an absent value is silently false; an empty one falls through to the comparisons and is
    // reported.
    if (!value)
        return false;
    if (value->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (value->compare(QLatin1String("false"), Qt::CaseInsensitive) != 0)
        Note(problem, QStringLiteral("\"%1\" is neither true nor false (read as false)").arg(*value));
    return false;
}

Alignment ParseAlignment(const QString *value, QString *problem)
{
    if (problem)
        problem->clear();
    Alignment alignment;
    if (!value)
        return alignment;
    const QString &text = *value;
    if (text.contains(QLatin1String("center")))
        alignment.horizontal = HAlign::Centre;
    else if (text.contains(QLatin1String("right")))
        alignment.horizontal = HAlign::Right;
    if (text.contains(QLatin1String("middle")))
        alignment.vertical = VAlign::Middle;
    else if (text.contains(QLatin1String("bottom")))
        alignment.vertical = VAlign::Bottom;

    static const QRegularExpression word(QStringLiteral("[A-Za-z]+"));
    static const QStringList known{QStringLiteral("left"),   QStringLiteral("center"),
                                   QStringLiteral("right"),  QStringLiteral("top"),
                                   QStringLiteral("middle"), QStringLiteral("bottom")};
    // The searches above accept parts of words while this check wants whole ones, so "centered"
    // centres the element and is still reported.
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString found = it.next().captured();
        if (!known.contains(found))
            Note(problem,
                 QStringLiteral("\"%1\" is not an alignment word (left, center, right, top, middle, bottom)")
                     .arg(found));
    }
    return alignment;
}

QRect PlaceRect(const Alignment &alignment, int x, int y, int width, int height, const QRect &parent)
{
    // The parent's extent is right - left: QRect::width() of a rectangle
    // made from (left, top, width, height).
    int left = parent.left() + x;
    // With a parent at left 10 and 100 wide, an element 40 wide and x = 5 lands at 10 + 30 + 5 =
    // 45. For right alignment a negative x moves it inwards: x = -5 gives 65.
    if (alignment.horizontal == HAlign::Centre)
        left = parent.left() + (parent.width() - width) / 2 + x;
    else if (alignment.horizontal == HAlign::Right)
        left = parent.left() + parent.width() - width + x;
    int top = parent.top() + y;
    if (alignment.vertical == VAlign::Middle)
        top = parent.top() + (parent.height() - height) / 2 + y;
    else if (alignment.vertical == VAlign::Bottom)
        top = parent.top() + parent.height() - height + y;
    return QRect(left, top, width, height);
}

Anchors ParseAnchors(const QString *value, QString *problem)
{
    if (problem)
        problem->clear();
    Anchors anchors;
    if (IsEmpty(value))
        return anchors;
    // The defaults are cleared so that only named edges count; the checks after the loop put back
    // left or top where the opposite edge was not named. "right" alone gives right and top,
    // "left,right" gives left, right and top.
    anchors.left = false;
    anchors.top = false;
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    for (const QString &word : value->split(separators, Qt::SkipEmptyParts)) {
        if (word == u"left")
            anchors.left = true;
        else if (word == u"right")
            anchors.right = true;
        else if (word == u"top")
            anchors.top = true;
        else if (word == u"bottom")
            anchors.bottom = true;
        else
            Note(problem, QStringLiteral("\"%1\" is not an edge (left, right, top, bottom)").arg(word));
    }
    if (!anchors.right)
        anchors.left = true;
    if (!anchors.bottom)
        anchors.top = true;
    return anchors;
}

bool IsUrl(QStringView value)
{
    // scheme ":" with a scheme of a letter followed by letters, digits, '+',
    // '-' or '.', at least two characters (a drive letter is no scheme).
    const qsizetype colon = value.indexOf(u':');
    if (colon < 2)
        return false;
    // isLetter() accepts letters of every script, so the bound of 0x7F keeps the scheme to ASCII.
    if (!value[0].isLetter() || value[0].unicode() > 0x7F)
        return false;
    for (qsizetype i = 1; i < colon; ++i) {
        const QChar c = value[i];
        if (c.unicode() > 0x7F || !(c.isLetterOrNumber() || c == u'+' || c == u'-' || c == u'.'))
            return false;
    }
    return true;
}

} // namespace skin
