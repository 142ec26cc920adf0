#pragma once

// The geometry of the gamut view, without a window: the point cloud of
// decoded colours inside the outline of the RGB cube, its rotation by a
// quaternion, the mouse's turning, flicking and zooming, and the perspective
// plot into a 32-bit picture. The gamut window holds one and shows it.

#include "ntsc/quaternion.h"
#include "support/bitmap.h"
#include "support/types.h"

#include <vector>

struct GamutPoint {
    double red = 0, green = 0, blue = 0; // 0 to 255 scale, not clamped
    double x = 0, y = 0, z = 0;          // after rotation, in cube units
    bool colourPoint = false;            // a decoded colour (a disc), not the outline (a pixel)
};

// Plots one point centred on its projection: f = zoom / 100 / (distance /
// 100 + z), scaled by a fifth of the width about the centre. A point whose
// centre is not finite (at the eye) or falls outside the picture is skipped;
// behind the eye the view is mirrored. Of the rest only the pixels inside
// the picture are written.
void plotPoint(const Bitmap<DWORD>& bitmap, const GamutPoint& point, int distance, int zoom);

class GamutView {
public:
    // What the window must do after a mouse message.
    struct MouseResult {
        bool capture = false;          // capture the mouse
        bool redraw = false;           // render the picture anew (distance or zoom changed)
        bool invalidate = false;       // the orientation changed
        bool restartAnimation = false; // a flick: set the cube spinning
    };

    GamutView() { resetPoints(); }

    // Back to the 1212 points of the cube outline.
    void resetPoints();
    // Adds a decoded colour.
    void addPoint(double red, double green, double blue);

    // Turns the orientation by the spin and lets the spin die down.
    void rotateStep();
    // The spin is still worth another frame.
    bool spinning() const { return spinX * spinX + spinY * spinY >= 1e-6; }
    void transformPoint(GamutPoint& point) const;
    // Clears the picture to black and plots every point, far ones first.
    void render(Bitmap<DWORD> bitmap);

    // Left drag turns, a left release while moving flicks, right drag
    // changes distance (horizontally) and zoom (vertically). buttons: 1
    // left, 2 right.
    MouseResult mouse(int x, int y, int buttons);

    static constexpr int width = 640;
    static constexpr int height = 480;
    static constexpr int outlinePoints = 1212;

    Quaternion orientation;
    double rotation[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The first pointCount are valid; the storage is kept between passes.
    std::vector<GamutPoint> points;
    int pointCount = 0;
    int lastX = 0;
    int lastY = 0;
    int distance = 1000;
    int zoom = 1000;
    bool leftDragging = false;
    bool rightDragging = false;
    double spinX = 0;
    double spinY = 0;

private:
    void add(const GamutPoint& point);
    std::vector<const GamutPoint*> order; // drawing order, reused
};
