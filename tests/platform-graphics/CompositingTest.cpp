/*
 * Checks how the platform code judges the graphics at hand and sets up the web engine: whether a
 * renderer's name means software drawing, whether a folder holds a graphics device node, and which
 * process limit ends up in the engine's flags. The tests share no state. The device test works in
 * a temporary folder, so its result does not depend on the machine's own graphics.
 */
#include "platform/graphics/Compositing.h"
#include "platform/graphics/WebEngineProcesses.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::IsSoftwareRenderer;

TEST(Compositing, RenderersThatOnlyRasteriseOnTheProcessor)
{
    struct Case {
        const char *renderer;
        bool software;
    };
    // The AMD row names LLVM although it is hardware, so a match on "LLVM" alone would be too
    // wide.
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"Gallium 0.4 on softpipe", true},
        {"Software Rasterizer", true},
        {"Mesa X11 swrast", true},
        {"Google SwiftShader", true},
        {"", true}, // no context at all
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", false},
        {"virgl", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsSoftwareRenderer(c.renderer), c.software) << c.renderer;
}

// A graphics device is a node in the DRM folder: a render node or a card.
// FIFOs stand in for the device nodes, which only root may make.
TEST(Compositing, GraphicsDeviceIsADrmNode)
{
    QTemporaryDir dri;
    ASSERT_TRUE(dri.isValid());
    EXPECT_FALSE(platform::HasGraphicsDevice(dri.path())) << "empty folder";
    EXPECT_FALSE(platform::HasGraphicsDevice(dri.filePath(QStringLiteral("missing"))));
    // The file bears a card's name, so a check by name alone would fail here. It stays in the
    // folder when the FIFO joins it, and must not hide that node.
    QFile plain(dri.filePath(QStringLiteral("card0")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(platform::HasGraphicsDevice(dri.path())) << "a regular file is no device";
    ASSERT_EQ(mkfifo(QFile::encodeName(dri.filePath(QStringLiteral("renderD128"))).constData(), 0600), 0);
    EXPECT_TRUE(platform::HasGraphicsDevice(dri.path()));
}

TEST(WebEngineProcesses, OneRendererUnlessTheUserChoseALimit)
{
    struct Case {
        const char *flags, *expected;
    };
    // The trailing blank in the second row must not turn into a double space before the added
    // flag.
    const Case cases[] = {
        {"", "--renderer-process-limit=1"},
        {"--disable-gpu --no-first-run ", "--disable-gpu --no-first-run --renderer-process-limit=1"},
        {"--renderer-process-limit=3", "--renderer-process-limit=3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(platform::WithOneRenderer(c.flags), QByteArray(c.expected)) << c.flags;
}
