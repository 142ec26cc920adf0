// PNGFileFormat<T>: PNG files to and from Bitmap<T>, through libpng and the support library's
// handles. Instantiated for Vector3<Byte> (red, green, blue bytes) and DWORD (0x00RRGGBB).
//
// Loading accepts every PNG that libpng reads: palette and low bit depths are expanded, 16-bit
// samples cut to 8 bits, greyscale spread to RGB, and alpha (including palette transparency)
// composited over black, so a fully transparent pixel is black. libpng's warnings (colour
// profiles and the like) are ignored. A picture too large for the program's 32-bit sizes is
// refused before anything is allocated, and so is a file too short to hold the picture its header
// claims (deflate shrinks nothing more than about 1032 to 1). libpng may allocate at most 8 MB
// for any one ancillary chunk. Only regular files are read.
//
// Messages: "End of file reading file " + path (fewer than 8 bytes, or the file ends inside the
// picture); path + " is not a .png file"; path + " is not a regular file"; path + " is too
// large (W by H pixels): pictures may be at most 16384 pixels wide and high, ...";
// "Error reading: " + path + ": " + libpng's text for a broken file; "Error writing: " + path +
// ": " + libpng's text when libpng refuses to write; the file and handle messages otherwise.
#pragma once

#include "support/bitmap.h"
#include "support/bitmap_file_format.h"
#include "support/file_system_object.h"
#include "support/types.h"
#include "support/vector3.h"

#include <cstdint>

template <class T> class PNGFileFormat : public BitmapFileFormat<T> {
public:
    class Implementation : public BitmapFileFormat<T>::Implementation {
    public:
        void save(const Bitmap<T>& bitmap, const FileSystemObject& file) override;
        Bitmap<T> load(const FileSystemObject& file) override;
    };

    PNGFileFormat() : BitmapFileFormat<T>(new Implementation()) {}

    // Writes the bitmap to a handle open for writing (an output set's temporary file, say);
    // the messages name the handle's file.
    static void save(const Bitmap<T>& bitmap, const Handle& handle);
    using BitmapFileFormat<T>::save;
};

extern template class PNGFileFormat<Vector3<Byte>>;
extern template class PNGFileFormat<DWORD>;

// Whether a picture of this size can go through the whole program: every plane made from it
// (padded by some columns, doubled in both directions for display, 4 bytes a pixel) must fit in
// signed 32-bit byte counts. The rule is (width + 16) x (height + 16) x 16 < 2^31.
bool pictureSizeFits(std::uint32_t width, std::uint32_t height);

// The largest picture side the loader takes, far above any screen: a wider or higher file is
// refused from its header, before anything is allocated for it.
constexpr int largestPictureSide = 16384;
