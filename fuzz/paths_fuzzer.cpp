// Both path syntaxes on any name: it parses or throws an Exception, and the path text of what
// it parses names the same object when parsed again.
#include "support/exception.h"
#include "support/file_system_object.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

FileSystemObject relativeTo(PathSyntax syntax) {
    using Named = FileSystemObject::NamedImplementation;
    using Object = Reference<FileSystemObject::Implementation>;
    FileSystemObject root = syntax == PathSyntax::windows ? FileSystemObject(DriveRootDirectory(2))
                                                          : RootDirectory(syntax);
    return FileSystemObject(Object(new Named(root.implementation(), String("work"))));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    PathSyntax syntax = data[0] & 1 ? PathSyntax::windows : PathSyntax::slash;
    String name(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    FileSystemObject base = relativeTo(syntax);
    FileSystemObject parsed;
    try {
        parsed = parseFileSystemObject(name, base, syntax);
    } catch (const Exception&) {
        // Every refusal has words for the user, whatever the bytes.
        String reason = invalidPathReason(name, syntax);
        (void)reason;
        return 0;
    }
    if (!parsed.valid())
        __builtin_trap();
    String text = parsed.path();
    // The root of the current drive is the one object whose path text is empty.
    if (text.empty() && parsed.isRoot())
        return 0;
    FileSystemObject again = parseFileSystemObject(text, base, syntax);
    if (!(again == parsed) || !(again.path() == text))
        __builtin_trap();
    return 0;
}
