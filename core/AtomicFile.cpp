#include "core/AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace gentrans {
namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Named temporaries that SIGINT and SIGTERM remove before the signal takes its course. The
// handler only reads these slots and unlinks, both safe in a signal handler.
struct RemovalSlot {
    std::atomic<bool> claimed{false};
    std::atomic<bool> active{false};
    char name[PATH_MAX]{};
};
constexpr int RemovalSlotCount = 16;
RemovalSlot removalSlots[RemovalSlotCount];
constexpr int RemovalSignals[] = {SIGINT, SIGTERM};
struct sigaction previousActions[2];
std::atomic<bool> handlersInstalled{false};

extern "C" void removeTemporariesAndResignal(int signal) {
    for (RemovalSlot& slot : removalSlots)
        if (slot.active.load()) ::unlink(slot.name);
    // The signal is blocked while this handler runs: it is delivered again, to the action that
    // was there before, as soon as the handler returns.
    for (int i = 0; i < 2; ++i)
        if (RemovalSignals[i] == signal) ::sigaction(signal, &previousActions[i], nullptr);
    handlersInstalled.store(false);
    ::raise(signal);
}

void installRemovalHandlers() {
    if (handlersInstalled.exchange(true)) return;
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndResignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 2; ++i) ::sigaction(RemovalSignals[i], &action, &previousActions[i]);
}

// Keeps SIGINT and SIGTERM away while a temporary name comes and goes with its slot.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : RemovalSignals) sigaddset(&held, signal);
        ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_;
};

// A free slot holding name, or -1.
int claimRemovalSlot(const std::string& name) {
    if (name.size() >= PATH_MAX) return -1;
    installRemovalHandlers();
    for (int i = 0; i < RemovalSlotCount; ++i) {
        bool expected = false;
        if (!removalSlots[i].claimed.compare_exchange_strong(expected, true)) continue;
        std::memcpy(removalSlots[i].name, name.c_str(), name.size() + 1);
        removalSlots[i].active.store(true);
        return i;
    }
    return -1;
}

void releaseRemovalSlot(int slot) {
    if (slot < 0) return;
    removalSlots[slot].active.store(false);
    removalSlots[slot].claimed.store(false);
}

// Where the bytes for `path` go: the final target of its symbolic links, and whether it is a
// descriptor of this process (/dev/stdout, /proc/self/fd/1), which is written where it stands.
struct Destination {
    std::string path;
    bool processDescriptor = false;
};

bool resolveLinks(std::string path, Destination& destination) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat entry {};
        if (::lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) {
            destination.path = path;
            return true;
        }
        // The links of /proc name open files and pipes rather than paths to be taken literally.
        if (path.rfind("/proc/", 0) == 0) {
            destination = {path, true};
            return true;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) return false;
        link.resize(static_cast<std::size_t>(length));
        path = link.front() == '/' ? link : (std::filesystem::path(path).parent_path() / link).string();
    }
    return false;  // a loop of links
}

std::string temporaryName(const std::string& folder, const std::string& fileName, int attempt) {
    static std::atomic<unsigned> counter{0};
    const unsigned long stamp = static_cast<unsigned long>(std::time(nullptr)) ^
                                (static_cast<unsigned long>(::getpid()) << 16) ^ (counter++ * 7919ul) ^
                                static_cast<unsigned long>(attempt);
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08lx", stamp & 0xffffffffUL);
    return (std::filesystem::path(folder) / ("." + fileName + suffix)).string();
}

}  // namespace

std::string FullPath(const std::string& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

Error CannotCreateFile(const std::string& path) { return Error("Cannot create file " + FullPath(path)); }

AtomicFileWriter::AtomicFileWriter(const std::string& path) : message_(path) {
    const std::string full = FullPath(path);
    Destination destination;
    if (std::filesystem::path(full).filename().empty() || !resolveLinks(full, destination)) fail();
    target_ = destination.path;

    struct stat existing {};
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) fail();
    if (exists && S_ISDIR(existing.st_mode)) fail();
    if (destination.processDescriptor || (exists && !S_ISREG(existing.st_mode))) {
        inPlace_ = true;
        const int append = destination.processDescriptor ? O_APPEND : 0;
        fd_ = ::open(target_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | append);
        if (fd_ < 0) fail();
        return;
    }

    folder_ = std::filesystem::path(target_).parent_path().string();
    openTemporary(folder_);
    if (exists) {
        // chown first: it may clear the set-id bits that chmod then restores.
        if (::fchown(fd_, existing.st_uid, existing.st_gid) != 0)
            (void)::fchown(fd_, static_cast<uid_t>(-1), existing.st_gid);
        ::fchmod(fd_, existing.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
}

void AtomicFileWriter::openTemporary(const std::string& folder) {
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
        unnamed_ = true;
        return;
    }
    // No unnamed files here: a hidden named one, removed on failure and on SIGINT or SIGTERM.
    const std::string fileName = std::filesystem::path(target_).filename().string();
    const SignalsHeld held;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        const std::string name = temporaryName(folder, fileName, attempt);
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ < 0 && errno != EEXIST) break;
        if (fd_ >= 0) {
            temporary_ = name;
            slot_ = claimRemovalSlot(name);
        }
    }
    if (fd_ < 0) fail();
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

void AtomicFileWriter::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    const SignalsHeld held;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
    releaseRemovalSlot(slot_);
    slot_ = -1;
}

void AtomicFileWriter::write(std::string_view bytes) {
    if (fd_ < 0 || !writeAll(fd_, bytes)) fail();
}

// Gives the unnamed file a hidden name next to the target, for the rename that follows.
void AtomicFileWriter::linkIntoPlace() {
    const std::string fileName = std::filesystem::path(target_).filename().string();
    const std::string descriptor = "/proc/self/fd/" + std::to_string(fd_);
    const SignalsHeld held;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporaryName(folder_, fileName, attempt);
        const int slot = claimRemovalSlot(name);
        int linked = ::linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno != EEXIST) linked = ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH);
        if (linked == 0) {
            temporary_ = name;
            slot_ = slot;
            return;
        }
        releaseRemovalSlot(slot);
        if (errno != EEXIST) break;
    }
    fail();
}

void AtomicFileWriter::commit() {
    if (fd_ < 0) fail();
    if (inPlace_) {
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        if (!closed) fail();
        return;
    }
    if (::fsync(fd_) != 0) fail();
    if (unnamed_) linkIntoPlace();
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!closed || std::rename(temporary_.c_str(), target_.c_str()) != 0) fail();
    const SignalsHeld held;
    temporary_.clear();
    releaseRemovalSlot(slot_);
    slot_ = -1;
}

void AtomicFileWriter::fail() {
    discard();
    throw CannotCreateFile(message_);
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    AtomicFileWriter file(path);
    file.write(bytes);
    file.commit();
}

}  // namespace gentrans
