/*
 * Turns WebP bytes into a colour bitmap with libwebp. The header is read first, and it decides the
 * route: an animation goes to the animation decoder, which hands over a full canvas, while a still
 * picture is decoded straight into a buffer sized from the header. Both routes pass
 * checkDecodedSize and end in pictureFromRGBA with four bytes a pixel. Failures leave as an
 * Exception naming the path.
 */
#include "picture/webp_decoder.h"

#include "picture/decoded_picture.h"
#include "support/exception.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <memory>
#include <vector>

namespace {

const char* statusText(VP8StatusCode status) {
    switch (status) {
    case VP8_STATUS_OK:
        return "no error";
    case VP8_STATUS_OUT_OF_MEMORY:
        return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
        return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
        return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return "unsupported feature";
    case VP8_STATUS_SUSPENDED:
        return "decoding suspended";
    case VP8_STATUS_USER_ABORT:
        return "decoding aborted";
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return "not enough data";
    }
    return "unknown error";
}

// Owns the decoder, so that every throw in firstFrame after its creation still deletes it. The
// null check covers a creation that failed.
struct AnimationDecoder {
    WebPAnimDecoder* decoder = nullptr;
    ~AnimationDecoder() {
        if (decoder != nullptr)
            WebPAnimDecoderDelete(decoder);
    }
};

// The first frame of an animation, drawn on the animation's canvas as a player shows it.
Bitmap<Vector3<Byte>> firstFrame(const Byte* data, std::size_t size, const String& path) {
    WebPData input = {data, size};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        throw Exception(readingError(path, "libwebp version mismatch"));
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    AnimationDecoder animation;
    animation.decoder = WebPAnimDecoderNew(&input, &options);
    if (animation.decoder == nullptr)
        throw Exception(readingError(path, "broken animation"));
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(animation.decoder, &info))
        throw Exception(readingError(path, "broken animation"));
    checkDecodedSize(path, info.canvas_width, info.canvas_height);
    uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderHasMoreFrames(animation.decoder) ||
        !WebPAnimDecoderGetNext(animation.decoder, &frame, &timestamp))
        throw Exception(readingError(path, "broken animation frame"));
    // The frame's memory belongs to the decoder, so the bitmap has to be built here, before
    // animation goes out of scope and deletes it.
    return pictureFromRGBA(frame, static_cast<int>(info.canvas_width),
                           static_cast<int>(info.canvas_height));
}

} // namespace

Bitmap<Vector3<Byte>> decodeWebP(const Byte* data, std::size_t size, const String& path) {
    WebPBitstreamFeatures features;
    VP8StatusCode status = WebPGetFeatures(data, size, &features);
    if (status != VP8_STATUS_OK)
        throw Exception(readingError(path, statusText(status)));
    if (features.has_animation)
        return firstFrame(data, size, path);
    checkDecodedSize(path, features.width, features.height);

    int width = features.width;
    int height = features.height;
    // Rows are packed without padding: a width of 100 gives a stride of 400 bytes.
    std::size_t rowBytes = std::size_t(width) * 4;
    std::vector<Byte> pixels(rowBytes * std::size_t(height));
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        throw Exception(readingError(path, "libwebp version mismatch"));
    config.output.colorspace = MODE_RGBA;
    // libwebp writes into pixels and allocates no output of its own. The buffer must therefore
    // keep its size and place until the decoding is over.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = pixels.data();
    config.output.u.RGBA.stride = static_cast<int>(rowBytes);
    config.output.u.RGBA.size = pixels.size();
    status = WebPDecode(data, size, &config);
    // Called before the status is looked at, so that failure releases too. External memory is left
    // alone, and pixels stays valid for the return below.
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        throw Exception(readingError(path, statusText(status)));
    return pictureFromRGBA(pixels.data(), width, height);
}
