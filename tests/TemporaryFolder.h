#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace gentrans::test {

// An empty folder under the system's temporary folder, named after the test and this process so
// that parallel test processes never share one; whatever an earlier run left there is removed.
inline std::filesystem::path EmptyTemporaryFolder(const std::string& name) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace gentrans::test
