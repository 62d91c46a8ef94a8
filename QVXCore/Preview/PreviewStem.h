#pragma once

#include <filesystem>
#include <vector>

namespace tavrel {

// The stem preview's reading of audio files.
namespace PreviewStem {

// A peak envelope of `points` values: point i is the largest absolute
// sample, over all channels, of the frames from ceil(i × L / points) up to
// ceil((i + 1) × L / points), L being the file's length. Empty when `points`
// is not above 0 or the file cannot be opened, has no frames or no buffer
// can be had; a read failure part-way keeps the points filled so far (the
// rest 0). Streams in blocks of 65,536 frames.
std::vector<float> readPeaks(const std::filesystem::path& path, int points);

}  // namespace PreviewStem
}  // namespace tavrel
