/*
 * Exercises saving a ParameterTable to a text file and loading it again. The format is a label
 * line and a count, then a label line and a value line per column. The fixture gives each test an
 * empty temporary folder and a table with generator headers; round trips load another data set
 * between save and load, so that matching cells must come from the file. Other tests feed handmade
 * bytes, devices and FIFOs to the reader and check the exact error and that the table is
 * unchanged. The last one reads seeded random files.
 */
#include "model/ParameterFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "core/Error.h"
#include "model/DataSets.h"
#include "tests/TemporaryFolder.h"

namespace gentrans {
namespace {

namespace fs = std::filesystem;

// Row 0 of the table holds the headers and row 1 the values. Both folder and table are fresh for
// each test, so no test sees files or cells of another.
class ParameterFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = test::EmptyTemporaryFolder("gentrans-params");
        table.writeGeneratorHeaders();
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string path(const char* name) const { return (folder / name).string(); }

    // Binary mode keeps the CRLF pairs as they are on disk, which the line checks rely on.
    static std::string readBytes(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static void writeBytes(const std::string& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }

    // Splits at CRLF only. A lone LF stays inside its line, and bytes after the last CRLF are
    // dropped, so callers must compare sizes to notice an unfinished last line.
    static std::vector<std::string> crlfLines(const std::string& bytes) {
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < bytes.size()) {
            const std::size_t end = bytes.find("\r\n", start);
            if (end == std::string::npos) break;
            lines.push_back(bytes.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    fs::path folder;
    ParameterTable table;
};

TEST_F(ParameterFileTest, DataSetOneWritesTheKnownLines) {
    LoadDataSet(table, 1);
    WriteParameterFile(table, path("generator.txt"));
    const std::string bytes = readBytes(path("generator.txt"));
    const auto lines = crlfLines(bytes);
    ASSERT_EQ(lines.size(), 122u);
    // The lines plus two bytes each must account for the whole file. For "a\r\nb" the sum would be
    // 3 against 4 bytes, which exposes a missing final CRLF.
    EXPECT_EQ(bytes.size(), [&] {
        std::size_t n = 0;
        for (auto& l : lines) n += l.size() + 2;
        return n;
    }());
    // clang-format off
    const std::pair<int, const char*> expected[] = {
        {1, "Liczba parametrow dla modelu  ="}, {2, "60"}, {3, "Name ="}, {4, "  DO_22"},
        {5, "Sn ="}, {6, "     270e+6"}, {7, "Pn ="}, {8, "     230,0e+6"},
        {83, "40. LD2 ="}, {84, "  infinity"}, {85, "41. RD2 ="}, {86, "  infinity"}, {122, "     0"}};
    // clang-format on
    for (const auto& [number, text] : expected) EXPECT_EQ(lines[number - 1], text) << "line " << number;
}

TEST_F(ParameterFileTest, RoundTripNormalisesNumbersOnly) {
    LoadDataSet(table, 1);
    WriteParameterFile(table, path("one.txt"));
    // Overwrites the cells, so the values checked below can only come from the file.
    LoadDataSet(table, 2);
    ReadParameterFile(table, path("one.txt"));
    for (int c = 0; c < GeneratorColumnCount; ++c) {
        // Loading rewrites numbers in the general format: 270e+6 becomes 270000000 and 230,0e+6
        // becomes 230000000. The other columns must return with the very text of the data set.
        const std::string expected = c == 1 ? "270000000" : c == 2 ? "230000000" : std::string(DataSet1[c]);
        EXPECT_EQ(table.cell(c, 1), expected) << "column " << c;
    }
    // The header row keeps "Sn"; the file's label "Sn =" is not taken over.
    EXPECT_EQ(table.cell(1, 0), "Sn");
}

TEST_F(ParameterFileTest, DataSetTwoComesBackNormalised) {
    LoadDataSet(table, 2);
    WriteParameterFile(table, path("two.txt"));
    LoadDataSet(table, 1);
    ReadParameterFile(table, path("two.txt"));
    EXPECT_EQ(table.cell(22, 1), "0");  // "0,00"
    EXPECT_EQ(table.cell(39, 1), "-0,00527");
    EXPECT_EQ(table.cell(5, 1), "0,85");
    // The name is not a number, so its leading spaces survive the round trip.
    EXPECT_EQ(table.cell(0, 1), "  DO_33");
}

TEST_F(ParameterFileTest, ReaderAcceptsLfAndKeepsHeadersAndNonNumbers) {
    // Bare LF line ends and arbitrary labels are accepted: the labels are skipped, and position
    // alone decides the column.
    writeBytes(path("six.txt"), "count\n6\nx\n  my name\na\n     1,5\nb\n  infinity\nc\n     abc\nd\n     zero\ne\n\n");
    ReadParameterFile(table, path("six.txt"));
    // The table takes its column count from the file, here 6.
    EXPECT_EQ(table.columnCount(), 6);
    EXPECT_EQ(table.cell(0, 0), "Name");
    EXPECT_EQ(table.cell(0, 1), "  my name");
    EXPECT_EQ(table.cell(1, 1), "1,5");
    EXPECT_EQ(table.cell(2, 1), "  infinity");
    EXPECT_EQ(table.cell(3, 1), "     abc");
    EXPECT_EQ(table.cell(4, 1), "     zero");
    // An empty value line is a valid empty cell, not an error.
    EXPECT_EQ(table.cell(5, 1), "");
}

TEST_F(ParameterFileTest, CountBeyondSixtyGrowsTable) {
    std::string bytes = "n\r\n100\r\n";
    for (int c = 0; c < 100; ++c) bytes += "label\r\n     " + std::to_string(c) + "\r\n";
    writeBytes(path("hundred.txt"), bytes);
    ReadParameterFile(table, path("hundred.txt"));
    EXPECT_EQ(table.columnCount(), 100);
    // Column 99 has no generator header, and the label in the file does not supply one.
    EXPECT_EQ(table.cell(99, 0), "");
    EXPECT_EQ(table.cell(99, 1), "99");
}

// Every way a read can fail leaves the whole table as it was, and says which line failed.
TEST_F(ParameterFileTest, BadInputsLeaveTheWholeTableAsItWas) {
    LoadDataSet(table, 1);
    // A full copy, headers included, to compare with after each failed read.
    const ParameterTable before = table;
    // A second of silence: long enough that a busy machine never starves the writers below.
    const ReadLimits limits{std::size_t{1} << 20, 1000};
    std::string fullFile;
    {
        WriteParameterFile(table, path("full.txt"));
        // A complete saved file is the source from which the truncated cases are cut.
        fullFile = readBytes(path("full.txt"));
    }
    const std::string fifo = path("fifo");
    // Describes one failing read. With bytes set, the file is written first; with feed set, a
    // thread writes into a FIFO while the read runs; with neither, the path is read as it stands.
    struct Case {
        const char* name;
        std::string file;                              // read this path...
        std::optional<std::string> bytes;              // ...after writing these bytes to it
        std::function<void(std::atomic<bool>&)> feed;  // or with this writer feeding the FIFO
        std::string message;
    };
    const Case cases[] = {
        {"missing", path("missing.txt"), std::nullopt, {}, "Cannot open file " + path("missing.txt")},
        {"folder", folder.string(), std::nullopt, {}, "Cannot read file " + folder.string()},
        {"empty", path("empty.txt"), "", {}, "'' is not a valid integer value (line 2)"},
        {"label only", path("label.txt"), "n\r\n", {}, "'' is not a valid integer value (line 2)"},
        {"point", path("point.txt"), "n\r\n6.0\r\n", {}, "'6.0' is not a valid integer value (line 2)"},
        {"too many columns",
         path("huge.txt"),
         "n\r\n100000000\r\n",
         {},
         "'100000000' is not a valid column count (line 2)"},
        {"garbage",
         path("garbage.txt"),
         std::string("\x01\xff\x00\x7f\n\x80\x81", 7),
         {},
         "'\x80\x81' is not a valid integer value (line 2)"},
        {"count only", path("count.txt"), "n\r\n60\r\n", {}, "Read beyond end of file (line 3)"},
        {"cut in a label",
         path("cut1.txt"),
         fullFile.substr(0, fullFile.find("Sn =")),
         {},
         "Read beyond end of file (line 5)"},
        {"cut after a label",
         path("cut2.txt"),
         fullFile.substr(0, fullFile.size() - 8),
         {},
         "Read beyond end of file (line 122)"},
        {"one line short of a long count",
         path("short.txt"),
         "n\r\n3\r\nname\r\nx\r\nb\r\n     2,5\r\nc\r\n",
         {},
         "Read beyond end of file (line 8)"},
        {"control character in a value",
         path("control.txt"),
         "n\r\n2\r\nName =\r\nDO\x0b"
         "22\r\nSn =\r\n     1\r\n",
         {},
         "Line 4, column 3 of " + path("control.txt") + ": a parameter text holds no control character, not \\x0B"},
        {"carriage return inside a value",
         path("cr.txt"),
         "n\r\n2\r\nName =\r\nDO\r\nSn =\r\n     1\r2\r\n",
         {},
         "Line 6, column 7 of " + path("cr.txt") + ": a parameter text holds no control character, not \\x0D"},
        {"endless line",
         path("endless.txt"),
         std::string(3 << 20, 'x'),
         {},
         "Line 1 of " + path("endless.txt") + " does not end within 1 MiB"},
        {"zeros", "/dev/zero", std::nullopt, {}, "Line 1 of /dev/zero does not end within 1 MiB"},
        {"endless FIFO", fifo, std::nullopt,
         [&fifo](std::atomic<bool>& done) {
             // Opening a FIFO for writing waits until a reader opens the other end, so the writer
             // starts in step with ReadParameterFile.
             const int fd = ::open(fifo.c_str(), O_WRONLY);
             // Never blocks in write: the cleanup below opens a second reader that reads nothing.
             ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
             const std::string chunk(4096, 'y');
             while (!done) {
                 if (::write(fd, chunk.data(), chunk.size()) > 0) continue;
                 // EAGAIN means the pipe is full for the moment, so the loop waits and tries
                 // again. Another error, such as EPIPE once the reader has closed, ends the
                 // writer.
                 if (errno != EAGAIN) break;
                 std::this_thread::sleep_for(std::chrono::milliseconds(1));
             }
             ::close(fd);
         },
         "Line 1 of " + fifo + " does not end within 1 MiB"},
        {"silent FIFO", fifo, std::nullopt,
         [&fifo](std::atomic<bool>& done) {
             const int fd = ::open(fifo.c_str(), O_WRONLY);
             (void)!::write(fd, "n\r\n6", 4);
             while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
             ::close(fd);
         },
         "No data from " + fifo + " for line 2"},
    };
    // Writing to a FIFO without a reader raises SIGPIPE, which by default kills the process;
    // ignored, it turns into an EPIPE error that the writer can handle.
    const auto previousPipeAction = std::signal(SIGPIPE, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes) writeBytes(c.file, *c.bytes);
        // Declared before the thread and outliving it through the join below, since the writer
        // holds a reference to it.
        std::atomic<bool> done{false};
        std::thread writer;
        if (c.feed) {
            // Made anew for each feeding case, because both use the same path and the cleanup
            // removes it.
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            writer = std::thread(c.feed, std::ref(done));
        }
        try {
            ReadParameterFile(table, c.file, limits);
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // Must be set before the join: the silent writer loops until it sees the flag, and joining
        // first would hang.
        done = true;
        if (writer.joinable()) {
            // A writer still waiting for its reader is let go by one.
            const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            writer.join();
            if (fd >= 0) ::close(fd);
            // Frees the path, as mkfifo fails on a name that already exists.
            fs::remove(fifo);
        }
        // The count is checked first, so the cell loop cannot index columns the table no longer
        // has.
        ASSERT_EQ(table.columnCount(), before.columnCount());
        for (int col = 0; col < before.columnCount(); ++col)
            for (int row = 0; row < 2; ++row)
                ASSERT_EQ(table.cell(col, row), before.cell(col, row)) << col << "," << row;
    }
    // Signal handling is shared by the whole process, so the earlier action is put back for later
    // tests.
    std::signal(SIGPIPE, previousPipeAction);
}

// "     zero" means 0 to the model; a save keeps it that text.
TEST_F(ParameterFileTest, MarkerTextsReadBackAsThemselves) {
    LoadDataSet(table, 1);
    // Only the value row of column 40 is replaced; column 41 keeps its infinity marker, so both
    // marker texts go through the same file.
    table.setCell(40, 1, "     zero");
    WriteParameterFile(table, path("zero.txt"));
    LoadDataSet(table, 2);
    ReadParameterFile(table, path("zero.txt"));
    EXPECT_EQ(table.cell(40, 1), "     zero");
    EXPECT_EQ(table.cell(41, 1), "  infinity");
}

// A value of 1500 characters is cut to 999, but the rest of its line must still be consumed. If it
// were left over, it would be taken for the next label and shift the columns behind it.
TEST_F(ParameterFileTest, OverlongLinesKeepTheFollowingLinesInStep) {
    std::string bytes = "n\r\n3\r\nname\r\n" + std::string(1500, 'x') + "\r\nb\r\n     2,5\r\nc\r\n     7\r\n";
    writeBytes(path("long.txt"), bytes);
    ReadParameterFile(table, path("long.txt"));
    EXPECT_EQ(table.cell(0, 1), std::string(999, 'x'));
    EXPECT_EQ(table.cell(1, 1), "2,5");
    EXPECT_EQ(table.cell(2, 1), "7");
}

TEST_F(ParameterFileTest, FailedSaveKeepsOldFile) {
    LoadDataSet(table, 1);
    const std::string target = path("keep.txt");
    writeBytes(target, "precious");
    // The parent folders do not exist, so the save must fail while creating the file.
    const std::string missingFolder = (folder / "no" / "such" / "file.txt").string();
    try {
        WriteParameterFile(table, missingFolder);
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.what(), "Cannot create file " + missingFolder);
    }
    EXPECT_EQ(readBytes(target), "precious");
    // Saving over an existing file replaces its content entirely; the 31 characters compared next
    // are the length of the first line.
    WriteParameterFile(table, target);
    EXPECT_EQ(readBytes(target).substr(0, 31), "Liczba parametrow dla modelu  =");
    // The folder must hold keep.txt alone after one failed and one successful save.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator{}), 1) << "no temporary left";
}

// Bounded randomized reading: any bytes either read or fail with a message, never crash.
TEST_F(ParameterFileTest, RandomFilesNeverCrash) {
    // A fixed seed makes the sequence of files repeatable.
    std::mt19937 random(7);
    const std::string pieces[] = {"\r\n", "\n", "60", "6",    "  infinity", "     zero",
                                  "1,5",  "x",  "\0", "\xff", " ",          "-3"};
    for (int i = 0; i < 300; ++i) {
        std::string bytes;
        const int count = static_cast<int>(random() % 40);
        // Pieces may join into new tokens: two of "60" in a row form the count 6060, and "-3" can
        // stand where the count belongs.
        for (int k = 0; k < count; ++k) bytes += pieces[random() % std::size(pieces)];
        writeBytes(path("random.txt"), bytes);
        // A new table for each file, so the column count checked below owes nothing to an earlier
        // read.
        ParameterTable scratch;
        try {
            ReadParameterFile(scratch, path("random.txt"));
            // A read that succeeds must leave between 1 and 1000 columns. Refusal with an Error is
            // equally acceptable, while an exception of another type would fail the test.
            EXPECT_GE(scratch.columnCount(), 1);
            EXPECT_LE(scratch.columnCount(), 1000);
        } catch (const Error&) {
        }
    }
}

}  // namespace
}  // namespace gentrans
