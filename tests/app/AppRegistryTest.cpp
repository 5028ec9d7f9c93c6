/*
 * Checks settings that an XML description declares: a registry loads the description, ties
 * variables to values by path, and writes the values to the store when it is destroyed. The tests
 * therefore put the registry in an inner block, change the bound variables there, and look at the
 * store through a separate QSettings after the block ends. Bound variables are declared before the
 * registry, because it still writes from them in its destructor. The fixture points QSettings,
 * whose paths are shared by the whole process, at a temporary folder before a test body runs. The
 * reader that turns description files into text is tested here as well.
 */
#include "app/CAppRegistry.h"
#include "app/CRegDWORD.h"
#include "app/CRegString.h"
#include "app/MainWindowSettings.h"
#include "app/ReadTextFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <memory>
#include <ostream>

// Lets gtest show a QString as quoted UTF-8 text in failure messages. It has to stand in the
// global namespace with QString, since gtest finds it by argument-dependent lookup; inside the
// unnamed namespace below it would not be found.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace
{

// Every test gets its own empty settings folder.
class AppRegistry : public ::testing::Test
{
protected:
    // Redirects both formats and both scopes, so whichever combination a QSettings is opened with,
    // it lands in the temporary folder. QSettings::setPath acts on objects created afterwards, so
    // this must run before a test creates its first registry or QSettings.
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so without a temporary folder
        // no test goes on to the user's real settings.
        ASSERT_TRUE(m_dir.isValid());
        for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
            for (const auto scope : {QSettings::UserScope, QSettings::SystemScope})
                QSettings::setPath(format, scope,
                                   m_dir.filePath(scope == QSettings::UserScope ? "user" : "system"));
    }

    // What the store holds now, read through a fresh QSettings.
    static QVariant Stored(const QString &company, const QString &application, const QString &key)
    {
        // A key that is absent gives an invalid QVariant. Tests use isValid() on it to tell a
        // value that was never written from one that was written empty.
        QSettings settings(company, application);
        return settings.value(key);
    }
    static void Store(const QString &company, const QString &application, const QString &key,
                      const QVariant &v)
    {
        // The local object is destroyed on return, which flushes the value to the file before the
        // test creates a registry.
        QSettings settings(company, application);
        settings.setValue(key, v);
    }

    // gtest builds a new fixture object for each test, so the folder is new too. It is removed
    // with the fixture, after the locals of the test body are gone, so a registry's last write
    // still finds it.
    QTemporaryDir m_dir;
};

// The element is spelled "appliction", and the reader goes by that spelling: CompanyAndApplication
// below shows that "application" is not taken and leaves the default name.
const QString kAcme = u"<AppRegistry><company>Acme</company><appliction>Player</appliction>"
                      u"<section name=\"Config\"><key type=\"dword\" default=\"7\">Level</key></section>"
                      u"</AppRegistry>"_qs;

// Wraps key and section elements in a root with company A and application B, so what these tests
// write is found with Stored(A, B, ...). The root is named r here and AppRegistry above; the
// reader accepts both.
QString Description(const QString &content)
{
    return u"<r><company>A</company><appliction>B</appliction>"_qs + content + u"</r>"_qs;
}

} // namespace

TEST_F(AppRegistry, BindsReadsAndWritesBack)
{
    // Starts at a value that is neither the default 7 nor the later 9, so a binding that left the
    // variable alone would show.
    qint32 level = -1;
    {
        CAppRegistry registry;
        // Before a description is loaded the base path is the bare prefix; loading appends the
        // company and the application.
        EXPECT_EQ(registry.BasePath(), u"Software\\"_qs);
        EXPECT_TRUE(registry.LoadDescription(kAcme));
        EXPECT_EQ(registry.BasePath(), u"Software\\Acme\\Player"_qs);
        ASSERT_EQ(registry.Values().size(), 1u);
        // The map is keyed by the whole path in lower case, which is what makes lookups
        // independent of letter case. The value object itself keeps the spelling of the
        // description, as KeyPath and ValueName show below.
        EXPECT_EQ(registry.Values().begin()->first, u"software\\acme\\player\\config\\level"_qs);
        // Lookups take the part of the path after the base path, with its leading backslash.
        const CRegBase *value = registry.FindValue(u"\\Config\\Level"_qs);
        ASSERT_NE(dynamic_cast<const CRegDWORD *>(value), nullptr);
        EXPECT_EQ(value->KeyPath(), u"Config"_qs);
        EXPECT_EQ(value->ValueName(), u"Level"_qs);

        EXPECT_TRUE(registry.BindValue(u"\\config\\LEVEL"_qs, &level)); // any letter case
        EXPECT_EQ(level, 7);                                            // not stored yet: the default
        // Loading and binding have not put the default in the store; that happens when the
        // registry goes.
        EXPECT_FALSE(Stored(u"Acme"_qs, u"Player"_qs, u"Config/Level"_qs).isValid());
        // Only the variable changes here. The registry kept its address and picks up the 9 at the
        // closing brace.
        level = 9;
    }
    // Sections become QSettings groups, so the backslash of the registry path is a slash in the
    // store's key.
    EXPECT_EQ(Stored(u"Acme"_qs, u"Player"_qs, u"Config/Level"_qs).toInt(), 9);

    // The next run reads what the last one wrote.
    qint32 again = 0;
    // Declared after the variable it is bound to: locals are destroyed in reverse order, so the
    // registry writes while the variable still exists.
    CAppRegistry registry;
    registry.LoadDescription(kAcme);
    EXPECT_TRUE(registry.BindValue(u"\\Config\\Level"_qs, &again));
    EXPECT_EQ(again, 9);
}

// A key is text when it has no type attribute or when the type is "string" in any letter case. The
// other types tried give a number, even an empty one or the near miss "strings".
TEST_F(AppRegistry, TypeAttributeDecidesTheKind)
{
    const struct {
        const char *type; // nullptr: no attribute
        bool number;
    } cases[] = {
        {nullptr, false}, {"string", false}, {"STRING", false}, {"String", false}, {"DWORD", true},
        {"dword", true},  {"int", true},     {"bool", true},    {"", true},        {"strings", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type ? c.type : "(none)");
        const QString type =
            c.type ? QStringLiteral(" type=\"%1\"").arg(QLatin1StringView(c.type)) : QString();
        CAppRegistry registry;
        registry.LoadDescription(Description(u"<key"_qs + type + u">V</key>"_qs));
        const CRegBase *value = registry.FindValue(u"\\V"_qs);
        // The casts below would give null for a missing value as well, so its presence is required
        // first.
        ASSERT_NE(value, nullptr);
        // Both casts are checked, so a value has to be of exactly one of the two kinds.
        EXPECT_EQ(dynamic_cast<const CRegDWORD *>(value) != nullptr, c.number);
        EXPECT_EQ(dynamic_cast<const CRegString *>(value) != nullptr, !c.number);
    }
}

// The same default attribute goes to a number key and a text key. The number takes an optional
// sign and the leading digits, so "+12abc" gives 12 and "abc" gives 0, and it stops at the ends of
// the signed 32-bit range: 4294967295 becomes 2147483647, not -1. The text keeps the trimmed
// characters with entities decoded.
TEST_F(AppRegistry, DefaultsOfNumbersAndTexts)
{
    const struct {
        const char *attribute; // the whole default attribute, or "" for none
        qint32 number;
        const char *text;
    } cases[] = {
        {"default=\"7\"", 7, "7"},
        {"default=\"  -5\"", -5, "-5"}, // values are trimmed
        {"default=\"+12abc\"", 12, "+12abc"},
        {"default=\"abc\"", 0, "abc"},
        {"default=\"\"", 0, ""},
        {"", 0, ""},
        {"default=99999999999", 2147483647, "99999999999"},
        {"default=-99999999999", -2147483647 - 1, "-99999999999"},
        {"default=4294967295", 2147483647, "4294967295"},
        {"default=\"a &amp; b\"", 0, "a & b"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.attribute);
        const QString attribute = QLatin1StringView(c.attribute);
        // Each case has values of its own: the cases before have written theirs.
        const QString n = u"N%1"_qs.arg(&c - cases), t = u"T%1"_qs.arg(&c - cases);
        // Neither 123 nor "before" is an expected result, so even the cases without a default
        // prove that binding overwrites the variable, with 0 or an empty text.
        qint32 number = 123; // bound variables outlive the registry
        QString text = u"before"_qs;
        CAppRegistry registry;
        // Attribute values need no quotes: type=dword is accepted as it stands, as are the
        // unquoted defaults in the table.
        registry.LoadDescription(Description(u"<key type=dword "_qs + attribute + u'>' + n +
                                             u"</key><key "_qs + attribute + u'>' + t + u"</key>"_qs));
        EXPECT_TRUE(registry.BindValue(u'\\' + n, &number));
        EXPECT_TRUE(registry.BindValue(u'\\' + t, &text));
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(text, QString::fromUtf8(c.text));
    }
}

TEST_F(AppRegistry, StoredValuesWinOverDefaults)
{
    // These go in before the registry exists, as if an earlier run had left them. Missing is left
    // out on purpose, so its default must show.
    Store(u"A"_qs, u"B"_qs, u"S/Num"_qs, 42);
    Store(u"A"_qs, u"B"_qs, u"S/Bad"_qs, u"not a number"_qs);
    Store(u"A"_qs, u"B"_qs, u"S/Neg"_qs, -3);
    // In the INI format an unquoted comma separates the items of a list, so this text checks that
    // a value with a comma comes back as one string.
    Store(u"A"_qs, u"B"_qs, u"S/Text"_qs, u"stored, with a comma"_qs);
    qint32 num = 0, bad = 0, neg = 0;
    quint32 negUnsigned = 0;
    QString text, missing;
    CAppRegistry registry;
    registry.LoadDescription(
        Description(u"<section name=S><key type=dword default=1>Num</key>"
                    u"<key type=dword default=2>Bad</key><key type=dword>Neg</key>"
                    u"<key default=x>Text</key><key default=y>Missing</key></section>"_qs));
    EXPECT_TRUE(registry.BindValue(u"\\S\\Num"_qs, &num));
    EXPECT_TRUE(registry.BindValue(u"\\S\\Bad"_qs, &bad));
    EXPECT_TRUE(registry.BindValue(u"\\S\\Neg"_qs, &neg));
    EXPECT_TRUE(registry.BindValue(u"\\S\\Text"_qs, &text));
    EXPECT_TRUE(registry.BindValue(u"\\S\\Missing"_qs, &missing));
    EXPECT_EQ(num, 42);
    EXPECT_EQ(bad, 2); // unreadable: the default
    EXPECT_EQ(neg, -3);
    EXPECT_EQ(text, u"stored, with a comma"_qs);
    EXPECT_EQ(missing, u"y"_qs);
    // A second registry on the same store, because the first has Neg bound to a signed variable.
    // Both are alive until the end of the test and write then, so the variables of both are
    // declared above them.
    CAppRegistry other;
    other.LoadDescription(Description(u"<section name=S><key type=dword>Neg</key></section>"_qs));
    other.BindValue(u"\\S\\Neg"_qs, &negUnsigned);
    // -3 read as unsigned is 4294967296 - 3 = 4294967293, which is 0xFFFFFFFD.
    EXPECT_EQ(negUnsigned, 0xFFFFFFFDu); // the same 32 bits
}

// Paths that differ only in letter case are the same path, and the first description met keeps it.
// The order is not purely that of the text: the root key X\\Y is written after section X but beats
// the section's Y, because an element's own keys are read before its sections.
TEST_F(AppRegistry, FirstDescriptionOfAPathWins)
{
    {
        QString name, xy;
        CAppRegistry registry;
        registry.LoadDescription(Description(u"<key default=first>Name</key><key default=second>NAME</key>"
                                             // keys of an element come before its sections
                                             u"<section name=X><key default=section>Y</key></section>"
                                             u"<key default=root>X\\\\Y</key>"_qs));
        // Four keys are described but they make two paths, \name and \x\y. The four backslashes in
        // the source are two in the XML, and these still name the same path as key Y in section X.
        EXPECT_EQ(registry.Values().size(), 2u);
        registry.BindValue(u"\\name"_qs, &name);
        registry.BindValue(u"\\x\\y"_qs, &xy);
        EXPECT_EQ(name, u"first"_qs);
        EXPECT_EQ(xy, u"root"_qs);
    }
    EXPECT_EQ(Stored(u"A"_qs, u"B"_qs, u"Name"_qs).toString(), u"first"_qs);
    EXPECT_FALSE(Stored(u"A"_qs, u"B"_qs, u"NAME"_qs).isValid()); // the second is never written
}

// Nothing is bound here, so the registry writes the defaults by itself when it is destroyed.
// Nested sections turn into nested groups, such as Outer/Inner/V.
TEST_F(AppRegistry, EveryDescribedValueIsWrittenOnce)
{
    {
        CAppRegistry registry;
        registry.LoadDescription(
            Description(u"<key default=d>Unbound</key><key type=dword default=5>Number</key>"
                        u"<section name=Outer><section name=Inner><key default=deep>V</key>"
                        u"</section></section><section name=G><key default=unnamed></key>"
                        u"</section>"_qs));
    }
    EXPECT_EQ(Stored(u"A"_qs, u"B"_qs, u"Unbound"_qs).toString(), u"d"_qs);
    EXPECT_EQ(Stored(u"A"_qs, u"B"_qs, u"Number"_qs).toInt(), 5);
    EXPECT_EQ(Stored(u"A"_qs, u"B"_qs, u"Outer/Inner/V"_qs).toString(), u"deep"_qs);
    // The unnamed value of a key is the reserved key of its group.
    EXPECT_EQ(Stored(u"A"_qs, u"B"_qs, u"G/."_qs).toString(), u"unnamed"_qs);
}

// A text variable cannot be tied to a number, nor a number variable to a text, nor either to a
// path without a description. BindValue then returns false and leaves the variable as it was.
TEST_F(AppRegistry, BindingsOfTheOtherTypeOrOfNoValueAreRefused)
{
    {
        CAppRegistry registry;
        registry.LoadDescription(
            Description(u"<key type=dword default=5>Number</key><key default=t>Text</key>"_qs));
        QString asText = u"kept"_qs;
        qint32 asNumber = 77;
        QString unknown = u"own"_qs;
        EXPECT_FALSE(registry.BindValue(u"\\Number"_qs, &asText));
        EXPECT_FALSE(registry.BindValue(u"\\Text"_qs, &asNumber));
        EXPECT_FALSE(registry.BindValue(u"\\Nothing"_qs, &unknown));
        EXPECT_EQ(asText, u"kept"_qs);
        EXPECT_EQ(asNumber, 77);
        EXPECT_EQ(unknown, u"own"_qs);
        // Changed after the refusal on purpose: had the registry kept either address, "changed" or
        // 1 would turn up in the store after the block.
        asText = u"changed"_qs;
        asNumber = 1;
    }
    // Refused variables are never written: the values keep their defaults.
    EXPECT_EQ(Stored(u"A"_qs, u"B"_qs, u"Number"_qs).toInt(), 5);
    EXPECT_EQ(Stored(u"A"_qs, u"B"_qs, u"Text"_qs).toString(), u"t"_qs);
    EXPECT_FALSE(Stored(u"A"_qs, u"B"_qs, u"Nothing"_qs).isValid());
}

// A missing or blank company or application falls back to MyCompany or MyAppName, and of two
// company elements the first counts.
TEST_F(AppRegistry, CompanyAndApplication)
{
    const struct {
        QString description;
        QString basePath;
    } cases[] = {
        {u"<r><key>K</key></r>"_qs, u"Software\\MyCompany\\MyAppName"_qs},
        {u"<r><company></company><appliction>  </appliction></r>"_qs, u"Software\\MyCompany\\MyAppName"_qs},
        {u"<r><company>C</company><company>D</company><appliction>P</appliction></r>"_qs,
         u"Software\\C\\P"_qs},
        {u"<r><application>P</application></r>"_qs, u"Software\\MyCompany\\MyAppName"_qs},
        {u"no xml at all"_qs, u"Software\\MyCompany\\MyAppName"_qs},
    };
    for (const auto &c : cases) {
        CAppRegistry registry;
        // Loading reports success even for text that is no XML at all; the registry then simply
        // has the default names.
        EXPECT_TRUE(registry.LoadDescription(c.description));
        EXPECT_EQ(registry.BasePath(), c.basePath);
    }
}

// An XML error ends the reading but does not undo it: One and Two come before the broken key
// element and stay, Three comes after it and is not found.
TEST_F(AppRegistry, KeysBeforeAnXmlErrorAreUsed)
{
    CAppRegistry registry;
    registry.LoadDescription(Description(u"<key default=1>One</key><section name=S><key default=2>Two</key>"
                                         u"<key flag></section><key>Three</key>"_qs));
    EXPECT_NE(registry.FindValue(u"\\One"_qs), nullptr);
    EXPECT_NE(registry.FindValue(u"\\S\\Two"_qs), nullptr);
    EXPECT_EQ(registry.FindValue(u"\\Three"_qs), nullptr);
}

// Compares the description file that comes with the program against a table of its values and
// defaults. A setting added to the file, removed or given another default needs the same change
// here.
TEST_F(AppRegistry, ShippedDescriptionGivesTheMainWindowSettings)
{
    QString description;
    // ReadTextFile returns the number of characters, and 0 means nothing was read. The test stops
    // there, since an empty description would make every row below fail.
    ASSERT_GT(ReadTextFile(testsupport::BinPath(u"dashplay.xml"_qs), description), 0);

    const struct {
        const char *suffix;
        const char *text; // nullptr: a number
        qint32 number;
    } settings[] = {
        {"\\Model", "", 0},
        {"\\Skin", "default.qor", 0},
        {"\\Version", DASHPLAY_VERSION, 0},
        {"\\LastOpen", "", 0},
        {"\\UsePulse", nullptr, 0},
        {"\\Signature", "", 0},
        {"\\AddressUrl", "", 0},
        {"\\TsaUrl", "", 0},
        {"\\TripGap", nullptr, 60},
        {"\\TileUrl", "", 0},
        {"\\TileAttribution", "", 0},
        {"\\TileSource", "", 0},
        {"\\TileContact", "", 0},
        {"\\TileCacheMB", nullptr, 500},
        {"\\RepairCacheMB", nullptr, 2048},
        {"\\Xml\\Viewer", "viewer.xml", 0},
        {"\\Xml\\Open", "open.xml", 0},
        {"\\Xml\\About", "about.xml", 0},
        {"\\Xml\\Setup", "setup.xml", 0},
        {"\\Xml\\Map", "map.xml", 0},
        {"\\Xml\\Auth", "auth.xml", 0},
        {"\\Xml\\Change", "change.xml", 0},
        {"\\Xml\\Set", "set.xml", 0},
        {"\\Config\\Volume", nullptr, 100},
        {"\\Config\\Brightness", nullptr, 0},
        {"\\Config\\SpeedUnit", nullptr, 0},
        {"\\Window\\Geometry", "", 0},
        {"\\Window\\FullScreen", nullptr, 0},
        {"\\Window\\Maximized", nullptr, 0},
    };
    // Bound variables outlive the registry, which writes through them.
    QString texts[std::size(settings)];
    // Left without initial values: an element is set just before it is bound, and those that
    // belong to text rows are never read.
    qint32 numbers[std::size(settings)];
    CAppRegistry registry;
    registry.LoadDescription(description);
    EXPECT_EQ(registry.BasePath(), u"Software\\dashplay\\dashplay"_qs);
    // The loop below only finds settings that are missing from the file; comparing the counts also
    // catches one that the file has and the table lacks.
    EXPECT_EQ(registry.Values().size(), std::size(settings));
    for (size_t i = 0; i < std::size(settings); ++i) {
        const auto &s = settings[i];
        SCOPED_TRACE(s.suffix);
        const QString suffix = QString::fromUtf8(s.suffix);
        if (s.text) {
            // A marker no row expects, so an empty default has to be really written into the
            // variable. The -1 below does the same for numbers.
            texts[i] = u"unset"_qs;
            EXPECT_TRUE(registry.BindValue(suffix, &texts[i]));
            EXPECT_EQ(texts[i], QString::fromUtf8(s.text));
        } else {
            numbers[i] = -1;
            EXPECT_TRUE(registry.BindValue(suffix, &numbers[i]));
            EXPECT_EQ(numbers[i], s.number);
        }
    }
}

// Stores values, binds the settings struct, checks each field tested against its own key, then
// changes three fields and looks for them in the store. Since the values differ from key to key,
// two fields bound to each other's paths would show, except for UsePulse and SpeedUnit, which are
// both 1.
TEST_F(AppRegistry, MainWindowSettingsReadAndWriteTheirOwnValues)
{
    QString description;
    ASSERT_GT(ReadTextFile(testsupport::BinPath(u"dashplay.xml"_qs), description), 0);
    const QString app = u"dashplay"_qs;
    // A distinct stored value for every setting: each field must read its own.
    const struct {
        const char *key;
        QVariant value;
    } stored[] = {
        {"Model", u"V900"_qs},
        {"Skin", u"dark.qor"_qs},
        {"Version", u"9.9"_qs},
        {"LastOpen", u"/card"_qs},
        {"UsePulse", 1},
        {"Signature", u"$sig"_qs},
        {"AddressUrl", u"https://geo.example/r?lat={lat}&lon={lon}"_qs},
        {"TripGap", 300},
        {"Xml/Viewer", u"v.xml"_qs},
        {"Xml/Open", u"o.xml"_qs},
        {"Xml/About", u"a.xml"_qs},
        {"Xml/Setup", u"s.xml"_qs},
        {"Xml/Map", u"m.xml"_qs},
        {"Xml/Auth", u"au.xml"_qs},
        {"Xml/Change", u"c.xml"_qs},
        {"Xml/Set", u"se.xml"_qs},
        {"Config/Volume", 250},
        {"Config/Brightness", -40},
        {"Config/SpeedUnit", 1},
    };
    for (const auto &s : stored)
        Store(app, app, QString::fromLatin1(s.key), s.value);

    // Outlives the registry in the block below, which writes the fields back when it is destroyed.
    app::MainWindowSettings settings;
    {
        CAppRegistry registry;
        registry.LoadDescription(description);
        // Ties the fields to their paths rather than just copying values in: the assignments at
        // the end of this block reach the store without a further call.
        app::BindMainWindowSettings(registry, settings);
        EXPECT_EQ(settings.model, u"V900"_qs);
        EXPECT_EQ(settings.skinPack, u"dark.qor"_qs);
        EXPECT_EQ(settings.version, u"9.9"_qs);
        EXPECT_EQ(settings.lastFolder, u"/card"_qs);
        EXPECT_EQ(settings.usePulse, 1u);
        EXPECT_EQ(settings.signature, u"$sig"_qs);
        EXPECT_EQ(settings.addressUrl, u"https://geo.example/r?lat={lat}&lon={lon}"_qs);
        EXPECT_EQ(settings.tripGapSeconds, 300u);
        const app::SkinNames &skins = settings.skins;
        // Compared as one list, so a failure shows all eight names together and a swapped pair is
        // easy to see.
        EXPECT_EQ(QStringList({skins.viewer, skins.open, skins.about, skins.setup, skins.map, skins.auth,
                               skins.change, skins.set}),
                  QStringList({u"v.xml"_qs, u"o.xml"_qs, u"a.xml"_qs, u"s.xml"_qs, u"m.xml"_qs, u"au.xml"_qs,
                               u"c.xml"_qs, u"se.xml"_qs}));
        EXPECT_EQ(settings.volume, 100u); // a stored volume above 100 reads as 100
        EXPECT_EQ(settings.brightness, -40);
        EXPECT_EQ(settings.speedUnit, 1u);
        settings.lastFolder = u"/other"_qs;
        settings.brightness = 12;
        settings.signature = u"$new"_qs;
    }
    EXPECT_EQ(Stored(app, app, u"LastOpen"_qs).toString(), u"/other"_qs);
    EXPECT_EQ(Stored(app, app, u"Config/Brightness"_qs).toInt(), 12);
    EXPECT_EQ(Stored(app, app, u"Signature"_qs).toString(), u"$new"_qs);
    // The limit is also written back: 250 was stored, the field read 100, and the registry saved
    // the 100 although the test never assigned it.
    EXPECT_EQ(Stored(app, app, u"Config/Volume"_qs).toInt(), 100);
}

// Two kinds of files are told apart by the first two bytes. After FF FE the rest is UTF-16LE and
// is kept unchanged; anything else is Latin-1, where each line, the last one too, ends in CR LF.
// So "a\nb" becomes six characters, and that is also the return value.
TEST(ReadTextFile, EncodingsAndLineEnds)
{
    // Byte strings with zeros inside are given their length, as QByteArray would otherwise stop at
    // the first zero. In the first such case the bytes 3C 00 00 AC after the mark are the two
    // units 003C and AC00.
    const struct {
        const char *what;
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"8-bit lines gain CR LF", QByteArray("a\nb"), u"a\r\nb\r\n"_qs},
        {"CR LF stays one line end", QByteArray("a\r\nb\r\n"), u"a\r\nb\r\n"_qs},
        {"empty lines", QByteArray("\n\n"), u"\r\n\r\n"_qs},
        {"bytes are Latin-1 characters", QByteArray("\xe9\xff"), u"\u00e9\u00ff\r\n"_qs},
        {"UTF-16LE after FF FE", QByteArray("\xff\xfe<\0\x00\xac", 6), u"<\uac00"_qs},
        {"final odd byte dropped", QByteArray("\xff\xfex\0y", 5), u"x"_qs},
        {"UTF-16 lines are kept as they are", QByteArray("\xff\xfe\n\0", 4), u"\n"_qs},
        {"FE FF is 8-bit text", QByteArray("\xfe\xff"), u"\u00fe\u00ff\r\n"_qs},
        {"only the mark", QByteArray("\xff\xfe"), u""_qs},
        {"empty file", QByteArray(), u""_qs},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(u"f.xml"_qs);
        QFile file(path);
        // All cases use the same path, so what the previous case wrote has to be cut off first.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        // Old content must be replaced, also by the cases whose result is empty.
        QString text = u"old"_qs;
        EXPECT_EQ(ReadTextFile(path, text), c.text.size());
        EXPECT_EQ(text, c.text);
    }
    QString text = u"old"_qs;
    // A missing file gives 0 and an empty text, just like an empty file, so a caller cannot tell
    // the two apart by the result.
    EXPECT_EQ(ReadTextFile(dir.filePath(u"missing.xml"_qs), text), 0);
    EXPECT_TRUE(text.isEmpty());
}

// The store holds the password's digest: it is the user's alone, whether it
// is new, was left readable by an older build, or is rewritten.
TEST_F(AppRegistry, TheStoreIsReadableByItsOwnerOnly)
{
    // Permission bits of a file, or 0 when it cannot be examined, so a missing file never passes
    // for 0600.
    const auto mode = [](const QString &path) {
        struct stat info {
        };
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    QString file;
    // Declared outside both blocks, because each of the two registries writes from it when it is
    // destroyed.
    QString signature;
    const QString description = Description(u"<key>Signature</key>"_qs);
    {
        CAppRegistry registry;
        registry.LoadDescription(description);
        registry.BindValue(u"\\Signature"_qs, &signature);
        signature = u"digest"_qs;
        file = QSettings(u"A"_qs, u"B"_qs).fileName();
        // Checked while the registry is still alive: the file is there with its narrow mode before
        // the digest is written to it, so the digest is at no time in a file others can read.
        EXPECT_EQ(mode(file), 0600u);
    }
    EXPECT_EQ(mode(file), 0600u);
    EXPECT_EQ(Stored(u"A"_qs, u"B"_qs, u"Signature"_qs).toString(), u"digest"_qs);

    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                QFile::ReadOther));
    // 0644 is read and write for the owner and read for group and others. Without this check the
    // next block could pass on a file that was never opened up.
    ASSERT_EQ(mode(file), 0644u);
    {
        CAppRegistry registry;
        registry.LoadDescription(description);
        // Loading the description is enough to narrow the mode, before any value is bound or
        // written.
        EXPECT_EQ(mode(file), 0600u);
        registry.BindValue(u"\\Signature"_qs, &signature);
        signature = u"another"_qs;
    }
    EXPECT_EQ(Stored(u"A"_qs, u"B"_qs, u"Signature"_qs).toString(), u"another"_qs);
    // Checked again after the write, since rewriting settings can replace the file and with it the
    // mode set earlier.
    EXPECT_EQ(mode(file), 0600u);
}
