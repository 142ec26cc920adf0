#include "ntsc/gamut_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

DWORD rgb(int r, int g, int b) {
    return (DWORD(r) << 16) | (DWORD(g) << 8) | DWORD(b);
}

GamutPoint colourPoint(const GamutView& view, double r, double g, double b) {
    GamutPoint p;
    p.red = r;
    p.green = g;
    p.blue = b;
    p.colourPoint = true;
    view.transformPoint(p);
    return p;
}

int countPixels(const Bitmap<DWORD>& bitmap, DWORD value) {
    int n = 0;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            n += bitmap.pixel(x, y) == value;
    return n;
}

TEST(GamutView, OutlineAloneHas1212PointsAndStorageIsReused) {
    GamutView view;
    EXPECT_EQ(view.pointCount, GamutView::outlinePoints);
    // The corners of every edge are included, the outline starting at the
    // second corner of the first edge.
    EXPECT_EQ(view.points[0].red, 255);
    EXPECT_EQ(view.points[100].red, 0);
    EXPECT_FALSE(view.points[0].colourPoint);
    for (int i = 0; i < 50; ++i)
        view.addPoint(i, 2 * i, 3 * i);
    EXPECT_EQ(view.pointCount, 1262);
    EXPECT_TRUE(view.points[1261].colourPoint);
    size_t stored = view.points.size();
    view.resetPoints();
    view.addPoint(1, 2, 3);
    EXPECT_EQ(view.pointCount, 1213);
    EXPECT_EQ(view.points.size(), stored);
    EXPECT_EQ(view.points[1212].red, 1);
}

TEST(GamutView, CentreOfTheCubeProjectsToTheCentre) {
    GamutView view;
    view.spinX = 0.3;
    view.spinY = -0.7;
    for (int i = 0; i < 5; ++i)
        view.rotateStep();
    for (int zoom : {1000, 250, 3000}) {
        for (int distance : {1000, 150, 20}) {
            SCOPED_TRACE(testing::Message() << "zoom " << zoom << " distance " << distance);
            Bitmap<DWORD> bitmap(640, 480);
            plotPoint(bitmap, colourPoint(view, 128, 128, 128), distance, zoom);
            EXPECT_EQ(bitmap.pixel(320, 240), rgb(128, 128, 128));
            EXPECT_EQ(countPixels(bitmap, rgb(128, 128, 128)), 21);
        }
    }
    // With the eye dragged past the centre the view is mirrored, and the
    // centre still lands in the middle.
    Bitmap<DWORD> bitmap(640, 480);
    plotPoint(bitmap, colourPoint(view, 128, 128, 128), -400, 1000);
    EXPECT_EQ(bitmap.pixel(320, 240), rgb(128, 128, 128));
}

TEST(GamutView, InitialViewPlacesColourAndDisc) {
    GamutView view;
    Bitmap<DWORD> bitmap(640, 480);
    plotPoint(bitmap, colourPoint(view, 255, 128, 128), view.distance, view.zoom);
    DWORD c = rgb(255, 128, 128);
    EXPECT_EQ(bitmap.pixel(447, 240), c);
    EXPECT_EQ(bitmap.pixel(449, 240), c);
    EXPECT_EQ(bitmap.pixel(450, 240), 0u);
    EXPECT_EQ(bitmap.pixel(448, 242), c);
    EXPECT_EQ(bitmap.pixel(449, 242), 0u); // corner left out
    EXPECT_EQ(countPixels(bitmap, c), 21);
    EXPECT_EQ(countPixels(bitmap, 0xffffff), 0);
}

TEST(GamutView, DarkPointsGetWhiteSurroundings) {
    GamutView view;
    struct Case {
        double r, g, b;
        bool colour;
        int white;
    };
    const Case cases[] = {
        {0, 0, 0, true, 16},     {15.9, 15, 3, true, 16}, {16, 0, 0, true, 0},
        {-40, -3, 300, true, 0}, {0, 0, 0, false, 4},     {0, 16, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b << " " << c.colour);
        Bitmap<DWORD> bitmap(640, 480);
        GamutPoint p = colourPoint(view, c.r, c.g, c.b);
        p.colourPoint = c.colour;
        plotPoint(bitmap, p, 1000, 1000);
        EXPECT_EQ(countPixels(bitmap, 0xffffff), c.white);
    }
}

TEST(GamutView, NothingIsWrittenOutsideThePicture) {
    // The picture is a view into a larger block whose border must stay.
    const DWORD guard = 0x123456;
    Bitmap<DWORD> block(660, 500);
    block.fill(guard);
    Bitmap<DWORD> picture = block.subBitmap(10, 10, 640, 480);
    picture.fill(0);

    GamutView view;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x, y, z;
        int distance, zoom;
        bool drawn;
    };
    const Case cases[] = {
        {0.99, 0.99, 0, 1000, 1000, true},        // the disc crosses no edge
        {-2.5, -1.875, 0, 1000, 1000, true},      // centre at (0, 0): the disc is cut
        {2.49, 1.87, 0, 1000, 1000, true},        // centre at (638, 479)
        {2.5, 0, 0, 1000, 1000, false},           // centre at 640: off the picture
        {1e300, 1e300, 0, 1000, 1000, false},     // far off: no integer for it
        {0.5, 0.5, -1, 100, 1000, false},         // at the eye: infinite projection
        {0.5, 0.5, -1.5, 100, 1000, false},       // behind the eye
        {0.5, 0.5, -0.9999999, 100, 1000, false}, // just in front: huge projection
        {nan, 0, 0, 1000, 1000, false},           {0, inf, 0, 1000, 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.x << "," << c.y << "," << c.z << " distance " << c.distance);
        picture.fill(0);
        GamutPoint p;
        p.red = p.green = p.blue = 200;
        p.x = c.x;
        p.y = c.y;
        p.z = c.z;
        p.colourPoint = true;
        plotPoint(picture, p, c.distance, c.zoom);
        EXPECT_EQ(countPixels(picture, rgb(200, 200, 200)) > 0, c.drawn);
        EXPECT_EQ(countPixels(block, guard), 660 * 500 - 640 * 480);
    }

    // A whole frame with the distance dragged small.
    view.distance = 20;
    for (int i = 0; i < 30; ++i)
        view.addPoint(i * 9, 255 - i * 8, 128);
    view.render(picture);
    EXPECT_EQ(countPixels(block, guard), 660 * 500 - 640 * 480);
}

TEST(GamutView, NearerPointsAreDrawnLast) {
    GamutView view;
    view.resetPoints();
    // Both project onto the centre; blue 0 lies nearer (z = -1).
    view.addPoint(128, 128, 0);
    view.addPoint(128, 128, 255);
    Bitmap<DWORD> bitmap(640, 480);
    view.render(bitmap);
    EXPECT_EQ(bitmap.pixel(320, 240), rgb(128, 128, 0));
    view.resetPoints();
    view.addPoint(128, 128, 255);
    view.addPoint(128, 128, 0);
    view.render(bitmap);
    EXPECT_EQ(bitmap.pixel(320, 240), rgb(128, 128, 0));
}

TEST(GamutView, MouseTurnsFlicksAndZooms) {
    GamutView view;
    // Right drag: distance follows x, zoom follows y.
    EXPECT_TRUE(view.mouse(100, 100, 2).capture);
    EXPECT_TRUE(view.mouse(110, 80, 2).redraw); // shown at once, spinning or not
    EXPECT_EQ(view.distance, 1010);
    EXPECT_EQ(view.zoom, 980);
    EXPECT_FALSE(view.mouse(110, 80, 2).redraw); // no move, nothing to show
    view.mouse(110, 80, 0);

    // Press and release without moving: no spin, no animation.
    EXPECT_TRUE(view.mouse(50, 50, 1).capture);
    GamutView::MouseResult release = view.mouse(50, 50, 0);
    EXPECT_FALSE(release.restartAnimation);
    EXPECT_FALSE(view.spinning());

    // A drag turns at once; releasing while moving flicks.
    view.mouse(50, 50, 1);
    GamutView::MouseResult move = view.mouse(60, 45, 1);
    EXPECT_TRUE(move.invalidate);
    EXPECT_FALSE(move.capture);
    EXPECT_DOUBLE_EQ(view.spinX, 0.1 * 0.95);
    EXPECT_DOUBLE_EQ(view.spinY, -0.05 * 0.95);
    EXPECT_NE(view.rotation[0][0], 1);
    EXPECT_TRUE(view.mouse(60, 45, 0).restartAnimation);

    // The spin dies down frame by frame and then stops.
    int frames = 0;
    while (view.spinning() && frames < 1000) {
        view.rotateStep();
        ++frames;
    }
    EXPECT_GT(frames, 10);
    EXPECT_LT(frames, 100);
    // The rotation stays a rotation (rows of unit length).
    for (const auto& row : view.rotation)
        EXPECT_NEAR(row[0] * row[0] + row[1] * row[1] + row[2] * row[2], 1, 1e-9);
}

TEST(GamutView, QuaternionProductOrder) {
    // a.multiply(b) is b (x) a: a quarter turn about y, then about x.
    const double h = std::sqrt(0.5);
    Quaternion a{h, 0, h, 0};
    Quaternion b{h, h, 0, 0};
    Quaternion p = a.multiply(b);
    // b (x) a = (0.5, 0.5, 0.5, 0.5); a (x) b would end in -0.5.
    EXPECT_NEAR(p.w, 0.5, 1e-12);
    EXPECT_NEAR(p.x, 0.5, 1e-12);
    EXPECT_NEAR(p.y, 0.5, 1e-12);
    EXPECT_NEAR(p.z, 0.5, 1e-12);
    double m[3][3];
    Quaternion().toMatrix(m);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(m[i][j], i == j ? 1 : 0);
}

} // namespace
