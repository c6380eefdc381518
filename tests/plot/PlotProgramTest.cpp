// gentrans-cli's chart options through the chart program, in process and as installed programs.
#include "cli/ChildProcess.h"
#include "cli/ProgramChartPlotter.h"
#include "tests/cli/RunCliForTest.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/TemporaryFolder.h"

namespace gentrans {
namespace {

namespace fs = std::filesystem;

using test::CliResult;

// Runs the batch program's chart options and checks the pictures they leave: their format, their
// size, and that a failure leaves none. The earlier tests go through runCli(), which runs the
// command line in process with a plotter made for the program at GENTRANS_PLOT_PATH. The last two
// start GENTRANS_CLI_PATH as a program of its own through RunProgram. Pictures go into the
// fixture's folder, which is removed after each test, and are read back as raw bytes.
CliResult runCli(std::vector<std::string> arguments) {
    return test::RunCliForTest(std::move(arguments), [](std::ostream& messages) {
        return MakeProgramChartPlotter(GENTRANS_PLOT_PATH, messages);
    });
}

// A file that cannot be opened gives an empty string, not an error, so a missing picture shows up
// only in the checks on its bytes.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Puts two bytes together, low byte first, whatever the machine's own order: 0x90 0x03 gives 0x390
// = 912. Without the casts, a byte from 0x80 up could turn negative where char is signed and spoil
// the high byte. The caller makes sure that offset + 1 lies within the string.
int word(const std::string& bytes, std::size_t offset) {
    return static_cast<unsigned char>(bytes[offset]) | static_cast<unsigned char>(bytes[offset + 1]) << 8;
}

class PlotProgramTest : public ::testing::Test {
protected:
    void SetUp() override { folder = test::EmptyTemporaryFolder("gentrans-plot"); }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(PlotProgramTest, WritesEachFormatBySuffix) {
    for (const char* name : {"chart.wmf", "chart.png", "chart.svg", "chart.pdf"}) {
        const fs::path file = folder / name;
        const CliResult result = runCli({"--duration", "1", "--plot", file.string(), "--columns", "If,U"});
        ASSERT_EQ(result.status, 0) << name << ": " << result.err;
        const std::string bytes = readBytes(file);
        // Checked before the signatures, since substr throws when its start lies beyond the end.
        ASSERT_GT(bytes.size(), 100u) << name;
        const std::string suffix = fs::path(name).extension().string();
        if (suffix == ".wmf") {
            EXPECT_EQ(bytes.substr(0, 4), std::string("\xD7\xCD\xC6\x9A", 4));
        } else if (suffix == ".png") {
            // The first byte of a PNG file is not a letter, so the name starts at offset 1.
            EXPECT_EQ(bytes.substr(1, 3), "PNG");
        } else if (suffix == ".svg") {
            // Finding the axis title also shows that the SVG keeps its labels as text, not as
            // outlines.
            EXPECT_NE(bytes.find("time [s]"), std::string::npos);
        } else {
            EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
        }
    }
}

TEST_F(PlotProgramTest, WmfHasTheChartSize) {
    const fs::path file = folder / "sweep.wmf";
    ASSERT_EQ(runCli({"--duration", "1", "--sweep", "37", "--plot", file.string(), "--columns", "If"}).status, 0);
    const std::string bytes = readBytes(file);
    // The header of a placeable metafile holds the right and bottom edges at offsets 10 and 12 and
    // the units per inch at 14.
    EXPECT_EQ(word(bytes, 10), 912);
    EXPECT_EQ(word(bytes, 12), 560);
    EXPECT_EQ(word(bytes, 14), 96);

    const fs::path inductances = folder / "inductances.wmf";
    ASSERT_EQ(runCli({"--duration", "0.01", "--plot-inductances", inductances.string()}).status, 0);
    const std::string chart2 = readBytes(inductances);
    EXPECT_EQ(word(chart2, 10), 888);
    EXPECT_EQ(word(chart2, 12), 568);
}

TEST_F(PlotProgramTest, FailuresLeaveNoFile) {
    // The folder "no" is never made, so the picture cannot be created there.
    const fs::path missing = folder / "no" / "chart.png";
    CliResult result = runCli({"--duration", "0.01", "--plot", missing.string(), "--columns", "U"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot create file " + missing.string() + "\n");

    const fs::path unknown = folder / "chart.bmp";
    result = runCli({"--duration", "0.01", "--plot", unknown.string(), "--columns", "U"});
    EXPECT_EQ(result.status, 2);  // refused with the options, before the run
    EXPECT_FALSE(fs::exists(unknown));

    const fs::path failedRun = folder / "failed.png";
    // A duration of zero passes the option check but fails as a run, hence status 1 and not the 2
    // of a refused option.
    result = runCli({"--duration", "0", "--plot", failedRun.string(), "--columns", "U"});
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(fs::exists(failedRun));
}

// The real programs: gentrans-cli finds gentrans-plot next to itself.
TEST_F(PlotProgramTest, BatchRunnerStartsTheChartProgramBesideIt) {
    const fs::path chart = folder / "chart.svg";
    const fs::path inductances = folder / "inductances.png";
    const ProgramResult result =
        RunProgram(GENTRANS_CLI_PATH, {"--duration", "0.1", "--plot", chart.string(), "--columns", "time,Id,U",
                                       "--plot-inductances", inductances.string(), "--csv", "-"});
    ASSERT_EQ(result.status, 0) << result.output;
    // Searching backwards from position 0 can match only at the very start, so any text ahead of
    // the CSV header fails the check.
    EXPECT_EQ(result.output.rfind("time,Id,If,", 0), 0u) << "the CSV alone on standard output";
    EXPECT_NE(readBytes(chart).find("time [s]"), std::string::npos);
    EXPECT_EQ(readBytes(inductances).substr(1, 3), "PNG");
}

// Sets (or with nullopt removes) an environment variable for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied before the change, because setenv may invalidate the pointer
        // from getenv. An unset variable leaves old_ without a value, which is different from an
        // empty string.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept for the destructor, so the name must outlive the object, as a
    // string literal does.
    const char* name_;
    std::optional<std::string> old_;
};

// A display that is named but not there (the DISPLAY of an ssh session that has ended), no
// platform chosen: drawing into files never opens a display.
TEST_F(PlotProgramTest, DrawsWhenTheNamedDisplayIsNotThere) {
    // A platform set in the tester's own environment would decide the choice and hide what is
    // tested here. The three variables must be changed before the program starts and stay so until
    // it has ended.
    const ScopedVariable platform("QT_QPA_PLATFORM", std::nullopt);
    const ScopedVariable display("DISPLAY", ":4321");
    const ScopedVariable wayland("WAYLAND_DISPLAY", "gentrans-no-such-display");
    const fs::path chart = folder / "chart.png";
    const ProgramResult result =
        RunProgram(GENTRANS_CLI_PATH, {"--duration", "0.1", "--plot", chart.string(), "--columns", "time,Id"});
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(readBytes(chart).substr(1, 3), "PNG");
}

}  // namespace
}  // namespace gentrans
