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

std::string temporary(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

TEST(AnalysisCommands, MachineParametersAsTableAndCsv) {
    const CliResult table = RunCliForTest({"--dataset", "2", "--machine-parameters"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(table.out.rfind("parameter  unit  exact       classical\nXd         p.u.  1.813       1.813\n", 0), 0u);
    EXPECT_NE(table.out.find("T'''q0"), std::string::npos) << "model type 3 keeps three circuits";

    const std::string path = temporary("gentrans-machine.csv");
    const CliResult csv = RunCliForTest({"--dataset", "2", "--machine-parameters", "--csv", path});
    ASSERT_EQ(csv.status, 0) << csv.err;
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
    const CliResult steady = RunCliForTest({"--set", "22=-0,1", "--start", "steady", "--duration", "4", "--csv", "-"});
    ASSERT_EQ(steady.status, 0) << steady.err;
    const auto rows = csvRows(steady.out);
    ASSERT_EQ(rows.size(), 4001u);
    for (const auto& row : rows)
        for (std::size_t c = 1; c < row.size(); ++c)
            ASSERT_LE(std::abs(row[c] - rows[0][c]), 1e-6 * std::max(1.0, std::abs(rows[0][c]))) << "column " << c;

    const CliResult plain = RunCliForTest({"--duration", "1", "--csv", "-"});
    const CliResult zero = RunCliForTest({"--duration", "1", "--start", "zero", "--csv", "-"});
    EXPECT_EQ(plain.out, zero.out);

    const CliResult none = RunCliForTest({"--start", "steady"});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("No operating point: the torque Tmr = -0.5 lies beyond the pull-out torque"), std::string::npos) << none.err;
}

TEST(AnalysisCommands, CompareWithOwnCsvShowsZeroAndBadFilesFail) {
    const std::string path = temporary("gentrans-own.csv");
    ASSERT_EQ(RunCliForTest({"--duration", "1", "--csv", path}).status, 0);
    const CliResult same = RunCliForTest({"--duration", "1", "--compare", path});
    ASSERT_EQ(same.status, 0) << same.err;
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
    EXPECT_NE(result.out.find("\n* -2.68319     14.3955      2.29111"), std::string::npos) << result.out;

    const CliResult locus = RunCliForTest({"--set", "22=-0,1", "--modes", "--locus", "22=-0,05:-0,1:2", "--csv", "-"});
    ASSERT_EQ(locus.status, 0) << locus.err;
    const auto rows = csvRows(locus.out);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& row) { return row[5] == 1.0; }), 2);
}

TEST(AnalysisCommands, UsageErrors) {
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--start", "later"}, {"--locus", "22=0:1:3"}, {"--modes", "--locus", "22=0:1"},
             {"--modes", "--locus", "70=0:1:3"}, {"--modes", "--machine-parameters"}, {"--modes", "--sweep", "37"},
             {"--operating-point", "--compare", "x.csv"}, {"--operating-point", "--csv", "x.csv"}}) {
        const CliResult result = RunCliForTest(arguments);
        EXPECT_EQ(result.status, 2) << arguments[0];
    }
}

}  // namespace
}  // namespace gentrans
