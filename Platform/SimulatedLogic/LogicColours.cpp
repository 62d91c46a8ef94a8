// Logic's colour window (Track › Assign Track Color…): a floating window of
// colour swatches whose click colours the selected tracks; and the tracks
// area's region commands that give regions their track's colour or name.

#include "Platform/SimulatedLogic/LogicHost.h"

#include <algorithm>
#include <cmath>

namespace tavrel::platform::simlogic {

namespace {

constexpr double kMargin = 12;
constexpr double kTitleBar = 28;
constexpr uint32_t kBackground = 0x2A2A2A;

// 0xRRGGBB of a hue (degrees), saturation and value (0 to 1).
uint32_t fromHsv(double hue, double saturation, double value) {
    const double c = value * saturation;
    const double h = std::fmod(hue, 360.0) / 60.0;
    const double x = c * (1 - std::abs(std::fmod(h, 2.0) - 1));
    // (red, green, blue) before the lift, by the sixth of the circle.
    const double sixths[6][3] = {{c, x, 0}, {x, c, 0}, {0, c, x}, {0, x, c}, {x, 0, c}, {c, 0, x}};
    const auto& rgb = sixths[std::clamp(static_cast<int>(h), 0, 5)];
    const double m = value - c;
    auto byte = [&](double v) { return static_cast<uint32_t>(std::lround((v + m) * 255)); };
    return (byte(rgb[0]) << 16) | (byte(rgb[1]) << 8) | byte(rgb[2]);
}

// The host's own palette when a scenario gives none: a dark grey, then four
// rows of 24 hues at falling brightness.
const std::vector<uint32_t>& ownPalette() {
    static const std::vector<uint32_t> palette = [] {
        std::vector<uint32_t> out{0x303030};
        for (const double value : {0.64, 0.49, 0.34, 0.79})
            for (int step = 0; step < 24; ++step) out.push_back(fromHsv(step * 15.0, 0.85, value));
        return out;
    }();
    return palette;
}

void paint(WindowImage& image, const ScreenRect& rect, uint32_t rgb) {
    image.fill(rect, static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
}

std::optional<ScreenRect> frameOf(const MemoryAXNode::Ptr& node) {
    auto position = node->getAs<AXPoint>("AXPosition");
    auto size = node->getAs<AXSize>("AXSize");
    if (!position || !size) return std::nullopt;
    return ScreenRect{*position, *size};
}

}  // namespace

std::vector<uint32_t> Host::swatchColours() const {
    return colourSpec.palette.empty() ? ownPalette() : colourSpec.palette;
}

AXError Host::requestColourWindow() {
    Lock lock(mutex);
    if (!findWindow(1)) return AXError::cannotComplete;
    if (!colourSpec.opens || colourPending) return AXError::success;
    if (colourDialog) {
        toFront(colourDialog);
        return AXError::success;
    }
    if (colourSpec.openDelay.count() <= 0) {
        openColourWindow();
        return AXError::success;
    }
    colourPending = true;
    std::weak_ptr<Host> weak = weak_from_this();
    after(colourSpec.openDelay, [weak] {
        if (auto host = weak.lock()) host->openColourWindow();
    });
    return AXError::success;
}

void Host::openColourWindow() {
    Lock lock(mutex);
    colourPending = false;
    if (!installed || colourDialog || !findWindow(1)) return;

    SimulatedLogic::DialogSpec spec;
    spec.kind = SimulatedLogic::DialogSpec::Kind::floating;
    spec.title = "Color";
    const int id = openDialog(std::move(spec));
    colourDialog = id;
    ++colourOpenings;
    auto& dialog = dialogs.at(id);

    const auto colours = swatchColours();
    const int columns = std::max(1, colourSpec.columns);
    const int rowCount = std::max(1, (static_cast<int>(colours.size()) + columns - 1) / columns);
    const double size = std::max(4.0, colourSpec.swatchSize);
    const double gap = std::max(0.0, colourSpec.gap);
    const ScreenSize frameSize{2 * kMargin + columns * size + (columns - 1) * gap,
                               kTitleBar + rowCount * size + (rowCount - 1) * gap + kMargin};
    const auto g = geometry();
    dialog.origin = colourSpec.origin.value_or(ScreenPoint{g.arrange.minX() + 40, g.arrange.minY() + 20});
    dialog.node->frame({dialog.origin, frameSize});

    std::weak_ptr<Host> weak = weak_from_this();
    auto close = MemoryAXNode::make("AXButton");
    close->set("AXSubrole", "AXCloseButton").set("AXDescription", "close");
    close->frame({{dialog.origin.x + 8, dialog.origin.y + 7}, {14, 14}});
    close->onAction("AXPress", [weak, id]() -> AXError {
        auto host = weak.lock();
        if (!host) return AXError::invalidUIElement;
        Lock relock(host->mutex);
        const auto delay = host->colourSpec.closeDelay;
        if (delay.count() <= 0) {
            host->closeDialog(id);
            return AXError::success;
        }
        host->after(delay, [weak, id] {
            if (auto h = weak.lock()) {
                Lock again(h->mutex);
                h->closeDialog(id);
            }
        });
        return AXError::success;
    });
    dialog.node->insertChild(0, close);
    dialog.node->set("AXCloseButton", close->element());

    // The swatches, row by row, inside a group; they take clicks, not presses.
    auto grid = dialog.node->addChild(MemoryAXNode::make("AXGroup"));
    grid->frame({{dialog.origin.x, dialog.origin.y + kTitleBar}, {frameSize.width, frameSize.height - kTitleBar}});
    swatchNodes.clear();
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const auto column = static_cast<double>(static_cast<int>(i) % columns);
        const auto row = static_cast<double>(static_cast<int>(i) / columns);
        auto swatch = grid->addChild(MemoryAXNode::make("AXButton"));
        const ScreenPoint at{dialog.origin.x + kMargin + column * (size + gap),
                             dialog.origin.y + kTitleBar + row * (size + gap)};
        swatch->frame({at, {size, size}});
        swatchNodes.push_back(swatch);
    }
    refresh();
}

std::optional<ScreenRect> Host::swatchRect(int index) {
    Lock lock(mutex);
    if (!colourDialog || index < 0 || static_cast<std::size_t>(index) >= swatchNodes.size()) return std::nullopt;
    return frameOf(swatchNodes[static_cast<std::size_t>(index)]);
}

std::optional<int> Host::swatchAt(ScreenPoint point) {
    Lock lock(mutex);
    for (std::size_t i = 0; i < swatchNodes.size(); ++i)
        if (auto frame = frameOf(swatchNodes[i]); frame && frame->contains(point)) return static_cast<int>(i);
    return std::nullopt;
}

void Host::clickSwatch(int index) {
    Lock lock(mutex);
    if (!colourDialog) return;
    ++swatchClicks;
    if (swatchClicks <= colourSpec.ignoredClicks) return;
    const auto colours = swatchColours();
    if (index < 0 || static_cast<std::size_t>(index) >= colours.size()) return;
    const uint32_t colour = colourSpec.paints.value_or(colours[static_cast<std::size_t>(index)]) & 0xFFFFFF;
    // The tracks selected at the click take the colour.
    std::vector<int> chosen;
    for (int id : model.order())
        if (model.find(id)->selected) chosen.push_back(id);
    if (chosen.empty()) return;

    std::weak_ptr<Host> weak = weak_from_this();
    auto apply = [weak, chosen, colour] {
        auto host = weak.lock();
        if (!host) return;
        Lock relock(host->mutex);
        std::vector<std::pair<int, uint32_t>> before;
        for (int id : chosen)
            if (auto* track = host->model.find(id)) {
                before.emplace_back(id, track->colour);
                track->colour = colour;
            }
        if (before.empty()) return;
        auto* session = &host->model;
        session->pushUndo({LogicModel::colourAction,
                           [session, before] {
                               for (auto [id, old] : before)
                                   if (auto* t = session->find(id)) t->colour = old;
                           },
                           [session, before, colour] {
                               for (auto [id, old] : before)
                                   if (auto* t = session->find(id)) t->colour = colour;
                           }});
        host->edited = true;
        host->refresh();
    };
    if (colourSpec.paintDelay.count() > 0)
        after(colourSpec.paintDelay, apply);
    else
        apply();
}

void Host::renderColourWindow(WindowImage& image) const {
    Lock lock(mutex);
    if (!installed || !colourDialog) return;
    paint(image, image.frame, kBackground);
    const auto colours = swatchColours();
    for (std::size_t i = 0; i < swatchNodes.size() && i < colours.size(); ++i)
        if (auto frame = frameOf(swatchNodes[i])) paint(image, *frame, colours[i]);
}

AXError Host::pressRegionCommand(bool colour) {
    std::function<void(bool)> hook;
    {
        Lock lock(mutex);
        if (!findWindow(1)) return AXError::cannotComplete;
        ++regionCommands;
        hook = regionCommandHook;
        scheduleRegionCommand(colour);
    }
    if (hook) hook(colour);
    return AXError::success;
}

void Host::scheduleRegionCommand(bool colour) {
    // The regions selected at the press take their track's colour or name.
    std::vector<std::pair<int, int>> chosen;  // (track id, region id)
    for (int id : model.order())
        for (const auto& region : model.find(id)->regions)
            if (region.selected) chosen.emplace_back(id, region.id);
    if (chosen.empty()) return;

    std::weak_ptr<Host> weak = weak_from_this();
    auto apply = [weak, chosen, colour] {
        auto host = weak.lock();
        if (!host) return;
        Lock relock(host->mutex);
        auto* session = &host->model;
        auto regionOf = [session](int trackId, int regionId) -> Region* {
            auto* track = session->find(trackId);
            if (!track) return nullptr;
            auto it = std::ranges::find(track->regions, regionId, &Region::id);
            return it == track->regions.end() ? nullptr : &*it;
        };
        // (track id, region id, colour before, name before, colour after, name after)
        struct Change {
            int track, region;
            uint32_t colourBefore, colourAfter;
            std::string nameBefore, nameAfter;
        };
        std::vector<Change> changes;
        for (auto [trackId, regionId] : chosen) {
            auto* region = regionOf(trackId, regionId);
            if (!region) continue;
            const auto* track = session->find(trackId);
            Change change{trackId, regionId, region->colour.value_or(0), region->colour.value_or(0), region->name,
                          region->name};
            if (colour)
                change.colourAfter = track->colour;
            else
                change.nameAfter = track->name;
            region->colour = change.colourAfter;
            region->name = change.nameAfter;
            changes.push_back(std::move(change));
        }
        if (changes.empty()) return;
        auto put = [session, regionOf, changes](bool after) {
            for (const auto& c : changes)
                if (auto* region = regionOf(c.track, c.region)) {
                    region->colour = after ? c.colourAfter : c.colourBefore;
                    region->name = after ? c.nameAfter : c.nameBefore;
                }
        };
        session->pushUndo({colour ? LogicModel::regionColourAction : LogicModel::regionNameAction,
                           [put] { put(false); }, [put] { put(true); }});
        host->edited = true;
        host->refresh();
    };
    if (areaSpec.commandDelay.count() > 0)
        after(areaSpec.commandDelay, apply);
    else
        apply();
}

}  // namespace tavrel::platform::simlogic
