#pragma once

#include <filesystem>
#include <vector>

namespace tavrel::StemPreview {

// The stems directly inside a folder (wav, wave, aif, aiff, caf in any case;
// hidden names left out), in the file browser's order; empty when the folder
// cannot be read.
std::vector<std::filesystem::path> stemFiles(const std::filesystem::path& folder);

}  // namespace tavrel::StemPreview
