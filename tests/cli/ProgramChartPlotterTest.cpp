// The batch runner's side of the chart options, with a stand-in for the chart program that keeps
// what it was handed.
#include "cli/ProgramChartPlotter.h"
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

std::vector<std::string> readLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream stream(line);
    for (std::string field; std::getline(stream, field, ',');) fields.push_back(field);
    return fields;
}

class ProgramChartPlotterTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("gentrans-fake-plot-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        useProgram("", 0);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The stand-in keeps its arguments and copies of the data files, prints message, exits with status.
    void useProgram(const std::string& message, int status) {
        program = folder / "fake-plot";
        std::ofstream script(program);
        script << "#!/bin/sh\n"
               << "printf '%s\\n' \"$@\" > '" << (folder / "arguments").string() << "'\n"
               << "while [ $# -gt 0 ]; do\n"
               << "  case \"$1\" in\n"
               << "    --results) cp \"$2\" '" << (folder / "results.csv").string() << "' ;;\n"
               << "    --inductances) cp \"$2\" '" << (folder / "inductances.csv").string() << "' ;;\n"
               << "  esac\n"
               << "  shift\n"
               << "done\n"
               << "printf '" << message << "'\n"
               << "exit " << status << "\n";
        script.close();
        fs::permissions(program, fs::perms::owner_all);
    }

    CliResult runCli(std::vector<std::string> arguments) {
        return test::RunCliForTest(std::move(arguments), [this](std::ostream& messages) {
            return MakeProgramChartPlotter(program, messages);
        });
    }

    fs::path folder;
    fs::path program;
};

TEST_F(ProgramChartPlotterTest, HandsOverTheListedColumnsOfEveryRunInColumnOrder) {
    const std::vector<std::string> sweep{"--duration", "0.1", "--sweep", "37"};
    std::vector<std::string> arguments = sweep;
    for (const char* a : {"--plot", "chart.png", "--columns", "U,If"}) arguments.push_back(a);
    const CliResult result = runCli(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");

    const std::vector<std::string> handed = readLines(folder / "arguments");
    ASSERT_EQ(handed.size(), 4u);
    EXPECT_EQ(handed[0], "--results");
    EXPECT_EQ(handed[2], "--plot");
    EXPECT_EQ(handed[3], "chart.png");
    EXPECT_FALSE(fs::exists(handed[1])) << "the data file goes with the command";

    std::vector<std::string> csvArguments = sweep;
    for (const char* a : {"--csv", "-"}) csvArguments.push_back(a);
    std::istringstream csv(runCli(csvArguments).out);
    std::vector<std::string> csvLines;
    for (std::string line; std::getline(csv, line);) csvLines.push_back(line);

    const std::vector<std::string> data = readLines(folder / "results.csv");
    ASSERT_EQ(data.size(), csvLines.size());
    EXPECT_EQ(data[0], "run,time,If,U");
    for (std::size_t i = 1; i < data.size(); ++i) {
        const std::vector<std::string> row = split(data[i]), full = split(csvLines[i]);
        ASSERT_EQ(row.size(), 4u);
        EXPECT_EQ(row[0], std::to_string((i - 1) / 101 + 1));
        EXPECT_EQ(row[1], full[1]);
        EXPECT_EQ(row[2], full[3]);
        EXPECT_EQ(row[3], full[16]);
    }
}

TEST_F(ProgramChartPlotterTest, HandsOverTheSixtyTwoPointsOfTheInductanceCurves) {
    const CliResult result = runCli({"--duration", "0.01", "--plot-inductances", "inductances.wmf"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> handed = readLines(folder / "arguments");
    ASSERT_EQ(handed.size(), 4u);
    EXPECT_EQ(handed[0], "--inductances");
    EXPECT_EQ(handed[2], "--plot-inductances");
    EXPECT_EQ(handed[3], "inductances.wmf");
    const std::vector<std::string> data = readLines(folder / "inductances.csv");
    ASSERT_EQ(data.size(), 63u);
    EXPECT_EQ(data[0], "x,Ladr,Laqr");
    EXPECT_EQ(split(data[1])[0], "0");
}

TEST_F(ProgramChartPlotterTest, ProgramFailureEndsTheCommandWithItsMessageBeforeAnyFileIsWritten) {
    const fs::path csv = folder / "results-out.csv";
    const fs::path parameters = folder / "parameters.txt";
    struct Case {
        std::string printed;
        int status;
        std::string err;
    };
    for (const Case& c : {Case{"Cannot create file /x/chart.png\\n", 1, "Cannot create file /x/chart.png\n"},
                          Case{"", 3, program.string() + " failed with exit status 3\n"}}) {
        useProgram(c.printed, c.status);
        const CliResult result = runCli({"--duration", "0.01", "--plot", "chart.png", "--columns", "U", "--csv",
                                         csv.string(), "--save-params", parameters.string()});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_FALSE(fs::exists(csv));
        EXPECT_FALSE(fs::exists(parameters));
    }

    useProgram("a warning\\n", 0);
    const CliResult warned = runCli({"--duration", "0.01", "--plot", "chart.png", "--columns", "U"});
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.err, "a warning\n");
}

TEST_F(ProgramChartPlotterTest, WithoutTheChartProgramNothingIsCalculated) {
    const fs::path csv = folder / "results-out.csv";
    for (const fs::path& missing : {fs::path(), folder / "no-such-program"}) {
        const CliResult result = test::RunCliForTest(
            {"--plot", "chart.png", "--columns", "U", "--csv", csv.string()},
            [&missing](std::ostream& messages) { return MakeProgramChartPlotter(missing, messages); });
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "Charts cannot be drawn by this build\n");
        EXPECT_FALSE(fs::exists(csv));
    }
}

}  // namespace
}  // namespace gentrans
