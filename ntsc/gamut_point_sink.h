#pragma once

// Receives the decoded colours of every statistics pass: the gamut window.
class GamutPointSink {
public:
    // Back to the cube outline only.
    virtual void resetPoints() = 0;
    // One decoded colour, 0 to 255 scale, not clamped.
    virtual void addPoint(double red, double green, double blue) = 0;
    // The pass is complete: redraw.
    virtual void pointsChanged() = 0;

protected:
    ~GamutPointSink() = default;
};
