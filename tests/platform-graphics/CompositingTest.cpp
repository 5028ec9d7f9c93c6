/*
 * Checks which OpenGL renderer names count as drawing on the processor and which as a graphics
 * card.
 */
#include "platform/graphics/Compositing.h"

#include <gtest/gtest.h>

using platform::IsSoftwareRenderer;

TEST(Compositing, RenderersThatOnlyRasteriseOnTheProcessor)
{
    struct Case {
        const char *renderer;
        bool software;
    };
    // "LLVM" alone decides nothing: it stands in the llvmpipe name, which is software, and in the
    // Radeon name, which is not.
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
