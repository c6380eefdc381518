// The batch runner's side of the chart options, with a stand-in for the chart program that keeps
// what it was handed.
#include "cli/ProgramChartPlotter.h"
#include "model/ResultColumnsFormat.h"
#include "tests/cli/RunCliForTest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/TemporaryFolder.h"

namespace gentrans {
namespace {

namespace fs = std::filesystem;

using test::CliResult;

// A missing file gives no lines, which the callers notice by their size checks.
std::vector<std::string> readLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// An empty field at the end of a line is dropped: "a,b," gives two fields.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream stream(line);
    for (std::string field; std::getline(stream, field, ',');) fields.push_back(field);
    return fields;
}

// Puts a shell script in the place of the chart program. SetUp installs one that succeeds
// silently, and a test may install another before it calls runCli. What the script received stays
// in the folder for the test to read after the command has ended.
class ProgramChartPlotterTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = test::EmptyTemporaryFolder("gentrans-fake-plot");
        useProgram("", 0);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The stand-in keeps its arguments and copies of the data files, prints message, exits with status.
    void useProgram(const std::string& message, int status) {
        program = folder / "fake-plot";
        std::ofstream script(program);
        // The loop moves on by one argument at a time, so when it meets --results or --inductances
        // the data file's path is in $2. The copy is needed because the original no longer exists
        // once the command returns. The message becomes the format string of the shell's printf,
        // so a backslash and n in it print as a line break, and a percent sign or single quote
        // would not come through as itself.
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
        // Closing writes out the buffered script; without it the program could be started on an
        // incomplete file.
        script.close();
        // A newly created file has no execute permission, and the script is started as a program.
        fs::permissions(program, fs::perms::owner_all);
    }

    // The factory reads the program member when the command line calls it, so runCli uses whatever
    // useProgram set last.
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
    // The columns are asked for as U,If, but the header checked below is time,If,U: the order
    // comes from the table and not from the option.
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

    // The same sweep is run again with its CSV on standard output, which gives the values to check
    // the binary file against.
    std::vector<std::string> csvArguments = sweep;
    for (const char* a : {"--csv", "-"}) csvArguments.push_back(a);
    std::istringstream csv(runCli(csvArguments).out);
    std::vector<std::string> csvLines;
    for (std::string line; std::getline(csv, line);) csvLines.push_back(line);

    // Three runs of 101 rows: time, If and U, each column as the doubles themselves.
    std::ifstream data(folder / "results.csv", std::ios::binary);
    std::string line;
    ASSERT_TRUE(std::getline(data, line));
    EXPECT_EQ(line, ResultColumnsMagic);
    ASSERT_TRUE(std::getline(data, line));
    EXPECT_EQ(line, "time,If,U");
    // 0.1 s in steps of 1 ms makes 100 intervals and so 101 rows, counting both ends. With three
    // runs and one header line the CSV has 304 lines.
    const std::size_t rows = 101;
    ASSERT_EQ(csvLines.size(), 1 + 3 * rows);
    for (std::size_t run = 0; run < 3; ++run) {
        // After the two text lines, each run is a 64-bit row count followed by its doubles in the
        // machine's own byte order, read here straight into memory.
        std::uint64_t count = 0;
        ASSERT_TRUE(data.read(reinterpret_cast<char*>(&count), sizeof count));
        ASSERT_EQ(count, rows);
        // The values lie column by column: time at 0 to 100, If at 101 to 201, U at 202 to 302.
        std::vector<double> columns(3 * rows);
        ASSERT_TRUE(data.read(reinterpret_cast<char*>(columns.data()),
                              static_cast<std::streamsize>(columns.size() * sizeof(double))));
        for (std::size_t r = 0; r < rows; ++r) {
            const std::vector<std::string> full = split(csvLines[1 + run * rows + r]);
            // Compared without a tolerance: the CSV text has to read back as exactly the double
            // that was handed to the chart program.
            EXPECT_EQ(columns[r], std::strtod(full[1].c_str(), nullptr)) << run << ", " << r;
            EXPECT_EQ(columns[rows + r], std::strtod(full[3].c_str(), nullptr)) << run << ", " << r;
            EXPECT_EQ(columns[2 * rows + r], std::strtod(full[16].c_str(), nullptr)) << run << ", " << r;
        }
    }
    // Nothing may follow the third run.
    EXPECT_EQ(data.peek(), std::char_traits<char>::eof());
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
    // The header line and 62 points.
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
    // The first text holds a backslash and n for the script's printf to turn into a line break,
    // while the expected error holds the line break itself. In the second case the script prints
    // nothing, so the message has to name the program and its status 3. The command itself ends
    // with 1 both times.
    for (const Case& c : {Case{"Cannot create file /x/chart.png\\n", 1, "Cannot create file /x/chart.png\n"},
                          Case{"", 3, program.string() + " failed with exit status 3\n"}}) {
        useProgram(c.printed, c.status);
        const CliResult result = runCli({"--duration", "0.01", "--plot", "chart.png", "--columns", "U", "--csv",
                                         csv.string(), "--save-params", parameters.string()});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        // Neither file exists although both were asked for, so the chart has to be drawn before
        // the results and parameters are saved.
        EXPECT_FALSE(fs::exists(csv));
        EXPECT_FALSE(fs::exists(parameters));
    }

    // What a successful program prints still reaches the error stream, without changing the exit
    // status.
    useProgram("a warning\\n", 0);
    const CliResult warned = runCli({"--duration", "0.01", "--plot", "chart.png", "--columns", "U"});
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.err, "a warning\n");
}

TEST_F(ProgramChartPlotterTest, WithoutTheChartProgramNothingIsCalculated) {
    const fs::path csv = folder / "results-out.csv";
    // An empty path and a path to a file that does not exist have to end in the same message.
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
