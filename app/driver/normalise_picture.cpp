/*
 * Brings a picture to the model's proportions in a fixed order, first the height and then the
 * width, each step making a new bitmap only when its rule applies. normalisedSizeScans works out
 * the same two rules on the numbers alone, so a change to either rule has to be made in both
 * places.
 */
#include "app/driver/normalise_picture.h"

Bitmap<Vector3<Byte>> halveHeight(const Bitmap<Vector3<Byte>>& picture) {
    Bitmap<Vector3<Byte>> result(picture.width(), picture.height() / 2);
    for (int y = 0; y < result.height(); ++y) {
        const Vector3<Byte>* upper = picture.row(2 * y);
        const Vector3<Byte>* lower = picture.row(2 * y + 1);
        Vector3<Byte>* out = result.row(y);
        for (int x = 0; x < result.width(); ++x) {
            // The bytes are added as int, so 255 + 254 = 509 doesn't wrap before the shift makes
            // it 254.
            out[x] = Vector3<Byte>(static_cast<Byte>((upper[x].x + lower[x].x) >> 1),
                                   static_cast<Byte>((upper[x].y + lower[x].y) >> 1),
                                   static_cast<Byte>((upper[x].z + lower[x].z) >> 1));
        }
    }
    return result;
}

Bitmap<Vector3<Byte>> doubleWidth(const Bitmap<Vector3<Byte>>& picture) {
    Bitmap<Vector3<Byte>> result(picture.width() * 2, picture.height());
    for (int y = 0; y < result.height(); ++y) {
        const Vector3<Byte>* in = picture.row(y);
        Vector3<Byte>* out = result.row(y);
        for (int x = 0; x < picture.width(); ++x) {
            out[2 * x] = in[x];
            out[2 * x + 1] = in[x];
        }
    }
    return result;
}

Bitmap<Vector3<Byte>> normalisePicture(const Bitmap<Vector3<Byte>>& picture) {
    Bitmap<Vector3<Byte>> result = picture;
    if (result.height() > tallestPicture)
        result = halveHeight(result);
    if (result.width() <= widestDoubled)
        result = doubleWidth(result);
    return result;
}

bool normalisedSizeScans(int width, int height) {
    int samples = width <= widestDoubled ? 2 * width : width;
    int lines = height > tallestPicture ? height / 2 : height;
    return samples <= widestScanned && lines <= tallestScanned;
}
