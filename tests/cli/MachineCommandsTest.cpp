/*
 * Takes a machine from a datasheet to a printed parameter table, a record file and parameter files
 * by running the command line in process, and checks that refused commands leave the files on disk
 * as they were. Inputs are written to a temporary folder, their paths go in as arguments, and the
 * checks look at exit status, error text and file contents. The round trip reads files that its
 * own earlier commands exported, so the order of those commands matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/TemporaryFolder.h"
#include "tests/cli/RunCliForTest.h"

namespace gentrans {
namespace {

using test::CliResult;
using test::RunCliForTest;

// The stream is a temporary, closed at the end of its statement, so the text is on disk before the
// returned path reaches the program.
std::string write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path) << text;
    return path.string();
}

// A file that cannot be opened gives an empty string, so the round trip asserts the exit status
// before it compares contents.
std::string contents(const std::string& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

const char* const Datasheet =
    "# exact short-circuit values\n"
    "Xd = 1.81\nXd' = 0.28\nXd'' = 0.22\nTd' = 1.1 s\nTd'' = 25 ms\n"
    "Xq = 1.76\nXq' = 0.6\nXq'' = 0.22\nTq' = 0.4\nTq'' = 0.05\n"
    "Xl = 0.15\nRa = 0.003\nH = 3.5\nSn = 555 MVA\nUn = 24 kV\nfn = 50 Hz\n";

// A datasheet into the table, its standard parameters back; a record out of it and in again
// gives the same parameter file.
TEST(MachineCommands, DatasheetInRecordOutAndBack) {
    const auto folder = test::EmptyTemporaryFolder("MachineCommands");
    const std::string sheet = write(folder / "m.txt", Datasheet);
    const CliResult parameters = RunCliForTest({"--machine", sheet, "--machine-parameters"});
    ASSERT_EQ(parameters.status, 0) << parameters.err;
    // The sheet's Xd'' comes back as X''d. The leading line break pins the start of a row, and the
    // blanks after the number keep 0.22 from matching a longer one such as 0.225.
    EXPECT_NE(parameters.out.find("\nX''d       p.u.  0.22        "), std::string::npos) << parameters.out;
    EXPECT_NE(parameters.out.find("\nT'd        s     1.1         "), std::string::npos) << parameters.out;

    const std::string record = (folder / "m.dyr").string();
    const std::string first = (folder / "first.par").string();
    const CliResult exported = RunCliForTest({"--machine", sheet, "--export-machine", record, "--save-params", first});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(contents(record).rfind("1 'GENROU' '1'\n", 0), 0u) << contents(record);

    const std::string second = (folder / "second.par").string();
    const std::string again = (folder / "again.dyr").string();
    const CliResult back = RunCliForTest({"--machine", record, "--export-machine", again, "--save-params", second});
    ASSERT_EQ(back.status, 0) << back.err;
    const std::string third = (folder / "third.par").string();
    // Input and export are the same path here, so the machine has to be read completely before the
    // record is written over it.
    ASSERT_EQ(RunCliForTest({"--machine", again, "--export-machine", again, "--save-params", third}).status, 0);
    EXPECT_EQ(contents(third), contents(second));
    EXPECT_EQ(contents(again), contents(record));
}

// A failure writes nothing: the record form cannot hold data set 2's three circuits, and a bad
// datasheet fails before any file is touched.
TEST(MachineCommands, FailuresNameTheReasonAndWriteNothing) {
    const auto folder = test::EmptyTemporaryFolder("MachineCommandsFail");
    // The export target already exists with known text, so even a file that was merely opened and
    // truncated would show.
    const std::string kept = write(folder / "kept.dyr", "kept\n");
    const CliResult three = RunCliForTest({"--dataset", "2", "--export-machine", kept});
    EXPECT_EQ(three.status, 1);
    EXPECT_NE(three.err.find("holds two rotor circuits per axis, the machine has model type 3"), std::string::npos)
        << three.err;
    EXPECT_EQ(contents(kept), "kept\n");

    const std::string bad = write(folder / "bad.txt", "Xd = 1.8\nXd'' = 0.3 Ohm\n");
    const std::string params = (folder / "p.par").string();
    const CliResult unit = RunCliForTest({"--machine", bad, "--export-machine", kept, "--save-params", params});
    EXPECT_EQ(unit.status, 1);
    EXPECT_NE(unit.err.find("bad.txt, line 2: unknown unit 'Ohm' for Xd''"), std::string::npos) << unit.err;
    EXPECT_EQ(contents(kept), "kept\n");
    EXPECT_FALSE(std::filesystem::exists(params));

    const CliResult ending = RunCliForTest({"--export-machine", (folder / "m.csv").string()});
    EXPECT_EQ(ending.status, 1);
    EXPECT_NE(ending.err.find("is written as a record (.dyr) or a datasheet (.txt)"), std::string::npos);

    // Options that contradict each other end with status 2; the failures above, which lie in the
    // data or the file name, end with 1.
    const CliResult usage = RunCliForTest({"--export-machine", kept, "--modes"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("--export-machine writes the machine and makes no run"), std::string::npos);
}

}  // namespace
}  // namespace gentrans
