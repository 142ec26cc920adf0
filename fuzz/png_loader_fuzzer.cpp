// The PNG loader on any bytes: every input loads or throws an Exception, never reads or writes
// out of bounds, never leaks, and a loaded picture has the size its rows were read for.
#include "support/exception.h"
#include "support/png_file_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

// The loader reads regular files only: each input goes to one file of this process.
const std::string& scratchName() {
    static const std::string name = "/tmp/torvane-fuzz-png-" + std::to_string(getpid()) + ".png";
    return name;
}

template <class T> void load(const FileSystemObject& file) {
    try {
        Bitmap<T> picture = PNGFileFormat<T>().load(file);
        if (picture.width() <= 0 || picture.height() <= 0 || picture.width() > largestPictureSide ||
            picture.height() > largestPictureSide)
            __builtin_trap();
        // Touch every pixel, so that a row the loader never filled shows under the sanitizer.
        unsigned sum = 0;
        for (int y = 0; y < picture.height(); ++y) {
            const Byte* row = reinterpret_cast<const Byte*>(picture.row(y));
            for (std::size_t i = 0; i < sizeof(T) * picture.width(); ++i)
                sum += row[i];
        }
        volatile unsigned keep = sum;
        (void)keep;
    } catch (const Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* out = std::fopen(scratchName().c_str(), "wb");
    if (out == nullptr)
        return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    FileSystemObject file{String(scratchName())};
    load<Vector3<Byte>>(file);
    load<DWORD>(file);
    return 0;
}
