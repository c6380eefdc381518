/*
 * Runs the command line with the Qt chart plotter plugged in and examines the files it writes. The
 * suffix of the file name selects the format, which is recognised here by its opening bytes or,
 * for SVG, by text inside it. The fixture provides an empty folder for every test, and the last
 * test checks that refused or failed commands leave no chart there.
 */
#include "cli/plot/QtChartPlotter.h"
#include "tests/cli/RunCliForTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace gentrans {
namespace {

namespace fs = std::filesystem;

using test::CliResult;

CliResult runCli(std::vector<std::string> arguments) {
    return test::RunCliForTest(std::move(arguments), MakeQtChartPlotter);
}

// Gives an empty string if the file cannot be opened, so callers have to check the size before
// they index into it.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The process number keeps test processes running side by side apart. Numbers get reused, so SetUp
// also clears what an earlier process may have left.
class QtChartPlotterTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("gentrans-plot-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(QtChartPlotterTest, WritesEachFormatBySuffix) {
    for (const char* name : {"chart.wmf", "chart.png", "chart.svg", "chart.pdf"}) {
        const fs::path file = folder / name;
        const CliResult result = runCli({"--duration", "1", "--plot", file.string(), "--columns", "If,U"});
        ASSERT_EQ(result.status, 0) << name << ": " << result.err;
        const std::string bytes = readBytes(file);
        // This also guards the code below: substr(1, 3) throws on an empty string.
        ASSERT_GT(bytes.size(), 100u) << name;
        const std::string suffix = fs::path(name).extension().string();
        if (suffix == ".wmf") {
            EXPECT_EQ(bytes.substr(0, 4), std::string("\xD7\xCD\xC6\x9A", 4));
        } else if (suffix == ".png") {
            // A PNG file opens with a non-text byte, so the letters start at index 1.
            EXPECT_EQ(bytes.substr(1, 3), "PNG");
        } else if (suffix == ".svg") {
            EXPECT_NE(bytes.find("time [s]"), std::string::npos);
        } else {
            EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
        }
    }
}

TEST_F(QtChartPlotterTest, WmfHasTheChartSize) {
    const fs::path file = folder / "sweep.wmf";
    ASSERT_EQ(runCli({"--duration", "1", "--sweep", "37", "--plot", file.string(), "--columns", "If"}).status, 0);
    const std::string bytes = readBytes(file);
    // Reads a 16-bit little-endian word: 912 is stored as 0x90, 0x03, and 0x90 + 3 * 256 = 912.
    // Without the casts a signed char would turn 0x90 negative.
    auto word = [&bytes](std::size_t offset) {
        return static_cast<unsigned char>(bytes[offset]) | static_cast<unsigned char>(bytes[offset + 1]) << 8;
    };
    // The header's right edge, bottom edge and units per inch.
    EXPECT_EQ(word(10), 912);
    EXPECT_EQ(word(12), 560);
    EXPECT_EQ(word(14), 96);

    const fs::path inductances = folder / "inductances.wmf";
    ASSERT_EQ(runCli({"--duration", "0.01", "--plot-inductances", inductances.string()}).status, 0);
    const std::string chart2 = readBytes(inductances);
    EXPECT_EQ(static_cast<unsigned char>(chart2[10]) | static_cast<unsigned char>(chart2[11]) << 8, 888);
    EXPECT_EQ(static_cast<unsigned char>(chart2[12]) | static_cast<unsigned char>(chart2[13]) << 8, 568);
}

TEST_F(QtChartPlotterTest, FailuresLeaveNoFile) {
    const fs::path missing = folder / "no" / "chart.png";
    CliResult result = runCli({"--duration", "0.01", "--plot", missing.string(), "--columns", "U"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot create file " + missing.string() + "\n");

    const fs::path unknown = folder / "chart.bmp";
    result = runCli({"--duration", "0.01", "--plot", unknown.string(), "--columns", "U"});
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(fs::exists(unknown));

    // The suffix is a valid one, so here it is the failing run that must keep the file from
    // appearing.
    const fs::path failedRun = folder / "failed.png";
    result = runCli({"--duration", "0", "--plot", failedRun.string(), "--columns", "U"});
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(fs::exists(failedRun));
}

}  // namespace
}  // namespace gentrans
