// A folder of files written by one test, gone when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace kx7468k_test {

class ScratchFolder {
public:
    // Named after the process and the running test, so parallel runs and
    // tests never share one.
    explicit ScratchFolder(const std::string& prefix)
        : dir(std::filesystem::temp_directory_path() /
              (prefix + "_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        std::filesystem::create_directories(dir);
    }
    ~ScratchFolder()
    {
        // A test may have taken the folder's permissions away.
        std::error_code ignored;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(dir, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Writes `text` as the file `name` of the folder; returns its path.
    std::string write(const std::string& name, const std::string& text) const
    {
        const auto path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    const std::filesystem::path dir;
};

}  // namespace kx7468k_test
