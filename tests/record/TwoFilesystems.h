#pragma once

#include "TempDir.h"

#include <filesystem>

#include <sys/mount.h>

namespace sg::record::test {

// Two folders on two small filesystems of their own (tmpfs), as a spool
// folder and a desktop on two disks are. Mounting needs root: without it
// `ready()` is false and the test skips.
class TwoFilesystems {
public:
    TwoFilesystems() { ready_ = mount(first_) && mount(second_); }
    ~TwoFilesystems()
    {
        for (const std::filesystem::path& folder : {first_, second_})
            (void)::umount2(folder.c_str(), MNT_DETACH);
    }
    TwoFilesystems(const TwoFilesystems&) = delete;
    TwoFilesystems& operator=(const TwoFilesystems&) = delete;

    [[nodiscard]] bool ready() const { return ready_; }
    [[nodiscard]] const std::filesystem::path& first() const { return first_; }
    [[nodiscard]] const std::filesystem::path& second() const { return second_; }

private:
    static bool mount(const std::filesystem::path& folder)
    {
        std::filesystem::create_directories(folder);
        return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64m") == 0;
    }

    sg::test::TempDir root_; // first: removed after the unmounts
    std::filesystem::path first_ = root_ / "one";
    std::filesystem::path second_ = root_ / "two";
    bool ready_ = false;
};

} // namespace sg::record::test
