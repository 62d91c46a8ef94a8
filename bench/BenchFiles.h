#pragma once

// What the file-reading benchmarks share: a folder of their own and the
// plain libsndfile decode they compare against.

#include <sndfile.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::bench {

// A new folder under the temporary one; none when it cannot be made.
inline std::optional<std::filesystem::path> makeTemporaryFolder() {
    std::string folder = (std::filesystem::temp_directory_path() / "tavrel-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) return std::nullopt;
    return std::filesystem::path(folder);
}

// Every file decoded to interleaved floats `block` frames at a time, each
// block touched once so the work is not optimised away.
inline float decodeAll(const std::vector<std::filesystem::path>& paths, int64_t block, int channels) {
    float sink = 0;
    std::vector<float> interleaved(static_cast<std::size_t>(block * channels));
    for (const auto& path : paths) {
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file) std::abort();
        while (sf_readf_float(file, interleaved.data(), block) > 0) sink += interleaved[0];
        sf_close(file);
    }
    return sink;
}

}  // namespace tavrel::bench
