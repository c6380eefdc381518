// The chart program's own parts: its data files, its arguments and its choice of Qt platform.
#include "plot/PlotArguments.h"
#include "plot/PlotData.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "core/Error.h"

namespace gentrans {
namespace {

namespace fs = std::filesystem;

// Checks that curve files read back exactly, that malformed ones are refused with a message naming
// the line or the run, and that incomplete chart arguments are rejected. The file tests pass their
// bytes through write() to one path and read them with ReadResultCurves or ReadInductanceCurves; a
// later write() replaces the earlier contents. errorOf() turns a refusal into a string, so that
// the tables of damaged files can be compared case by case. The argument test touches no file and
// does without the fixture.
class PlotDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time from overwriting each
        // other's file.
        file = fs::temp_directory_path() / ("gentrans-plot-data-" + std::to_string(::getpid()) + ".csv");
    }
    // Removing a path that no longer exists is no error, so a test may delete the file itself.
    void TearDown() override { fs::remove(file); }
    // Binary mode keeps raw doubles unchanged. The temporary stream closes at the end of the
    // statement, so the text is on disk before a reader opens it.
    void write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    std::string errorOf(bool inductances) {
        try {
            if (inductances)
                ReadInductanceCurves(file);
            else
                ReadResultCurves(file);
        } catch (const Error& e) {
            return std::string(e.what()).substr(file.string().size());
        }
        return "no error";
    }
    fs::path file;
};

TEST_F(PlotDataTest, RunNumbersSplitTheRowsAndNumbersReadBackBitForBit) {
    write(
        "run,time,If,U\n"
        "1,0,0,0\n"
        "1,0.001,-5.606123456789012,nan\n"
        "2,0,-0,inf\n"
        "3,0,1e-300,-2.5\n");
    const ResultCurves curves = ReadResultCurves(file);
    // The names leave out run and time, while column 0 is the time, so names[0] belongs to column
    // 1.
    EXPECT_EQ(curves.names, (std::vector<std::string>{"If", "U"}));
    ASSERT_EQ(curves.runs.size(), 3u);
    const auto time = curves.runs[0]->column(0);
    EXPECT_EQ(std::vector<double>(time.begin(), time.end()), (std::vector<double>{0, 0.001}));
    EXPECT_EQ(curves.runs[0]->column(1)[1], -5.606123456789012);
    // NaN is unequal even to itself, and -0 equals 0, so these two need isnan and signbit instead
    // of a plain comparison.
    EXPECT_TRUE(std::isnan(curves.runs[0]->column(2)[1]));
    EXPECT_TRUE(std::signbit(curves.runs[1]->column(1)[0]));
    EXPECT_EQ(curves.runs[1]->column(2)[0], INFINITY);
    EXPECT_EQ(curves.runs[2]->column(1)[0], 1e-300);

    write("run,time\n");
    // A header without rows is a valid file with no runs, whereas an empty file is an error.
    EXPECT_TRUE(ReadResultCurves(file).runs.empty());
}

// The batch runner's form: the numbers as they lie in memory, column after column.
std::string binaryRun(std::uint64_t rows, const std::vector<std::vector<double>>& columns) {
    // The row count is written as given, not taken from the columns, so a test can claim more rows
    // than it supplies.
    std::string bytes(reinterpret_cast<const char*>(&rows), sizeof rows);
    for (const std::vector<double>& column : columns)
        bytes.append(reinterpret_cast<const char*>(column.data()), column.size() * sizeof(double));
    return bytes;
}

TEST_F(PlotDataTest, BinaryRunsReadBackBitForBit) {
    // A NaN with extra payload bits shows whether the reader copies the bytes or makes a NaN of
    // its own.
    const double nan = std::bit_cast<double>(std::uint64_t{0x7ff8000000000123});
    // Nothing separates the runs; the row count alone tells where one ends. The first takes 8 + 2
    // * 3 * 8 = 56 bytes.
    write(std::string(ResultColumnsMagic) + "\ntime,If,U\n" + binaryRun(2, {{0, 0.001}, {-0.0, 5.5}, {nan, 1e-300}}) +
          binaryRun(1, {{0}, {INFINITY}, {-2.5}}));
    const ResultCurves curves = ReadResultCurves(file);
    EXPECT_EQ(curves.names, (std::vector<std::string>{"If", "U"}));
    ASSERT_EQ(curves.runs.size(), 2u);
    ASSERT_EQ(curves.runs[0]->rowCount(), 2u);
    ASSERT_EQ(curves.runs[0]->columnCount(), 3u);
    EXPECT_EQ(curves.runs[0]->column(0)[1], 0.001);
    EXPECT_TRUE(std::signbit(curves.runs[0]->column(1)[0]));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(curves.runs[0]->column(2)[0]), 0x7ff8000000000123u);
    EXPECT_EQ(curves.runs[1]->column(1)[0], INFINITY);

    write(std::string(ResultColumnsMagic) + "\ntime,If\n");
    EXPECT_TRUE(ReadResultCurves(file).runs.empty());
}

// A damaged file is refused before anything is allocated for what it claims.
TEST_F(PlotDataTest, DamagedBinaryFilesNameTheRun) {
    const std::string head = std::string(ResultColumnsMagic) + "\ntime,If\n";
    // One whole run in front makes the damage after it count as run 2.
    const std::string good = binaryRun(1, {{0}, {1}});
    struct Case {
        std::string bytes;
        const char* error;
    };
    for (const Case& c : {
             Case{std::string(ResultColumnsMagic) + "\n", ": no header after the first line"},
             Case{std::string(ResultColumnsMagic) + "\nIf\n", ": the header must start with time"},
             Case{head + good + "abc", ": run 2: the data end early"},
             Case{head + good + binaryRun(0, {}), ": run 2: 0 rows where 0 bytes are left"},
             Case{head + binaryRun(3, {{0, 1, 2}, {1, 2}}), ": run 1: 3 rows where 40 bytes are left"},
             Case{head + binaryRun(~std::uint64_t{0} / 2, {{0}, {1}}),
                  ": run 1: 9223372036854775807 rows where 16 bytes are left"},
         }) {
        write(c.bytes);
        EXPECT_EQ(errorOf(false), c.error) << c.error;
    }
}

TEST_F(PlotDataTest, MalformedFilesNameTheLine) {
    struct Case {
        bool inductances;
        const char* text;
        const char* error;
    };
    for (const Case& c : {
             Case{false, "", ": line 1: no header"},
             Case{false, "time,If\n", ": line 1: the header must start with run,time"},
             Case{false, "run,time,If\n1,0\n", ": line 2: 2 fields where the header has 3"},
             Case{false, "run,time,If\n1,0,0\n1,0,0,1\n", ": line 3: 4 fields where the header has 3"},
             Case{false, "run,time,If\n1,0,0\n1,0.5,0x1\n", ": line 3: '0x1' is not a number"},
             Case{false, "run,time,If\n1,0,\n", ": line 2: '' is not a number"},
             Case{true, "x,Ladr\n", ": line 1: the header must be x,Ladr,Laqr"},
             Case{true, "x,Ladr,Laqr\n0,2,2\n0,2,2,\n", ": line 3: 4 fields where the header has 3"},
             Case{true, "x,Ladr,Laqr\n0,2,2,5\n", ": line 2: 4 fields where the header has 3"},
             Case{true, "x,Ladr,Laqr\n0,2,2.5.1\n", ": line 2: '2.5.1' is not a number"},
         }) {
        write(c.text);
        EXPECT_EQ(errorOf(c.inductances), c.error) << c.text;
    }
    // With the file gone, opening it fails. errorOf() does not fit here, because this message has
    // the path at its end.
    fs::remove(file);
    try {
        ReadResultCurves(file);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + file.string());
    }
}

TEST(PlotArguments, EachChartNeedsItsDataAndItsPicture) {
    const PlotArguments both = ParsePlotArguments(
        {"--results", "r.csv", "--plot", "r.png", "--inductances", "i.csv", "--plot-inductances", "i.wmf"});
    EXPECT_EQ(both.resultData, "r.csv");
    EXPECT_EQ(both.resultPicture, "r.png");
    EXPECT_EQ(both.inductanceData, "i.csv");
    EXPECT_EQ(both.inductancePicture, "i.wmf");
    EXPECT_TRUE(ParsePlotArguments({"--help"}).help);
    EXPECT_TRUE(ParsePlotArguments({"--version"}).version);  // nothing to draw, yet no usage error
    // In turn: nothing to draw, data without a picture, a picture without data, an option without
    // its value, and an unknown option.
    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {}, {"--results", "r.csv"}, {"--plot-inductances", "i.wmf"}, {"--plot"}, {"--bogus"}})
        EXPECT_THROW(ParsePlotArguments(wrong), PlotUsageError) << (wrong.empty() ? "" : wrong[0]);
}

}  // namespace
}  // namespace gentrans
