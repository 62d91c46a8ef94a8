#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tavrel::AudioPadding {

// Why a padding failed, as a finished phrase.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Appends digital silence to the audio file at `path` until it holds
// `frames` frames, through a hidden ".padding-…" file beside it that then
// takes its place. False, with the file untouched, when it is already that
// long. Raises Failure; the file is untouched and no temporary file is left
// behind whatever fails.
bool pad(const std::filesystem::path& path, int64_t frames);

}  // namespace tavrel::AudioPadding
