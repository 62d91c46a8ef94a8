#pragma once

#include "QVXCore/Support/Files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace tavrel::test {

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    ASSERT_TRUE(Files::writeAtomically(path, bytes)) << path;
}

// Sets a file's modification time to whole seconds plus nanoseconds.
inline void setModified(const std::filesystem::path& path, long long seconds, long nanoseconds = 0) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

}  // namespace tavrel::test
