#pragma once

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

}  // namespace tavrel::test

// Skips the current test when the corpus is absent; binds `var` otherwise.
#define TAVREL_REQUIRE_CORPUS(var)                                              \
    auto var##_opt = ::tavrel::test::corpus();                                  \
    if (!var##_opt) GTEST_SKIP() << "shared corpus not present";                \
    const std::filesystem::path var = *var##_opt
