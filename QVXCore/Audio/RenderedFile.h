#pragma once

#include "Platform/Audio/AudioFormat.h"

#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace tavrel::RenderedFile {

// Writes the mono samples into every channel of a new file in `format`,
// beside `path`, and renames it onto `path` once whole and on disk, so a
// file already there (the source itself, even) stays until then. The
// failure carries the writer's sentence, naming `path`.
struct Failure {
    bool noMemory = false;  // no buffer could be had; nothing was written
    std::string message;
};
std::expected<void, Failure> write(const std::filesystem::path& path, const platform::AudioFormat& format,
                                       std::span<const float> mono);

}  // namespace tavrel::RenderedFile
