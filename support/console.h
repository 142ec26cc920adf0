// Console: the file-system object that stands for standard output in messages ("(console)").
#pragma once

#include "support/file_system_object.h"

class Console : public FileSystemObject {
public:
    class Implementation : public FileSystemObject::Implementation {
    public:
        Reference<FileSystemObject::Implementation> parent() const override;
        // Name and path are the same fixed text, because this object stands for no real file.
        String name() const override { return path(); }
        String path() const override { return String("(console)"); }
        bool isRoot() const override { return false; }
        // Consoles compare equal to one another, so they must share one hash value; a constant
        // gives them that.
        int hash() const override { return 27; }
        int compare(const FileSystemObject::Implementation* other) const override;
        char separator() const override;
    };

    Console();
};
