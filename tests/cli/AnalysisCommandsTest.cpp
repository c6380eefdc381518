/*
 * Runs the command line in-process for its analysis options and checks exit status, standard
 * output and standard error. In these tests status 0 means the command completed, 1 that the
 * calculation or an input file failed, and 2 that the arguments were refused. Numeric output is
 * parsed from CSV, while messages and formatted tables are compared as text, so a change of
 * wording, precision or column width shows up here. Studies and loci are also checked for values
 * that have no operating point: these keep a row with the reason and do not fail the whole
 * command.
 */
#include "cli/BatchRunner.h"
#include "tests/cli/RunCliForTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace gentrans {
namespace {

using test::CliResult;
using test::RunCliForTest;

// Suits purely numeric output only: std::stod throws on an empty or textual field, so the tests
// search rows that carry a failure reason as text.
std::vector<std::vector<double>> csvRows(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream stream(text);
    std::string line;
    std::getline(stream, line);  // header
    while (std::getline(stream, line)) {
        std::vector<double> row;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');) row.push_back(std::stod(field));
        rows.push_back(row);
    }
    return rows;
}

// The name is fixed, so each test that writes a file needs a name of its own.
std::string temporary(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

TEST(AnalysisCommands, MachineParametersAsTableAndCsv) {
    const CliResult table = RunCliForTest({"--dataset", "2", "--machine-parameters"});
    ASSERT_EQ(table.status, 0) << table.err;
    // rfind with position 0 can match only at the start of the text, which makes this a test for a
    // prefix.
    EXPECT_EQ(table.out.rfind("parameter  unit  exact       classical\nXd         p.u.  1.813       1.813\n", 0), 0u);
    EXPECT_NE(table.out.find("T'''q0"), std::string::npos) << "model type 3 keeps three circuits";

    const std::string path = temporary("gentrans-machine.csv");
    const CliResult csv = RunCliForTest({"--dataset", "2", "--machine-parameters", "--csv", path});
    ASSERT_EQ(csv.status, 0) << csv.err;
    // With a file path the table goes to that file and standard output stays empty; "-" in the
    // other tests sends the CSV to standard output.
    EXPECT_TRUE(csv.out.empty());
    std::ifstream file(path);
    std::string header, first;
    std::getline(file, header);
    std::getline(file, first);
    EXPECT_EQ(header, "parameter,unit,exact,classical");
    EXPECT_EQ(first, "Xd,p.u.,1.813,1.813");
    std::filesystem::remove(path);
}

TEST(AnalysisCommands, SteadyStartStaysFlatAndDefaultStartIsUnchanged) {
    // Numbers are given with a decimal comma, so this sets column 22, the torque Tmr, to -0.1.
    const CliResult steady = RunCliForTest({"--set", "22=-0,1", "--start", "steady", "--duration", "4", "--csv", "-"});
    ASSERT_EQ(steady.status, 0) << steady.err;
    const auto rows = csvRows(steady.out);
    // 4 s in steps of 1 ms, counting both ends.
    ASSERT_EQ(rows.size(), 4001u);
    // Column 0 is time and is left out. The tolerance is 1e-6 absolute for starting values up to 1
    // and relative above that, so a start of 50 allows a drift of 5e-5.
    for (const auto& row : rows)
        for (std::size_t c = 1; c < row.size(); ++c)
            ASSERT_LE(std::abs(row[c] - rows[0][c]), 1e-6 * std::max(1.0, std::abs(rows[0][c]))) << "column " << c;

    const CliResult plain = RunCliForTest({"--duration", "1", "--csv", "-"});
    const CliResult zero = RunCliForTest({"--duration", "1", "--start", "zero", "--csv", "-"});
    EXPECT_EQ(plain.out, zero.out);

    // Without --set the torque is -0.5, for which no steady state exists, so the same option ends
    // with status 1.
    const CliResult none = RunCliForTest({"--start", "steady"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("No operating point: the torque Tmr = -0.5 lies beyond the pull-out torque"),
              std::string::npos)
        << none.err;
}

// Every run of a study starts from its own operating point, bit for bit as the single run with
// --start steady; a value without one is a failed row with the reason.
TEST(AnalysisCommands, StudyStartsEveryRunFromItsOwnOperatingPoint) {
    // The range gives first value, last value and count, so the two runs use -0.05 and -0.5. The
    // second has no operating point, yet the study as a whole ends with status 0.
    const CliResult study =
        RunCliForTest({"--vary", "22=-0,05:-0,5:2", "--start", "steady", "--duration", "0.5", "--csv", "-"});
    ASSERT_EQ(study.status, 0) << study.err;
    std::istringstream lines(study.out);
    std::string header, first, second;
    std::getline(lines, header);
    std::getline(lines, first);
    std::getline(lines, second);
    const CliResult single =
        RunCliForTest({"--set", "22=-0,05", "--start", "steady", "--duration", "0.5", "--csv", "-"});
    ASSERT_EQ(single.status, 0) << single.err;
    const std::vector<double> last = csvRows(single.out).back();
    // final_Id is metric 21 + 1: run, Tmr, peak_time … peak_IU, final_time, final_Id.
    std::vector<std::string> fields;
    std::istringstream row(first);
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    // Index 22 is final_time, so adding a column number of the single run's table gives the
    // matching final value: 23 for column 1 and 32 for column 10. The equality is exact on
    // purpose, as both runs must agree in every printed digit.
    EXPECT_EQ(std::stod(fields[2 + 20 + 1]), last[1]);
    EXPECT_EQ(std::stod(fields[2 + 20 + 10]), last[10]);
    EXPECT_NE(second.find(",1,No operating point: the torque Tmr = -0.5 lies beyond the pull-out torque"),
              std::string::npos)
        << second;
}

// The advice goes to standard error; the run and its output are those without it.
TEST(AnalysisCommands, StepTooCoarseIsWarnedOnStandardError) {
    const CliResult coarse =
        RunCliForTest({"--dataset", "2", "--problem", "nonlinear", "--duration", "0.2", "--csv", "-"});
    ASSERT_EQ(coarse.status, 0) << coarse.err;
    EXPECT_EQ(coarse.err.rfind("warning: the step 1 ms does not resolve this model", 0), 0u) << coarse.err;
    EXPECT_NE(coarse.err.find("the step 0.5 ms would do (--dt 0.5)\n"), std::string::npos) << coarse.err;
    // 0.2 s at 1 ms gives 201 rows, which shows that the run kept its step and did not adopt the
    // advised 0.5 ms.
    EXPECT_EQ(csvRows(coarse.out).size(), 201u);
    EXPECT_TRUE(RunCliForTest({"--duration", "0.2"}).err.empty());
}

TEST(AnalysisCommands, CompareWithOwnCsvShowsZeroAndBadFilesFail) {
    const std::string path = temporary("gentrans-own.csv");
    ASSERT_EQ(RunCliForTest({"--duration", "1", "--csv", path}).status, 0);
    const CliResult same = RunCliForTest({"--duration", "1", "--compare", path});
    ASSERT_EQ(same.status, 0) << same.err;
    // All 1001 rows of the 1 s run are matched, and the differences are exactly zero because both
    // sides come from the same calculation.
    EXPECT_NE(same.out.find("If        1001      0            0            0\n"), std::string::npos) << same.out;

    std::ofstream(path) << "time,Id\n0,1\n0.001,oops\n";
    const CliResult bad = RunCliForTest({"--duration", "1", "--compare", path});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, path + ", line 3, column 2: 'oops' is not a number\n");
    std::filesystem::remove(path);
}

TEST(AnalysisCommands, ModesMarkTheElectromechanicalMode) {
    const CliResult result = RunCliForTest({"--set", "22=-0,1", "--modes"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Jacobian: analytic"), std::string::npos);
    // The asterisk marks the mode. The third number is the second divided by 2 pi: 14.3955 rad/s
    // is 2.29111 Hz.
    EXPECT_NE(result.out.find("\n* -2.68319     14.3955      2.29111"), std::string::npos) << result.out;

    const CliResult locus = RunCliForTest({"--set", "22=-0,1", "--modes", "--locus", "22=-0,05:-0,1:2", "--csv", "-"});
    ASSERT_EQ(locus.status, 0) << locus.err;
    const auto rows = csvRows(locus.out);
    // Field 5 carries the mark in the CSV; two marked rows are expected over the two torque
    // values.
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& row) { return row[5] == 1.0; }), 2);
    EXPECT_TRUE(locus.err.empty()) << locus.err;

    // A value beyond the pull-out torque keeps its row and is named on standard error.
    const CliResult failing = RunCliForTest({"--modes", "--locus", "22=-0,1:-0,5:2", "--csv", "-"});
    ASSERT_EQ(failing.status, 0) << failing.err;
    // The swept value comes first, then five empty cells in place of the numbers, then the reason.
    EXPECT_NE(failing.out.find("\n-0.5,,,,,,No operating point: the torque Tmr = -0.5 lies beyond the pull-out torque"),
              std::string::npos)
        << failing.out;
    EXPECT_EQ(failing.err.rfind("warning: no modes with column 22 = -0.5: No operating point", 0), 0u) << failing.err;
    const CliResult table = RunCliForTest({"--modes", "--locus", "22=-0,1:-0,5:2"});
    EXPECT_NE(table.out.find("\n-0.5         No operating point"), std::string::npos) << table.out;
}

TEST(AnalysisCommands, UsageErrors) {
    // The list mixes an unknown start word, a range without its count, a column that is not
    // accepted, options missing the one they depend on, and combinations that exclude each other.
    // Status 2 sets these apart from a failed calculation or unreadable file, which give 1.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--start", "later"},
                                               {"--locus", "22=0:1:3"},
                                               {"--modes", "--locus", "22=0:1"},
                                               {"--modes", "--locus", "70=0:1:3"},
                                               {"--modes", "--machine-parameters"},
                                               {"--modes", "--sweep", "37"},
                                               {"--operating-point", "--compare", "x.csv"},
                                               {"--operating-point", "--csv", "x.csv"},
                                               {"--vary", "22=-0,1:-0,2:2", "--compare", "missing.csv"},
                                               {"--modes", "--vary", "22=-0,1:-0,2:2"},
                                               {"--problem", "rlc", "--start", "steady"}}) {
        const CliResult result = RunCliForTest(arguments);
        EXPECT_EQ(result.status, 2) << arguments[0];
    }
}

// The user guide's transformer example: behind the transformer data set 1 cannot hold the
// terminals at a reference of 1 (the regulator would need beta below 0); at 0,9 it has a stable
// operating point, and prints what the guide shows.
TEST(AnalysisCommands, TransformerExampleOfTheGuide) {
    const std::vector<std::string> example = {"--set", "58=0,12", "--transformer", "--set", "22=-0,1", "--modes"};
    const CliResult unreachable = RunCliForTest(example);
    EXPECT_EQ(unreachable.status, 1);
    EXPECT_EQ(unreachable.err.rfind("No operating point within the range of the control angle: beta would be -0.315447 "
                                    "rad",
                                    0),
              0u)
        << unreachable.err;
    std::vector<std::string> lowered = example;
    // Inserted before the last element, so the new --set pair stands ahead of --modes and no
    // existing pair is split.
    lowered.insert(lowered.end() - 1, {"--set", "57=0,9"});
    const CliResult modes = RunCliForTest(lowered);
    ASSERT_EQ(modes.status, 0) << modes.err;
    // The line breaks around each text make it match a whole printed line. In the last one
    // 0.0306367 is the reciprocal of 32.6406, the time constant in seconds of that decaying mode.
    for (const char* line : {"\n  delta  -0.8925 rad (-51.1365 deg)\n", "\n  U      0.965707 rel. (terminal voltage)\n",
                             "\nstable: every eigenvalue of the linearised model has a negative real part\n",
                             "\n  -32.6406     0            0          1          0.0306367  Iq, iQ1, iQ2\n"})
        EXPECT_NE(modes.out.find(line), std::string::npos) << line << modes.out;
}

}  // namespace
}  // namespace gentrans
