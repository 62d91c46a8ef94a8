// The picture of Logic's main window: dark panels, and each row of the
// track list drawn with its colour strip at the row's left edge.

#include "Platform/SimulatedLogic/LogicHost.h"
#include "Platform/SimulatedLogic/LogicInspector.h"

#include <algorithm>

namespace tavrel::platform::simlogic {

namespace {

constexpr double kStripWidth = 10;

std::optional<ScreenRect> intersect(const ScreenRect& a, const ScreenRect& b) {
    const double left = std::max(a.minX(), b.minX());
    const double top = std::max(a.minY(), b.minY());
    const double right = std::min(a.maxX(), b.maxX());
    const double bottom = std::min(a.maxY(), b.maxY());
    if (right <= left || bottom <= top) return std::nullopt;
    return ScreenRect{{left, top}, {right - left, bottom - top}};
}

void paint(WindowImage& image, const ScreenRect& rect, uint32_t rgb) {
    image.fill(rect, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
}

void paintClipped(WindowImage& image, const ScreenRect& rect, const ScreenRect& clip, uint32_t rgb) {
    if (auto visible = intersect(rect, clip)) paint(image, *visible, rgb);
}

// The colour moved toward another by a fraction.
uint32_t mix(uint32_t rgb, uint32_t toward, double amount) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const double from = (rgb >> shift) & 0xFF, to = (toward >> shift) & 0xFF;
        out |= static_cast<uint32_t>(from + (to - from) * amount + 0.5) << shift;
    }
    return out;
}

constexpr double kRegionBar = 8;          // the coloured bar along a region's top
constexpr uint32_t kMutedRegion = 0x6E6E6E;

}  // namespace

void Host::renderWindow(int id, WindowImage& image) const {
    if (id == 1) {
        render(image);
        return;
    }
    Lock lock(mutex);
    if (id == colourDialog) renderColourWindow(image);
    renderPluginWindow(*this, id, image);
}

void Host::render(WindowImage& image) const {
    Lock lock(mutex);
    if (!installed) return;
    const auto g = geometry();
    paint(image, g.window, 0x1E1E1E);
    paint(image, g.toolbar, 0x2B2B2B);
    paint(image, g.hideButton, model.hiddenShown ? 0xBDBDBD : 0x5C5C5C);
    paint(image, g.area, 0x252525);
    for (std::size_t i = g.firstHeld; i < g.endHeld; ++i) {
        const auto* track = model.find(g.shown[i].id);
        if (!track) continue;
        const auto row = g.row(i);
        // One point of the background is left between rows.
        const ScreenRect body{row.origin, {row.size.width, row.size.height - 1}};
        paintClipped(image, body, g.area, track->selected ? 0x4F4F4F : 0x3A3A3A);
        paintClipped(image, {body.origin, {kStripWidth, body.size.height}}, g.area, track->colour);
    }

    // The lanes and their regions: a bar in the region's colour along the
    // top, the body darker, or lighter while selected; muted ones grey.
    paint(image, g.arrange, 0x232323);
    for (std::size_t i = g.firstHeld; i < g.endHeld; ++i) {
        const auto* track = model.find(g.shown[i].id);
        if (!track) continue;
        const auto lane = laneRect(g.row(i), g.arrange);
        paintClipped(image, {lane.origin, {lane.size.width, lane.size.height - 1}}, g.arrange, 0x2C2C2C);
        for (const auto& region : track->regions) {
            const auto r = regionRect(lane, region);
            const uint32_t base = region.muted ? kMutedRegion : region.colour.value_or(track->colour);
            paintClipped(image, r, g.arrange, region.selected ? mix(base, 0xFFFFFF, 0.45) : mix(base, 0x000000, 0.45));
            paintClipped(image, {r.origin, {r.size.width, std::min(kRegionBar, r.size.height)}}, g.arrange, base);
        }
    }
    renderMixer(image, g);
}

}  // namespace tavrel::platform::simlogic
