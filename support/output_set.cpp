/*
 * Collects output files with their writers, stale names and protected inputs, and puts the files
 * on disk in commit. add, removeStale and protect fill the lists; check reads them and changes
 * nothing. commit runs check, then makes two passes over the outputs: the first writes each one to
 * its own temporary, the second renames them into place, after which the stale files go. The
 * temporaries vector runs parallel to outputs, and a local Cleanup object shares it to remove
 * whatever is left when commit ends, by return or by throw.
 */
#include "support/output_set.h"

#include "support/encoding.h"
#include "support/exception.h"
#include "support/handle.h"
#include "support/handle_system.h"
#include "support/interrupt_cleanup.h"

#include <cerrno>
#include <random>

namespace {

#ifdef _WIN32
constexpr DWORD alreadyExists = 80; // ERROR_FILE_EXISTS
#else
constexpr DWORD alreadyExists = EEXIST;
#endif

// A name beside the final file, hidden on Linux, that no other run picks at the same time.
FileSystemObject temporaryBeside(const FileSystemObject& file, std::uint32_t number) {
    String name = "." + file.name() + "." + String(Hex(number, 8, false)) + ".tmp";
    using Named = FileSystemObject::NamedImplementation;
    // The same parent as the final file, so the rename in commit stays within one folder.
    return FileSystemObject(Reference<FileSystemObject::Implementation>(
        new Named(file.parent().implementation(), name)));
}

// An invalid handle means nothing is left to close, an invalid file that nothing is left to
// remove; commit resets each as it goes and Cleanup tests both.
struct Temporary {
    FileSystemObject file;
    NativeHandle handle = invalidNativeHandle();
};

// Removes what is left of the temporaries and lets the signals through again; runs on every
// way out of commit.
struct Cleanup {
    InterruptCleanup& interrupts;
    std::vector<Temporary>& temporaries;
    bool held = false;
    ~Cleanup() {
        for (Temporary& temporary : temporaries) {
            // Closed before it is removed: Windows by default does not delete a file that is still
            // open.
            if (temporary.handle != invalidNativeHandle())
                closeNativeHandle(temporary.handle);
            if (temporary.file.valid())
                removeNative(temporary.file.path());
        }
        if (held)
            interrupts.release();
    }
};

} // namespace

void OutputSet::add(const String& name, Writer writer) {
    outputs.push_back({name, userFileSystemObject(name, String("output file")), std::move(writer)});
}

void OutputSet::removeStale(const String& name) {
    stale.push_back(userFileSystemObject(name, String("output file")));
}

void OutputSet::protect(const FileSystemObject& file, const String& role) {
    inputs.push_back({file, role});
}

std::vector<String> OutputSet::names() const {
    std::vector<String> result;
    for (const Output& output : outputs)
        result.push_back(output.name);
    return result;
}

void OutputSet::check() const {
    auto refuse = [](const FileSystemObject& output, const Protected& input) {
        throw Exception("Output file " + messageText(output.path()) + " would replace the " +
                        input.role + " " + messageText(input.file.path()) +
                        "; choose another output name");
    };
    // The renames must not fail half-way: a folder in the place of an output would stop them
    // after the first files had been replaced.
    for (const Output& output : outputs) {
        if (isDirectoryName(output.file.path()))
            throw Exception("Output file " + messageText(output.file.path()) +
                            " is a folder; choose another output name");
    }
    for (const Protected& input : inputs) {
        if (!input.file.valid())
            continue;
        for (const Output& output : outputs) {
            // Equal objects cover a file that need not exist yet; sameExistingFile covers two
            // names of one file, such as a hard link.
            if (output.file == input.file ||
                sameExistingFile(output.file.path(), input.file.path()))
                refuse(output.file, input);
        }
        for (const FileSystemObject& file : stale) {
            if (file == input.file || sameExistingFile(file.path(), input.file.path()))
                refuse(file, input);
        }
    }
}

void OutputSet::commit() {
    check();
    InterruptCleanup interrupts;
    std::vector<Temporary> temporaries;
    temporaries.reserve(outputs.size());
    // Declared after what it refers to, so it is destroyed first, while interrupts and temporaries
    // still exist.
    Cleanup cleanup{interrupts, temporaries};
    std::random_device random;

    for (const Output& output : outputs) {
        Temporary temporary;
        // Held between creating the file and registering it, so that no signal can leave it.
        interrupts.hold();
        // A new number is tried only while the name is taken, at most 100 times. A failed attempt
        // never enters temporaries, so Cleanup cannot delete a file that belongs to another run.
        for (int attempt = 0; attempt < 100; ++attempt) {
            temporary.file = temporaryBeside(output.file, random());
            temporary.handle = createNativeExclusive(temporary.file.path());
            if (temporary.handle != invalidNativeHandle() || lastError() != alreadyExists)
                break;
        }
        if (temporary.handle == invalidNativeHandle()) {
            // Read before release, which may change the last error.
            DWORD code = lastError();
            interrupts.release();
            throw systemErrorException("Opening file " + messageText(output.file.path()), code);
        }
        interrupts.add(temporary.file.path());
        temporaries.push_back(temporary);
        interrupts.release();

        Temporary& current = temporaries.back();
        output.writer(Handle(current.handle, output.file));
        if (!flushNative(current.handle)) {
            DWORD code = lastError();
            throw systemErrorException("Writing file " + messageText(output.file.path()), code);
        }
        // Marked as closed before the call, so that a failed close is not followed by a second one
        // in Cleanup.
        NativeHandle handle = current.handle;
        current.handle = invalidNativeHandle();
        if (!closeNativeHandle(handle)) {
            DWORD code = lastError();
            throw systemErrorException("Closing file " + messageText(output.file.path()), code);
        }
    }

    // Every file is complete: the renames, and the removal of stale companions, as one step
    // that no signal splits.
    interrupts.hold();
    // From here Cleanup does the release, also when a rename or removal throws.
    cleanup.held = true;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const FileSystemObject& final = outputs[i].file;
        if (!renameNative(temporaries[i].file.path(), final.path())) {
            DWORD code = lastError();
            throw systemErrorException("Renaming " + messageText(temporaries[i].file.path()) +
                                           " to " + messageText(final.path()),
                                       code);
        }
        // The temporary's name is gone now, and an invalid file makes Cleanup skip it. If the
        // second of three renames fails, Cleanup removes temporaries 1 and 2 and skips 0.
        temporaries[i].file = FileSystemObject();
    }
    for (const FileSystemObject& file : stale) {
        if (!removeNative(file.path())) {
            DWORD code = lastError();
            throw systemErrorException("Removing file " + messageText(file.path()), code);
        }
    }
    for (const Output& output : outputs)
        flushDirectory(output.file.parent().path());
}
