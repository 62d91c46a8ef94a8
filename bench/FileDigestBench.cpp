// The whole-file digest of a backup against sha256sum on the same 1 GiB
// file, both reading it from the page cache. The file is made in a
// temporary folder and removed afterwards.

#include "BenchTiming.h"

#include "QVXCore/Backup/DriveFiles.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace tavrel;

namespace {

constexpr std::size_t kBytes = std::size_t(1) << 30;

bool makeFile(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    std::mt19937_64 random(1);
    std::vector<std::uint64_t> block((std::size_t(4) << 20) / sizeof(std::uint64_t));
    for (std::size_t written = 0; written < kBytes; written += block.size() * sizeof(std::uint64_t)) {
        for (auto& word : block) word = random();
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * sizeof(std::uint64_t)));
    }
    return static_cast<bool>(out);
}

std::string sha256sum(const fs::path& path) {
    const std::string command = "sha256sum '" + path.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) std::abort();
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    if (!read) std::abort();
    return std::string(line, 64);
}

}  // namespace

int main() {
    std::string folder = (fs::temp_directory_path() / "tavrel-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    const fs::path file = fs::path(folder) / "Take.wav";
    if (!makeFile(file)) {
        fmt::print("The file could not be written.\n");
        fs::remove_all(folder);
        return 1;
    }
    std::string theirs, ours;
    const auto c = bench::compare(
        3, [&] { theirs = sha256sum(file); },
        [&] { ours = DriveFiles::fileDigest(file, DriveFiles::digestChunk, [] { return false; }); });
    fs::remove_all(folder);
    if (theirs != ours) {
        fmt::print("The digests differ: {} and {}.\n", theirs, ours);
        return 1;
    }
    const double gib = static_cast<double>(kBytes) / double(1 << 30);
    fmt::print("sha256sum:  {:.2f} GiB/s\n", gib / c.reference);
    fmt::print("fileDigest: {:.2f} GiB/s\n", gib / c.ours);
    bench::report(c, "sha256sum, 1 GiB", "DriveFiles::fileDigest, 1 GiB, 4 MiB chunks");
    return c.reference / c.ours >= 0.9 ? 0 : 2;
}
