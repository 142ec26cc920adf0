#pragma once

#include "ntsc/colour_statistics.h"
#include "ntsc/gamut_view.h"
#include "toolkit/bitmap_window.h"

class AnimatedWindow;

// The rotating point cloud of the decoded colours in the RGB cube, 640 x 480.
// Each statistics pass refills its points; left drag turns the cube, a flick
// leaves it spinning (frames from the main window's animation), right drag
// changes distance and zoom.
class GamutWindow : public BitmapWindow, public GamutPointSink {
public:
    GamutWindow();

    // The animation that times the spin; this window becomes its target.
    void setAnimation(AnimatedWindow* animation);

    void create() override;
    // The picture's size (640 x 480 unless set); the cube is scaled to the width.
    void setPictureSize(int width, int height);
    bool mouse(int x, int y, int buttons) override;
    // Renders a frame (turning the cube while it spins, stopping the
    // animation once it has settled) and hands it in.
    void draw() override;
    // Renders the cube as it stands and hands the picture in.
    void render();
    void aboutToPaint() override;

    // GamutPointSink: the statistics pass.
    void resetPoints() override { view.resetPoints(); }
    void addPoint(double red, double green, double blue) override {
        view.addPoint(red, green, blue);
    }
    void pointsChanged() override;

    GamutView view;
    AnimatedWindow* animation = nullptr;
    Bitmap<DWORD> drawingBitmap;
};
