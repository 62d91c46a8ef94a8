#pragma once

#include "QVXCore/DAW/ArrangementPicture.h"
#include "QVXCore/DAW/DAWKind.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The cached JPEG pictures of Live and Pro Tools arrangements: one file a
// project version, named by the project's path hash and modification time,
// or an empty ".none" marker when no picture can be had for that version.
namespace tavrel::ArrangementPicture {

inline constexpr int pictureWidth = 1280;
inline constexpr int pictureHeight = 720;
inline constexpr int jpegQuality = 85;

struct Clip {
    double start = 0;   // beats from the arrangement's start
    double length = 0;  // beats
    bool operator==(const Clip&) const = default;
};

struct Lane {
    std::string name;
    std::vector<Clip> clips;
    bool operator==(const Lane&) const = default;
};

struct Arrangement {
    DAWKind daw = DAWKind::ableton;
    std::vector<Lane> lanes;
    double barLength = 4;  // beats a bar
};

// A drawn picture: 8-bit RGB, rows from the top, no padding.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};

using Renderer = std::function<std::optional<Picture>(DAWKind daw, const std::vector<Lane>& lanes, int width,
                                                      int height, double barLength)>;
using SessionReader = std::function<std::expected<Arrangement, std::string>(std::string_view data)>;

// The drawing and the Pro Tools session reader come with the project
// pictures; until they are installed no picture is made and no marker left.
void setRenderer(Renderer renderer);
void setProToolsReader(SessionReader reader);
void resetForTests();

// The arrangement clips of a Live set's tracks (returns aside), in track
// order, from its whole data (gzip-compressed or plain XML).
// `limit` caps the inflated text, as for the set reader.
std::expected<Arrangement, std::string> readLiveSet(std::string_view data, std::size_t limit = 536'870'912);
// Through the installed reader; fails while none is installed.
std::expected<Arrangement, std::string> readProToolsSession(std::string_view data);
// Through the installed renderer; none while none is installed.
std::optional<Picture> render(DAWKind daw, const std::vector<Lane>& lanes, int width, int height, double barLength);

// JPEG at quality 0.85 to `file` with ".tmp" added, then moved onto `file`
// without replacing it. False when either step fails.
bool writeJPEG(const Picture& picture, const std::filesystem::path& file);

// "%016llx-%d-v1" of the standardised path's hash and the modification
// time in whole seconds since 1970.
std::string baseName(const std::filesystem::path& project, std::int64_t modifiedSeconds);

// An up-to-date picture of the project, drawn and stored first when needed;
// none for Logic, unknown kinds, or when no picture can be had. Never throws.
std::optional<std::filesystem::path> cacheFile(const std::filesystem::path& project);

}  // namespace tavrel::ArrangementPicture
