// Fitting a picture of any size into the frame the card shows. The frame always fills a 4:3
// screen, so its pixels are not square: a 640 x 200 frame has pixels 0.417 as wide as tall,
// a 320 x 200 one 0.833. A picture's own pixels are taken as square.
#pragma once

#include "support/bitmap.h"
#include "support/types.h"
#include "support/vector3.h"

#include <string_view>

// automatic: leave a picture alone when the size rules already make it scannable, else contain
// (the front ends decide, since they know the size rules); off: never resample; contain: the
// picture's whole shape inside the frame, black bars where it does not reach; cover: fill the
// frame, the picture's centre kept and the rest cut; stretch: fill the frame, shape ignored.
enum class FitMode { automatic, off, contain, cover, stretch };

struct FrameSize {
    int width = 640;
    int height = 200;
};

// The largest frame: 912 samples by 262 lines after the size rules, which halve taller
// pictures, so up to 524 lines go in.
constexpr int largestFrameWidth = 912;
constexpr int largestFrameHeight = 524;

// The display's shape, width over height.
constexpr double displayAspect = 4.0 / 3.0;

// "auto", "off", "contain", "cover", "stretch"; false for anything else.
bool parseFitMode(std::string_view text, FitMode& mode);
const char* fitModeName(FitMode mode);

// "WxH" (also "WXH"), W from 1 to largestFrameWidth, H from 1 to largestFrameHeight.
bool parseFrameSize(std::string_view text, FrameSize& size);

// The part of the frame, in frame pixels, that the picture covers in contain mode (centred).
struct FitRectangle {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
FitRectangle containedRectangle(int pictureWidth, int pictureHeight, FrameSize frame);

// The picture brought to frame.width x frame.height pixels as mode says (contain, cover or
// stretch; the other modes are the caller's). Resampled in linear light (sRGB decoded, filtered,
// encoded again) with stb_image_resize's filters: Mitchell-Netravali where the picture shrinks,
// Catmull-Rom where it grows.
Bitmap<Vector3<Byte>> fitPicture(const Bitmap<Vector3<Byte>>& picture, FitMode mode,
                                 FrameSize frame);
