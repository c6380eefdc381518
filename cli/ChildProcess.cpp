/*
 * Runs another program without a shell and hands back its exit status together with its standard
 * output. RunProgram opens a Pipe, spawns the child with SpawnActions, gives up its own write end,
 * drains the pipe and only then waits. Waiting first could block for good, since a child that
 * fills the pipe stops until someone reads. Both helper classes release what they hold in their
 * destructors, so a throw on the way leaks no descriptor.
 */
#include "cli/ChildProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/Error.h"

extern char** environ;

namespace gentrans {
namespace {

// Both ends close on exec; the child gets the write end as its standard output only.
class Pipe {
public:
    Pipe() {
        if (::pipe2(ends_, O_CLOEXEC) != 0) throw Error(std::string("Cannot create a pipe: ") + std::strerror(errno));
    }
    ~Pipe() {
        closeEnd(0);
        closeEnd(1);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int readEnd() const { return ends_[0]; }
    int writeEnd() const { return ends_[1]; }
    // The -1 makes a second call harmless: the destructor runs after RunProgram has already closed
    // end 1, and that number may belong to another file by then.
    void closeEnd(int end) {
        if (ends_[end] >= 0) ::close(ends_[end]);
        ends_[end] = -1;
    }

private:
    int ends_[2] = {-1, -1};
};

class SpawnActions {
public:
    // The dup2 copy does not inherit close-on-exec, so descriptor 1 survives in the child while
    // both original pipe ends vanish there.
    explicit SpawnActions(int outputEnd) {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        ::posix_spawn_file_actions_adddup2(&actions_, outputEnd, STDOUT_FILENO);
    }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            return text;
        }
    }
}

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) throw Error(std::string("Cannot wait for a started program: ") + std::strerror(errno));
    return status;
}

}  // namespace

ProgramResult RunProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into words, so words must not change from here until the spawn.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    Pipe pipe;
    pid_t pid = 0;
    {
        const SpawnActions actions(pipe.writeEnd());
        // posix_spawn returns the error number itself, and it takes words[0] as a path without
        // searching PATH.
        const int error = ::posix_spawn(&pid, words[0].c_str(), actions.get(), nullptr, argv.data(), environ);
        if (error != 0) throw Error("Cannot start " + words[0] + ": " + std::strerror(error));
    }
    // Our copy of the write end must go, or reading would never see the end of the output.
    pipe.closeEnd(1);
    ProgramResult result;
    result.output = readAll(pipe.readEnd());
    const int status = waitFor(pid);
    // WEXITSTATUS means something only for a child that exited, so the signal case is sorted out
    // first.
    if (WIFSIGNALED(status))
        throw Error(words[0] + " was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                    ::strsignal(WTERMSIG(status)) + ")");
    result.status = WEXITSTATUS(status);
    return result;
}

}  // namespace gentrans
