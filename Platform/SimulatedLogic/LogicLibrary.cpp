// The simulated Library: a browser of columns, "User Patches" beside the
// factory categories, each column listing what the entry clicked in the
// column before holds; a click on a patch puts it on the selected strip.

#include "Platform/SimulatedLogic/LogicInspector.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace tavrel::platform::simlogic {

namespace {

constexpr double kColumnWidth = 100;
constexpr double kEntryPitch = 20;
const std::string kUserPatches = "User Patches";

MemoryAXNode::Ptr make(std::string role) { return MemoryAXNode::make(std::move(role)); }

std::vector<std::string> fullPath(const SimulatedInspector::Patch& patch) {
    std::vector<std::string> path{kUserPatches};
    path.insert(path.end(), patch.folders.begin(), patch.folders.end());
    path.push_back(patch.name);
    return path;
}

// The entries of column k: what the path's first k steps hold.
std::vector<std::string> column(const InspectorState& state, std::size_t k) {
    std::vector<std::string> out;
    if (k == 0) {
        out.push_back(kUserPatches);
        out.insert(out.end(), state.spec.factoryCategories.begin(), state.spec.factoryCategories.end());
        return out;
    }
    for (const auto& patch : state.patches) {
        const auto path = fullPath(patch);
        if (path.size() <= k || !std::equal(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(k),
                                            state.libraryPath.begin(), state.libraryPath.begin() + static_cast<std::ptrdiff_t>(k)))
            continue;
        if (std::ranges::find(out, path[k]) == out.end()) out.push_back(path[k]);
    }
    return out;
}

}  // namespace

void refreshLibrary(Host& host, const Geometry& g) {
    auto& state = inspectorState(host);
    if (!g.library) {
        if (state.browser) state.browser->destroy();
        state.browser = nullptr;
        state.libraryEntries.clear();
        return;
    }
    std::vector<std::vector<std::string>> columns;
    for (std::size_t k = 0; k <= state.libraryPath.size(); ++k) {
        auto entries = column(state, k);
        if (entries.empty()) break;
        columns.push_back(std::move(entries));
    }
    std::string signature = fmt::format("{},{}", g.library->minX(), g.library->minY());
    for (const auto& entries : columns) signature += "|" + fmt::format("{}", fmt::join(entries, ";"));
    if (state.browser && state.browser->isValid() && state.librarySignature == signature) return;
    state.librarySignature = signature;
    state.libraryEntries.clear();
    // The browser stays while it shows; only its columns change.
    if (!state.browser || !state.browser->isValid()) {
        state.browser = host.window->addChild(make("AXBrowser"));
        state.browser->set("AXDescription", "Library");
    }
    state.browser->frame(*g.library);
    for (const auto& child : state.browser->children()) child->destroy();
    auto scroll = state.browser->addChild(make("AXScrollArea"));
    scroll->frame(*g.library);
    auto bar = scroll->addChild(make("AXScrollBar"));
    bar->set("AXValue", 0.0).settable("AXValue").frame({{g.library->maxX() - 10, g.library->minY()}, {10, g.library->size.height}});
    scroll->set("AXVerticalScrollBar", bar->element());
    for (std::size_t k = 0; k < columns.size(); ++k) {
        auto group = scroll->addChild(make("AXGroup"));
        const double x = g.library->minX() + static_cast<double>(k) * kColumnWidth;
        group->frame({{x, g.library->minY()}, {kColumnWidth, g.library->size.height}});
        for (std::size_t i = 0; i < columns[k].size(); ++i) {
            auto entry = group->addChild(make("AXStaticText"));
            entry->set("AXValue", columns[k][i])
                .frame({{x + 4, g.library->minY() + 10 + static_cast<double>(i) * kEntryPitch}, {kColumnWidth - 8, 18}});
            entry->onAction("AXScrollToVisible");
            std::vector<std::string> path(state.libraryPath.begin(),
                                          state.libraryPath.begin() + static_cast<std::ptrdiff_t>(k));
            path.push_back(columns[k][i]);
            state.libraryEntries.emplace(entry.get(), std::move(path));
        }
    }
}

void clickLibraryEntry(Host& host, const std::vector<std::string>& path) {
    auto& state = inspectorState(host);
    state.libraryPath = path;
    for (const auto& patch : state.patches)
        if (fullPath(patch) == path) {
            changeStrip(host, false, patch.plugins, true);
            break;
        }
    host.refresh();
}

}  // namespace tavrel::platform::simlogic
