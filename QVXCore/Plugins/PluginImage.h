#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Plug-in pictures as plain pixel buffers: PNG and JPEG read through libstb,
// PNG written the same way.
namespace PluginImage {

// 8-bit RGBA, colour premultiplied by alpha, rows from the top.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4

    bool isWellFormed() const;
    bool operator==(const Bitmap&) const = default;
};

// 8-bit grey, no alpha, rows from the top.
struct Grey {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> values;  // width * height
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// Larger pictures are refused before decoding: no plug-in face needs them
// and a forged header must not make us allocate gigabytes.
inline constexpr int maximumSide = 16'384;
inline constexpr int64_t maximumPixels = 40'000'000;

// The pixel size from the header alone; none for anything not a PNG or
// JPEG, or larger than the limits.
std::optional<Size> headerSize(std::string_view bytes);
// Reads a regular file's first megabyte; the rest only when the size lies beyond it.
std::optional<Size> fileHeaderSize(const std::filesystem::path& file);

std::optional<Bitmap> decode(std::string_view bytes);
std::optional<Bitmap> decodeFile(const std::filesystem::path& file);

// At most `maxSide` pixels on the longer side, each pixel the area average
// of the full picture under it; a smaller picture is kept as it is.
std::optional<Bitmap> thumbnail(const Bitmap& image, int maxSide);

// Rec. 601 luma of the stored (premultiplied) colour, rounded: the picture
// drawn over black into a grey bitmap without alpha.
Grey grey(const Bitmap& image);

// One PNG image; none when the bitmap is malformed or empty.
std::optional<std::string> encodePNG(const Bitmap& image);

}  // namespace PluginImage
}  // namespace tavrel
