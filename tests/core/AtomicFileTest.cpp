/*
 * Checks what a save through AtomicFileWriter or WriteFileAtomically leaves on disk after success,
 * failure or the death of the process. A regular file must hold either all the old bytes or all
 * the new ones, with no helper file beside it, so the tests compare the folder's listing as well
 * as the content. Links are followed and stay links, while FIFOs, devices and process descriptors
 * are written directly. Where a process has to die or redirect its output, a forked child does so
 * and the parent judges the result.
 */
#include "core/AtomicFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/TemporaryFolder.h"

namespace gentrans {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override { folder = test::EmptyTemporaryFolder("gentrans-atomic"); }
    void TearDown() override { fs::remove_all(folder); }

    // The unnamed stream is closed when the statement ends, so the bytes can be read back as soon
    // as this returns.
    static void writeBytes(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // On a FIFO this blocks until a writer opens it, then reads until the writer closes it.
    static std::string readBytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Sorted, because a directory iterator has no fixed order. Subfolders are listed but not
    // entered.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Follows links and returns the file type bits along with the permissions, so callers mask
    // with 07777.
    static mode_t modeOf(const fs::path& path) {
        struct stat s {};
        ::stat(path.c_str(), &s);
        return s.st_mode;
    }

    fs::path folder;
};

// Every kind of target: what is written where, and what the folder holds afterwards.
TEST_F(AtomicFileTest, EveryKindOfTargetIsWrittenWithoutHarm) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path&)> make;  // prepares the folder, returns the path to save to
        fs::path written;                               // relative to the folder: where the bytes land
        std::vector<std::string> entries;
        // Set where the path saved to is a link that must survive the save.
        bool stillLink = false;
    };
    const Case cases[] = {
        {"new file", [](const fs::path& f) { return f / "new.txt"; }, "new.txt", {"new.txt"}},
        {"existing file",
         [](const fs::path& f) {
             // These 32 bytes outlast the 9 of "new bytes", so overwriting without truncating
             // would leave a visible tail.
             writeBytes(f / "old.txt", "old content, longer than the new");
             return f / "old.txt";
         },
         "old.txt",
         {"old.txt"}},
        {"link to a file",
         [](const fs::path& f) {
             fs::create_directory(f / "real");
             writeBytes(f / "real" / "data.txt", "old");
             // A relative link target counts from the link's own folder, not from the working
             // directory.
             fs::create_symlink("real/data.txt", f / "link.txt");
             return f / "link.txt";
         },
         "real/data.txt",
         {"link.txt", "real"},
         true},
        {"link to a link to a new file",
         [](const fs::path& f) {
             // One relative and one absolute link, ending at a file that does not exist yet: the
             // save has to pass through both and create it.
             fs::create_symlink("target.txt", f / "inner");
             fs::create_symlink(f / "inner", f / "outer");
             return f / "outer";
         },
         "target.txt",
         {"inner", "outer", "target.txt"},
         true},
        {"relative path", [](const fs::path& f) { return fs::relative(f / "rel.txt"); }, "rel.txt", {"rel.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an empty folder, since the listing is compared exactly.
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path path = c.make(folder);
        WriteFileAtomically(path.string(), "new bytes");
        EXPECT_EQ(readBytes(folder / c.written), "new bytes");
        EXPECT_EQ(entries(), c.entries) << "no temporary left";
        if (c.stillLink) {
            EXPECT_TRUE(fs::is_symlink(path));
        }
        // entries() does not look into subfolders, so a temporary left beside the link's real
        // target is caught here: only data.txt may be there.
        if (fs::is_directory(folder / "real")) {
            EXPECT_EQ(std::distance(fs::directory_iterator(folder / "real"), fs::directory_iterator()), 1);
        }
    }
}

TEST_F(AtomicFileTest, ImpossibleTargetsFailWithTheFullPathAndTouchNothing) {
    writeBytes(folder / "keep.txt", "precious");
    fs::create_directory(folder / "folder");
    fs::create_symlink("loop-b", folder / "loop-a");
    fs::create_symlink("loop-a", folder / "loop-b");
    // In turn: a folder, a file in a missing folder, a link that leads back to itself, and a path
    // that treats a file as a folder.
    for (const fs::path& path : {folder / "folder", folder / "no such folder" / "f.txt", folder / "loop-a",
                                 folder / "keep.txt" / "below-a-file"}) {
        try {
            WriteFileAtomically(path.string(), "x");
            ADD_FAILURE() << "no error for " << path;
        } catch (const Error& e) {
            // lexically_normal works on the text alone and resolves no links, so the message must
            // name loop-a itself.
            EXPECT_EQ(e.message(), "Cannot create file " + path.lexically_normal().string());
        }
    }
    EXPECT_EQ(readBytes(folder / "keep.txt"), "precious");
    EXPECT_TRUE(fs::is_directory(folder / "folder"));
    EXPECT_EQ(entries(), (std::vector<std::string>{"folder", "keep.txt", "loop-a", "loop-b"}));
}

TEST_F(AtomicFileTest, UncommittedOrFailedSaveLeavesTheOldFile) {
    writeBytes(folder / "keep.txt", "precious");
    {
        // The writer is never committed. The block ends its life before the checks, so they see
        // what its destructor leaves.
        AtomicFileWriter writer((folder / "keep.txt").string());
        writer.write("half of the new");
    }
    EXPECT_EQ(readBytes(folder / "keep.txt"), "precious");
    EXPECT_EQ(entries(), std::vector<std::string>{"keep.txt"});
}

TEST_F(AtomicFileTest, ReplacedFileKeepsItsPermissionsAndOwner) {
    const fs::path path = folder / "mode.txt";
    writeBytes(path, "old");
    ::chmod(path.c_str(), 0640);
    // Giving a file to another user takes root, so the owner is checked only then. The two numbers
    // differ so that swapping user and group would show.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
    }
    WriteFileAtomically(path.string(), "new");
    EXPECT_EQ(modeOf(path) & 07777, 0640u);
    if (root) {
        struct stat s {};
        ::stat(path.c_str(), &s);
        EXPECT_EQ(s.st_uid, 4321u);
        EXPECT_EQ(s.st_gid, 4322u);
    }

    // A new file must follow the umask: 0666 without 022 is 0644. A temporary created as 0600 and
    // merely renamed would fail here. The mask belongs to the whole process, so it is put back
    // before the check.
    const mode_t mask = ::umask(022);
    WriteFileAtomically((folder / "fresh.txt").string(), "new");
    ::umask(mask);
    EXPECT_EQ(modeOf(folder / "fresh.txt") & 07777, 0644u);
}

// A FIFO or a device is written where it stands; renaming a file over it would replace it.
TEST_F(AtomicFileTest, FifosAndDevicesAreWrittenInPlace) {
    const fs::path fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a FIFO for writing waits for a reader, so the reader needs a thread of its own. The
    // join must come before received is looked at.
    std::thread reader([&] { received = readBytes(fifo); });
    WriteFileAtomically(fifo.string(), "through the pipe");
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(entries(), std::vector<std::string>{"pipe"});

    // Through a link, the link must stay a link and the device a device.
    fs::create_symlink("/dev/null", folder / "null-link");
    for (const char* device : {"/dev/null", "/dev/zero"}) {
        WriteFileAtomically(device, "nothing");
        EXPECT_TRUE(fs::is_character_file(device)) << device;
    }
    WriteFileAtomically((folder / "null-link").string(), "nothing");
    EXPECT_TRUE(fs::is_symlink(folder / "null-link"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A descriptor of the process is written at its end, as a shell's ">>" asks.
TEST_F(AtomicFileTest, ProcessDescriptorIsAppendedTo) {
    const fs::path path = folder / "out.txt";
    writeBytes(path, "before\n");
    // The child redirects its own standard output, which leaves that of the test process alone.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Mode "a" keeps the existing line. The exit codes tell the failures apart: 3 for the
        // redirection, 2 for the save. The child leaves through _exit so that it never returns
        // into the test runner.
        std::FILE* out = std::freopen(path.c_str(), "a", stdout);
        if (out == nullptr) ::_exit(3);
        try {
            WriteFileAtomically("/dev/stdout", "after\n");
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readBytes(path), "before\nafter\n");
    EXPECT_TRUE(fs::is_regular_file(path));
}

// Killed halfway through a save: the old file stays and no temporary is left behind.
TEST_F(AtomicFileTest, SaveEndedBySignalLeavesNoTemporary) {
    writeBytes(folder / "keep.txt", "precious");
    // SIGKILL cannot be caught, so a clean folder cannot depend on a handler or destructor running
    // in the dying process.
    for (int signal : {SIGINT, SIGTERM, SIGKILL}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AtomicFileWriter writer((folder / "keep.txt").string());
            writer.write(std::string(1 << 20, 'x'));
            ::raise(signal);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // Shows that the child died by the signal and did not reach its _exit(0).
        EXPECT_TRUE(WIFSIGNALED(status)) << signal;
        EXPECT_EQ(readBytes(folder / "keep.txt"), "precious") << signal;
        EXPECT_EQ(entries(), std::vector<std::string>{"keep.txt"}) << signal;
    }
}

}  // namespace
}  // namespace gentrans
