// The folder, the runs and the checks that the end-to-end tests of torvane-batch share: each
// test runs the executable in a fresh folder with its own copy of the pictures and the
// stand-in character ROM.
#pragma once

#include "support/bitmap.h"
#include "support/file_system_object.h"
#include "support/png_file_format.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

namespace torvane_batch_test {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1; // exit code, or -1 when the process did not exit normally
    std::string output;
    std::string error;
};

inline std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class TorvaneBatch : public testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        folder = fs::temp_directory_path() /
                 ("torvane-batch-test-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(folder);
        fs::copy_file(TORVANE_TEST_ROM, folder / "5788005.u33");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Runs torvane-batch with the arguments (shell words) in the test's folder.
    Outcome run(const std::string& arguments) const {
        std::string command = "cd '" + folder.string() + "' && '" TORVANE_BATCH "' " + arguments +
                              " >stdout.txt 2>stderr.txt";
        int result = std::system(command.c_str());
        Outcome r;
        r.status = result != -1 && WIFEXITED(result) ? WEXITSTATUS(result) : -1;
        r.output = readText(folder / "stdout.txt");
        r.error = readText(folder / "stderr.txt");
        fs::remove(folder / "stdout.txt");
        fs::remove(folder / "stderr.txt");
        return r;
    }

    // Copies a sample into the folder, whole or as the crop of width x height at its top left.
    void addSample(const char* sample, const std::string& name, int width = 0, int height = 0) {
        fs::path source = fs::path(TORVANE_SAMPLES) / sample;
        fs::create_directories((folder / name).parent_path());
        if (width == 0) {
            fs::copy_file(source, folder / name);
            return;
        }
        PNGFileFormat<Vector3<Byte>> png;
        Bitmap<Vector3<Byte>> picture = png.load(FileSystemObject(String(source.string())));
        png.save(picture.subBitmap(0, 0, width, height),
                 FileSystemObject(String((folder / name).string())));
    }

    bool exists(const std::string& name) const { return fs::exists(folder / name); }
    std::uintmax_t size(const std::string& name) const { return fs::file_size(folder / name); }

    // The files of base written for a normalised picture of w x h samples converted with mode
    // (0 to 4), character height and background (16 auto), checked against the data layouts.
    void expectOutputs(const std::string& base, int w, int h, int mode, int characterHeight,
                       int background, bool matched) const {
        SCOPED_TRACE(base);
        Bitmap<Vector3<Byte>> decoded = PNGFileFormat<Vector3<Byte>>().load(
            FileSystemObject(String((folder / (base + "_out.png")).string())));
        // Colour plane W = w + 14 columns: the picture is (W - 7) x 2H, the signal (W - 1) x H.
        EXPECT_EQ(decoded.width(), w + 7);
        EXPECT_EQ(decoded.height(), 2 * h);
        EXPECT_EQ(size(base + "_out.png.ntsc"), static_cast<std::uintmax_t>((w + 13) * h));
        EXPECT_EQ(size(base + "_out.rgbi"), static_cast<std::uintmax_t>(w * h));
        bool text = mode != 2 && mode != 3;
        int lines = !text ? 1 : characterHeight != 0 ? characterHeight : 2;
        int step = mode == 1 ? 8 : 16;
        std::uintmax_t words = matched ? static_cast<std::uintmax_t>((w / step) * (h / lines)) : 0;
        EXPECT_EQ(size(base + "_out.dat"), 2 * words);
        bool several = matched && (mode == 4 || (background == 16 && (mode == 2 || mode == 3)));
        EXPECT_EQ(exists(base + "_out.palettes"), several);
        if (several) {
            EXPECT_EQ(size(base + "_out.palettes"),
                      static_cast<std::uintmax_t>(mode == 4 ? 2 * h : h));
        }
    }

    fs::path folder;
};

// A member of the one JSON object the output holds, as JSON text; "" when absent or when the
// output is not one object on one line.
inline std::string jsonValue(const std::string& output, const std::string& name) {
    if (output.empty() || output.back() != '\n' || output.find('\n') != output.size() - 1)
        return "";
    nlohmann::json json = nlohmann::json::parse(output, nullptr, false);
    if (!json.is_object() || !json.contains(name))
        return "";
    return json[name].dump();
}

} // namespace torvane_batch_test
