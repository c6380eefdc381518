/*
 * Drives the command line program through RunCliForTest and checks what a user sees: exit status,
 * standard output and standard error. Runs print their table with --csv -, which lines and fields
 * cut into rows and numbers, to be compared with a closed form, an expected row count or the text
 * of another run. Status 2 marks a malformed command line, 1 a run that was refused or failed. The
 * table of a single run is a header, the starting state and one row per step. Tests that write to
 * the temporary folder remove their file first, so a leftover cannot decide the result.
 */
#include "cli/BatchRunner.h"
#include "tests/cli/RunCliForTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/Version.h"

namespace gentrans {
namespace {

using test::CliResult;

CliResult runCli(std::vector<std::string> arguments) { return test::RunCliForTest(std::move(arguments)); }

// A newline at the very end adds no empty last element, so size() is the exact number of lines and
// the tests can compare it with header plus rows.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

// Numbers only: std::stod throws on a column name, so the header row must not be passed in. It
// does accept "nan", which is why the tests look for that word in the raw text.
std::vector<double> fields(const std::string& line) {
    std::vector<double> values;
    std::istringstream stream(line);
    for (std::string field; std::getline(stream, field, ',');) values.push_back(std::stod(field));
    return values;
}

// U = 10 V, R = 1 ohm, L = 0.1 H, C = 1 mF, starting at rest.
std::vector<std::string> rlcArguments(const char* capacitance = "0,001", const char* charge = "0") {
    // Each --set takes COLUMN=VALUE. The values use a decimal comma here, while options such as
    // --duration are given with a decimal point. The defaults for columns 3 and 4 give the
    // well-behaved circuit; the zero capacitance cases replace them.
    return {"--problem", "rlc",
            "--set",     "0=10",
            "--set",     "1=1",
            "--set",     "2=0,1",
            "--set",     std::string("3=") + capacitance,
            "--set",     std::string("4=") + charge,
            "--set",     "5=0"};
}

TEST(BatchRunner, RlcCsvHasOneLinePerStepAndFollowsClosedForm) {
    auto arguments = rlcArguments();
    // The output options go last, after the settings. "-" sends the table to standard output,
    // where it lands in result.out.
    for (const char* a : {"--duration", "0.5", "--csv", "-"}) arguments.push_back(a);
    const CliResult result = runCli(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    const auto csv = lines(result.out);
    // 0.5 s at the default step of 1 ms is 500 steps: one header, the state at time 0 and 500
    // further rows make 502.
    ASSERT_EQ(csv.size(), 502u);
    EXPECT_EQ(csv[0], "time,Id,If,iD1,iD2,Iq,iQ1,iQ2,iQ3,w,delta,alfa,beta,Ud,Uq,U,I,P,Te,IU");
    EXPECT_EQ(csv[1], "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    // Underdamped: alpha = R/2L = 5, omega_d = sqrt(1/LC - alpha^2); q = CU (1 - e^-at (cos wt + a/w sin wt))
    const double alpha = 5, omega = std::sqrt(10000.0 - 25.0);
    // With the values set above, alpha = 1 / (2 * 0.1) = 5 and 1/LC = 1 / (0.1 * 0.001) = 10000.
    // The charge settles towards CU = 0.001 * 10 = 0.01, the factor in front of the closed form
    // below.
    const auto last = fields(csv.back());
    const double t = last[0];
    EXPECT_NEAR(t, 0.5, 1e-12);
    const double q = 0.01 * (1 - std::exp(-alpha * t) * (std::cos(omega * t) + alpha / omega * std::sin(omega * t)));
    // The circuit shares the generator's table, so its charge stands in the column headed Id.
    EXPECT_NEAR(last[1], q, 1e-9);
    // Columns from 3 on have no meaning for the circuit and must be exactly zero, not just small.
    // Column 2 is left out because it is not pinned here.
    for (std::size_t c = 3; c < last.size(); ++c) EXPECT_EQ(last[c], 0.0);
}

// One initial charge and the complete error text it must lead to when the capacitance is zero.
struct ZeroCapacitanceCase {
    const char* charge;
    const char* message;
};

class ZeroCapacitance : public ::testing::TestWithParam<ZeroCapacitanceCase> {};

TEST_P(ZeroCapacitance, FailsWithExactMessageAndLeavesNoCsv) {
    const auto path = std::filesystem::temp_directory_path() / "gentrans-zero-c.csv";
    // Without this a file left by an earlier run would fail the check that no CSV exists.
    std::filesystem::remove(path);
    auto arguments = rlcArguments("0", GetParam().charge);
    arguments.push_back("--csv");
    arguments.push_back(path.string());
    const CliResult result = runCli(arguments);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, GetParam().message);
    EXPECT_FALSE(std::filesystem::exists(path)) << "no partial CSV";
}

// The charge decides which fault comes first: 0.001 / 0 is a division by zero, while 0 / 0 has no
// value and is an invalid operation.
INSTANTIATE_TEST_SUITE_P(BatchRunner, ZeroCapacitance,
                         ::testing::Values(ZeroCapacitanceCase{"0,001", "Floating point division by zero\n"},
                                           ZeroCapacitanceCase{"0", "Invalid floating point operation\n"}));

// A malformed command line exits with 2 and one line naming what is wrong; the settings'
// messages are those of the run vocabulary, as the user guide quotes them.
struct UsageCase {
    std::vector<std::string> arguments;
    const char* message;  // the whole line, or empty where only its being one line is pinned
};

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, ExitTwoWithOneLine) {
    const CliResult result = runCli(GetParam().arguments);
    EXPECT_EQ(result.status, 2);
    // The count also guards the case whose argument contains a newline: the message has to show it
    // as \x0A, since a raw one would break the report into two lines.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    if (*GetParam().message) {
        EXPECT_EQ(result.err, std::string("gentrans-cli: ") + GetParam().message + " (try --help)\n");
    }
}

// Some cases depend on a pair of options: --band 10 is in range but fails without --sweep, and
// --band 101 comes with --sweep so that only its range is wrong. Likewise "-1" after --duration
// has to be read as its value, not as another option. In "a\nb" the newline is character 2, so
// positions count from 1.
INSTANTIATE_TEST_SUITE_P(
    BatchRunner, UsageErrors,
    ::testing::Values(
        UsageCase{{"--bogus"}, "unknown option '--bogus'"}, UsageCase{{"--dt"}, "--dt needs a value"},
        UsageCase{{"--dt", "3"}, "--dt must be 1, 0.5 or 0.2 (milliseconds)"}, UsageCase{{"--set", "x"}, ""},
        UsageCase{{"--set", "70=1"}, ""}, UsageCase{{"--set", "a=1"}, ""},
        UsageCase{{"--duration", "-1"}, "--duration must lie between 0 and 1000 seconds"},
        UsageCase{{"--duration", "abc"}, "--duration needs a number, not 'abc'"},
        UsageCase{{"--band", "10"}, "--band needs --sweep"},
        UsageCase{{"--sweep", "37", "--band", "101"}, "--band must lie between 0 and 100 percent"},
        UsageCase{{"--problem", "dc"}, "--problem must be rlc, linear or nonlinear"},
        UsageCase{{"--method", "rk5"}, "--method must be rk4 or rk6"},
        UsageCase{{"--mode", "island"}, "--mode must be grid or separate"},
        UsageCase{{"--start", "hot"}, "--start must be zero or steady"}, UsageCase{{"--plot", "x.png"}, ""},
        UsageCase{{"--columns", "nope"}, ""}, UsageCase{{"--matrices", "--csv", "-"}, ""},
        UsageCase{{"--set", "0=a\nb"},
                  "--set: Column 0: a parameter text holds no control character, not \\x0A at character 2"},
        UsageCase{{"--matrices=yes"}, "--matrices takes no value"},
        UsageCase{{"--duration="}, "--duration needs a number, not ''"},
        UsageCase{{"--plot", "x.gif", "--columns", "If"},
                  "--plot: unknown picture format 'gif' in x.gif (use .wmf, .png, .svg or .pdf)"},
        UsageCase{{"--plot-inductances=chart"},
                  "--plot-inductances: unknown picture format '' in chart (use .wmf, .png, .svg or .pdf)"},
        UsageCase{{"--params", "-", "--scenario", "-"},
                  "--params - and --scenario - would both read standard input: give one a file"},
        UsageCase{{"--csv", "-", "--save-params", "-"},
                  "--csv - and --save-params - would both write standard output: give one a file"}));

TEST(BatchRunner, HelpExitsZero) { EXPECT_EQ(runCli({"--help"}).status, 0); }

// GNU style: name and version alone on standard output, whatever else the line asks for.
TEST(BatchRunner, VersionPrintsNameAndVersion) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--version"}, std::vector<std::string>{"--duration", "1", "--version"}}) {
        const CliResult result = runCli(arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, std::string("gentrans-cli ") + ProgramVersion + "\n");
        // The comparison above would accept whatever ProgramVersion holds; the pattern also
        // demands three numbers separated by dots. MatchesRegex has to match the whole text, so
        // nothing may follow the newline.
        EXPECT_THAT(result.out, ::testing::MatchesRegex("gentrans-cli [0-9]+\\.[0-9]+\\.[0-9]+\n"));
        EXPECT_EQ(result.err, "");
    }
}

// A duration that is no multiple of the nominal step stretches the step; the summary says so.
struct SummaryCase {
    // The step and steps texts end in a newline on purpose: "steps: 1\n" cannot be found inside
    // "steps: 10\n".
    std::vector<std::string> arguments;
    const char* step;
    const char* steps;
};

class SummaryStep : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryStep, IsTheStepActuallyUsed) {
    const CliResult result = runCli(GetParam().arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find(GetParam().step), std::string::npos) << result.out;
    EXPECT_NE(result.out.find(GetParam().steps), std::string::npos) << result.out;
}

// The number of steps is the duration over the nominal step, rounded down, and the step is then
// the duration over that number. 0.0015 / 0.001 = 1.5 gives 1 step of 0.0015 s; 0.0107 / 0.0002 =
// 53.5 gives 53 steps of 0.0107 / 53 = 0.00020188... s. Durations that divide evenly, such as
// 0.0125 / 0.0005 = 25, keep the nominal step.
INSTANTIATE_TEST_SUITE_P(
    BatchRunner, SummaryStep,
    ::testing::Values(SummaryCase{{"--duration", "0.0015"}, "step: 0.0015 s\n", "steps: 1\n"},
                      SummaryCase{{"--duration", "0.0125", "--dt", "0.5"}, "step: 5e-04 s\n", "steps: 25\n"},
                      SummaryCase{
                          {"--duration", "0.0107", "--dt", "0.2"}, "step: 0.0002018867924528302 s\n", "steps: 53\n"},
                      SummaryCase{{"--duration", "0.01"}, "step: 0.001 s\n", "steps: 10\n"}));

TEST(BatchRunner, DefaultRunIsLinearGeneratorOverFiveSeconds) {
    const CliResult result = runCli({"--csv", "-"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto csv = lines(result.out);
    // 5 s at 1 ms: 5000 steps, the starting row and the header.
    ASSERT_EQ(csv.size(), 5002u);
    const auto first = fields(csv[1]);
    // Columns 9 and 11 are w and alfa: the run starts at 2 pi * 50 rad/s with alfa at pi / 2. Both
    // are compared exactly, because these are starting values that no integration step has
    // touched.
    EXPECT_EQ(first[9], 6.283185307179586 * 50);
    EXPECT_EQ(first[11], 1.5707963267948966);
    for (const std::string& line : csv) EXPECT_EQ(line.find("nan"), std::string::npos);
}

// Each run option reaches the run: the table differs from that of the same command without it.
// (The reference cases pin these runs bit for bit; this names the option that got lost.)
struct OptionCase {
    // The name becomes the suffix of the generated test, so it must be unique and use only
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    std::vector<std::string> with;
    std::vector<std::string> without;
};

class RunOption : public ::testing::TestWithParam<OptionCase> {};

TEST_P(RunOption, ChangesTheRun) {
    // Appends the same duration and output to both sides, so that the option under test is the
    // only difference. The lambda returns a value, which rules out the ASSERT macros; a failed run
    // is reported by EXPECT and its output is still returned.
    auto csvOf = [](std::vector<std::string> arguments) {
        for (const char* a : {"--duration", "0.2", "--csv", "-"}) arguments.push_back(a);
        const CliResult result = runCli(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        return result.out;
    };
    const std::string with = csvOf(GetParam().with);
    EXPECT_NE(with, csvOf(GetParam().without));
    // A run that broke down into NaN would differ from its reference as well and pass the check
    // above.
    EXPECT_EQ(with.find("nan"), std::string::npos);
}

// An empty second list stands for the default run. NoDqSame is compared with a nonlinear run
// instead, since against the default the problem type alone would already make the tables differ.
INSTANTIATE_TEST_SUITE_P(
    BatchRunner, RunOption,
    ::testing::Values(OptionCase{"Nonlinear", {"--problem", "nonlinear"}, {}},
                      OptionCase{"NoDqSame", {"--problem", "nonlinear", "--no-dq-same"}, {"--problem", "nonlinear"}},
                      OptionCase{"Separate", {"--mode", "separate"}, {}},
                      OptionCase{"FourStage", {"--method", "rk4"}, {}}, OptionCase{"DataSet2", {"--dataset", "2"}, {}},
                      OptionCase{"HalfStep", {"--dt", "0.5"}, {}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Separate work: no stator current flows at any time (the circuit is open, not merely quiet).
TEST(BatchRunner, SeparateRunHasNoStatorCurrent) {
    const CliResult result = runCli({"--mode", "separate", "--problem", "nonlinear", "--duration", "1", "--csv", "-"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto csv = lines(result.out);
    ASSERT_EQ(csv.size(), 1002u);
    // Takes every 50th row, that is every 0.05 s, starting with the first data row. 1 + 20 * 50 =
    // 1001 is the last index, so the end of the run is checked too.
    for (std::size_t i = 1; i < csv.size(); i += 50) {
        const auto row = fields(csv[i]);
        EXPECT_EQ(row[1], 0.0) << "Id at " << row[0];
        EXPECT_EQ(row[5], 0.0) << "Iq at " << row[0];
    }
}

TEST(BatchRunner, SweepWritesThreeRunsWithTheirChange) {
    const CliResult result = runCli({"--duration", "1", "--sweep", "37", "--band", "25", "--csv", "-"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto csv = lines(result.out);
    ASSERT_EQ(csv.size(), 1u + 3 * 1001);
    EXPECT_EQ(csv[0].rfind("change,time,", 0), 0u);
    // The leading column holds the change in percent, ordered from minus the band through the
    // unchanged run to plus the band.
    EXPECT_EQ(fields(csv[1])[0], -25.0);
    EXPECT_EQ(fields(csv[1002])[0], 0.0);
    EXPECT_EQ(fields(csv[2003])[0], 25.0);
}

TEST(BatchRunner, SweepOfUnreadColumnIsRefused) {
    const CliResult result = runCli({"--duration", "1", "--sweep", "0"});
    // Status 1 and not 2: the command line is well formed, and it is the problem type that rules
    // the column out.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Parameter 0 cannot be varied for this problem type\n");
}

TEST(BatchRunner, MatricesPrintFourGrids) {
    const CliResult result = runCli({"--duration", "0.01", "--matrices"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string out = result.out;
    const std::size_t sg1 = out.find("SG1\n");
    // Has to stop the test here, because substr below throws when its start is npos.
    ASSERT_NE(sg1, std::string::npos);
    // 27 characters cover the title, the first row of the grid and the first cell of the second
    // row. Cells are separated by tabs and use a decimal comma.
    EXPECT_EQ(out.substr(sg1, 27), "SG1\n2,619\t2,48\t2,48\t0\n2,48\t");
    EXPECT_NE(out.find("SG4\n4,5452\t-1,1091\t-3,2876\t0\n"), std::string::npos);
}

TEST(BatchRunner, SavedParametersReadBackIntoTheSameRun) {
    const auto folder = std::filesystem::temp_directory_path();
    const auto saved = folder / "gentrans-cli-saved.txt";
    std::filesystem::remove(saved);
    CliResult result = runCli(
        {"--dataset", "2", "--set", "37=0,002", "--duration", "0.05", "--save-params", saved.string(), "--csv", "-"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string direct = result.out;
    // Neither --dataset nor --set is repeated, so equal output can only come from the file. The
    // tables are compared as text, which means that saving may not lose a digit that matters to
    // the run.
    result = runCli({"--params", saved.string(), "--duration", "0.05", "--csv", "-"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, direct) << "data set 2 with the edit, read back from the file";
    std::filesystem::remove(saved);

    result = runCli({"--params", (folder / "gentrans-no-such-file.txt").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Cannot open file " + (folder / "gentrans-no-such-file.txt").string() + "\n");
}

}  // namespace
}  // namespace gentrans
