/*
 * Drives the command line through RunCliForTest and checks what the --vary options produce: the
 * exit status, the table on the output and the error text. Rows are compared as text, so number
 * formatting and column order are part of what is tested. Refusals come in two kinds: status 2 for
 * options that are malformed or do not go together, status 1 for well-formed ones whose parameter
 * cannot be varied or is varied twice.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "tests/cli/RunCliForTest.h"

namespace gentrans {
namespace {

using test::RunCliForTest;

// A closing newline adds no empty element, because getline finds nothing after it.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

TEST(StudyCommandTest, GridRowsInOrderWithFailuresAsRows) {
    // Three values of Tw2 times two of parameter 37 make 6 runs, and the header makes 7 lines.
    // Parameter 37 is given by number but heads its column as LD1.
    const auto result = RunCliForTest({"--duration", "0.05", "--vary", "Tw2=0:0.2:3", "--vary", "37=0.05:0.06:2"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");  // no progress into a string stream
    const auto rows = lines(result.out);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].substr(0, 27), "run,Tw2,LD1,peak_time,peak_");
    EXPECT_EQ(rows[0].substr(rows[0].size() - 15), ",failed,message");
    // Run 0 fails: its results start with "na" and its failed column is 1, yet the command still
    // ends with status 0.
    EXPECT_EQ(rows[1].substr(0, 11), "0,0,0.05,na");
    EXPECT_NE(rows[1].find(",1,"), std::string::npos);
    EXPECT_EQ(rows[6].substr(0, 12), "5,0.2,0.06,0");
    // A good run has 0 in the failed column and an empty message, so the line ends in a comma.
    EXPECT_EQ(rows[6].substr(rows[6].size() - 3), ",0,");
}

TEST(StudyCommandTest, SeededSamplesRepeat) {
    // With --samples a range has no count of its own: 4 samples and the header give 5 lines.
    const std::vector<std::string> options = {"--duration", "0.02",   "--samples",     "4",      "--seed",
                                              "11",         "--vary", "LD1=0.05:0.07", "--vary", "J=normal:0%:5%"};
    const auto first = RunCliForTest(options);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(lines(first.out).size(), 5u);
    EXPECT_EQ(RunCliForTest(options).out, first.out);
}

// Lanes and threads change how the runs are spread, never a digit of the table.
TEST(StudyCommandTest, LanesAndThreadsGiveTheSameTable) {
    // 7 x 2 = 14 runs do not divide evenly into 4 lanes, so a partly filled group is covered too.
    const std::vector<std::string> study = {"--duration", "0.3", "--vary", "J=4000:8000:7", "--vary", "TI=0:2.7:2"};
    const auto alone = RunCliForTest([&] {
        auto options = study;
        options.insert(options.end(), {"--lanes", "1", "--threads", "1"});
        return options;
    }());
    ASSERT_EQ(alone.status, 0) << alone.err;
    for (const char* lanes : {"2", "4"}) {
        auto options = study;
        options.insert(options.end(), {"--lanes", lanes, "--threads", "2"});
        EXPECT_EQ(RunCliForTest(options).out, alone.out) << lanes;
    }
    // Makes sure the compared tables contain a failed run.
    EXPECT_NE(alone.out.find(",1,Invalid floating point operation"), std::string::npos);
}

TEST(StudyCommandTest, RefusesMalformedStudies) {
    // clang-format off
    const std::vector<std::pair<std::vector<std::string>, int>> cases = {
        {{"--vary", "37=0.05:0.07"}, 2},
        {{"--vary", "37=0.05%:0.07:3"}, 2},
        {{"--vary", "37=0.05:0.07:0"}, 2},
        {{"--vary", "37=normal:0:1"}, 2},
        {{"--samples", "3", "--vary", "37=0:1"}, 2},
        {{"--seed", "3"}, 2},
        {{"--vary", "37=0:1:2", "--sweep", "37"}, 2},
        {{"--vary", "nope=0:1:2"}, 1},
        {{"--vary", "0=0:1:2"}, 1},
        {{"--lanes", "3", "--vary", "37=0:1:2"}, 2},
        {{"--threads", "-1", "--vary", "37=0:1:2"}, 2},
        {{"--lanes", "4"}, 2},
    };
    // clang-format on
    for (const auto& [options, status] : cases) EXPECT_EQ(RunCliForTest(options).status, status) << options[1];
    // Both refusals end with status 1, so only the text tells them apart.
    EXPECT_EQ(RunCliForTest({"--vary", "nope=0:1:2"}).err, "No parameter is named 'nope'\n");
    EXPECT_EQ(RunCliForTest({"--vary", "0=0:1:2"}).err, "Parameter 0 cannot be varied for this problem type\n");
}

// A second axis on the same parameter, by name or number, would silently replace the first.
TEST(StudyCommandTest, RefusesAParameterVariedTwice) {
    // The message repeats the axis as typed, then the number and name it stands for.
    for (const auto& [second, message] :
         {std::pair{"LD1=0.01:0.02:2", "--vary LD1: parameter 37 (LD1) is varied twice\n"},
          std::pair{"37=0.01:0.02:2", "--vary 37: parameter 37 (LD1) is varied twice\n"}}) {
        const auto result =
            RunCliForTest({"--duration", "0.01", "--vary", "LD1=0.05:0.07:2", "--vary", second, "--vary", "J=1:2:2"});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, message);
        EXPECT_EQ(result.out, "");
    }
    const auto events = RunCliForTest({"--duration", "0.01", "--event", "0.005:us=0,5", "--vary",
                                       "event1.time=0.002:0.004:2", "--vary", "event1.time=0.001:0.003:2"});
    EXPECT_EQ(events.status, 1);
    EXPECT_EQ(events.err, "--vary event1.time: event1.time is varied twice\n");
}

}  // namespace
}  // namespace gentrans
