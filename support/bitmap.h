// Bitmap<T>: a view (size, top-left pointer, row stride in bytes) onto counted, zeroed pixel
// storage. Copies and sub-bitmaps share the pixels; nothing is copied on write, so writing
// through one view is seen by every other view of the same storage. The empty bitmap has all
// five fields zero.
#pragma once

#include "support/exception.h"
#include "support/reference_counted.h"
#include "support/string.h"

#include <cstdint>
#include <limits>

template <class T> class Bitmap {
public:
    // One allocation: the count and byte count, then the zeroed pixel bytes.
    class Implementation : public ReferenceCountedArray<Implementation, unsigned char> {};

    Bitmap() : width_(0), height_(0), data_(nullptr), stride_(0) {}
    // A new zeroed block of width x height pixels. Sizes whose byte count does not fit the
    // signed 32-bit sizes used throughout are refused with an Exception, before allocating.
    Bitmap(int width, int height) : width_(width), height_(height) {
        if (width < 0 || height < 0 ||
            static_cast<std::int64_t>(width) * height * static_cast<std::int64_t>(sizeof(T)) >
                std::numeric_limits<std::int32_t>::max()) {
            throw Exception("Bitmap of " + String(Decimal(width)) + " by " +
                            String(Decimal(height)) + " pixels is too large");
        }
        stride_ = width * static_cast<int>(sizeof(T));
        storage_ = Implementation::create(stride_ * height);
        data_ = reinterpret_cast<T*>(storage_->elements());
    }

    // The rectangle at (x, y) of size w x h of this view, sharing storage and stride. The
    // caller keeps it inside the view.
    Bitmap subBitmap(int x, int y, int w, int h) const {
        Bitmap result(*this);
        result.width_ = w;
        result.height_ = h;
        result.data_ = pixelAddress(x, y);
        return result;
    }

    // Sets every pixel of this view; pixels of the storage outside the view stay as they are.
    void fill(const T& value) {
        for (int y = 0; y < height_; ++y) {
            T* p = row(y);
            for (int x = 0; x < width_; ++x)
                p[x] = value;
        }
    }

    // Copies the pixels of this view's size from the top left of other, which is at least as
    // large; each side uses its own stride.
    void copyFrom(const Bitmap& other) {
        for (int y = 0; y < height_; ++y) {
            T* destination = row(y);
            const T* source = other.row(y);
            for (int x = 0; x < width_; ++x)
                destination[x] = source[x];
        }
    }

    int width() const { return width_; }
    int height() const { return height_; }
    // The top-left pixel. Pixels are shared, so a const view still writes through.
    T* data() const { return data_; }
    // Bytes from the start of one row to the start of the next.
    int stride() const { return stride_; }
    T* row(int y) const {
        return reinterpret_cast<T*>(reinterpret_cast<Byte*>(data_) +
                                    static_cast<std::ptrdiff_t>(y) * stride_);
    }
    // No bounds test, like the rest of the pixel access.
    T& pixel(int x, int y) const { return *pixelAddress(x, y); }
    const Reference<Implementation>& storage() const { return storage_; }

private:
    T* pixelAddress(int x, int y) const { return row(y) + x; }

    int width_;
    int height_;
    Reference<Implementation> storage_;
    T* data_;
    int stride_;
};
