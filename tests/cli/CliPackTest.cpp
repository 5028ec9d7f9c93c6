/*
 * Builds a skin pack from a small source folder and checks the pack command's build, list and cat
 * actions on it. The fixture writes the sources and builds the pack before each test, so the tests
 * for list and cat start from a good file and rely on build working. One test patches the pack's
 * bytes to reach the error paths of the reader, and another adds sources that build must refuse.
 * The usage test needs no pack and stands outside the fixture.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

// Readable failure messages for command output.
inline void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '"' << bytes.toStdString() << '"';
}

using testsupport::RunCli;

namespace
{

// The assertion returns from this helper only, so the caller carries on after a failed open. The
// file is flushed and closed when f goes out of scope.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Gives an empty array when the file cannot be opened; callers that index into the result must
// check its size first.
QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A skin source folder: two skins (one with a UTF-8 byte-order mark), one page,
// and files the build must leave out.
class CliPack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir root(dir.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("src/skins")) && root.mkpath(QStringLiteral("src/pages")));
        WriteFile(src("skins/Main.xml"), "<skin title=\"재생\">\n</skin>\n");
        WriteFile(src("skins/setup.xml"), "\xEF\xBB\xBF<skin/>");
        WriteFile(src("skins/notes.txt"), "not a skin");
        WriteFile(src("pages/Map.html"), "<html>\xF0\x9F\x9A\x97</html>");
        // The ending decides per folder: an .xml file counts under skins but not under pages,
        // where .html is wanted.
        WriteFile(src("pages/map.xml"), "<not-a-page/>");
        pack = dir.filePath(QStringLiteral("default.qor"));
        const auto r = RunCli(
            {QStringLiteral("pack"), QStringLiteral("build"), dir.filePath(QStringLiteral("src")), pack});
        ASSERT_EQ(r.status, 0) << r.err.constData();
        EXPECT_TRUE(r.out.isEmpty());
    }
    QString src(const char *relative) const
    {
        return dir.filePath(QStringLiteral("src/") + QLatin1String(relative));
    }

    QTemporaryDir dir;
    QString pack;
};

} // namespace

TEST_F(CliPack, ListShowsEveryEntryWithItsLowerCaseNameAndLength)
{
    const auto r = RunCli({QStringLiteral("pack"), QStringLiteral("list"), pack});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    // Lengths are in UTF-16 units, not bytes. The two Korean letters count 2 in the 26 of
    // main.xml, the byte-order mark of setup.xml is dropped, which leaves 7, and the emoji in
    // map.html is a surrogate pair: 6 + 2 + 7 = 15. Skins come before pages.
    EXPECT_EQ(r.out, "skin\tmain.xml\t26\n"
                     "skin\tsetup.xml\t7\n"
                     "page\tmap.html\t15\n");
    EXPECT_TRUE(r.err.isEmpty());
}

TEST_F(CliPack, CatPrintsTheTextAsUtf8WithNothingAdded)
{
    // Names match in any case, --page may stand before or after the name, and the byte-order mark
    // of setup.xml does not come back.
    const struct {
        QStringList args;
        QByteArray out;
    } cases[] = {
        {{QStringLiteral("MAIN.XML")}, "<skin title=\"재생\">\n</skin>\n"},
        {{QStringLiteral("setup.xml")}, "<skin/>"},
        {{QStringLiteral("map.html"), QStringLiteral("--page")}, "<html>\xF0\x9F\x9A\x97</html>"},
        {{QStringLiteral("--page"), QStringLiteral("Map.HTML")}, "<html>\xF0\x9F\x9A\x97</html>"},
    };
    for (const auto &c : cases) {
        const auto r = RunCli(QStringList{QStringLiteral("pack"), QStringLiteral("cat"), pack} + c.args);
        EXPECT_EQ(r.status, 0) << c.args.join(' ').toStdString() << r.err.constData();
        EXPECT_EQ(r.out, c.out) << c.args.join(' ').toStdString();
    }
}

// Skins and pages are separate tables: main.xml exists only as a skin and map.html only as a page,
// so asking the other table must fail.
TEST_F(CliPack, CatFailsWithStatus1WhenTheTableHasNoSuchEntry)
{
    for (const QStringList &args : {QStringList{QStringLiteral("nope.xml")},
                                    QStringList{QStringLiteral("main.xml"), QStringLiteral("--page")},
                                    QStringList{QStringLiteral("map.html")}}) {
        const auto r = RunCli(QStringList{QStringLiteral("pack"), QStringLiteral("cat"), pack} + args);
        EXPECT_EQ(r.status, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
    }
}

TEST_F(CliPack, ListOfABrokenPackShowsWhatWasReadThenTheError)
{
    QByteArray bytes = ReadFile(pack);
    // The header takes 592 bytes and a record 536, with the size in its last 8 bytes. The byte
    // changed below is at 592 + 536 + 528 + 4 = 1660, inside the 1664 bytes checked here.
    ASSERT_GT(bytes.size(), 592 + 2 * 536);
    // Second skin record's size gets a non-zero upper half.
    bytes[592 + 536 + 528 + 4] = 1;
    const QString broken = dir.filePath(QStringLiteral("broken.qor"));
    const QString copy = dir.filePath(QStringLiteral("copy.qor"));
    QByteArray header = ReadFile(pack).left(592);
    // The header's name field ("default.qor" before) now names the new file.
    const QString name = QStringLiteral("broken.qor");
    // The field is 24 bytes of UTF-16. The new name fills 20 of them and the zeros end it.
    // Replacing 24 bytes by 24 keeps the later offsets unchanged.
    QByteArray field(24, '\0');
    std::memcpy(field.data(), name.utf16(), size_t(2 * name.size()));
    header.replace(32, field.size(), field);
    bytes.replace(0, 592, header);
    WriteFile(broken, bytes);
    ASSERT_TRUE(QFile::copy(pack, copy));

    // The exit status equals the error number. The plain copy fails with error 3 because its
    // header still names default.qor; without the patched name the broken pack would stop there
    // too and never reach the damaged size. Its first record is sound, so main.xml is still
    // listed.
    const struct {
        QString file;
        int status;
        QByteArray out;
        QByteArray errStart;
    } cases[] = {
        {broken, 2, "skin\tmain.xml\t26\n", "pack list: error 2: "},
        {copy, 3, "", "pack list: error 3: "},
        {dir.filePath(QStringLiteral("missing.qor")), 1, "", "pack list: error 1: "},
    };
    for (const auto &c : cases) {
        const auto r = RunCli({QStringLiteral("pack"), QStringLiteral("list"), c.file});
        EXPECT_EQ(r.status, c.status) << c.file.toStdString();
        EXPECT_EQ(r.out, c.out) << c.file.toStdString();
        EXPECT_TRUE(r.err.startsWith(c.errStart)) << r.err.constData();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
    }
}

TEST_F(CliPack, BuildRefusesSourcesItCannotStoreFaithfully)
{
    const struct {
        const char *what;
        const char *file;
        // 0xC3 opens a two-byte UTF-8 sequence, but "(" cannot continue it. MAIN.xml and the
        // fixture's Main.xml would both be stored as main.xml; this case needs a file system that
        // tells the two apart.
        QByteArray bytes;
    } cases[] = {
        {"invalid UTF-8", "skins/bad.xml", "<skin>\xC3(</skin>"},
        {"names that differ only in case", "skins/MAIN.xml", "<skin/>"},
    };
    for (const auto &c : cases) {
        WriteFile(src(c.file), c.bytes);
        const QString out = dir.filePath(QStringLiteral("out.qor"));
        const auto r = RunCli(
            {QStringLiteral("pack"), QStringLiteral("build"), dir.filePath(QStringLiteral("src")), out});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_FALSE(r.err.isEmpty()) << c.what;
        EXPECT_FALSE(QFile::exists(out)) << c.what;
        // Removed again so that the next case fails for its own reason.
        QFile::remove(src(c.file));
    }
}

TEST(CliPackUsage, WrongArgumentsPrintUsage)
{
    for (const QStringList &args :
         {QStringList{QStringLiteral("pack")}, QStringList{QStringLiteral("pack"), QStringLiteral("list")},
          QStringList{QStringLiteral("pack"), QStringLiteral("build"), QStringLiteral("x")},
          QStringList{QStringLiteral("pack"), QStringLiteral("unpack"), QStringLiteral("x")}}) {
        const auto r = RunCli(args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("pack: ")) << r.err.constData();
        EXPECT_TRUE(r.err.contains("usage: dashplay-cli pack build DIR OUT")) << r.err.constData();
    }
    // The arguments are well formed here and only the folder is missing, hence status 1 and not 2.
    const auto r = RunCli({QStringLiteral("pack"), QStringLiteral("build"), QStringLiteral("/no/such/folder"),
                           QStringLiteral("/tmp/never.qor")});
    EXPECT_EQ(r.status, 1);
}
