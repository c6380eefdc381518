/*
 * Runs real programs through RunProgram and checks the collected output, the exit status and the
 * errors thrown when no exit status exists. It needs a POSIX system with /bin/sh.
 */
#include "cli/ChildProcess.h"

#include <gtest/gtest.h>

#include "core/Error.h"

namespace gentrans {
namespace {

ProgramResult shell(const std::string& script) { return RunProgram("/bin/sh", {"-c", script}); }

TEST(ChildProcess, CollectsStandardOutputAndTheExitStatus) {
    const ProgramResult result =
        shell("echo one; echo 'ChildProcessTest: standard error is shared' >&2; echo two; exit 3");
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.output, "one\ntwo\n");
}

TEST(ChildProcess, ArgumentsReachTheProgramUnchangedAndNoInputWaits) {
    const ProgramResult result =
        RunProgram("/bin/sh", {"-c", "printf '%s|' \"$@\"; cat", "sh", "a b", "$HOME", "*", ""});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "a b|$HOME|*||");
}

TEST(ChildProcess, ProgramThatCannotStartOrEndsBySignalIsAnError) {
    try {
        RunProgram("/nonexistent/gentrans-plot", {});
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot start /nonexistent/gentrans-plot: No such file or directory");
    }
    try {
        // $$ is the shell's own process id, so the shell kills itself and leaves no exit status.
        shell("kill -KILL $$");
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "/bin/sh was ended by signal 9 (Killed)");
    }
}

}  // namespace
}  // namespace gentrans
