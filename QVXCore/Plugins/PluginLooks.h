#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "Platform/WindowServer/WindowServer.h"
#include "QVXCore/Plugins/CatalogPlugin.h"
#include "QVXCore/Plugins/PluginImage.h"
#include "QVXCore/Plugins/PluginLooksCatalog.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tavrel {

// Finds a picture of a catalogued plug-in in four places, first that yields
// wins: captured from its window in Logic, inside its bundles, the picture
// folder's "web" sub-folder, the picture catalogue. Draws and downloads
// nothing.
namespace PluginLooks {

// Where a picture came from.
class Source {
public:
    enum class Case { logic, web, files };

    // Captured from Logic; the date is the file's modification date.
    static Source logic(std::chrono::system_clock::time_point date) { return Source(Case::logic, date, {}); }
    // A maker's picture, with the page it came from when known.
    static Source web(std::optional<std::string> page) { return Source(Case::web, {}, std::move(page)); }
    static Source files() { return Source(Case::files, {}, {}); }

    Case kind() const { return kind_; }
    // The capture date of logic; none otherwise.
    const std::optional<std::chrono::system_clock::time_point>& date() const { return date_; }
    // The page of web; none otherwise or when unknown.
    const std::optional<std::string>& page() const { return page_; }

    bool operator==(const Source&) const = default;

private:
    Source(Case kind, std::optional<std::chrono::system_clock::time_point> date, std::optional<std::string> page)
        : kind_(kind), date_(date), page_(std::move(page)) {}
    Case kind_;
    std::optional<std::chrono::system_clock::time_point> date_;
    std::optional<std::string> page_;
};

struct Look {
    std::filesystem::path url;
    Source source;
    bool operator==(const Look&) const = default;
};

// --- The look-up ---

// The project's support folder's "PluginLooks"; not created here.
std::filesystem::path cacheFolder();
// The key with "|" as "_", then ".png": "fabfilter_proq3.png".
std::string fileName(const CatalogPlugin& plugin);
std::string fileStem(const CatalogPlugin& plugin);

// Never fails: a problem in one place only ends that place.
std::optional<Look> look(const CatalogPlugin& plugin, const std::filesystem::path& folder,
                         const std::vector<std::string>& otherNames, const PluginLooksCatalog* catalog);
std::optional<Look> capturedLook(const CatalogPlugin& plugin, const std::filesystem::path& folder);
std::optional<Look> webLook(const CatalogPlugin& plugin, const std::filesystem::path& folder);
// The "web" index by plug-in key, read once per folder for the whole process.
std::map<std::string, std::string> webPages(const std::filesystem::path& webFolder);
// The pages of one index text.
std::map<std::string, std::string> parseWebPages(std::string_view text);
void resetWebPagesForTests();

// --- Pictures in bundles ---

struct BundleImage {
    std::filesystem::path file;
    int width = 0;
    int height = 0;
    bool operator==(const BundleImage&) const = default;
};

inline constexpr double minimumDetail = 5.5;
inline constexpr int walkLimit = 4'000;

std::optional<std::filesystem::path> bundlePicture(const CatalogPlugin& plugin, const std::vector<std::string>& names);
// Keys of the other names: normalised, at least 5 characters, not the plug-in's own.
std::vector<std::string> otherNames(const std::vector<std::string>& names, const CatalogPlugin& plugin);
// PNG and JPEG files at or below the folder with their header size, over at
// most the first 4,000 entries of the walk.
std::vector<BundleImage> bundleImages(const std::filesystem::path& folder);
// 2, 3 or 5; none for a size or name that cannot be the plug-in's face.
std::optional<int> nameScore(std::string_view baseName, int width, int height, const CatalogPlugin& plugin);
// The share of opaque pixels in the fullest of 512 colour buckets; 1
// without any opaque pixel.
double dominantShare(const PluginImage::Bitmap& image);
// The mean absolute grey step between neighbours, 0 to 255.
double detail(const PluginImage::Bitmap& image);
bool isMostlyOneColour(const std::filesystem::path& file);
double fileDetail(const std::filesystem::path& file);

// --- Capturing from Logic ---

// Photographs the plug-in window Logic opened, cuts its title bar and header
// controls away and saves the rest as the plug-in's picture. Never prompts
// for the screen-recording permission; any failure gives none and leaves
// an earlier picture as it was.
std::optional<std::filesystem::path> capture(const CatalogPlugin& plugin, const platform::AXElement& window,
                                             int32_t pid, const std::filesystem::path& folder);
// Frames of the window's buttons, pop-ups, boxes, texts and fields.
std::vector<platform::AXRect> controlFrames(const platform::AXElement& window);
// The window below its title bar and the strip of header controls.
platform::AXRect contentRect(const std::vector<platform::AXRect>& controls, const platform::AXRect& window);
// The part of the window picture under the content, edges widened to whole pixels.
std::optional<PluginImage::Bitmap> crop(const platform::WindowImage& picture, const platform::AXRect& window,
                                        const platform::AXRect& content);
// Replaces the plug-in's picture whole, through a temporary file.
std::expected<std::filesystem::path, std::error_code> writePNG(const PluginImage::Bitmap& picture,
                                                               const CatalogPlugin& plugin,
                                                               const std::filesystem::path& folder);

}  // namespace PluginLooks
}  // namespace tavrel
