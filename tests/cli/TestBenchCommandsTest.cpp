/*
 * Drives the command line's test-bench modes: the short-circuit test table, the standstill
 * response curves, and the two fits, one to a recording and one to response curves. The fit tests
 * make their own input: a first run writes a CSV file from the known parameters, and a second run
 * starts from altered ones and has to find its way back. Writing and reading the files are thereby
 * checked together. The last test covers option combinations that must be refused.
 */
#include "cli/BatchRunner.h"
#include "tests/cli/RunCliForTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/DataSets.h"
#include "model/ParameterFile.h"
#include "model/StudyPlan.h"

namespace gentrans {
namespace {

using test::CliResult;
using test::RunCliForTest;

// Builds a path and creates nothing. The names are fixed, so each test needs names of its own to
// keep clear of the others.
std::string temporary(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

TEST(TestBenchCommands, ShortCircuitTestTableAndStandstillResponseCsv) {
    const CliResult table = RunCliForTest({"--short-circuit-test", "--duration", "3"});
    ASSERT_EQ(table.status, 0) << table.err;
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
    EXPECT_EQ(table.out.rfind("parameter  unit  test        exact       deviation\nX'd        p.u.  ", 0), 0u)
        << table.out;
    EXPECT_NE(table.out.find("\nTa         s     "), std::string::npos);

    const std::string path = temporary("gentrans-ssfr.csv");
    const CliResult csv = RunCliForTest({"--ssfr", "--csv", path});
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::ifstream file(path);
    std::string header, first;
    std::getline(file, header);
    std::getline(file, first);
    EXPECT_EQ(header, "frequency,Ld_magnitude,Ld_phase,Lq_magnitude,Lq_phase,sG_magnitude,sG_phase");
    EXPECT_EQ(first.rfind("0.001,", 0), 0u);
    std::filesystem::remove(path);
}

// A recording of the model's own short-circuit scenario, fitted from a table 15 % away.
TEST(TestBenchCommands, FitOfTheShortCircuitScenario) {
    const std::string path = temporary("gentrans-recording.csv");
    const CliResult recording = RunCliForTest({"--short-circuit-scenario", "--duration", "4.5", "--csv", path});
    ASSERT_EQ(recording.status, 0) << recording.err;
    // The comma in 0,0013 is a decimal mark: 0.0013 / 0.001128 is about 1.15. The fit has to bring
    // Rf back to the value the recording was made with.
    const CliResult fit = RunCliForTest({"--short-circuit-scenario", "--duration", "4.5", "--set", "36=0,0013", "--fit",
                                         "Rf,RD1", "--reference", path});
    ASSERT_EQ(fit.status, 0) << fit.err;
    EXPECT_EQ(fit.out.rfind("Rf = 0.001128 \u00b1 ", 0), 0u) << fit.out;
    EXPECT_NE(fit.out.find("\nRMSE before "), std::string::npos);
    // Threads and lanes spread the derivatives' runs and change no digit.
    const CliResult alone = RunCliForTest({"--short-circuit-scenario", "--duration", "4.5", "--set", "36=0,0013",
                                           "--fit", "Rf,RD1", "--reference", path, "--threads", "1", "--lanes", "1"});
    EXPECT_EQ(alone.out, fit.out);
    // No --set here, so Rf starts at 0.001128, below the range 0.002 to 0.003. The run is refused
    // with status 1; the start value is not moved into the range.
    const CliResult bounds = RunCliForTest(
        {"--short-circuit-scenario", "--duration", "4.5", "--fit", "Rf:0.002:0.003", "--reference", path});
    EXPECT_EQ(bounds.status, 1);
    EXPECT_NE(bounds.err.find("exclude its start value 0.001128"), std::string::npos) << bounds.err;
    std::filesystem::remove(path);
}

// The batch runner's own response curves give back data set 1's d-axis circuit from a table
// moved away, into the saved parameters; a malformed file writes nothing.
TEST(TestBenchCommands, CircuitFromTheStandstillResponse) {
    const std::string curves = temporary("gentrans-fit-ssfr.csv");
    const std::string saved = temporary("gentrans-fit-ssfr.par");
    // A file left by an earlier run could otherwise be read back below as if this fit had written
    // it.
    std::filesystem::remove(saved);
    // The curves come from the unaltered table, before the --set options of the next run move it
    // away.
    ASSERT_EQ(RunCliForTest({"--ssfr", "--csv", curves}).status, 0);
    // Four of the five values compared below are moved. Parameter 38 keeps its start value and
    // must still come out right.
    const CliResult fit = RunCliForTest({"--set", "31=2", "--set", "35=0,2", "--set", "36=0,002", "--set", "37=0,1",
                                         "--fit-ssfr", curves, "--save-params", saved});
    ASSERT_EQ(fit.status, 0) << fit.err;
    EXPECT_EQ(fit.out.rfind("d-axis circuit of order 2 fitted to " + curves + " (61 frequencies, Ld and sG)\n", 0), 0u)
        << fit.out;
    EXPECT_NE(fit.out.find("\nnote: Ls = 0.139 is taken from the table"), std::string::npos) << fit.out;
    ParameterTable table;
    // Both tables get their headers before any values are put in, so their columns can be compared
    // by number.
    table.writeGeneratorHeaders();
    ReadParameterFile(table, saved);
    ParameterTable truth;
    truth.writeGeneratorHeaders();
    LoadDataSet(truth, 1);
    // The tolerance is relative, 0.01 % of the true value, because these parameters differ widely
    // in size.
    for (int column : {31, 35, 36, 37, 38})
        EXPECT_NEAR(BaseValue(table, column), BaseValue(truth, column), 1e-4 * BaseValue(truth, column)) << column;
    // Needed for the last check: only with the file gone does its absence show that the malformed
    // input wrote nothing.
    std::filesystem::remove(saved);

    std::ofstream(curves) << "frequency,Ld_magnitude,Ld_phase\n0.01,2.5,-9\n0.1,x,-20\n";
    const CliResult bad = RunCliForTest({"--fit-ssfr", curves, "--save-params", saved});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("gentrans-fit-ssfr.csv, line 3, column 2: 'x' is not a finite number"), std::string::npos)
        << bad.err;
    EXPECT_FALSE(std::filesystem::exists(saved));
    std::filesystem::remove(curves);
}

TEST(TestBenchCommands, UsageErrors) {
    // Each entry needs at least two arguments, because the failure message prints the first two.
    // Some are options that exclude each other, others lack the option they depend on, such as
    // --fit without --reference.
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--ssfr", "--short-circuit-test"},
                                               {"--fit", "J"},
                                               {"--reference", "x.csv"},
                                               {"--occ-points", "x.csv"},
                                               {"--short-circuit-test", "--event", "1:us=0"},
                                               {"--short-circuit-test", "--start", "steady"},
                                               {"--ssfr", "--sweep", "37"},
                                               {"--short-circuit-scenario", "--modes"},
                                               {"--ssfr", "--save-params", "x.par"},
                                               {"--axis", "q"},
                                               {"--fit-ssfr", "x.csv", "--order", "0"},
                                               {"--fit-ssfr", "x.csv", "--axis", "x"},
                                               {"--fit-ssfr", "x.csv", "--fit", "J"},
                                               {"--fit-ssfr", "x.csv", "--csv", "y.csv"}}) {
        const CliResult result = RunCliForTest(arguments);
        EXPECT_EQ(result.status, 2) << arguments[0] << " " << arguments[1];
    }
}

}  // namespace
}  // namespace gentrans
