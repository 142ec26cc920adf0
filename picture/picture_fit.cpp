/*
 * Reads the fit mode and the frame size from text and resamples a picture into a frame whose
 * pixels need not be square. Contain and cover both start from relativeAspect: contain shrinks the
 * destination rectangle inside the frame, cover shrinks the region taken from the source. The
 * remaining modes map the whole picture onto the whole frame. Only resample calls
 * stb_image_resize.
 */
#include "picture/picture_fit.h"

#include "support/exception.h"

#include "stb_image_resize.h"

#include <algorithm>
#include <charconv>
#include <cmath>

static_assert(sizeof(Vector3<Byte>) == 3,
              "RGB pixels are three bytes, as the resampler reads them");

namespace {

// Indexed by FitMode's value in both directions, so the order must match the enum. The views come
// from literals, so data() is null-terminated as fitModeName needs.
constexpr std::string_view fitModeNames[] = {"auto", "off", "contain", "cover", "stretch"};

bool parseDimension(std::string_view text, int highest, int& value) {
    // from_chars refuses a leading space and reports overflow; rest == end refuses trailing
    // characters. A negative number parses, then fails the range test.
    const char* end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && rest == end && value >= 1 && value <= highest;
}

// Resamples the region [s0, s1] x [t0, t1] (fractions of the source's width and height) of
// source into destination, in linear light.
void resample(const Bitmap<Vector3<Byte>>& source, const Bitmap<Vector3<Byte>>& destination,
              float s0, float t0, float s1, float t1) {
    int done = stbir_resize_region(
        source.data(), source.width(), source.height(), source.stride(), destination.data(),
        destination.width(), destination.height(), destination.stride(), STBIR_TYPE_UINT8, 3,
        STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT,
        STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_SRGB, nullptr, s0, t0, s1, t1);
    if (!done)
        throw outOfMemoryException();
}

// The picture's shape against the frame's: > 1 when the picture is the wider of the two.
double relativeAspect(int pictureWidth, int pictureHeight) {
    return (double(pictureWidth) / double(pictureHeight)) / displayAspect;
}

} // namespace

bool parseFitMode(std::string_view text, FitMode& mode) {
    for (std::size_t i = 0; i < std::size(fitModeNames); ++i) {
        if (text == fitModeNames[i]) {
            mode = static_cast<FitMode>(i);
            return true;
        }
    }
    return false;
}

const char* fitModeName(FitMode mode) {
    return fitModeNames[static_cast<int>(mode)].data();
}

bool parseFrameSize(std::string_view text, FrameSize& size) {
    std::size_t cross = text.find_first_of("xX");
    if (cross == std::string_view::npos)
        return false;
    // Parsed aside, so that size keeps its old value when either half is refused.
    FrameSize parsed;
    if (!parseDimension(text.substr(0, cross), largestFrameWidth, parsed.width) ||
        !parseDimension(text.substr(cross + 1), largestFrameHeight, parsed.height))
        return false;
    size = parsed;
    return true;
}

FitRectangle containedRectangle(int pictureWidth, int pictureHeight, FrameSize frame) {
    double relative = relativeAspect(pictureWidth, pictureHeight);
    FitRectangle r;
    // For 10000 x 1 on 640 x 200, relative is 7500 and 200 / 7500 rounds to 0; the clamp makes it
    // one line, and y becomes 199 / 2 = 99.
    if (relative >= 1) {
        r.width = frame.width;
        r.height =
            std::clamp(static_cast<int>(std::lround(frame.height / relative)), 1, frame.height);
    } else {
        r.height = frame.height;
        r.width = std::clamp(static_cast<int>(std::lround(frame.width * relative)), 1, frame.width);
    }
    r.x = (frame.width - r.width) / 2;
    r.y = (frame.height - r.height) / 2;
    return r;
}

Bitmap<Vector3<Byte>> fitPicture(const Bitmap<Vector3<Byte>>& picture, FitMode mode,
                                 FrameSize frame) {
    Bitmap<Vector3<Byte>> result(frame.width, frame.height);
    // A zero height would divide by zero in relativeAspect; an empty picture gives a black frame
    // instead.
    if (picture.width() <= 0 || picture.height() <= 0)
        return result;
    if (mode == FitMode::contain) {
        // The new bitmap is zeroed: the bars are black already.
        FitRectangle r = containedRectangle(picture.width(), picture.height(), frame);
        resample(picture, result.subBitmap(r.x, r.y, r.width, r.height), 0, 0, 1, 1);
    } else if (mode == FitMode::cover) {
        double relative = relativeAspect(picture.width(), picture.height());
        // Half the excess goes from each side: a 1200 x 300 picture has relative 3, so s = (1 -
        // 1/3) / 2 = 1/3 and the middle third is kept.
        float s = relative > 1 ? float((1 - 1 / relative) / 2) : 0;
        float t = relative < 1 ? float((1 - relative) / 2) : 0;
        resample(picture, result, s, t, 1 - s, 1 - t);
    } else {
        resample(picture, result, 0, 0, 1, 1);
    }
    return result;
}
