// The Console object that stands for standard output in messages.
#include "support/console.h"

Console::Console()
    : FileSystemObject(Reference<FileSystemObject::Implementation>(new Implementation())) {}

// The console sits directly under the root directory, whose separator it also uses.
Reference<FileSystemObject::Implementation> Console::Implementation::parent() const {
    return RootDirectory().implementation();
}

int Console::Implementation::compare(const FileSystemObject::Implementation* other) const {
    // Two separate console objects are equal; anything else, null included, gives 1, which tells
    // inequality but no order.
    return dynamic_cast<const Console::Implementation*>(other) != nullptr ? 0 : 1;
}

char Console::Implementation::separator() const {
    return RootDirectory().implementation()->separator();
}
