// "-" for standard input and output, --option=value, write errors, and the CSV streamed as the
// run makes it: in process where the streams can be stood in for, as a real process where the
// shell's own redirections are the point.
#include "tests/cli/RunCliForTest.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "tests/TemporaryFolder.h"

namespace gentrans {
namespace {

namespace fs = std::filesystem;
using test::CliResult;

CliResult runCli(std::vector<std::string> arguments) { return test::RunCliForTest(std::move(arguments)); }

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the real program through the shell (for its redirections); the exit status and the
// standard error it left in a file.
struct ShellResult {
    int status;
    std::string out;
    std::string err;
};
ShellResult runShell(const fs::path& folder, const std::string& command) {
    const fs::path out = folder / "out", err = folder / "err";
    const std::string line =
        "cd '" + folder.string() + "' && " + command + " >>'" + out.string() + "' 2>'" + err.string() + "'";
    fs::remove(out);
    const int raw = std::system(line.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(out), read(err)};
}
const std::string Cli = std::string("'") + GENTRANS_CLI_PATH + "'";

std::string afterFirstLine(const std::string& text) { return text.substr(text.find('\n') + 1); }

class StandardStreams : public ::testing::Test {
protected:
    void SetUp() override { folder = test::EmptyTemporaryFolder("gentrans-streams"); }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

// --option=value is --option value, for options of every kind.
TEST_F(StandardStreams, AttachedValuesMeanTheSameAsSeparateOnes) {
    const CliResult separate = runCli(
        {"--problem", "nonlinear", "--duration", "0.05", "--set", "22=-0,1", "--event", "0.01:us=0,5", "--csv", "-"});
    ASSERT_EQ(separate.status, 0) << separate.err;
    const CliResult attached =
        runCli({"--problem=nonlinear", "--duration=0.05", "--set=22=-0,1", "--event=0.01:us=0,5", "--csv=-"});
    ASSERT_EQ(attached.status, 0) << attached.err;
    EXPECT_EQ(attached.out, separate.out);
}

// --save-params - gives the bytes of the file, and only them.
TEST_F(StandardStreams, SavedParametersGoToStandardOutput) {
    const std::string file = (folder / "saved.txt").string();
    ASSERT_EQ(runCli({"--dataset", "2", "--set", "37=0,002", "--duration", "0.01", "--save-params", file}).status, 0);
    const CliResult out = runCli({"--dataset", "2", "--set", "37=0,002", "--duration", "0.01", "--save-params", "-"});
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, read(file));
    EXPECT_FALSE(fs::exists("-"));
}

// Output that cannot be written fails the command, whichever command wrote it.
TEST_F(StandardStreams, AnOutputThatCannotBeWrittenFailsTheCommand) {
    struct Full : std::streambuf {
        int overflow(int) override { return traits_type::eof(); }
    };
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--duration", "0.01"}, std::vector<std::string>{"--duration", "0.01", "--csv", "-"},
          std::vector<std::string>{"--duration", "5", "--csv", "-"}, std::vector<std::string>{"--machine-parameters"},
          std::vector<std::string>{"--help"}, std::vector<std::string>{"--version"}}) {
        SCOPED_TRACE(arguments.front() + " " + arguments.back());
        std::vector<std::string> words = arguments;
        words.insert(words.begin(), "gentrans-cli");
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        Full full;
        std::ostream out(&full);
        std::ostringstream err;
        EXPECT_EQ(RunCli(static_cast<int>(argv.size()), argv.data(), out, err), 1);
        EXPECT_NE(err.str().find("Cannot write to standard output\n"), std::string::npos) << err.str();
    }
}

TEST_F(StandardStreams, TheRealProgramFailsOnAFullDevice) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (const char* arguments : {"--duration 0.01", "--duration 0.01 --csv -", "--save-params - --duration 0.01"}) {
        SCOPED_TRACE(arguments);
        const std::string command = Cli + " " + arguments + " >/dev/full 2>'" + (folder / "err").string() + "'";
        const int raw = std::system(("cd '" + folder.string() + "' && " + command).c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw;
        EXPECT_EQ(read(folder / "err"), "Cannot write to standard output\n");
    }
}

// "-" reads standard input for every file that is read, bounded as a file is.
TEST_F(StandardStreams, DashReadsStandardInput) {
    std::ofstream(folder / "scenario.scn") << "0.02:us=0,5\n";
    ASSERT_EQ(runCli({"--set", "37=0,002", "--duration", "0.01", "--save-params", (folder / "p.txt").string()}).status,
              0);
    ASSERT_EQ(runShell(folder, Cli + " --duration 0.05 --csv ref.csv").status, 0);
    struct Case {
        const char* name;
        std::string fromFile;   // the program's arguments
        std::string fromInput;  // the whole command
    };
    const Case cases[] = {
        {"params", "--params p.txt --duration 0.05 --csv -", Cli + " --params - --duration 0.05 --csv - <p.txt"},
        {"scenario", "--scenario scenario.scn --duration 0.05 --csv -",
         "cat scenario.scn | " + Cli + " --scenario - --duration 0.05 --csv -"},
        {"compare", "--compare ref.csv --duration 0.05", Cli + " --compare - --duration 0.05 <ref.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShellResult fromFile = runShell(folder, Cli + " " + c.fromFile);
        ASSERT_EQ(fromFile.status, 0) << fromFile.err;
        const ShellResult fromInput = runShell(folder, c.fromInput);
        EXPECT_EQ(fromInput.status, 0) << fromInput.err;
        // The comparison's first line names its source; the rest is the same.
        const bool named = std::string(c.name) == "compare";
        EXPECT_EQ(named ? afterFirstLine(fromInput.out) : fromInput.out,
                  named ? afterFirstLine(fromFile.out) : fromFile.out);
    }
    EXPECT_FALSE(fs::exists(folder / "-"));
}

// A long run's CSV on standard output starts while the run goes on, in a process whose address
// space could not hold the run's table (1000 s at 0,2 ms: 800 MB).
TEST_F(StandardStreams, CsvRowsAppearWhileALongRunGoesOnInBoundedMemory) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
#ifndef __SANITIZE_ADDRESS__
        const rlimit space{std::size_t{256} << 20, std::size_t{256} << 20};
        ::setrlimit(RLIMIT_AS, &space);
#endif
        ::execl(GENTRANS_CLI_PATH, GENTRANS_CLI_PATH, "--duration", "1000", "--dt", "0.2", "--csv", "-",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    FILE* rows = ::fdopen(pipeEnds[0], "r");
    ASSERT_NE(rows, nullptr);
    char line[4096];
    int count = 0;
    while (count < 20000 && std::fgets(line, sizeof line, rows)) ++count;
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the run ended before its first rows were read";
    EXPECT_EQ(count, 20000);
    ::kill(child, SIGTERM);
    ::waitpid(child, &status, 0);
    std::fclose(rows);
}

}  // namespace
}  // namespace gentrans
