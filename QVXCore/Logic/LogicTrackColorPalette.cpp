#include "QVXCore/Logic/LogicTrackColorPalette.h"

#include "QVXCore/Naming/TrackColors.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace tavrel::LogicTrackColor {

// --- Colours ------------------------------------------------------------------

int distance(const RGB& a, const RGB& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

RGB rgbOf(int packedColour) {
    return RGB{(packedColour >> 16) & 0xFF, (packedColour >> 8) & 0xFF, packedColour & 0xFF};
}

int packed(const RGB& colour) {
    return ((colour.r & 0xFF) << 16) | ((colour.g & 0xFF) << 8) | (colour.b & 0xFF);
}

std::string hex(const RGB& colour) { return fmt::format("#{:02X}{:02X}{:02X}", colour.r, colour.g, colour.b); }

std::string hex(int packedColour) { return hex(rgbOf(packedColour)); }

// --- Lookups ------------------------------------------------------------------

std::optional<Swatch> nearestSwatch(const RGB& colour, const Swatches& swatches) {
    const Swatch* best = nullptr;
    int bestDistance = 0;
    for (const auto& swatch : swatches) {
        const int d = distance(colour, swatch.rgb);
        // Strictly nearer only: the earlier swatch keeps a tie.
        if (!best || d < bestDistance) {
            best = &swatch;
            bestDistance = d;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

std::optional<Swatch> nearestSwatch(int packedColour, const Swatches& swatches) {
    return nearestSwatch(rgbOf(packedColour), swatches);
}

std::optional<int> swatchIndex(const RGB& colour, const Swatches& swatches) {
    const auto nearest = nearestSwatch(colour, swatches);
    if (!nearest || distance(colour, nearest->rgb) > nearDistance) return std::nullopt;
    return nearest->index;
}

std::optional<int> swatchIndex(int r, int g, int b, const Swatches& swatches) {
    return swatchIndex(RGB{r, g, b}, swatches);
}

std::optional<Swatch> swatchWithIndex(int index, const Swatches& swatches) {
    const auto found = std::ranges::find(swatches, index, &Swatch::index);
    if (found == swatches.end()) return std::nullopt;
    return *found;
}

std::optional<Swatch> swatchFor(int packedColour, const Swatches& swatches) {
    const auto& table = TrackColors::table(DAWKind::logic);
    const auto place = std::ranges::find(table, packedColour);
    if (place != table.end()) {
        const auto swatch = swatchWithIndex(static_cast<int>(place - table.begin()), swatches);
        if (swatch && distance(rgbOf(packedColour), swatch->rgb) <= nearDistance) return swatch;
    }
    return nearestSwatch(packedColour, swatches);
}

std::optional<Swatch> matchingSwatch(int r, int g, int b, const Swatches& swatches) {
    const RGB colour{r, g, b};
    Swatches close;
    std::ranges::copy_if(swatches, std::back_inserter(close),
                         [&](const Swatch& swatch) { return distance(colour, swatch.rgb) <= matchDistance; });
    return nearestSwatch(colour, close);
}

// --- The palette cache ----------------------------------------------------------

namespace {

struct Cache {
    std::mutex mutex;
    CachedPalette palette;  // pid 0 and no swatches: empty
};

Cache& cache() {
    static Cache instance;
    return instance;
}

}  // namespace

std::optional<CachedPalette> cachedPalette() {
    auto& c = cache();
    std::lock_guard lock(c.mutex);
    if (c.palette.swatches.empty()) return std::nullopt;
    return c.palette;
}

void storePalette(int32_t pid, Swatches swatches) {
    auto& c = cache();
    std::lock_guard lock(c.mutex);
    c.palette = CachedPalette{pid, std::move(swatches)};
}

void forgetPalette() {
    auto& c = cache();
    std::lock_guard lock(c.mutex);
    c.palette = CachedPalette{};
}

}  // namespace tavrel::LogicTrackColor
