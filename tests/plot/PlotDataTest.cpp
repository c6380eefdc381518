// The chart program's own parts: its data files, its arguments and its choice of Qt platform.
#include "plot/PlotArguments.h"
#include "plot/PlotData.h"
#include "plot/QtPlatform.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/Error.h"

namespace gentrans {
namespace {

namespace fs = std::filesystem;

class PlotDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = fs::temp_directory_path() / ("gentrans-plot-data-" + std::to_string(::getpid()) + ".csv");
    }
    void TearDown() override { fs::remove(file); }
    void write(const std::string& text) { std::ofstream(file) << text; }
    std::string errorOf(bool inductances) {
        try {
            if (inductances) ReadInductanceCurves(file);
            else ReadResultCurves(file);
        } catch (const Error& e) {
            return std::string(e.what()).substr(file.string().size());
        }
        return "no error";
    }
    fs::path file;
};

TEST_F(PlotDataTest, RunNumbersSplitTheRowsAndNumbersReadBackBitForBit) {
    write("run,time,If,U\n"
          "1,0,0,0\n"
          "1,0.001,-5.606123456789012,nan\n"
          "2,0,-0,inf\n"
          "3,0,1e-300,-2.5\n");
    const ResultCurves curves = ReadResultCurves(file);
    EXPECT_EQ(curves.names, (std::vector<std::string>{"If", "U"}));
    ASSERT_EQ(curves.runs.size(), 3u);
    EXPECT_EQ(curves.runs[0].time, (std::vector<double>{0, 0.001}));
    EXPECT_EQ(curves.runs[0].values[0][1], -5.606123456789012);
    EXPECT_TRUE(std::isnan(curves.runs[0].values[1][1]));
    EXPECT_TRUE(std::signbit(curves.runs[1].values[0][0]));
    EXPECT_EQ(curves.runs[1].values[1][0], INFINITY);
    EXPECT_EQ(curves.runs[2].values[0][0], 1e-300);

    write("run,time\n");
    EXPECT_TRUE(ReadResultCurves(file).runs.empty());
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
    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {}, {"--results", "r.csv"}, {"--plot-inductances", "i.wmf"}, {"--plot"}, {"--bogus"}})
        EXPECT_THROW(ParsePlotArguments(wrong), PlotUsageError) << (wrong.empty() ? "" : wrong[0]);
}

TEST(QtPlatform, OffscreenOnlyWithoutAChosenPlatformAndWithoutADisplay) {
    using Words = std::vector<std::string>;
    const Words offscreen{"gentrans-plot", "-platform", "offscreen"}, own{"gentrans-plot"};
    EXPECT_EQ(QtArgumentsForDrawing("gentrans-plot", nullptr, nullptr, nullptr), offscreen);
    EXPECT_EQ(QtArgumentsForDrawing("gentrans-plot", "", "", ""), offscreen);
    EXPECT_EQ(QtArgumentsForDrawing("gentrans-plot", "xcb", nullptr, nullptr), own);
    EXPECT_EQ(QtArgumentsForDrawing("gentrans-plot", nullptr, ":0", nullptr), own);
    EXPECT_EQ(QtArgumentsForDrawing("gentrans-plot", nullptr, nullptr, "wayland-0"), own);
}

}  // namespace
}  // namespace gentrans
