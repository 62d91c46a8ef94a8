#pragma once

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <optional>

namespace tavrel::test {

// A fresh folder removed at the end of its scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& p) const { return path_ / p; }

private:
    std::filesystem::path path_;
};

// The shared corpus of real files, or none when it is absent (tests skip).
std::optional<std::filesystem::path> corpus();

// Points HOME, the XDG folders and the runtime folder into `root`, and the
// buses at sockets that do not exist, so that no test can touch the real home
// folder, a display or the machine's own buses. Every test main calls it first.
void isolateEnvironment(const TempDir& root);

// The temporary home every test process runs under.
std::filesystem::path testHome();

// Files this process writes may not grow past `bytes` while it lives, so a
// write fails part-way, even for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

}  // namespace tavrel::test

// Skips the current test when the corpus is absent; binds `var` otherwise.
#define TAVREL_REQUIRE_CORPUS(var)                                              \
    auto var##_opt = ::tavrel::test::corpus();                                  \
    if (!var##_opt) GTEST_SKIP() << "shared corpus not present";                \
    const std::filesystem::path var = *var##_opt
