/*
 * Runs OutputSet on real files in a new temporary folder and compares the folder's whole listing
 * with what it should hold. Because the listing takes in every entry, one comparison shows both
 * that the final files have the right contents and that no temporary is left. The tests cover a
 * successful commit, failures before and during writing, a hard link to an input, signals that end
 * the process and a full disk.
 */
#include "support/output_set.h"

#include "support/exception.h"
#include "support/handle.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

class OutputSetTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = fs::temp_directory_path() / "torvane-outputs-XXXXXX";
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable
        // string; afterwards it holds the real folder name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    String name(const std::string& file) const { return String((folder / file).string()); }
    void put(const std::string& file, const std::string& text) const {
        std::ofstream(folder / file, std::ios::binary) << text;
    }
    // Every file in the folder with its contents, temporaries included.
    std::map<std::string, std::string> listing() const {
        std::map<std::string, std::string> files;
        // Does not descend into subfolders. A subfolder is still listed, with empty text, because
        // nothing can be read from it as a file.
        for (const auto& entry : fs::directory_iterator(folder)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            files[entry.path().filename().string()] = text.str();
        }
        return files;
    }
    // The text is copied into the lambda, since the writer runs only later, inside commit, when
    // the argument may be gone.
    static OutputSet::Writer writes(const std::string& text) {
        return
            [text](const Handle& file) { file.write(text.data(), static_cast<int>(text.size())); };
    }

    fs::path folder;
};

TEST_F(OutputSetTest, CommitReplacesEveryFileAndRemovesTheStaleOne) {
    put("a_out.png", "old png");
    put("a_out.palettes", "old palettes");
    OutputSet outputs;
    outputs.add(name("a_out.png"), writes("new png"));
    outputs.add(name("a_out.dat"), writes(""));
    outputs.removeStale(name("a_out.palettes"));
    // A stale name that does not exist must not make commit fail.
    outputs.removeStale(name("never_there"));
    outputs.commit();
    std::map<std::string, std::string> expected = {{"a_out.png", "new png"}, {"a_out.dat", ""}};
    // a_out.dat must appear although its writer writes no bytes.
    EXPECT_EQ(listing(), expected);
    EXPECT_EQ(outputs.names(), (std::vector<String>{name("a_out.png"), name("a_out.dat")}));
}

TEST_F(OutputSetTest, AnyFailureLeavesEveryEarlierFileAsItWas) {
    put("a_out.png", "old png");
    put("a_out.dat", "old dat");
    put("a_out.palettes", "old palettes");
    fs::create_directories(folder / "folder_out.dat");
    // Taken once for all cases: each must leave the folder exactly so, because the next one starts
    // from it.
    auto before = listing();
    struct Case {
        const char* what;
        std::function<void(OutputSet&)> build;
        std::string message;
    } cases[] = {
        {"writer fails",
         [&](OutputSet& s) {
             s.add(name("a_out.png"), writes("new png"));
             // The second writer throws when the first temporary is already complete, so commit
             // has a finished file to remove as well as an open one.
             s.add(name("a_out.dat"), [](const Handle&) { throw Exception(String("no pixels")); });
             s.removeStale(name("a_out.palettes"));
         },
         "no pixels"},
        {"standard failure",
         [&](OutputSet& s) {
             s.add(name("a_out.png"), writes("new png"));
             s.add(name("a_out.dat"), [](const Handle&) { throw std::runtime_error("boom"); });
         },
         "boom"},
        {"a folder in the way",
         [&](OutputSet& s) {
             s.add(name("a_out.png"), writes("new png"));
             s.add(name("folder_out.dat"), writes("x"));
         },
         "Output file " + (folder / "folder_out.dat").string() +
             " is a folder; choose another output name"},
        {"an input in the way",
         [&](OutputSet& s) {
             s.add(name("a_out.png"), writes("new png"));
             s.add(name("a_out.dat"), writes("x"));
             s.protect(FileSystemObject(name("a_out.dat")), String("input picture"));
         },
         "Output file " + (folder / "a_out.dat").string() + " would replace the input picture " +
             (folder / "a_out.dat").string() + "; choose another output name"},
        {"a stale name that is an input",
         [&](OutputSet& s) {
             // b_out.png does not exist beforehand, so the refusal must also leave no new file
             // behind.
             s.add(name("b_out.png"), writes("x"));
             s.removeStale(name("a_out.palettes"));
             s.protect(FileSystemObject(name("a_out.palettes")), String("input picture"));
         },
         "would replace the input picture"},
        {"no such folder",
         [&](OutputSet& s) {
             s.add(name("a_out.png"), writes("new png"));
             // check accepts this name; creating the temporary then fails, with an error other
             // than a taken name, so there is no second attempt.
             s.add(name("none/a_out.dat"), writes("x"));
         },
         "Opening file " + (folder / "none/a_out.dat").string() + " : No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OutputSet outputs;
        c.build(outputs);
        // Stays empty when commit throws nothing; the search below then fails, as every case
        // expects some text.
        std::string message;
        try {
            outputs.commit();
        } catch (const Exception& e) {
            message = e.message().toStdString();
        } catch (const std::exception& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(listing(), before);
    }
}

// The two names differ, so comparing the objects finds nothing; sameExistingFile has to see that
// both lead to one file.
TEST_F(OutputSetTest, LinksToAnInputAreRefusedToo) {
    put("picture.png", "the input");
    fs::create_hard_link(folder / "picture.png", folder / "linked_out.png");
    OutputSet outputs;
    outputs.add(name("linked_out.png"), writes("decoded"));
    outputs.protect(FileSystemObject(name("picture.png")), String("input picture"));
    EXPECT_THROW(outputs.check(), Exception);
    EXPECT_THROW(outputs.commit(), Exception);
    EXPECT_EQ(listing()["picture.png"], "the input");
}

TEST_F(OutputSetTest, ASignalWhileWritingRemovesTheTemporariesAndEndsTheProcess) {
    put("a_out.png", "old png");
    put("a_out.dat", "old dat");
    auto before = listing();
    // Each signal gets its own child process, but all use the same folder, so every round must
    // restore it for the next. The signal is raised inside a writer, where commit is not holding
    // signals back. The exit with 0 is reached only if the process survives, and then
    // KilledBySignal does not match.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        // The first file is complete, the second half written, when the signal comes.
        EXPECT_EXIT(
            {
                OutputSet outputs;
                outputs.add(name("a_out.png"), writes("new png"));
                outputs.add(name("a_out.dat"), [signal](const Handle& file) {
                    file.write("half", 4);
                    raise(signal);
                });
                outputs.commit();
                std::exit(0);
            },
            testing::KilledBySignal(signal), "");
        EXPECT_EQ(listing(), before);
    }
}

TEST_F(OutputSetTest, AFullDiskNamesTheFileAndTheSystemsReason) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // The writer's handle names the final file, so its messages do too.
    OutputSet outputs;
    outputs.add(name("a_out.png"), [](const Handle& file) {
        // Opening /dev/full succeeds and writing to it reports a full disk. The second Handle
        // joins that native handle to the final file's name, which the message must then show.
        Handle full = FileSystemObject(String("/dev/full")).openWrite();
        Handle named(full.nativeHandle(), file.file());
        named.write("x", 1);
    });
    try {
        outputs.commit();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message().toStdString(),
                  "Writing file " + (folder / "a_out.png").string() + " : No space left on device");
    }
    // Neither the final file nor the temporary that commit had created may remain.
    EXPECT_TRUE(listing().empty());
}

} // namespace
