/*
 * Reads the manifest text into styles, buttons and pictures, stopping at the first error. Parse
 * joins continued lines into one entry, Words cuts it up, and ParseLine hands the words to the
 * parser for its first word, which reads the fixed words itself and the rest through Options.
 * Errors go through Fail, which stores the message and gives the false that is passed up to the
 * caller. After a failure the lists still hold the entries read before it, so they are of use only
 * when Parse returned true.
 */
#include "ArtManifest.h"

#include <QRegularExpression>

#include <algorithm>

namespace skinart
{

namespace
{

// Splits a line into words at white space; double quotes group a run of
// characters (spaces included) into the word they stand in, and are dropped.
// `ok` becomes false for a quote that is not closed.
QStringList Words(const QString &line, bool &ok)
{
    // inWord is kept apart from the text of the word so that a pair of quotes with nothing between
    // them still yields an empty word. label="Go on" comes out as the single word label=Go on.
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (const QChar c : line) {
        if (c == u'"') {
            quoted = !quoted;
            inWord = true;
        } else if (c.isSpace() && !quoted) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word.append(c);
            inWord = true;
        }
    }
    if (inWord)
        words.append(word);
    ok = !quoted;
    return words;
}

// The pattern is stricter than QColor, which would also take colour names such as "red" and the
// short form "#RGB".
bool ParseColour(const QString &text, QColor &colour)
{
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    if (!hex.match(text).hasMatch())
        return false;
    colour = QColor(text);
    return colour.isValid();
}

// At most four digits per side keep toInt from overflowing, and a side of zero is refused, so 0x40
// fails.
bool ParseSize(const QString &text, QSize &size)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,4})x([0-9]{1,4})$"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return false;
    size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    return !size.isEmpty();
}

// Both limits are allowed values. value is overwritten even on failure, with 0 when the text is
// not a number, so callers must give up when this returns false.
bool ParseInt(const QString &text, int low, int high, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok && value >= low && value <= high;
}

// "KEY=VALUE" words after the fixed ones.
QMap<QString, QString> Options(const QStringList &words, qsizetype from, QString &bad)
{
    // Only the first "=" splits a word, so a value may contain more of them. A word without "=",
    // or starting with it, is kept whole as a key with a null value. bad is set only for a
    // repeated KEY=VALUE word and otherwise left as it was; repeating a bare flag is accepted.
    QMap<QString, QString> options;
    for (qsizetype i = from; i < words.size(); ++i) {
        const qsizetype eq = words[i].indexOf(u'=');
        if (eq <= 0) {
            options.insert(words[i], QString());
            continue;
        }
        const QString key = words[i].left(eq);
        if (options.contains(key))
            bad = key;
        options.insert(key, words[i].mid(eq + 1));
    }
    return options;
}

} // namespace

// Returns false in every case, so that a parser can report and leave in one statement.
bool ArtManifest::Fail(int line, const QString &why)
{
    m_error = QStringLiteral("%1: %2").arg(line).arg(why);
    return false;
}

bool ArtManifest::Parse(const QString &text)
{
    // Clearing first lets one object parse several texts without mixing their entries.
    m_styles.clear();
    m_buttons.clear();
    m_pictures.clear();
    m_error.clear();

    const QStringList lines = text.split(u'\n');
    QString pending;
    int pendingLine = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // The carriage return of a Windows line end has to go first, or it would hide a backslash
        // before it.
        if (line.endsWith(u'\r'))
            line.chop(1);
        const int number = static_cast<int>(i) + 1;
        if (pending.isEmpty())
            pendingLine = number;
        // This comes before the backslash test, so a comment is never continued, and one between
        // the lines of a continued entry is skipped without ending it.
        if (line.trimmed().startsWith(u'#'))
            continue;
        if (line.endsWith(u'\\')) {
            // The space keeps the words on both sides of the break apart. It also makes pending
            // non-empty after a line that holds just a backslash, which the tests for an open
            // entry rely on.
            pending += line.chopped(1) + u' ';
            continue;
        }
        pending += line;
        bool ok = true;
        const QStringList words = Words(pending, ok);
        pending.clear();
        if (!ok)
            return Fail(pendingLine, QStringLiteral("a quote is not closed"));
        if (!words.isEmpty() && !ParseLine(words, pendingLine))
            return false;
    }
    // A newline after the last backslash yields one more, empty line that closes the entry, so
    // this catches a text that stops right at the backslash.
    if (!pending.isEmpty())
        return Fail(pendingLine, QStringLiteral("the last line continues past the end"));
    // Styles are looked up only after all lines are read, so a button may stand before the style
    // it uses.
    for (const ButtonJob &button : m_buttons) {
        if (!m_styles.contains(button.style))
            return Fail(button.line, QStringLiteral("no style \"%1\"").arg(button.style));
    }
    return true;
}

// words must not be empty; Parse skips blank entries before calling this.
bool ArtManifest::ParseLine(const QStringList &words, int line)
{
    const QString &verb = words.first();
    if (verb == QLatin1String("style"))
        return ParseStyle(words, line);
    if (verb == QLatin1String("button"))
        return ParseButton(words, line);
    if (verb == QLatin1String("picture"))
        return ParsePicture(words, line);
    return Fail(line, QStringLiteral("unknown entry \"%1\"").arg(verb));
}

bool ArtManifest::ParseStyle(const QStringList &words, int line)
{
    if (words.size() < 3)
        return Fail(line, QStringLiteral("style NAME WxH ... expected"));
    ButtonStyle style;
    if (!ParseSize(words[2], style.size))
        return Fail(line, QStringLiteral("bad size \"%1\"").arg(words[2]));
    QString duplicate;
    const QMap<QString, QString> options = Options(words, 3, duplicate);
    if (!duplicate.isEmpty())
        return Fail(line, QStringLiteral("\"%1\" given twice").arg(duplicate));
    // The size is parsed before the options because it limits them: a 120x32 style allows a radius
    // of 0 to 16 and a glyph of 1 to 32.
    const int edge = qMin(style.size.width(), style.size.height());
    // The map is sorted by key, so with several bad options the first in that order is reported,
    // not the first in the line.
    for (auto it = options.begin(); it != options.end(); ++it) {
        const QString &key = it.key();
        const QString &value = it.value();
        bool ok = true;
        if (key == QLatin1String("radius"))
            ok = ParseInt(value, 0, edge / 2, style.radius);
        else if (key == QLatin1String("glyph"))
            ok = ParseInt(value, 1, edge, style.glyph);
        else if (key == QLatin1String("font"))
            ok = ParseInt(value, 6, 64, style.fontPx);
        else if (key == QLatin1String("bold"))
            style.bold = true;
        else {
            // The position of the name in kStateNames is also the index into style.states, so
            // "click" fills states[2]. The order of the names must stay in step with the code that
            // picks a state by number.
            const auto state = std::find(kStateNames.begin(), kStateNames.end(), key);
            if (state == kStateNames.end())
                return Fail(line, QStringLiteral("unknown style option \"%1\"").arg(key));
            const QStringList pair = value.split(u'/');
            StateColours &colours = style.states[std::distance(kStateNames.begin(), state)];
            // The count is tested first, as pair[1] exists only if the value had a slash.
            ok = pair.size() == 2 && ParseColour(pair[0], colours.plate) && ParseColour(pair[1], colours.ink);
        }
        if (!ok)
            return Fail(line, QStringLiteral("bad value for \"%1\": \"%2\"").arg(key, value));
    }
    // All four states are required, since a colour left out would stay an invalid QColor.
    for (const char *state : kStateNames) {
        if (!options.contains(QLatin1String(state)))
            return Fail(
                line,
                QStringLiteral("style \"%1\" has no colours for \"%2\"").arg(words[1], QLatin1String(state)));
    }
    if (m_styles.contains(words[1]))
        return Fail(line, QStringLiteral("style \"%1\" defined twice").arg(words[1]));
    m_styles.insert(words[1], style);
    return true;
}

bool ArtManifest::ParseButton(const QStringList &words, int line)
{
    if (words.size() < 3)
        return Fail(line, QStringLiteral("button OUTPUT STYLE ... expected"));
    // The line number is kept because an unknown style is found only at the end of Parse.
    ButtonJob job{words[1], words[2], {}, {}, line};
    QString duplicate;
    const QMap<QString, QString> options = Options(words, 3, duplicate);
    if (!duplicate.isEmpty())
        return Fail(line, QStringLiteral("\"%1\" given twice").arg(duplicate));
    for (auto it = options.begin(); it != options.end(); ++it) {
        if (it.key() == QLatin1String("glyph"))
            job.glyph = it.value();
        else if (it.key() == QLatin1String("label"))
            job.label = it.value();
        else
            return Fail(line, QStringLiteral("unknown button option \"%1\"").arg(it.key()));
    }
    // An option given with an empty value, such as glyph=, counts as left out here.
    if (job.glyph.isEmpty() && job.label.isEmpty())
        return Fail(line, QStringLiteral("button \"%1\" has neither glyph nor label").arg(job.output));
    m_buttons.append(job);
    return true;
}

bool ArtManifest::ParsePicture(const QStringList &words, int line)
{
    if (words.size() < 3)
        return Fail(line, QStringLiteral("picture OUTPUT FILE.svg ... expected"));
    // Options that are left out keep an empty size and invalid colours, which stand for "not
    // given". As ParseSize refuses zero, a manifest cannot spell out the empty size.
    PictureJob job;
    job.output = words[1];
    job.source = words[2];
    job.line = line;
    QString duplicate;
    const QMap<QString, QString> options = Options(words, 3, duplicate);
    if (!duplicate.isEmpty())
        return Fail(line, QStringLiteral("\"%1\" given twice").arg(duplicate));
    for (auto it = options.begin(); it != options.end(); ++it) {
        bool ok = true;
        if (it.key() == QLatin1String("size"))
            ok = ParseSize(it.value(), job.size);
        else if (it.key() == QLatin1String("ink"))
            ok = ParseColour(it.value(), job.ink);
        else if (it.key() == QLatin1String("key"))
            ok = ParseColour(it.value(), job.key);
        else
            return Fail(line, QStringLiteral("unknown picture option \"%1\"").arg(it.key()));
        if (!ok)
            return Fail(line, QStringLiteral("bad value for \"%1\": \"%2\"").arg(it.key(), it.value()));
    }
    m_pictures.append(job);
    return true;
}

} // namespace skinart
