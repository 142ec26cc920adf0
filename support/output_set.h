// OutputSet: the files of one run, written as a set. Either every file appears under its name
// with its complete contents, or (on any failure, and when the process is interrupted by
// SIGINT, SIGTERM or SIGHUP while writing) every earlier file of those names stays as it was
// and no temporary file is left behind.
//
// Each file is written to a temporary file in its own folder, every write, the flush to the
// disk and the close checked; only when all of them are complete are they renamed into place,
// in the order they were added, with the interrupting signals held off until the last rename.
// Files named as stale are removed in that same step, after the renames, so a consumer never
// finds a new file beside a stale companion from an earlier run.
//
// The messages name the final files, with the system's own text: "Writing file x_out.dat : No
// space left on device". Writers see a Handle whose file is the final one, so their messages
// name it too.
#pragma once

#include "support/file_system_object.h"
#include "support/string.h"

#include <functional>
#include <vector>

class OutputSet {
public:
    using Writer = std::function<void(const Handle& file)>;

    // A file of the set (a name as the user gives it, relative to the current directory) and
    // the code that writes its contents.
    void add(const String& name, Writer writer);
    // A file of the same family that this run does not write: removed with the renames.
    void removeStale(const String& name);
    // A file the set must never replace (an input of the same run). check() and commit() refuse
    // with path + " is an input of this run; choose another output name".
    void protect(const FileSystemObject& file, const String& role);

    // Throws when an output would replace a protected file or is the name of a folder. Cheap:
    // call it before long work (commit calls it again).
    void check() const;
    // Writes, flushes, closes and renames every file. Throws the first failure, after removing
    // every temporary file; earlier files of those names are then untouched.
    void commit();

    // The names as added, in order.
    std::vector<String> names() const;

private:
    struct Output {
        String name;
        FileSystemObject file;
        Writer writer;
    };
    struct Protected {
        FileSystemObject file;
        String role;
    };
    std::vector<Output> outputs;
    std::vector<FileSystemObject> stale;
    std::vector<Protected> inputs;
};
