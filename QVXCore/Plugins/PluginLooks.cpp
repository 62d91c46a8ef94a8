#include "QVXCore/Plugins/PluginLooks.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Accessibility/WindowCapture.h"
#include "QVXCore/Diagnostics/Redactor.h"
#include "QVXCore/Plugins/PluginCatalog.h"
#include "QVXCore/Strips/ChannelStripPresets.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Json.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace tavrel::PluginLooks {

namespace fs = std::filesystem;
using platform::AXRect;

namespace {

constexpr std::array<std::string_view, 27> rejectWords{
    "logo", "publisher", "knob", "icon", "button", "meter", "font", "helvetica", "reel", "pointer",
    "slider", "fader", "led", "arrow", "glow", "shadow", "cursor", "splash", "badge", "strip",
    "tape_", "popup", "toolbox", "menu", "dialog", "tooltip", "about"};
constexpr std::array<std::string_view, 9> pictureWords{"overview", "background", "screenshot", "gui", "panel",
                                                       "main", "bg", "interface", "face"};
constexpr std::array<std::string_view, 5> webExtensions{"png", "jpg", "jpeg", "webp", "gif"};

constexpr int flatThumbnail = 48;
constexpr int detailThumbnail = 64;
constexpr double largestShare = 0.6;
constexpr std::size_t shortestOtherKey = 5;

// Capture.
constexpr double settleSeconds = 0.9;
constexpr int controlBudget = 3'000;
constexpr double headerReach = 90;
constexpr double headerControlHeight = 40;
constexpr double titleBar = 28;
constexpr double headerMargin = 3;
constexpr double leastContent = 40;
constexpr int leastPixels = 40;

std::mutex webPagesMutex;
std::map<fs::path, std::map<std::string, std::string>> webPagesByFolder;  // guarded by webPagesMutex

bool isThere(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::string lowerExtension(const fs::path& file) {
    auto extension = file.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return Text::lowercased(extension);
}

bool fits(std::string_view name, std::string_view word) {
    if (name == word) return true;
    if (name.starts_with(word) && name.size() > word.size() && (name[word.size()] == '_' || name[word.size()] == '@'))
        return true;
    return word.size() > 3 && name.find(word) != std::string_view::npos;
}

std::optional<PluginImage::Bitmap> thumbnailOf(const fs::path& file, int side) {
    const auto image = PluginImage::decodeFile(file);
    if (!image) return std::nullopt;
    return PluginImage::thumbnail(*image, side);
}

}  // namespace

// --- The look-up ---

fs::path cacheFolder() { return Places::projectSupport() / "PluginLooks"; }

std::string fileStem(const CatalogPlugin& plugin) {
    auto stem = plugin.id();
    std::ranges::replace(stem, '|', '_');
    return stem;
}

std::string fileName(const CatalogPlugin& plugin) { return fileStem(plugin) + ".png"; }

std::optional<Look> look(const CatalogPlugin& plugin, const fs::path& folder, const std::vector<std::string>& names,
                         const PluginLooksCatalog* catalog) {
    if (auto captured = capturedLook(plugin, folder)) return captured;
    if (auto file = bundlePicture(plugin, names)) return Look{*file, Source::files()};
    if (auto web = webLook(plugin, folder)) return web;
    if (!catalog) return std::nullopt;
    // The best match only: a missing file does not send us to a worse one.
    const auto entry = catalog->match(plugin);
    if (!entry || !isThere(entry->file)) return std::nullopt;
    return Look{entry->file, Source::web(entry->page)};
}

std::optional<Look> capturedLook(const CatalogPlugin& plugin, const fs::path& folder) {
    const auto file = folder / fileName(plugin);
    std::error_code ec;
    const auto status = fs::status(file, ec);
    if (ec || !fs::exists(status)) return std::nullopt;
    const auto modified = fs::last_write_time(file, ec);
    if (ec) return std::nullopt;
    const auto date = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(modified));
    return Look{file, Source::logic(date)};
}

std::optional<Look> webLook(const CatalogPlugin& plugin, const fs::path& folder) {
    const auto web = folder / "web";
    const auto stem = fileStem(plugin);
    for (const auto extension : webExtensions) {
        auto candidate = web / (stem + "." + std::string(extension));
        if (!isThere(candidate)) continue;
        const auto pages = webPages(web);
        const auto page = pages.find(plugin.id());
        return Look{std::move(candidate),
                    Source::web(page == pages.end() ? std::nullopt : std::optional<std::string>(page->second))};
    }
    return std::nullopt;
}

std::map<std::string, std::string> parseWebPages(std::string_view text) {
    std::map<std::string, std::string> pages;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const auto line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        const auto json = Json::parse(line);
        if (!json || !json->is_object()) continue;
        const auto id = json->find("id");
        const auto page = json->find("page");
        if (id == json->end() || page == json->end() || !id->is_string() || !page->is_string()) continue;
        pages[id->get<std::string>()] = page->get<std::string>();
    }
    return pages;
}

std::map<std::string, std::string> webPages(const fs::path& webFolder) {
    // One lock over the read-or-fill, so two look-ups read the index once.
    std::lock_guard lock(webPagesMutex);
    if (const auto known = webPagesByFolder.find(webFolder); known != webPagesByFolder.end()) return known->second;
    std::map<std::string, std::string> pages;
    if (const auto text = Files::read(webFolder / "catalog.jsonl", std::uintmax_t(64) << 20))
        pages = parseWebPages(*text);
    return webPagesByFolder.emplace(webFolder, std::move(pages)).first->second;
}

void resetWebPagesForTests() {
    std::lock_guard lock(webPagesMutex);
    webPagesByFolder.clear();
}

// --- Pictures in bundles ---

std::vector<std::string> otherNames(const std::vector<std::string>& names, const CatalogPlugin& plugin) {
    const auto own = PluginCatalog::normalized(plugin.name);
    std::vector<std::string> keys;
    for (const auto& name : names) {
        auto key = PluginCatalog::normalized(name);
        if (Text::characterCount(key) >= shortestOtherKey && key != own) keys.push_back(std::move(key));
    }
    return keys;
}

std::vector<BundleImage> bundleImages(const fs::path& folder) {
    std::vector<BundleImage> images;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, ec), end;
    if (ec) return images;
    int counted = 0;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        if (++counted > walkLimit) break;
        const auto& path = it->path();
        const auto extension = lowerExtension(path);
        if (extension != "png" && extension != "jpg" && extension != "jpeg") continue;
        if (const auto size = PluginImage::fileHeaderSize(path)) images.push_back({path, size->width, size->height});
    }
    return images;
}

std::optional<int> nameScore(std::string_view baseName, int width, int height, const CatalogPlugin& plugin) {
    if (width < 500 || height < 280) return std::nullopt;
    const double ratio = double(width) / double(height);
    if (ratio < 0.9 || ratio > 2.6) return std::nullopt;
    const auto lower = Text::lowercased(baseName);
    for (const auto word : rejectWords)
        if (lower.find(word) != std::string::npos) return std::nullopt;
    int score = 0;
    const auto own = PluginCatalog::normalized(plugin.name);
    if (Text::characterCount(own) >= 3 && PluginCatalog::normalized(lower).find(own) != std::string::npos) score = 3;
    if (std::ranges::any_of(pictureWords, [&](std::string_view word) { return fits(lower, word); })) score += 2;
    if (score == 0) return std::nullopt;
    return score;
}

double dominantShare(const PluginImage::Bitmap& image) {
    if (!image.isWellFormed()) return 1;
    std::array<std::size_t, 512> buckets{};
    std::size_t taken = 0;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        if (image.rgba[i + 3] <= 200) continue;
        ++buckets[std::size_t(image.rgba[i] / 32) * 64 + std::size_t(image.rgba[i + 1] / 32) * 8 +
                  std::size_t(image.rgba[i + 2] / 32)];
        ++taken;
    }
    if (taken == 0) return 1;
    return double(*std::ranges::max_element(buckets)) / double(taken);
}

double detail(const PluginImage::Bitmap& image) {
    if (!image.isWellFormed() || image.width <= 1 || image.height <= 1) return 0;
    const auto grey = PluginImage::grey(image);
    const auto w = std::size_t(grey.width), h = std::size_t(grey.height);
    double sum = 0;
    std::size_t pairs = 0;
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            const int value = grey.values[y * w + x];
            if (x + 1 < w) {
                sum += std::abs(value - grey.values[y * w + x + 1]);
                ++pairs;
            }
            if (y + 1 < h) {
                sum += std::abs(value - grey.values[(y + 1) * w + x]);
                ++pairs;
            }
        }
    return pairs == 0 ? 0 : sum / double(pairs);
}

bool isMostlyOneColour(const fs::path& file) {
    const auto thumbnail = thumbnailOf(file, flatThumbnail);
    return !thumbnail || dominantShare(*thumbnail) > largestShare;
}

double fileDetail(const fs::path& file) {
    const auto thumbnail = thumbnailOf(file, detailThumbnail);
    return thumbnail ? detail(*thumbnail) : 0;
}

std::optional<fs::path> bundlePicture(const CatalogPlugin& plugin, const std::vector<std::string>& names) {
    const auto others = otherNames(names, plugin);
    struct Candidate {
        int score;
        int64_t area;
        fs::path file;
    };
    std::vector<Candidate> candidates;
    for (const auto& bundle : plugin.bundles) {
        for (const auto& image : bundleImages(bundle / "Contents" / "Resources")) {
            const auto base = image.file.stem().string();
            const auto key = PluginCatalog::normalized(base);
            if (std::ranges::any_of(others, [&](const std::string& other) { return key.find(other) != std::string::npos; }))
                continue;
            if (const auto score = nameScore(base, image.width, image.height, plugin))
                candidates.push_back({*score, int64_t(image.width) * image.height, image.file});
        }
    }
    std::ranges::stable_sort(candidates, [](const Candidate& a, const Candidate& b) {
        return a.score != b.score ? a.score > b.score : a.area > b.area;
    });
    for (const auto& candidate : candidates) {
        if (isMostlyOneColour(candidate.file)) continue;
        if (fileDetail(candidate.file) >= minimumDetail) return candidate.file;
    }
    return std::nullopt;
}

// --- Capturing from Logic ---

std::optional<fs::path> capture(const CatalogPlugin& plugin, const platform::AXElement& window, int32_t pid,
                                const fs::path& folder) {
    // The check that never prompts: without the permission, nothing.
    if (!platform::windowServer().preflightScreenCapture()) return std::nullopt;
    const auto frame = AXSafe::frame(window);
    if (!frame) return std::nullopt;
    // Logic draws the plug-in's face a moment after the window opens.
    platform::clock().sleep(platform::Seconds(settleSeconds));
    const auto controls = controlFrames(window);
    const Redactor redactor(Redactor::newSalt(), false);
    const auto captured = WindowCapture::capture(pid, std::nullopt, *frame, redactor);
    if (!captured) return std::nullopt;
    const auto content = contentRect(controls, captured->windowFrame);
    const auto cropped = crop(captured->image, captured->windowFrame, content);
    if (!cropped || cropped->width <= leastPixels || cropped->height <= leastPixels) return std::nullopt;
    const auto written = writePNG(*cropped, plugin, folder);
    if (!written) return std::nullopt;
    return *written;
}

std::vector<AXRect> controlFrames(const platform::AXElement& window) {
    static const std::set<std::string> roles{"AXButton",   "AXPopUpButton", "AXCheckBox",
                                             "AXMenuButton", "AXStaticText", "AXTextField"};
    std::vector<AXRect> frames;
    for (const auto& element : ChannelStripPresets::collectElements(window, controlBudget, roles))
        if (const auto frame = AXSafe::frame(element)) frames.push_back(*frame);
    return frames;
}

AXRect contentRect(const std::vector<AXRect>& controls, const AXRect& window) {
    const double top = window.minY();
    std::optional<double> lowest;
    for (const auto& control : controls) {
        const bool header = control.minY() >= top && control.minY() < top + headerReach &&
                            control.size.height < headerControlHeight;
        if (header) lowest = std::max(lowest.value_or(control.maxY()), control.maxY());
    }
    const double contentTop = std::max(top + titleBar, lowest.value_or(0) + headerMargin);
    if (window.maxY() - leastContent > contentTop)
        return {{window.minX(), contentTop}, {window.size.width, window.maxY() - contentTop}};
    return {{window.minX(), top + titleBar}, {window.size.width, window.size.height - titleBar}};
}

std::optional<PluginImage::Bitmap> crop(const platform::WindowImage& picture, const AXRect& window,
                                        const AXRect& content) {
    if (!(window.size.width > 0) || !picture.isWellFormed()) return std::nullopt;
    const double scale = double(picture.width) / window.size.width;
    const double left = (content.minX() - window.minX()) * scale;
    const double top = (content.minY() - window.minY()) * scale;
    const double right = left + content.size.width * scale;
    const double bottom = top + content.size.height * scale;
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom))
        return std::nullopt;
    const auto clampTo = [](double value, int limit) {
        return static_cast<int>(std::clamp(value, 0.0, double(limit)));
    };
    const int x0 = clampTo(std::floor(left), picture.width), x1 = clampTo(std::ceil(right), picture.width);
    const int y0 = clampTo(std::floor(top), picture.height), y1 = clampTo(std::ceil(bottom), picture.height);
    if (x1 <= x0 || y1 <= y0) return std::nullopt;

    PluginImage::Bitmap result{x1 - x0, y1 - y0, {}};
    result.rgba.reserve(std::size_t(result.width) * std::size_t(result.height) * 4);
    for (int y = y0; y < y1; ++y) {
        const auto* row = &picture.rgba[(std::size_t(y) * std::size_t(picture.width) + std::size_t(x0)) * 4];
        result.rgba.insert(result.rgba.end(), row, row + std::size_t(result.width) * 4);
    }
    return result;
}

std::expected<fs::path, std::error_code> writePNG(const PluginImage::Bitmap& picture, const CatalogPlugin& plugin,
                                                  const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return std::unexpected(ec);
    const auto file = folder / fileName(plugin);
    const auto png = PluginImage::encodePNG(picture);
    if (!png) return std::unexpected(std::make_error_code(std::errc::io_error));
    // Through a temporary file: a look-up, or a second capture of the same
    // plug-in, never meets half a picture.
    if (!Files::writeAtomically(file, *png)) return std::unexpected(std::make_error_code(std::errc::io_error));
    return file;
}

}  // namespace tavrel::PluginLooks
