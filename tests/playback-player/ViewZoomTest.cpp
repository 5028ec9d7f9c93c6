// The zoom of a picture view: magnified around the pointer, moved by a drag,
// kept inside the picture and between 1 and 8 times.
#include "playback/player/CViewZoom.h"

#include <gtest/gtest.h>

namespace
{

using playback::CViewZoom;

void ExpectNear(const QRectF &actual, const QRectF &expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

TEST(ViewZoom, WhatIsUnderThePointerStaysThere)
{
    CViewZoom zoom;
    EXPECT_FALSE(zoom.IsZoomed());
    const QPointF pointer(0.25, 0.75);
    ASSERT_TRUE(zoom.ZoomAt(pointer, 2.0));
    ExpectNear(zoom.Source(), QRectF(0.125, 0.375, 0.5, 0.5));
    // The picture's point under the pointer: the same before and after.
    ASSERT_TRUE(zoom.ZoomAt(pointer, 2.0));
    const QRectF source = zoom.Source();
    EXPECT_NEAR(source.x() + pointer.x() * source.width(), 0.25, 1e-9);
    EXPECT_NEAR(source.y() + pointer.y() * source.height(), 0.75, 1e-9);
    EXPECT_DOUBLE_EQ(zoom.Factor(), 4.0);
}

TEST(ViewZoom, LimitsEdgesPanAndReset)
{
    CViewZoom zoom;
    EXPECT_FALSE(zoom.ZoomAt(QPointF(0.5, 0.5), 0.5)); // not below the whole picture
    EXPECT_TRUE(zoom.ZoomAt(QPointF(0.5, 0.5), 100.0));
    EXPECT_DOUBLE_EQ(zoom.Factor(), CViewZoom::kMaxFactor);
    // At the corner, the shown part stays inside the picture.
    zoom.Reset();
    zoom.ZoomAt(QPointF(1.0, 1.0), 2.0);
    ExpectNear(zoom.Source(), QRectF(0.5, 0.5, 0.5, 0.5));
    // A drag to the right shows what lies left of it, up to the edge.
    EXPECT_TRUE(zoom.Pan(QPointF(0.5, 0.0)));
    ExpectNear(zoom.Source(), QRectF(0.25, 0.5, 0.5, 0.5));
    EXPECT_TRUE(zoom.Pan(QPointF(5.0, 0.0)));
    ExpectNear(zoom.Source(), QRectF(0.0, 0.5, 0.5, 0.5));
    EXPECT_FALSE(zoom.Pan(QPointF(1.0, 0.0)));
    EXPECT_TRUE(zoom.Reset());
    EXPECT_FALSE(zoom.IsZoomed());
    EXPECT_FALSE(zoom.Pan(QPointF(0.1, 0.1))); // the whole picture does not move
}

} // namespace
