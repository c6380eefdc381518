#include "cli/BatchRunner.h"
#include "tests/cli/RunCliForTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace gentrans {
namespace {

using test::CliResult;

CliResult runCli(std::vector<std::string> arguments) { return test::RunCliForTest(std::move(arguments)); }

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

std::vector<double> fields(const std::string& line) {
    std::vector<double> values;
    std::istringstream stream(line);
    for (std::string field; std::getline(stream, field, ',');) values.push_back(std::stod(field));
    return values;
}

// U = 10 V, R = 1 ohm, L = 0.1 H, C = 1 mF, starting at rest.
std::vector<std::string> rlcArguments(const char* capacitance = "0,001", const char* charge = "0") {
    return {"--problem", "rlc", "--set", "0=10", "--set", "1=1",  "--set",
            "2=0,1",     "--set", std::string("3=") + capacitance, "--set",
            std::string("4=") + charge, "--set", "5=0"};
}

TEST(BatchRunner, RlcCsvHasOneLinePerStepAndFollowsClosedForm) {
    auto arguments = rlcArguments();
    for (const char* a : {"--duration", "0.5", "--csv", "-"}) arguments.push_back(a);
    const CliResult result = runCli(arguments);
    ASSERT_EQ(result.status, 0) << result.err;
    const auto csv = lines(result.out);
    ASSERT_EQ(csv.size(), 502u);
    EXPECT_EQ(csv[0], "time,Id,If,iD1,iD2,Iq,iQ1,iQ2,iQ3,w,delta,alfa,beta,Ud,Uq,U,I,P,Te,IU");
    EXPECT_EQ(csv[1], "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    // Underdamped: alpha = R/2L = 5, omega_d = sqrt(1/LC - alpha^2); q = CU (1 - e^-at (cos wt + a/w sin wt))
    const double alpha = 5, omega = std::sqrt(10000.0 - 25.0);
    const auto last = fields(csv.back());
    const double t = last[0];
    EXPECT_NEAR(t, 0.5, 1e-12);
    const double q = 0.01 * (1 - std::exp(-alpha * t) * (std::cos(omega * t) + alpha / omega * std::sin(omega * t)));
    EXPECT_NEAR(last[1], q, 1e-9);
    for (std::size_t c = 3; c < last.size(); ++c) EXPECT_EQ(last[c], 0.0);
}

TEST(BatchRunner, ZeroCapacitanceFailsWithExactMessage) {
    struct Case {
        const char* charge;
        const char* message;
    };
    for (const Case& c : {Case{"0,001", "Floating point division by zero\n"}, Case{"0", "Invalid floating point operation\n"}}) {
        const auto path = std::filesystem::temp_directory_path() / "gentrans-zero-c.csv";
        std::filesystem::remove(path);
        auto arguments = rlcArguments("0", c.charge);
        arguments.push_back("--csv");
        arguments.push_back(path.string());
        const CliResult result = runCli(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.message);
        EXPECT_FALSE(std::filesystem::exists(path)) << "no partial CSV";
    }
}

TEST(BatchRunner, UsageErrorsExitTwoWithOneLine) {
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--dt"}, {"--dt", "3"}, {"--set", "x"}, {"--set", "70=1"}, {"--set", "a=1"},
             {"--duration", "-1"}, {"--duration", "abc"}, {"--band", "10"}, {"--problem", "dc"},
             {"--plot", "x.png"}, {"--columns", "nope"}, {"--matrices", "--csv", "-"}}) {
        const CliResult result = runCli(arguments);
        EXPECT_EQ(result.status, 2) << arguments[0];
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    EXPECT_EQ(runCli({"--help"}).status, 0);
}

// A duration that is no multiple of the nominal step stretches the step; the summary says so.
TEST(BatchRunner, SummaryReportsTheStepActuallyUsed) {
    struct Case {
        std::vector<std::string> arguments;
        const char* step;
        const char* steps;
    };
    const Case cases[] = {
        {{"--duration", "0.0015"}, "step: 0.0015 s\n", "steps: 1\n"},
        {{"--duration", "0.0125", "--dt", "0.5"}, "step: 5e-04 s\n", "steps: 25\n"},
        {{"--duration", "0.0107", "--dt", "0.2"}, "step: 0.0002018867924528302 s\n", "steps: 53\n"},
        {{"--duration", "0.01"}, "step: 0.001 s\n", "steps: 10\n"},
    };
    for (const Case& c : cases) {
        const CliResult result = runCli(c.arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find(c.step), std::string::npos) << result.out;
        EXPECT_NE(result.out.find(c.steps), std::string::npos) << result.out;
    }
}

TEST(BatchRunner, DefaultRunIsLinearGeneratorOverFiveSeconds) {
    const CliResult result = runCli({"--csv", "-"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto csv = lines(result.out);
    ASSERT_EQ(csv.size(), 5002u);
    const auto first = fields(csv[1]);
    EXPECT_EQ(first[9], 6.283185307179586 * 50);
    EXPECT_EQ(first[11], 1.5707963267948966);
    for (const std::string& line : csv) EXPECT_EQ(line.find("nan"), std::string::npos);
}

TEST(BatchRunner, NonlinearAndSeparateRunsStayFinite) {
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--problem", "nonlinear", "--duration", "1", "--csv", "-"},
             {"--problem", "nonlinear", "--no-dq-same", "--duration", "1", "--csv", "-"},
             {"--problem", "linear", "--mode", "separate", "--dataset", "2", "--duration", "1", "--csv", "-"},
             {"--problem", "nonlinear", "--mode", "separate", "--method", "rk4", "--duration", "1", "--csv", "-"}}) {
        const CliResult result = runCli(arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        const auto csv = lines(result.out);
        ASSERT_EQ(csv.size(), 1002u);
        for (double v : fields(csv.back())) EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(BatchRunner, SweepWritesThreeRunsWithTheirChange) {
    const CliResult result = runCli({"--duration", "1", "--sweep", "37", "--band", "25", "--csv", "-"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto csv = lines(result.out);
    ASSERT_EQ(csv.size(), 1u + 3 * 1001);
    EXPECT_EQ(csv[0].rfind("change,time,", 0), 0u);
    EXPECT_EQ(fields(csv[1])[0], -25.0);
    EXPECT_EQ(fields(csv[1002])[0], 0.0);
    EXPECT_EQ(fields(csv[2003])[0], 25.0);
}

TEST(BatchRunner, SweepOfUnreadColumnIsRefused) {
    const CliResult result = runCli({"--duration", "1", "--sweep", "0"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "Parameter 0 cannot be varied for this problem type\n");
}

TEST(BatchRunner, MatricesPrintFourGrids) {
    const CliResult result = runCli({"--duration", "0.01", "--matrices"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string out = result.out;
    const std::size_t sg1 = out.find("SG1\n");
    ASSERT_NE(sg1, std::string::npos);
    EXPECT_EQ(out.substr(sg1, 27), "SG1\n2,619\t2,48\t2,48\t0\n2,48\t");
    EXPECT_NE(out.find("SG4\n4,5452\t-1,1091\t-3,2876\t0\n"), std::string::npos);
}

TEST(BatchRunner, SavedParametersReadBackIntoTheSameRun) {
    const auto folder = std::filesystem::temp_directory_path();
    const auto saved = folder / "gentrans-cli-saved.txt";
    std::filesystem::remove(saved);
    CliResult result = runCli({"--dataset", "2", "--set", "37=0,002", "--duration", "0.05", "--save-params", saved.string(),
                               "--csv", "-"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string direct = result.out;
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
