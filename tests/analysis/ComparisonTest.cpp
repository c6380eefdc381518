/*
 * Tests the comparison of a run with reference curves, from the CSV text to the deviations. Some
 * cases check the parser alone, both the notations it accepts and the exact message for each
 * fault. Others read real files, devices and a silent pipe under size and time limits. The rest
 * compare small tables whose deviations can be worked out by hand, with care for where the two
 * time spans meet.
 */
#include "analysis/Comparison.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "analysis/ModelEvaluation.h"
#include "model/CsvText.h"
#include "model/ResultLayout.h"
#include "tests/TemporaryFolder.h"
#include "tests/analysis/AnalysisFixtures.h"

namespace gentrans {
namespace {

// Writes a run as CSV, parses it back and compares it with itself. Expecting exactly 0 instead of
// a small bound also demands that the text gives back the values without rounding.
TEST(Comparison, RunAgainstItsOwnCsvHasNoDeviation) {
    const test::AnalysisCase c;
    const ModelEvaluation model(c.table(), c.settings());
    const ResultTable run = model.run(model.defaultStart(), 1.0);
    CsvText csv(false);
    csv.appendRun(run, std::nullopt);
    const ReferenceCurves reference = ParseReferenceCsv(csv.text(), "own.csv");
    // The time column is not counted among the curves.
    ASSERT_EQ(reference.columns.size(), 19u);
    for (const Deviation& d : CompareWithReference(run, reference)) {
        EXPECT_EQ(d.points, run.rowCount()) << ResultColumnNames[static_cast<std::size_t>(d.column)];
        EXPECT_EQ(d.rmse, 0.0);
        EXPECT_EQ(d.largest, 0.0);
    }
}

TEST(Comparison, ReferenceIsInterpolatedOverTheCommonSpanOnly) {
    // A run with If = t on 0, 0.1, … 1.0 against a reference If = t + 0.5 t^2 at 0.2 s spacing
    // from 0.3 s to 2 s: comma decimals with a semicolon separator.
    ResultTable run(11, ResultColumnCount);
    // Columns 0 (time) and 2 (If) get the same number, which makes If = t; the other columns stay
    // 0.
    for (std::size_t i = 0; i < 11; ++i)
        for (std::size_t c = 0; c < ResultColumnCount; ++c)
            run(i, c) = c == 0 || c == 2 ? 0.1 * static_cast<double>(i) : 0.0;
    std::string text = "time; If\n";
    // Gives nine rows, 0.3, 0.5 and so on to 1.9; the next would be 2.1. The bound lies between
    // two steps, so the rounding that adds up in t cannot change the count.
    for (double t = 0.3; t < 2.05; t += 0.2) {
        // Six decimals are enough for these values: t = 0.3 gives 0.3 + 0.045, written as
        // 0,300000; 0,345000 once the points are replaced.
        std::string line = std::to_string(t) + "; " + std::to_string(t + 0.5 * t * t) + "\n";
        for (char& ch : line)
            if (ch == '.') ch = ',';
        text += line;
    }
    const auto deviations = CompareWithReference(run, ParseReferenceCsv(text, "m.csv"));
    ASSERT_EQ(deviations.size(), 1u);
    EXPECT_EQ(deviations[0].column, 2);
    EXPECT_EQ(deviations[0].points, 8u);  // 0.3 … 1.0
    // Linear interpolation of 0.5 t^2 errs by at most 0.5 * 0.1 * 0.1 / 2 on a 0.2 s segment.
    double sum = 0, largest = 0;
    // Works out the expected deviation independently, at the run's rows 3 to 10, which lie within
    // both spans.
    for (int i = 3; i <= 10; ++i) {
        const double t = 0.1 * i;
        // Start of the reference segment that holds t: t = 0.8 gives floor(2.5) = 2 and so t0 =
        // 0.7. The 1e-9 puts a t on a node, such as 0.5, into the segment starting there even when
        // the division falls just short of a whole number.
        const double t0 = 0.3 + 0.2 * std::floor((t - 0.3) / 0.2 + 1e-9);
        const double t1 = t0 + 0.2;
        const double f0 = t0 + 0.5 * t0 * t0, f1 = t1 + 0.5 * t1 * t1;
        const double reference = f0 + (f1 - f0) * (t - t0) / 0.2;
        sum += (t - reference) * (t - reference);
        largest = std::max(largest, std::abs(t - reference));
    }
    EXPECT_NEAR(deviations[0].rmse, std::sqrt(sum / 8), 1e-6);
    EXPECT_NEAR(deviations[0].largest, largest, 1e-6);
    // The deviation grows with t, so it is largest at the last common row: the reference there is
    // halfway between 1.305 at 0.9 and 1.705 at 1.1, that is 1.505 against the run's 1.
    EXPECT_NEAR(deviations[0].largestAt, 1.0, 1e-12);
}

TEST(Comparison, BadFilesAreRefusedNamingLineAndColumn) {
    // clang-format off
    const struct { const char* text; const char* message; } cases[] = {
        {"", "f.csv, line 1: the file is empty; it needs a header row with a time column"},
        {"Id,If\n1,2\n", "f.csv, line 1: no time column (the header needs a column named time)"},
        {"time,Id,Xq\n0,1,2\n", "f.csv, line 1, column 3: unknown variable 'Xq' (the names are those of the result columns: time, Id, If, … IU)"},
        {"time,Id,Id\n0,1,2\n", "f.csv, line 1, column 3: variable 'Id' appears twice"},
        {"time\n0\n", "f.csv, line 1: no variable besides time"},
        {"time,Id\n", "f.csv, line 1: no data rows below the header"},
        {"time,Id\n0,1\n0.1,abc\n", "f.csv, line 3, column 2: 'abc' is not a number"},
        {"time,Id\n0,1\n0.1,nan\n", "f.csv, line 3, column 2: 'nan' is not a number"},
        {"time,Id\n0,1\n0.1\n", "f.csv, line 3: 1 fields where the header has 2"},
        {"time,Id\n0,1\n\n0.1,2\n0.1,3\n", "f.csv, line 5, column 1: the time 0.1 does not increase (the line before has 0.1)"},
        {"Id;time\n1;0,5\n2;0,4\n", "f.csv, line 3, column 2: the time 0.4 does not increase (the line before has 0.5)"},
        {"time,Id\n0,1,5\n", "f.csv, line 2: 3 fields where the header has 2"},
    };
    // clang-format on
    for (const auto& c : cases) {
        try {
            ParseReferenceCsv(c.text, "f.csv");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ReferenceFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_THROW(ReadReferenceCsv("/nonexistent/gentrans.csv"), ReferenceFileError);
    // An endless file is read only up to the bounded reader's limit.
    try {
        ReadReferenceCsv("/dev/zero");
        ADD_FAILURE() << "/dev/zero read";
    } catch (const ReferenceFileError& e) {
        EXPECT_EQ(std::string(e.what()), "/dev/zero is larger than 64 MiB, more than a reference CSV can be");
    }
}

TEST(Comparison, AcceptsTabsQuotesBlanksAndCarriageReturns) {
    // One text combines a byte order mark, quoted names, blanks around them, tab separators and
    // CRLF line ends. As tabs separate the fields, the comma is free to be the decimal sign: 1,5
    // is 1.5, and +2e-1 is 0.2.
    const ReferenceCurves curves =
        ParseReferenceCsv("\xEF\xBB\xBF\"time\"\t \"U\" \r\n0\t1,5\r\n0,25\t+2e-1\r\n", "f.csv");
    ASSERT_EQ(curves.time.size(), 2u);
    EXPECT_EQ(curves.columns, std::vector<int>{15});
    EXPECT_EQ(curves.time[1], 0.25);
    EXPECT_EQ(curves.values[0][0], 1.5);
    EXPECT_EQ(curves.values[0][1], 0.2);
}

// The reference is read like a parameter file: bounded in size and in silence, a folder named
// as one, every byte of the file kept for the message.
TEST(Comparison, ReferenceFilesAreReadWithinLimits) {
    namespace fs = std::filesystem;
    const fs::path folder = test::EmptyTemporaryFolder("gentrans-reference");
    const std::string nul = (folder / "nul.csv").string();
    // The length is passed because the text contains a zero byte, at which a plain C string would
    // end.
    std::ofstream(nul, std::ios::binary) << std::string("time,I\0d\xff\n", 11) << "0,1\n";
    const std::string fifo = (folder / "silent.csv").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Small limits keep the test short: the endless device is given up after 1 MiB and the silent
    // pipe after 300 ms.
    ReadLimits limits;
    limits.maxBytes = 1 << 20;
    limits.stallMilliseconds = 300;
    // clang-format off
    const struct { std::string path; std::string message; } cases[] = {
        {"/dev/zero", "/dev/zero is larger than 1 MiB, more than a reference CSV can be"},
        {folder.string(), folder.string() + " is a directory, not a CSV file"},
        {nul, nul + ", line 1, column 2: unknown variable '" + std::string("I\0d\xff", 4) +
                  "' (the names are those of the result columns: time, Id, If, \xE2\x80\xA6 IU)"},
        {fifo, "No data from " + fifo + " for 300 ms"},
    };
    // clang-format on
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // Opening a pipe for writing blocks until a reader opens it, hence the thread. The
        // descriptor then stays open without a byte written, so the reader meets silence; closing
        // it early would look like the end of the file.
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (fd >= 0) ::close(fd);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            ReadReferenceCsv(c.path, limits);
            ADD_FAILURE() << "no error";
        } catch (const ReferenceFileError& e) {
            // Compared through message() because what() is a C string and would stop at the zero
            // byte in the quoted name.
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // Must be set before the join, since the writer loops until it sees it.
    done = true;
    writer.join();
    fs::remove_all(folder);
}

// A run ends at the rounding of its steps: its last time 1.99999999999989 meets a reference
// from t = 2; a reference after the run's end is an error naming both spans.
TEST(Comparison, SpansMeetWithinTheirRoundingAndDisjointSpansAreRefused) {
    // Three rows at t = 0, 1 and just under 2, with If = 1 throughout.
    ResultTable run(3, ResultColumnCount);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t c = 0; c < ResultColumnCount; ++c) run(i, c) = c == 2 ? 1.0 : 0.0;
    run(1, 0) = 1.0;
    run(2, 0) = 1.99999999999989;
    const auto touching = CompareWithReference(run, ParseReferenceCsv("time,If\n2,1.5\n3,2\n", "r.csv"));
    ASSERT_EQ(touching.size(), 1u);
    // Only the run's last row meets the reference, at its first time t = 2: the deviation is 1.5 -
    // 1 = 0.5.
    EXPECT_EQ(touching[0].points, 1u);
    EXPECT_EQ(touching[0].largest, 0.5);
    try {
        // Here the gap is half a second, far more than rounding explains, so the comparison is
        // refused.
        CompareWithReference(run, ParseReferenceCsv("time,If\n2.5,1\n3,1\n", "r.csv"));
        ADD_FAILURE() << "no error";
    } catch (const ReferenceFileError& e) {
        EXPECT_EQ(e.message(),
                  "The reference spans t = 2.5 to 3 s and the run t = 0 to 1.99999999999989 s: no common time span to "
                  "compare");
    }
}

}  // namespace
}  // namespace gentrans
