// Bad input and faults, end to end through the torvane-batch executable: every case fails with
// its message and exit status, and the outputs an earlier run left under the same base are
// still there byte for byte, with no temporary file beside them.
#include "app/batch/torvane_batch_fixture.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>

namespace {

using namespace torvane_batch_test;

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string be32(std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return crc ^ 0xFFFFFFFF;
}

std::string chunk(const std::string& type, const std::string& data) {
    return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc32(type + data));
}

// The signature and the header of an 8-bit RGB picture.
std::string pngStart(std::uint32_t width, std::uint32_t height) {
    return std::string("\x89PNG\r\n\x1A\n", 8) +
           chunk("IHDR", be32(width) + be32(height) + std::string("\x08\x02\x00\x00\x00", 5));
}

class BatchFaults : public TorvaneBatch {
protected:
    void SetUp() override {
        TorvaneBatch::SetUp();
        // Small pictures: their outputs fit on the small file system of the disk-full case.
        addSample("chelsea_320x200.png", "pic.png", 32, 4);
        addSample("chelsea_320x200.png", "tiny.png", 1, 1);
        picture = readText(folder / "pic.png");
    }

    void TearDown() override {
        if (mounted)
            umount2(mountPoint.c_str(), MNT_DETACH);
        TorvaneBatch::TearDown();
    }

    // torvane-batch with the arguments (bash words) in dir; prefix runs first (ulimit, timeout).
    Outcome runIn(const fs::path& dir, const std::string& arguments,
                  const std::string& prefix = "") const {
        writeFile(folder / "run.sh", "cd '" + dir.string() + "' && " + prefix +
                                         "'" TORVANE_BATCH "' " + arguments + " >/dev/null 2>'" +
                                         (folder / "stderr.txt").string() + "'\n");
        int result = std::system(("bash '" + (folder / "run.sh").string() + "'").c_str());
        Outcome r;
        r.status = result != -1 && WIFEXITED(result) ? WEXITSTATUS(result) : -1;
        r.error = readText(folder / "stderr.txt");
        return r;
    }

    // The message as the case gives it, with FOLDER standing for dir.
    static std::string expand(std::string message, const fs::path& dir) {
        for (size_t at; (at = message.find("FOLDER")) != std::string::npos;)
            message.replace(at, 6, dir.string());
        return message;
    }

    // What torvane-batch writes for a failure: one line, or for a usage error (status 2) the
    // line and the pointer to --help.
    static void expectFailure(const Outcome& r, int status, const std::string& message) {
        EXPECT_EQ(r.status, status) << r.error;
        EXPECT_EQ(r.error.rfind("torvane-batch: ", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(message), std::string::npos) << r.error;
        if (status == 1) {
            EXPECT_EQ(r.error.find('\n'), r.error.size() - 1) << "one line: " << r.error;
        }
    }

    // Every file under dir (relative names) with its contents.
    static std::map<std::string, std::string> listing(const fs::path& dir) {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), dir).string()] = readText(entry.path());
        }
        return files;
    }

    // The names and sizes of a listing, for failure messages.
    static std::string names(const std::map<std::string, std::string>& files) {
        std::string text;
        for (const auto& [name, contents] : files)
            text += " " + name + " (" + std::to_string(contents.size()) + " bytes)";
        return text;
    }

    // The outputs of an earlier run under base, recognisable and of the usual sizes' order.
    static void plantEarlierOutputs(const fs::path& dir, const std::string& base) {
        for (const char* suffix :
             {"_out.png", "_out.png.ntsc", "_out.dat", "_out.rgbi", "_out.palettes"})
            writeFile(dir / (base + suffix), std::string("earlier ") + suffix);
    }

    bool mountSmallFileSystem(int kilobytes) {
        if (geteuid() != 0)
            return false;
        mountPoint = folder / "small";
        fs::create_directories(mountPoint);
        std::string options = "size=" + std::to_string(kilobytes) + "k";
        mounted = mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options.c_str()) == 0;
        return mounted;
    }

    std::string picture; // the bytes of pic.png
    fs::path mountPoint;
    bool mounted = false;
};

TEST_F(BatchFaults, EveryFailureKeepsTheEarlierOutputs) {
    // A lying chunk length: 2 GB of text that a 45-byte file does not have. Without the
    // limits the loader takes that memory, so these runs get far less address space.
    std::string lyingChunk = pngStart(4, 4) + be32(0x7FFFFF00) + "sPLT" + "abcd";
    std::string memoryLimit =
#if defined(TORVANE_SANITIZED)
        "";
#else
        "ulimit -v 1500000; ";
#endif
    auto writeClaimingBitmaps = [](const fs::path& d) {
        auto le32 = [](std::uint32_t v) {
            return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                               static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
        };
        // 6000 x 15000 pixels in a 100-byte file: 24 bits of plain rows, and 4 bits with a
        // compression value the decoder takes for plain rows too (all but run-length coding).
        auto write = [&](const char* name, const char* bits, std::uint32_t compression) {
            std::string header = "BM" + le32(100) + le32(0) + le32(118) + le32(40) + le32(6000) +
                                 le32(15000) + std::string("\x01\x00", 2) + std::string(bits, 2) +
                                 le32(compression);
            writeFile(d / name, header + std::string(100 - header.size(), '\0'));
        };
        write("plain.bmp", "\x18\x00", 0);
        write("other.bmp", "\x04\x00", 0xFFFF0000);
    };
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> setUp;
        std::string arguments; // the picture's base is "pic" unless -o says otherwise
        int status;
        std::string message;
        std::string prefix = "";
    };
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, "absent.png -o pic", 1,
         "Opening file FOLDER/absent.png : No such file or directory"},
        {"a directory", [](const fs::path& d) { fs::create_directories(d / "dir.png"); },
         "dir.png -o pic", 1, "No pictures in folder dir.png"},
        {"empty", [](const fs::path& d) { writeFile(d / "empty.png", ""); }, "empty.png -o pic", 1,
         "End of file reading file FOLDER/empty.png"},
        {"not a PNG",
         [](const fs::path& d) { writeFile(d / "text.png", "plain text, no picture"); },
         "text.png -o pic", 1,
         "FOLDER/text.png is not a picture file (PNG, JPEG, BMP, GIF or WebP)"},
        {"truncated",
         [&](const fs::path& d) {
             writeFile(d / "cut.png", picture.substr(0, picture.size() / 2));
         },
         "cut.png -o pic", 1, "End of file reading file FOLDER/cut.png"},
        {"bad CRC",
         [](const fs::path& d) {
             fs::copy_file(fs::path(TORVANE_SAMPLES) / "chelsea_320x200_bad_idat_crc.png",
                           d / "crc.png");
         },
         "crc.png -o pic", 1, "Error reading: FOLDER/crc.png: IDAT: CRC error"},
        {"huge header",
         [](const fs::path& d) { writeFile(d / "huge.png", pngStart(20000, 20000)); },
         "huge.png -o pic", 1,
         "FOLDER/huge.png is too large (20000 by 20000 pixels): pictures may be at most 16384"},
        {"a header that claims more than the file holds",
         [](const fs::path& d) {
             writeFile(d / "claims.png", pngStart(11000, 11000) + std::string(100, 'x'));
         },
         "claims.png -o pic", 1, "the file is too short for a 11000 by 11000 picture", memoryLimit},
        {"a chunk length that asks for 2 GB",
         [&](const fs::path& d) { writeFile(d / "chunk.png", lyingChunk); }, "chunk.png -o pic", 1,
         "End of file reading file FOLDER/chunk.png", memoryLimit},
        {"a BMP header that claims more than the file holds", writeClaimingBitmaps,
         "plain.bmp -o pic", 1,
         "Error reading: FOLDER/plain.bmp: the file is too short for a 6000 by 15000 picture",
         memoryLimit},
        {"the same with a compression value the decoder takes for plain rows", writeClaimingBitmaps,
         "other.bmp -o pic", 1,
         "Error reading: FOLDER/other.bmp: the file is too short for a 6000 by 15000 picture",
         memoryLimit},
        {"ROM missing", [](const fs::path&) {}, "--mode text40 --rom none.u33 pic.png", 1,
         "Opening file FOLDER/none.u33 : No such file or directory"},
        {"ROM short", [](const fs::path& d) { writeFile(d / "short.u33", std::string(100, 1)); },
         "--mode text40 --rom short.u33 pic.png", 1,
         "Character ROM file FOLDER/short.u33 is too short: 100 bytes, a ROM image has 8192"},
        {"ROM a directory", [](const fs::path& d) { fs::create_directories(d / "rom.d"); },
         "--mode text80 --rom rom.d pic.png", 1, "Opening file FOLDER/rom.d : Is a directory"},
        {"ROM of another size",
         [](const fs::path& d) {
             std::mt19937 random(7);
             std::string bytes(100000, 0);
             for (char& b : bytes)
                 b = static_cast<char>(random());
             writeFile(d / "noise.u33", bytes);
         },
         "--mode auto --rom noise.u33 pic.png", 1,
         "Character ROM file FOLDER/noise.u33 is 100000 bytes, not a ROM image: a ROM image has "
         "8192"},
        {"a PNG as ROM", [](const fs::path&) {}, "--mode text40 --rom pic.png pic.png", 1,
         "Character ROM file FOLDER/pic.png is a PNG picture, not a ROM image"},
        {"a FIFO as ROM",
         [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "fifo.u33").c_str(), 0600), 0); },
         "--mode text40 --rom fifo.u33 pic.png", 1, "FOLDER/fifo.u33 is not a regular file",
         "timeout 60 "},
        {"a FIFO as picture",
         [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "fifo.png").c_str(), 0600), 0); },
         "fifo.png -o pic", 1, "FOLDER/fifo.png is not a regular file", "timeout 60 "},
        {"a device as picture", [](const fs::path&) {}, "/dev/zero -o pic", 1,
         "/dev/zero is not a regular file"},
        {"the output would replace the input",
         [&](const fs::path& d) { writeFile(d / "p_out.png", picture); }, "-o p p_out.png", 1,
         "Output file FOLDER/p_out.png would replace the input picture FOLDER/p_out.png; choose "
         "another output name"},
        {"an empty name", [](const fs::path&) {}, "'' -o pic", 1,
         "input picture \"\": Invalid path (the name is empty)"},
        {"an empty ROM name", [](const fs::path&) {}, "--rom '' pic.png", 2,
         "--rom needs a non-empty file name"},
        {"a name of stray bytes that is missing", [](const fs::path&) {},
         "$'n\\xff\\xfe.png' -o pic", 1, "Opening file FOLDER/n\\xFF\\xFE.png : No such file"},
        {"a picture too small for one position",
         [&](const fs::path& d) { fs::copy_file(folder / "tiny.png", d / "tiny.png"); },
         "-o pic tiny.png", 1,
         "tiny.png is too small for 1bpp graphics: one position needs 16 samples by 1 "
         "scanline, the picture gives 2 by 1"},
        {"fewer scanlines than one character", [&](const fs::path&) {},
         "--match on --mode text40 --char-height 8 pic.png", 1,
         "pic.png is too small for 40-column text: one position needs 16 samples by 8 "
         "scanlines, the picture gives 64 by 4"},
        {"an output folder that does not exist", [](const fs::path&) {},
         "-o no/such/folder/pic pic.png", 1,
         "Opening file FOLDER/no/such/folder/pic_out.png : No such file or directory"},
        {"an output folder that is a file", [](const fs::path& d) { writeFile(d / "plain", "x"); },
         "-o plain/pic pic.png", 1, "Opening file FOLDER/plain/pic_out.png : Not a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path dir = folder / "case";
        fs::create_directories(dir);
        fs::copy_file(folder / "5788005.u33", dir / "5788005.u33");
        writeFile(dir / "pic.png", picture);
        plantEarlierOutputs(dir, "pic");
        c.setUp(dir);
        auto before = listing(dir);

        Outcome r = runIn(dir, c.arguments, c.prefix);
        expectFailure(r, c.status, expand(c.message, dir));
        // Nothing lost, nothing new: not one byte of the earlier outputs changed, and no
        // temporary file is left.
        EXPECT_TRUE(listing(dir) == before) << names(listing(dir));
        fs::remove_all(dir);
    }
}

TEST_F(BatchFaults, AFullDiskOrReadOnlyFolderKeepsTheEarlierOutputs) {
    if (!mountSmallFileSystem(64))
        GTEST_SKIP() << "mounting a small file system needs root";
    plantEarlierOutputs(mountPoint, "pic");
    // The earlier outputs stay; what is left is too little for the new ones.
    std::string filler(fs::space(mountPoint).available - 4096, 'f');
    writeFile(mountPoint / "filler", filler);
    auto before = listing(mountPoint);
    Outcome full = runIn(folder, "--match on -o small/pic pic.png");
    expectFailure(full, 1, " : No space left on device");
    EXPECT_NE(full.error.find((mountPoint / "pic_out.").string()), std::string::npos) << full.error;
    EXPECT_TRUE(listing(mountPoint) == before) << names(listing(mountPoint));

    fs::remove(mountPoint / "filler");
    before = listing(mountPoint);
    ASSERT_EQ(mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
    Outcome readOnly = runIn(folder, "--match on -o small/pic pic.png");
    expectFailure(readOnly, 1,
                  "Opening file " + (mountPoint / "pic_out.png").string() +
                      " : Read-only file system");
    EXPECT_TRUE(listing(mountPoint) == before) << names(listing(mountPoint));

    // With room again the same run replaces the set whole.
    ASSERT_EQ(mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_REMOUNT, "size=64k"), 0);
    Outcome room = runIn(folder, "--match on -o small/pic pic.png");
    EXPECT_EQ(room.status, 0) << room.error;
    auto after = listing(mountPoint);
    EXPECT_EQ(after.count("pic_out.palettes"), 0u) << "the stale companion is gone";
    EXPECT_EQ(after.size(), 4u);
    EXPECT_NE(after["pic_out.png"], before["pic_out.png"]);
}

TEST_F(BatchFaults, AGraphicsRunAfterAnAutoRunLeavesNoStalePalettes) {
    ASSERT_EQ(runIn(folder, "-q --match on --mode auto pic.png").status, 0);
    ASSERT_TRUE(fs::exists(folder / "pic_out.palettes"));
    ASSERT_EQ(runIn(folder, "-q --match on --mode 1bpp pic.png").status, 0);
    EXPECT_FALSE(fs::exists(folder / "pic_out.palettes"));
    EXPECT_TRUE(fs::exists(folder / "pic_out.dat"));
    // And the other way round: the Auto run's set is complete again.
    ASSERT_EQ(runIn(folder, "-q --match on --mode 2bpp --background auto pic.png").status, 0);
    EXPECT_EQ(fs::file_size(folder / "pic_out.palettes"), 4u);
}

TEST_F(BatchFaults, AClosedStandardOutputIsAReportedFailure) {
    // The reader of the pipe is gone before the results come: no death by SIGPIPE (141).
    writeFile(folder / "pipe.sh",
              "cd '" + folder.string() +
                  "' && '" TORVANE_BATCH
                  "' --json pic.png 2>stderr.txt | true; echo ${PIPESTATUS[0]} >"
                  " status.txt\n");
    ASSERT_EQ(std::system(("bash '" + (folder / "pipe.sh").string() + "'").c_str()), 0);
    Outcome r;
    r.status = std::stoi(readText(folder / "status.txt"));
    r.error = readText(folder / "stderr.txt");
    expectFailure(r, 1, "Writing standard output : Broken pipe");
}

TEST_F(BatchFaults, NamesOfStrayBytesConvertAndShowEscaped) {
    fs::copy_file(folder / "pic.png", folder / "n\xff\xfe.png");
    Outcome r = runIn(folder, "--match on $'n\\xff\\xfe.png'");
    EXPECT_EQ(r.status, 0) << r.error;
    for (const char* suffix : {"_out.png", "_out.png.ntsc", "_out.dat", "_out.rgbi"})
        EXPECT_TRUE(fs::exists(folder / (std::string("n\xff\xfe") + suffix))) << suffix;
    // The same bytes in a message.
    Outcome rom = runIn(folder, "--mode text40 --rom $'r\\xff.u33' $'n\\xff\\xfe.png'");
    expectFailure(rom, 1, "Opening file " + folder.string() + "/r\\xFF.u33 : No such file");
}

TEST_F(BatchFaults, ASignalAtAnyMomentLeavesTheOldSetOrTheNewOne) {
    // Noise compresses slowly, so with matching off most of a run is spent writing: signals
    // sent at steps through the run land in the middle of the writes too.
    Bitmap<Vector3<Byte>> noise(4000, 250);
    std::mt19937 random(3);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x)
            noise.row(y)[x] = Vector3<Byte>(random(), random(), random());
    }
    PNGFileFormat<Vector3<Byte>>().save(noise,
                                        FileSystemObject(String((folder / "noise.png").string())));
    plantEarlierOutputs(folder, "noise");
    auto earlier = listing(folder);
    int interrupted = 0;
    for (int step = 1; step <= 12; ++step) {
        const char* signal = step % 2 ? "TERM" : "INT";
        std::string delay = std::to_string(step * 0.1);
        SCOPED_TRACE(std::string(signal) + " after " + delay + " s");
        Outcome r = runIn(folder, "-q --fit off --match off noise.png",
                          std::string("timeout -s ") + signal + " " + delay + " ");
        std::map<std::string, std::string> now = listing(folder);
        now.erase("stderr.txt");
        now.erase("run.sh");
        if (r.status == 124) {
            ++interrupted;
        } else {
            ASSERT_EQ(r.status, 0) << r.error;
        }
        if (now == earlier)
            continue;
        // Otherwise the new set, whole (a signal during the renames lets them finish): no
        // earlier file and no temporary beside it.
        EXPECT_EQ(now.size(), earlier.size() - 1) << names(now);
        EXPECT_EQ(now.count("noise_out.palettes"), 0u);
        EXPECT_EQ(now["noise_out.rgbi"].size(), 4000u * 250);
        EXPECT_EQ(now["noise_out.png.ntsc"].size(), 4013u * 250);
        EXPECT_EQ(now["noise_out.png"].rfind("\x89PNG", 0), 0u);
        if (r.status == 0)
            break;
        // Start the next step from the earlier outputs again.
        for (const char* suffix : {"_out.png", "_out.png.ntsc", "_out.dat", "_out.rgbi"})
            fs::remove(folder / (std::string("noise") + suffix));
        plantEarlierOutputs(folder, "noise");
    }
    EXPECT_GT(interrupted, 0) << "no run was interrupted: the steps are too long for this machine";
}

} // namespace
