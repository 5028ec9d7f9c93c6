// skin-art, the build tool that renders the skin's pictures: the four states
// of a button from one glyph, the ink put in for "currentColor", windows cut
// out by the key colour, and one clear line for a manifest or source at fault.
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// A glyph that fills its whole box with the ink.
const char kSquareGlyph[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">
<rect x="0" y="0" width="24" height="24" fill="currentColor"/>
</svg>
)";

// A round window on a square picture.
const char kRoundWindow[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40" viewBox="0 0 40 40">
<circle cx="20" cy="20" r="18" fill="#1C1F24"/>
</svg>
)";

const char kStyle[] =
    "style tool 36x36 radius=8 glyph=20 \\\n"
    "  normal=#262A31/#F2F4F7 hover=#343A43/#FFFFFF click=#3D9BFF/#000000 disable=#262A31/#5C6370\n";

// Each test gets a fresh fixture and so a folder of its own: sources go below art, Render writes
// the manifest and runs the program on it, and Output reads back what landed in out.
class SkinArtTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("art/icons")));
        Write(QStringLiteral("art/icons/square.svg"), kSquareGlyph);
        Write(QStringLiteral("art/round.svg"), kRoundWindow);
    }

    // The assertion needs a void function and leaves only this one, so a caller carries on after a
    // failed open. The file closes when the function returns, before any program is started on it.
    void Write(const QString &relative, const QByteArray &bytes)
    {
        QFile file(m_dir.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // Overwrites the previous manifest but leaves the out folder as it was, so several calls in
    // one test share their output.
    testsupport::ProcessResult Render(const QByteArray &manifest)
    {
        Write(QStringLiteral("manifest.txt"), manifest);
        return testsupport::Run(QStringLiteral(SKIN_ART_PROGRAM),
                                {m_dir.filePath(QStringLiteral("manifest.txt")),
                                 m_dir.filePath(QStringLiteral("art")),
                                 m_dir.filePath(QStringLiteral("out"))});
    }

    // A missing or unreadable picture gives a null image of size 0x0, which is why the tests
    // assert the size before they look at pixels.
    QImage Output(const QString &name) const { return QImage(m_dir.filePath(QStringLiteral("out/") + name)); }

    QTemporaryDir m_dir;
};

TEST_F(SkinArtTest, RendersEveryStateOfAButtonFromOneGlyph)
{
    const auto result = Render(QByteArray(kStyle) + "button btn_stop tool glyph=icons/square.svg\n");
    ASSERT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();

    struct State {
        const char *file;
        QColor plate;
        QColor ink;
    };
    // These repeat the plate/ink pairs of kStyle in its order of states; change both together.
    const State states[] = {
        {"btn_stop_normal.png", QColor(0x26, 0x2A, 0x31), QColor(0xF2, 0xF4, 0xF7)},
        {"btn_stop_hover.png", QColor(0x34, 0x3A, 0x43), QColor(0xFF, 0xFF, 0xFF)},
        {"btn_stop_click.png", QColor(0x3D, 0x9B, 0xFF), QColor(0x00, 0x00, 0x00)},
        {"btn_stop_disable.png", QColor(0x26, 0x2A, 0x31), QColor(0x5C, 0x63, 0x70)},
    };
    for (const State &state : states) {
        const QImage image = Output(QLatin1String(state.file));
        ASSERT_EQ(image.size(), QSize(36, 36)) << state.file;
        // A glyph of 20 centred in 36 pixels starts at (36 - 20) / 2 = 8 and covers 8 to 27, so 18
        // lies in the ink.
        EXPECT_EQ(image.pixelColor(18, 18), state.ink) << state.file;  // the glyph, centred
        // Column 4 is left of the glyph, and row 18 is well clear of the corners rounded by 8.
        EXPECT_EQ(image.pixelColor(4, 18), state.plate) << state.file; // the plate beside it
        // The rounded corner is outside the button's shape.
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << state.file;
    }
}

TEST_F(SkinArtTest, PicturesTakeTheirInkAndWindowsTheirKeyColour)
{
    const auto result = Render("picture tile icons/square.svg size=10x10 ink=#3D9BFF\n"
                               "picture window round.svg key=#FF00FF\n");
    ASSERT_EQ(result.status, 0) << result.err.toStdString();

    const QImage tile = Output(QStringLiteral("tile.png"));
    ASSERT_EQ(tile.size(), QSize(10, 10));
    EXPECT_EQ(tile.pixelColor(5, 5), QColor(0x3D, 0x9B, 0xFF));

    // No alpha: outside the circle lies the key colour, inside the window.
    const QImage window = Output(QStringLiteral("window.png"));
    // The entry gives no size, so the picture keeps the 40x40 of its source.
    ASSERT_EQ(window.size(), QSize(40, 40));
    EXPECT_FALSE(window.hasAlphaChannel());
    // The corner is about 28 pixels from the centre at (20, 20), beyond the radius of 18.
    EXPECT_EQ(window.pixelColor(0, 0), QColor(0xFF, 0x00, 0xFF));
    EXPECT_EQ(window.pixelColor(20, 20), QColor(0x1C, 0x1F, 0x24));
    // An edge pixel is either cut away or opaque, never a blend with the key.
    for (int x = 0; x < 40; ++x) {
        // The circle's top is at y = 2, so row 3 crosses its edge near x = 13 and x = 27, where
        // smoothing would leave mixed colours.
        const QColor edge = window.pixelColor(x, 3);
        EXPECT_TRUE(edge == QColor(0xFF, 0x00, 0xFF) || edge == QColor(0x1C, 0x1F, 0x24)) << x;
    }
}

TEST_F(SkinArtTest, NamesTheLineAndTheFaultOfABadManifest)
{
    Write(QStringLiteral("art/broken.svg"), "<svg");
    struct Case {
        const char *description;
        QByteArray manifest;
        const char *message;
    };
    const Case cases[] = {
        {"unknown entry", "picture a icons/square.svg\nsprite b icons/square.svg\n",
         "manifest.txt:2: unknown entry \"sprite\""},
        {"style without a state",
         "style s 36x36 normal=#000000/#FFFFFF hover=#000000/#FFFFFF click=#000000/#FFFFFF\n",
         "manifest.txt:1: style \"s\" has no colours for \"disable\""},
        {"colour not #RRGGBB", QByteArray(kStyle) + "picture a icons/square.svg ink=blue\n",
         "manifest.txt:3: bad value for \"ink\": \"blue\""},
        {"button of no style", "button b missing glyph=icons/square.svg\n",
         "manifest.txt:1: no style \"missing\""},
        {"label wider than the button", QByteArray(kStyle) + "button b tool label=\"A label far too long\"\n",
         "manifest.txt:3: b: the label \"A label far too long\" does not fit into 36 pixels"},
        {"quote not closed", "button b tool label=\"Open\n", "manifest.txt:1: a quote is not closed"},
        {"source missing", "picture a icons/none.svg\n", "manifest.txt:1: "},
        {"source not SVG", "picture a broken.svg\n", "broken.svg: not a valid SVG document"},
        {"one output twice", "picture a icons/square.svg\npicture A icons/square.svg\n",
         "A.png is made twice"},
    };
    for (const Case &c : cases) {
        const auto result = Render(c.manifest);
        // Exactly 1, since Run reports -1 for a program that crashed or never started.
        EXPECT_EQ(result.status, 1) << c.description;
        EXPECT_TRUE(result.out.isEmpty()) << c.description;
        EXPECT_TRUE(result.err.startsWith("skin-art: ")) << c.description << ": " << result.err.toStdString();
        // A substring match, so the temporary folder's path may appear in the message without
        // being spelled out here.
        EXPECT_TRUE(result.err.contains(c.message)) << c.description << ": " << result.err.toStdString();
        // A single newline means that one fault gives one line, with no follow-up errors.
        EXPECT_EQ(result.err.count('\n'), 1) << c.description << ": " << result.err.toStdString();
    }
}

} // namespace
