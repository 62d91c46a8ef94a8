#include "QVXCore/Logic/AXTrackListSurface.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Accessibility/AXSearch.h"
#include "QVXCore/Accessibility/TrackRowParser.h"
#include "QVXCore/Accessibility/WindowPixels.h"
#include "QVXCore/Logic/FolderExpander.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/LogicTrackColorCapture.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Organise/Stopwatch.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

namespace tavrel {

namespace {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;
using platform::MonoTime;
using platform::ScreenRect;
using platform::Seconds;

constexpr std::string_view readLabel = "scan: read the rows on screen";
constexpr std::string_view captureLabel = "scan: capture for colours (in rows on screen)";
constexpr std::string_view pageLabel = "scan: page the list";
constexpr std::string_view clickLabel = "scan: open/shut a folder (click)";
constexpr std::string_view hiddenLabel = "scan: show/hide hidden tracks";
constexpr std::string_view pauseLabel = "scan: fixed pauses";

constexpr std::string_view headerDescription = "Tracks header";
constexpr std::string_view hideButtonPrefix = "Show/Hide Hidden Tracks";

// Row walks: elements taken from the queue, and the deepest level whose
// children are still queued.
constexpr int walkLimit = 60;
constexpr int walkQueueDepth = 2;
// Colour sampling: the square reaches this far around the row's sampling
// spot, and colours whose channels spread less are greys.
constexpr double colourRadius = 2;
constexpr int greySpread = 24;
constexpr int triesPerRow = 2;
constexpr int capturesAllowedToFail = 2;
// Paging.
constexpr double firstPageWait = 0.015;
constexpr double longestPageWait = 0.08;
constexpr double pageGiveUp = 0.6;
constexpr double pageEdgeSlack = 1;
constexpr double pageMoveSlack = 0.5;
// Searches.
constexpr int triangleSearchCap = 60;
constexpr int triangleSearchDepth = 3;
constexpr int hideButtonSearchCap = 4000;
constexpr int hideButtonSearchDepth = 8;
constexpr double searchSeconds = 6;
constexpr int hideMenuDepth = 5;
constexpr double hideSettleSeconds = 2;
constexpr double hidePollSeconds = 0.05;
constexpr double bringForwardSeconds = 4;

MonoTime now() { return platform::clock().monotonicNow(); }

double secondsSince(MonoTime start) { return std::chrono::duration<double>(now() - start).count(); }

MonoTime deadlineIn(double seconds) { return platform::clock().deadlineAfter(Seconds{seconds}); }

void sleepFor(double seconds) { platform::clock().sleep(Seconds{seconds}); }

const std::string* textOf(const std::optional<AXValue>& value) {
    return value ? value->as<std::string>() : nullptr;
}

// A switch's state: true for true or a non-zero number.
std::optional<bool> stateOf(const std::optional<AXValue>& value) {
    if (!value) return std::nullopt;
    if (const bool* b = value->as<bool>()) return *b;
    if (const double* d = value->as<double>()) return *d != 0;
    return std::nullopt;
}

std::optional<ScreenRect> rectOf(const std::optional<AXValue>& position, const std::optional<AXValue>& size) {
    const auto* p = position ? position->as<platform::AXPoint>() : nullptr;
    const auto* s = size ? size->as<platform::AXSize>() : nullptr;
    if (!p || !s) return std::nullopt;
    return ScreenRect{*p, *s};
}

std::optional<ScreenRect> mainWindowFrame(int32_t pid) {
    const auto window = AXSafe::mainWindow(AXSafe::application(pid));
    if (!window) return std::nullopt;
    return AXSafe::frame(*window);
}

std::optional<AXElement> hiddenTracksButton(const AXElement& window) {
    return AXSearch::firstMatching(window, hideButtonSearchCap, deadlineIn(searchSeconds), hideButtonSearchDepth,
                                   [](const AXElement& element) {
                                       if (AXSafe::string(element, "AXRole") != "AXCheckBox") return false;
                                       const auto description = AXSafe::string(element, "AXDescription");
                                       return description && description->starts_with(hideButtonPrefix);
                                   });
}

std::optional<AXElement> findHiddenTracksButton(int32_t pid) {
    const auto window = AXSafe::mainWindow(AXSafe::application(pid));
    if (!window) return std::nullopt;
    return hiddenTracksButton(*window);
}

std::optional<bool> shownState(const AXElement& button) {
    const auto value = AXSafe::number(button);
    if (!value) return std::nullopt;
    return *value != 0;
}

}  // namespace

AXTrackListSurface::AXTrackListSurface(int32_t pid) : pid_(pid) {}

std::string AXTrackListSurface::rowKey(int number, const std::optional<std::string>& quotedName) {
    return std::to_string(number) + "|" + quotedName.value_or("");
}

// --- Reading attributes and finding the list -----------------------------------

std::vector<std::optional<AXValue>> AXTrackListSurface::attributeValues(const AXElement& element,
                                                                       const std::vector<std::string_view>& names) {
    ++messages_;
    std::vector<std::optional<AXValue>> values(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto value = element.copyAttribute(names[i]);
        if (value) {
            values[i] = std::move(*value);
        } else if (value.error() == AXError::invalidUIElement || value.error() == AXError::apiDisabled) {
            // The whole request fails: nothing of it counts.
            return std::vector<std::optional<AXValue>>(names.size());
        }
    }
    return values;
}

std::vector<AXElement> AXTrackListSurface::headerChildren(const AXElement& header) {
    ++messages_;
    return AXSafe::children(header);
}

std::optional<AXElement> AXTrackListSurface::tracksHeader() {
    if (cachedHeader_) {
        const auto values = attributeValues(*cachedHeader_, {"AXRole", "AXDescription"});
        const auto* role = textOf(values[0]);
        const auto* description = textOf(values[1]);
        if (role && *role == "AXGroup" && description && *description == headerDescription) return cachedHeader_;
    }
    cachedHeader_.reset();
    cachedArea_.reset();
    ++messages_;
    cachedHeader_ = TrackSelection::tracksHeader(pid_);
    return cachedHeader_;
}

std::optional<AXElement> AXTrackListSurface::tracksArea() {
    if (cachedArea_) return cachedArea_;
    if (!cachedHeader_) return std::nullopt;
    const auto parent = AXSafe::attribute(*cachedHeader_, "AXParent");
    const auto* element = parent ? parent->as<AXElement>() : nullptr;
    if (!element || !*element || AXSafe::string(*element, "AXRole") != "AXScrollArea") return std::nullopt;
    cachedArea_ = *element;
    return cachedArea_;
}

std::optional<ScreenRect> AXTrackListSurface::frameOf(const AXElement& element) {
    const auto values = attributeValues(element, {"AXPosition", "AXSize"});
    return rectOf(values[0], values[1]);
}

// --- Rows ----------------------------------------------------------------------

AXTrackListSurface::Details AXTrackListSurface::rowDetails(const AXElement& row, const std::string& key) {
    Details details;
    // The first control of each kind wins, read or not.
    bool muteSeen = false, soloSeen = false, recordSeen = false, focusSeen = false;
    std::deque<std::pair<AXElement, int>> queue{{row, 0}};
    int taken = 0;
    while (!queue.empty() && taken < walkLimit) {
        auto [element, depth] = std::move(queue.front());
        queue.pop_front();
        ++taken;
        const auto values = attributeValues(element, {"AXRole", "AXDescription", "AXValue", "AXChildren"});
        const auto* role = textOf(values[0]);
        const std::string description = textOf(values[1]) ? *textOf(values[1]) : std::string();
        if (depth >= 1 && role) {
            if (*role == "AXDisclosureTriangle") {
                details.isFolder = true;
                triangles_.insert_or_assign(key, std::pair{row, element});
            } else if (*role == "AXCheckBox" || *role == "AXButton") {
                if (description == "Mute" && !std::exchange(muteSeen, true)) details.muted = stateOf(values[2]);
                if (description == "Solo" && !std::exchange(soloSeen, true)) details.soloed = stateOf(values[2]);
                if (description == "Record Enable" && !std::exchange(recordSeen, true))
                    details.recordEnabled = stateOf(values[2]);
            } else if (*role == "AXRadioButton") {
                if (description == "Has Focus" && !std::exchange(focusSeen, true)) details.hasFocus = stateOf(values[2]);
            } else if (*role == "AXTextField") {
                if (!details.fieldName && textOf(values[1])) details.fieldName = description;
            }
        }
        if (depth <= walkQueueDepth && values[3]) {
            if (const auto* children = values[3]->as<std::vector<AXElement>>())
                for (const auto& child : *children) queue.emplace_back(child, depth + 1);
        }
    }
    return details;
}

std::optional<bool> AXTrackListSurface::folderState(const AXElement& row, const std::string& key) {
    if (auto it = triangles_.find(key); it != triangles_.end() && it->second.first == row) {
        if (auto state = stateOf(AXSafe::attribute(it->second.second, "AXValue"))) return state;
    }
    // The row was rebuilt, or its triangle no longer answers: walk it again.
    triangles_.erase(key);
    (void)rowDetails(row, key);
    if (auto it = triangles_.find(key); it != triangles_.end())
        return stateOf(AXSafe::attribute(it->second.second, "AXValue"));
    return std::nullopt;
}

std::vector<ListRow> AXTrackListSurface::readRows() { return read(readsColours); }

std::vector<ListRow> AXTrackListSurface::readRowsWithoutColours() {
    const bool wanted = readsColours;
    readsColours = false;
    auto rows = read(false);
    readsColours = wanted;
    return rows;
}

std::vector<ListRow> AXTrackListSurface::read(bool withColours) {
    Stopwatch::Lap lap{std::string(readLabel)};
    std::vector<ListRow> rows;
    const auto header = tracksHeader();
    if (!header) return rows;
    std::optional<ScreenRect> areaFrame;
    if (const auto area = tracksArea()) areaFrame = frameOf(*area);

    std::vector<Candidate> candidates;
    for (const auto& child : headerChildren(*header)) {
        const auto values = attributeValues(child, {"AXDescription", "AXPosition", "AXSize", "AXSelected"});
        const auto* description = textOf(values[0]);
        if (!description || description->empty()) continue;
        const auto parsed = TrackRowParser::parse(*description);
        if (!parsed) continue;
        const auto key = rowKey(parsed->number, parsed->name);

        Details details;
        if (auto it = details_.find(key); it != details_.end()) {
            details = it->second;
        } else {
            details = rowDetails(child, key);
            if (parsed->name) details_.emplace(key, details);
        }

        const auto frame = rectOf(values[1], values[2]);
        bool onScreen = true;
        if (areaFrame && frame) {
            const double middle = frame->minY() + frame->size.height / 2;
            onScreen = middle >= areaFrame->minY() && middle <= areaFrame->maxY();
        }

        ListRow row(parsed->number, parsed->name.value_or(details.fieldName.value_or("")), details.isFolder,
                    details.isFolder ? folderState(child, key) : std::nullopt, onScreen, details.muted, details.soloed,
                    details.recordEnabled, details.hasFocus, stateOf(values[3]));
        if (auto it = colours_.find(key); it != colours_.end()) row.color = it->second;

        if (withColours && onScreen && !row.color && frame) {
            const auto tried = colourTried_.find(key);
            if (tried == colourTried_.end() || tried->second < triesPerRow)
                candidates.push_back({key, *frame, rows.size()});
        }
        rows.push_back(std::move(row));
    }

    if (!candidates.empty() && captureFailures_ < capturesAllowedToFail) captureColours(rows, candidates);
    return rows;
}

void AXTrackListSurface::captureColours(std::vector<ListRow>& rows, const std::vector<Candidate>& candidates) {
    Stopwatch::Lap lap{std::string(captureLabel)};
    auto pixels = LogicTrackColor::captureWindowPixels(pid_, mainWindowFrame(pid_));
    if (!pixels && !activated_ && !LogicFront::isFrontmost(pid_)) {
        // A window behind another application's may not be captured whole.
        (void)LogicFront::bringForward(pid_, bringForwardSeconds);
        activated_ = true;
        pixels = LogicTrackColor::captureWindowPixels(pid_, mainWindowFrame(pid_));
    }
    if (!pixels) {
        ++captureFailures_;
        return;
    }
    for (const auto& candidate : candidates) ++colourTried_[candidate.key];

    // With several rows selected, the lowest-numbered of them is left for a
    // later pass.
    std::optional<int> skipped;
    if (std::ranges::count_if(rows, [](const ListRow& r) { return r.selected == true; }) >= 2) {
        for (const auto& r : rows)
            if (r.selected == true && (!skipped || r.number < *skipped)) skipped = r.number;
    }

    for (const auto& candidate : candidates) {
        auto& row = rows[candidate.index];
        if (skipped && row.number == *skipped) continue;
        const auto colour = pixels->dominantColourNear(LogicTrackColor::clickPoint(candidate.frame), colourRadius);
        if (!colour) continue;
        const int spread = std::max({colour->r, colour->g, colour->b}) - std::min({colour->r, colour->g, colour->b});
        if (spread < greySpread) continue;
        const int rgb = colour->r * 65536 + colour->g * 256 + colour->b;
        colours_[candidate.key] = rgb;
        row.color = rgb;
    }
}

// --- Paging ----------------------------------------------------------------------

AXTrackListSurface::TopRow AXTrackListSurface::topRow() {
    TopRow top;
    const auto header = tracksHeader();
    if (!header) return top;
    const auto children = headerChildren(*header);
    if (children.empty()) return top;
    const auto values = attributeValues(children.front(), {"AXDescription", "AXPosition"});
    top.readable = true;
    if (const auto* description = textOf(values[0]))
        if (auto parsed = TrackRowParser::parse(*description)) top.number = parsed->number;
    if (values[1])
        if (const auto* point = values[1]->as<platform::AXPoint>()) top.top = point->y;
    return top;
}

std::optional<int> AXTrackListSurface::firstRowNumber() { return topRow().number; }

bool AXTrackListSurface::page(PageDirection direction) {
    Stopwatch::Lap lap{std::string(pageLabel)};
    const bool down = direction == PageDirection::down;
    const auto header = tracksHeader();
    if (!header) return false;
    const auto area = tracksArea();
    if (!area) return false;

    if (const auto areaFrame = frameOf(*area)) {
        const auto children = headerChildren(*header);
        if (!children.empty()) {
            if (const auto edge = frameOf(down ? children.back() : children.front())) {
                const bool atEnd = down ? edge->maxY() <= areaFrame->maxY() + pageEdgeSlack
                                        : edge->minY() >= areaFrame->minY() - pageEdgeSlack;
                if (atEnd) return false;
            }
        }
    }

    const auto before = topRow();
    ++messages_;
    const AXError error = area->performAction(down ? "AXScrollDownByPage" : "AXScrollUpByPage");
    // A scroll the host answers late may still have happened; anything else
    // did not.
    if (error != AXError::success && error != AXError::cannotComplete) return false;
    const auto acted = now();

    double wait = firstPageWait;
    while (true) {
        if (secondsSince(acted) >= pageGiveUp) return false;
        sleepFor(wait);
        wait *= 1.5;
        const auto after = topRow();
        if (!after.readable && before.number) return true;
        if (after.number != before.number) return true;
        if (std::abs(after.top.value_or(0) - before.top.value_or(0)) > pageMoveSlack) return true;
        wait = std::min(wait, longestPageWait);
    }
}

// --- Stacks ----------------------------------------------------------------------

bool AXTrackListSurface::toggleFolder(int number) { return toggle(number, false); }

bool AXTrackListSurface::toggleFolderWithOption(int number) { return toggle(number, true); }

bool AXTrackListSurface::toggle(int number, bool withOption) {
    Stopwatch::Lap lap{std::string(clickLabel)};
    activated_ = true;
    const auto header = tracksHeader();
    if (!header) return false;
    // The first row of that number with a triangle: a row without one is
    // no stack.
    for (const auto& row : TrackSelection::trackHeaders(*header)) {
        if (row.number != number) continue;
        const auto triangle = AXSearch::firstDisclosureTriangle(row.element, triangleSearchCap,
                                                                deadlineIn(searchSeconds), triangleSearchDepth);
        if (!triangle) continue;
        return !FolderExpander::open(*triangle, pid_, withOption);
    }
    return false;
}

// --- Hidden tracks ---------------------------------------------------------------

std::optional<bool> AXTrackListSurface::toggleHiddenTracks(bool shown) {
    Stopwatch::Lap lap{std::string(hiddenLabel)};
    const auto window = AXSafe::mainWindow(AXSafe::application(pid_));
    if (!window) return std::nullopt;
    auto button = hiddenTracksButton(*window);
    if (!button) return std::nullopt;
    const auto state = shownState(*button);
    if (!state) return std::nullopt;
    if (*state == shown) return shown;

    const auto started = now();
    const auto item = LogicMenu::findAnywhere("Toggle Hide View", pid_, hideMenuDepth);
    if (!item) {
        hideToggleLog_.push_back("Toggle Hide View not found");
        return state;
    }
    ++messages_;
    (void)LogicMenu::pressQuickly(*item);

    // Logic rebuilds the track list, and with it the button, when the view
    // changes: a button that no longer answers is looked for again.
    auto readButton = [&]() -> std::optional<bool> {
        if (button)
            if (auto value = shownState(*button)) return value;
        button = findHiddenTracksButton(pid_);
        return button ? shownState(*button) : std::nullopt;
    };
    while (secondsSince(started) < hideSettleSeconds && readButton() != shown) sleepFor(hidePollSeconds);
    const auto after = readButton();
    const bool done = after.has_value() && *after == shown;
    hideToggleLog_.push_back(fmt::format("Toggle Hide View \u2192 {} {} in {:.2f} s", shown ? "on" : "off",
                                         done ? "done" : "NOT done", secondsSince(started)));
    cachedHeader_.reset();
    cachedArea_.reset();
    return after;
}

// --- Undo and waiting --------------------------------------------------------------

std::optional<std::string> AXTrackListSurface::undoTitle() { return LogicMenu::undoTitle(pid_); }

bool AXTrackListSurface::undo() { return LogicMenu::pressUndo(pid_).wasPressed(); }

void AXTrackListSurface::pause(double seconds) {
    const auto start = now();
    sleepFor(seconds);
    Stopwatch::record(pauseLabel, start);
}

}  // namespace tavrel
