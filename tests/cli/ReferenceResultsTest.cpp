// Whole runs against results computed by an independent implementation of the same arithmetic.
#include "tests/cli/RunCliForTest.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace gentrans {
namespace {

const std::filesystem::path ReferenceFolder = std::filesystem::path(GENTRANS_TEST_DATA_DIR) / "reference";

// Files with either kind of line ending give the same lines, because a carriage return left at the
// end is removed.
std::vector<std::string> readLines(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::vector<std::string> result;
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        result.push_back(line);
    }
    return result;
}

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream stream(line);
    while (std::getline(stream, field, separator)) fields.push_back(field);
    // getline gives no field after a last separator, so it is added here: "a,b," has three fields,
    // the last one empty. Without it, column counts would be wrong for rows that end in an empty
    // cell.
    if (!line.empty() && line.back() == separator) fields.emplace_back();
    return fields;
}

// Options as a shell splits them: blanks separate, single quotes group.
std::vector<std::string> shellWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // inWord is kept apart from the word's text so that '' yields an empty argument, while several
    // blanks in a row yield none. For example, --set '0=a b' gives the two words --set and 0=a b.
    bool inWord = false, quoted = false;
    for (char c : text) {
        if (c == '\'') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it to end it.
    if (inWord) words.push_back(word);
    return words;
}

// The whole text has to be a number, so "1.5x" is reported. The failure is only recorded and a
// value is still returned, so the comparison goes on.
double parseDouble(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) ADD_FAILURE() << "not a number: '" << text << "'";
    return value;
}

// options is one string as typed in a shell. rows counts the data rows of the full run, not the
// fewer rows kept in the reference file.
struct TableCase {
    std::string name, options;
    std::size_t rows;
};

// message is the complete error text without its final line break, which the test adds.
struct ErrorCase {
    std::string name, options, message;
};

// The rows of a three-column TSV file below its header line.
std::vector<std::vector<std::string>> tsvRows(const std::string& file) {
    std::vector<std::vector<std::string>> rows;
    const auto lines = readLines(ReferenceFolder / file);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        auto f = split(lines[i], '\t');
        // A malformed line fails the test but the remaining cases are still read. The index counts
        // from 0, hence i + 1 for the line number in the message.
        if (f.size() != 3) {
            ADD_FAILURE() << file << " line " << i + 1;
            continue;
        }
        rows.push_back(std::move(f));
    }
    return rows;
}

std::vector<TableCase> tableCases(const std::string& file = "cases.tsv") {
    std::vector<TableCase> cases;
    for (const auto& f : tsvRows(file)) cases.push_back({f[0], f[1], std::stoul(f[2])});
    return cases;
}

std::vector<ErrorCase> errorCases() {
    std::vector<ErrorCase> cases;
    for (const auto& f : tsvRows("errors.tsv")) cases.push_back({f[0], f[1], f[2]});
    return cases;
}

// Named after the process too: ctest runs the tests of one case list side by side, and one
// would read or remove the other's file.
std::filesystem::path scratchFile(const std::string& name) {
    return std::filesystem::temp_directory_path() /
           ("gentrans-reference-" + std::to_string(::getpid()) + "-" + name + ".csv");
}

// Runs the case's options with `extra` appended and compares the kept rows with the case's file.
void expectMatchesBitForBit(const TableCase& c, const std::vector<std::string>& extra = {}) {
    const auto csvPath = scratchFile(c.name);
    auto arguments = shellWords(c.options);
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.insert(arguments.end(), {"--csv", csvPath.string()});
    const test::CliResult result = test::RunCliForTest(arguments);
    ASSERT_EQ(result.status, 0) << result.err;

    const auto actual = readLines(csvPath);
    // Removed before the comparisons, since a failing ASSERT returns at once and would leave the
    // file behind.
    std::filesystem::remove(csvPath);
    const auto expected = readLines(ReferenceFolder / (c.name + ".csv"));
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(actual.size(), c.rows + 1) << "row count";
    EXPECT_EQ(actual[0], expected[0]) << "header";
    const auto columns = split(expected[0], ',');

    // Kept rows: 0, 50, 100, ... and the last one.
    std::vector<std::size_t> kept;
    // With 120 rows this keeps 0, 50, 100 and 119; with 101 rows the last one, 100, is already
    // there and must not be added twice. A case needs at least one row, because back() is read
    // next.
    for (std::size_t r = 0; r < c.rows; r += 50) kept.push_back(r);
    if (kept.back() != c.rows - 1) kept.push_back(c.rows - 1);
    ASSERT_EQ(kept.size(), expected.size() - 1) << "reference file rows";

    for (std::size_t k = 0; k < kept.size(); ++k) {
        const auto want = split(expected[k + 1], ',');
        // The reference file holds only the kept rows, the run's file all of them, and both start
        // with a header. For k = 2, reference line index 3 is therefore compared with index 101 of
        // the run.
        const auto got = split(actual[kept[k] + 1], ',');
        ASSERT_EQ(got.size(), want.size()) << "data row " << kept[k];
        for (std::size_t col = 0; col < want.size(); ++col) {
            const double w = parseDouble(want[col]), g = parseDouble(got[col]);
            // Comparing the bits is stricter than ==: 0 and -0 differ, and a NaN matches only a
            // NaN with the same bits.
            if (std::bit_cast<std::uint64_t>(w) != std::bit_cast<std::uint64_t>(g)) {
                // Returns from this helper at the first difference, since later rows would usually
                // only repeat it. The calling loop still goes on to the next case.
                FAIL() << "first difference at data row " << kept[k] << ", column " << col << " (" << columns[col]
                       << "): expected " << want[col] << ", got " << got[col];
            }
        }
    }
}

TEST(ReferenceResults, EveryCaseMatchesBitForBit) {
    const auto cases = tableCases();
    // Without a lower bound, a case list that is missing or cut short would let the loop pass
    // without testing anything.
    ASSERT_GE(cases.size(), 12u);
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name + ": " + c.options);
        expectMatchesBitForBit(c);
    }
}

// The built-in collapse written as an event is the collapse itself, in every mode and model.
TEST(ReferenceResults, EveryCaseWithTheCollapseAsAnEventMatchesBitForBit) {
    for (const TableCase& c : tableCases()) {
        if (c.options.find("--problem rlc") != std::string::npos) continue;  // events act on the generator
        SCOPED_TRACE(c.name + " with --event 4:us=0: " + c.options);
        expectMatchesBitForBit(c, {"--event", "4:us=0"});
    }
}

TEST(ReferenceResults, EveryEventCaseMatchesBitForBit) {
    const auto cases = tableCases("events.tsv");
    ASSERT_GE(cases.size(), 4u);
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name + ": " + c.options);
        expectMatchesBitForBit(c);
    }
}

TEST(ReferenceResults, EveryFailingCaseEndsWithItsExactMessageAndWritesNothing) {
    const auto cases = errorCases();
    ASSERT_GE(cases.size(), 8u);
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name + ": " + c.options);
        const auto csvPath = scratchFile(c.name);
        // A file left by an earlier process with the same number would otherwise look like output
        // of this run.
        std::filesystem::remove(csvPath);
        auto arguments = shellWords(c.options);
        arguments.insert(arguments.end(), {"--csv", csvPath.string()});
        const test::CliResult result = test::RunCliForTest(arguments);
        EXPECT_EQ(result.status, 1);
        // Compares the whole error stream, so an extra warning fails the case too.
        EXPECT_EQ(result.err, c.message + "\n");
        EXPECT_FALSE(std::filesystem::exists(csvPath));
        std::filesystem::remove(csvPath);
    }
}

}  // namespace
}  // namespace gentrans
