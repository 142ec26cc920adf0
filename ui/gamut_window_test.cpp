#include "ui/gamut_window.h"

#include "toolkit/animated_window.h"

#include <gtest/gtest.h>

namespace {

// The window's logic before any native window exists: the statistics pass
// feeds it, frames stop the animation once the cube has settled, and a flick
// restarts it.
TEST(GamutWindow, PointsAndAnimationWithoutANativeWindow) {
    GamutWindow gamut;
    AnimatedWindow animation;
    gamut.setAnimation(&animation);
    EXPECT_EQ(animation.target(), &gamut);

    GamutPointSink& sink = gamut;
    sink.resetPoints();
    sink.addPoint(255, 0, 0);
    sink.addPoint(0, 0, 0);
    EXPECT_EQ(gamut.view.pointCount, GamutView::outlinePoints + 2);

    // A spin too small to show: the frame stops the animation instead of turning the cube.
    gamut.view.spinX = 0.0005;
    animation.setStopped(false);
    gamut.draw();
    EXPECT_TRUE(animation.stopped());
    EXPECT_EQ(gamut.view.spinX, 0.0005);
    EXPECT_EQ(gamut.view.orientation.w, 1);
    EXPECT_EQ(gamut.view.orientation.y, 0);

    // A flick: drag, release while moving.
    EXPECT_TRUE(gamut.mouse(100, 100, 1));
    gamut.mouse(130, 110, 1);
    double spin = gamut.view.spinX;
    ASSERT_GT(spin, 0);
    gamut.mouse(130, 110, 0);
    EXPECT_FALSE(animation.stopped());
    EXPECT_TRUE(animation.ready());
    // The restart drew a frame, which turned the cube once more.
    EXPECT_DOUBLE_EQ(gamut.view.spinX, spin * 0.95);
}

} // namespace
