// BitmapFileFormat<T>: a picture file format that loads and saves Bitmap<T>. Make one, call one
// operation and let it go; it holds no state besides its count.
#pragma once

#include "support/bitmap.h"
#include "support/file_system_object.h"
#include "support/reference_counted.h"

template <class T> class BitmapFileFormat {
public:
    class Implementation : public ReferenceCounted {
    public:
        // Writes the whole bitmap to the file, creating or replacing it.
        virtual void save(const Bitmap<T>& bitmap, const FileSystemObject& file) = 0;
        // A new bitmap of the picture's size (fresh storage) filled from the file.
        virtual Bitmap<T> load(const FileSystemObject& file) = 0;
    };

    void save(const Bitmap<T>& bitmap, const FileSystemObject& file) const {
        format->save(bitmap, file);
    }
    Bitmap<T> load(const FileSystemObject& file) const { return format->load(file); }

protected:
    explicit BitmapFileFormat(Implementation* implementation) : format(implementation) {}

private:
    Reference<Implementation> format;
};
