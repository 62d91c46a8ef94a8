#include "QVXCore/Accessibility/TrackListProbes.h"

#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Accessibility/TrackRowParser.h"
#include "QVXCore/DAW/PermissionService.h"
#include "QVXCore/Diagnostics/Redactor.h"
#include "QVXCore/Support/Text.h"
#include "Platform/System/Clock.h"
#include "Platform/WindowServer/WindowServer.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <ranges>

namespace tavrel {

using platform::AXElement;

namespace {

// How far the probes look for the track list: Logic's main window is deep
// but the rows sit a few levels down.
constexpr int searchNodeCap = 4000;

struct Found {
    AXElement element;
    std::string path;  // child indices from the window
    bool underInspector = false;
};

std::optional<std::string> description(const AXElement& element) { return AXSafe::string(element, "AXDescription"); }
std::optional<std::string> role(const AXElement& element) { return AXSafe::string(element, "AXRole"); }

// Breadth-first walk of the main window, with the path of each element.
void walk(const AXElement& window, const std::function<bool(const Found&)>& visit) {
    std::deque<Found> queue{{window, "", false}};
    int seen = 0;
    while (!queue.empty() && seen < searchNodeCap) {
        auto current = std::move(queue.front());
        queue.pop_front();
        ++seen;
        if (visit(current)) return;
        const bool inspector = current.underInspector || description(current.element) == "Inspector";
        const auto kids = AXSafe::children(current.element);
        for (std::size_t i = 0; i < kids.size(); ++i)
            queue.push_back({kids[i], current.path.empty() ? std::to_string(i) : current.path + "/" + std::to_string(i),
                             inspector});
    }
}

struct Row {
    AXElement element;
    int number = 0;
    std::optional<std::string> name;
};

std::vector<Row> trackRows(const AXElement& container) {
    std::vector<Row> rows;
    for (const auto& child : AXSafe::children(container))
        if (auto parsed = TrackRowParser::parse(description(child))) rows.push_back({child, parsed->number, parsed->name});
    return rows;
}

std::optional<AXElement> childNamed(const AXElement& row, std::string_view wantedRole,
                                    std::optional<std::string_view> wantedDescription = std::nullopt) {
    for (const auto& child : AXSafe::children(row))
        if (role(child) == wantedRole && (!wantedDescription || description(child) == *wantedDescription))
            return child;
    return std::nullopt;
}

std::optional<double> numberValue(const AXElement& element) {
    const auto value = AXSafe::number(element);
    return value ? std::optional<double>(*value) : std::nullopt;
}

bool settable(const AXElement& element, std::string_view attribute) {
    const auto answer = element.isAttributeSettable(attribute);
    return answer && *answer;
}

std::optional<AXElement> mainWindowOf(int32_t pid) { return AXSafe::mainWindow(AXSafe::application(pid)); }

// The track list's scroll area: the nearest scroll area holding the rows of
// the "Tracks header" group, else any scroll area described "Tracks".
struct TrackList {
    AXElement area;
    std::string areaPath;
    AXElement header;
};

std::optional<TrackList> findTrackList(int32_t pid) {
    const auto window = mainWindowOf(pid);
    if (!window) return std::nullopt;
    std::optional<TrackList> found;
    walk(*window, [&](const Found& node) {
        if (role(node.element) != "AXScrollArea") return false;
        for (const auto& child : AXSafe::children(node.element))
            if (description(child) == "Tracks header") {
                found = TrackList{node.element, node.path, child};
                return true;
            }
        return false;
    });
    return found;
}

std::optional<AXElement> verticalScrollBar(const AXElement& area) {
    if (auto bar = AXSafe::attribute(area, "AXVerticalScrollBar"))
        if (const auto* element = bar->as<AXElement>(); element && *element) return *element;
    for (const auto& child : AXSafe::children(area))
        if (role(child) == "AXScrollBar" &&
            AXSafe::string(child, "AXOrientation").value_or("AXVerticalOrientation") == "AXVerticalOrientation")
            return child;
    return std::nullopt;
}

std::optional<std::vector<double>> frameList(const AXElement& element) {
    const auto frame = AXSafe::frame(element);
    if (!frame) return std::nullopt;
    return std::vector<double>{frame->origin.x, frame->origin.y, frame->size.width, frame->size.height};
}

// Rows whose middle lies inside the scroll area: the ones a user sees.
int visibleRows(const std::vector<Row>& rows, const std::optional<AXElement>& area) {
    const auto areaFrame = area ? AXSafe::frame(*area) : std::nullopt;
    if (!areaFrame) return static_cast<int>(rows.size());
    return static_cast<int>(std::ranges::count_if(rows, [&](const Row& row) {
        const auto frame = AXSafe::frame(row.element);
        if (!frame) return true;
        const double middle = frame->origin.y + frame->size.height / 2;
        return middle >= areaFrame->minY() && middle < areaFrame->maxY();
    }));
}

double seconds(platform::Seconds s) { return s.count(); }

}  // namespace

// --- Application probe ------------------------------------------------------

AXApplicationProbe ApplicationProbe::probe(int32_t pid) {
    AXApplicationProbe p;
    p.trusted = !PermissionService::accessibilityMissing();
    const auto app = AXSafe::application(pid);
    p.appElementAttributeNames = AXSafe::attributeNames(app);
    for (const char* attribute : {"AXRole", "AXTitle", "AXWindows", "AXMainWindow", "AXFocusedWindow", "AXFrontmost",
                                  "AXHidden", "AXEnhancedUserInterface"}) {
        const auto read = AXSafe::copyAttribute(app, attribute);
        p.attributeErrors[attribute] = read.value ? "ok" : AXSafe::errorName(read.error);
    }
    const auto windows = AXSafe::windows(app);
    p.windowCountViaAX = static_cast<int>(windows.size());
    for (const auto& window : windows) p.windowRolesViaAX.push_back(role(window).value_or("(nil)"));
    double largestArea = -1;
    for (const auto& info : platform::windowServer().windows()) {
        if (info.ownerPid != pid) continue;
        ++p.totalWindowCountViaWindowServer;
        if (info.layer != 0) continue;
        ++p.windowCountViaWindowServer;
        if (info.onScreen) ++p.onScreenWindowCountViaWindowServer;
        const double area = info.bounds.size.width * info.bounds.size.height;
        if (area > largestArea) {
            largestArea = area;
            p.largestWindowSize = std::vector<int>{static_cast<int>(info.bounds.size.width),
                                                   static_cast<int>(info.bounds.size.height)};
        }
    }
    p.logicIsActive = AXSafe::boolean(app, "AXFrontmost").value_or(false);
    p.logicIsHidden = AXSafe::boolean(app, "AXHidden").value_or(false);
    p.supportsEnhancedUserInterface = std::ranges::find(p.appElementAttributeNames, "AXEnhancedUserInterface") != p.appElementAttributeNames.end();
    p.enhancedUserInterfaceEnabled = AXSafe::boolean(app, "AXEnhancedUserInterface");
    if (!p.trusted)
        p.diagnosis = "This process is not trusted for Accessibility; Logic's elements cannot be read.";
    else if (p.appElementAttributeNames.empty())
        p.diagnosis = "Logic's application element does not answer.";
    else if (p.windowCountViaAX == 0 && p.onScreenWindowCountViaWindowServer > 0)
        p.diagnosis = "Logic has windows on screen, but Accessibility sees none of them.";
    else if (p.windowCountViaAX == 0)
        p.diagnosis = "Logic answers but has no windows.";
    else
        p.diagnosis = fmt::format("Logic answers and shows {} window(s) through Accessibility.", p.windowCountViaAX);
    return p;
}

// --- Anchor probe -----------------------------------------------------------

namespace {

AnchorCandidate measure(const std::string& strategy, const std::optional<Found>& found,
                        std::optional<int> expected, const Redactor& redactor) {
    AnchorCandidate c;
    c.strategy = strategy;
    if (!found) return c;
    c.found = true;
    c.role = role(found->element);
    c.identifier = AXSafe::string(found->element, "AXIdentifier");
    c.desc = redactor.redactLabel(description(found->element));
    c.path = found->path;
    const auto rows = trackRows(found->element);
    c.rowCount = static_cast<int>(rows.size());
    if (expected) c.rowCountPlausible = c.rowCount > 0 && c.rowCount <= std::max(*expected, 1) * 2;
    int complete = 0;
    std::vector<double> heights;
    std::optional<double> lastY;
    bool ordered = true;
    for (const auto& row : rows) {
        const bool name = childNamed(row.element, "AXTextField").has_value();
        const bool toggle = childNamed(row.element, "AXCheckBox", "Mute") || childNamed(row.element, "AXCheckBox", "Solo");
        if (name && toggle) ++complete;
        if (auto frame = AXSafe::frame(row.element)) {
            heights.push_back(frame->size.height);
            if (lastY && frame->origin.y < *lastY) ordered = false;
            lastY = frame->origin.y;
        }
    }
    if (!rows.empty()) {
        c.rowsHaveNameAndToggleRatio = static_cast<double>(complete) / static_cast<double>(rows.size());
        c.rowsHaveNameAndToggle = *c.rowsHaveNameAndToggleRatio >= 0.8;
    }
    c.notInspectorFormRows = !found->underInspector;
    if (!heights.empty()) {
        auto sorted = heights;
        std::ranges::sort(sorted);
        c.medianRowHeight = sorted[sorted.size() / 2];
        c.geometryConsistent = ordered && sorted.back() - sorted.front() <= 1.0;
    }
    if (rows.empty()) c.notes.push_back("No child reads as a track row.");
    if (found->underInspector) c.notes.push_back("The element lies inside the inspector.");
    c.fingerprintPassed = c.rowCount > 0 && c.rowsHaveNameAndToggle.value_or(false) &&
                          c.geometryConsistent.value_or(true) && *c.notInspectorFormRows &&
                          c.rowCountPlausible.value_or(true);
    return c;
}

}  // namespace

TrackAnchorProbeResult TrackAnchorProbe::probe(int32_t pid, std::optional<int> expectedTrackCount, bool countConfirmed,
                                               const Redactor& redactor) {
    const auto started = platform::clock().monotonicNow();
    TrackAnchorProbeResult result;
    if (countConfirmed) result.projectTrackCount = expectedTrackCount;
    const auto window = mainWindowOf(pid);
    if (!window) {
        for (const char* strategy : strategies) {
            AnchorCandidate candidate;
            candidate.strategy = strategy;
            result.candidates.push_back(std::move(candidate));
        }
        result.verdict = "No main window: the track list cannot be looked for.";
        result.elapsedSeconds = seconds(platform::clock().monotonicNow() - started);
        return result;
    }
    // One walk collects what every strategy looks at.
    std::vector<Found> all;
    walk(*window, [&](const Found& node) {
        all.push_back(node);
        return false;
    });
    auto first = [&](auto&& test) -> std::optional<Found> {
        for (const auto& node : all)
            if (test(node)) return node;
        return std::nullopt;
    };
    auto holdsRows = [](const Found& node) { return !trackRows(node.element).empty(); };
    std::vector<std::optional<Found>> picks;
    picks.push_back(first([](const Found& n) { return description(n.element) == "Tracks header"; }));
    picks.push_back(first([](const Found& n) { return description(n.element) == "Track Headers"; }));
    picks.push_back([&]() -> std::optional<Found> {
        auto area = first([](const Found& n) {
            return role(n.element) == "AXScrollArea" && description(n.element) == "Tracks";
        });
        if (!area) return std::nullopt;
        const auto kids = AXSafe::children(area->element);
        for (std::size_t i = 0; i < kids.size(); ++i)
            if (!trackRows(kids[i]).empty()) return Found{kids[i], area->path + "/" + std::to_string(i), false};
        return std::nullopt;
    }());
    picks.push_back(first([&](const Found& n) {
        const auto id = AXSafe::string(n.element, "AXIdentifier");
        return id && Text::lowercased(*id).find("track") != std::string::npos && holdsRows(n);
    }));
    picks.push_back(first([&](const Found& n) {
        const auto r = role(n.element);
        return (r == "AXOutline" || r == "AXTable") && holdsRows(n);
    }));
    picks.push_back([&]() -> std::optional<Found> {
        std::optional<Found> best;
        std::size_t most = 0;
        for (const auto& node : all)
            if (const auto count = trackRows(node.element).size(); count > most) {
                most = count;
                best = node;
            }
        return best;
    }());
    for (std::size_t i = 0; i < picks.size(); ++i) {
        auto candidate = measure(strategies[i], picks[i], expectedTrackCount, redactor);
        if (candidate.fingerprintPassed && !result.acceptedStrategy) {
            result.acceptedStrategy = candidate.strategy;
            const auto area = findTrackList(pid);
            result.visibleRowCount = visibleRows(trackRows(picks[i]->element),
                                                 area ? std::optional<AXElement>(area->area) : std::nullopt);
        }
        result.candidates.push_back(std::move(candidate));
    }
    result.verdict = result.acceptedStrategy
                         ? fmt::format("Track list found by {}; {} row(s) visible.", *result.acceptedStrategy,
                                       *result.visibleRowCount)
                         : "No strategy found an element whose rows look like Logic's track rows.";
    result.elapsedSeconds = seconds(platform::clock().monotonicNow() - started);
    return result;
}

// --- Scroll probe -----------------------------------------------------------

namespace {

ScrollTargetInfo target(const AXElement& element, const std::string& path) {
    ScrollTargetInfo info;
    info.path = path;
    info.role = role(element).value_or("(nil)");
    info.orientation = AXSafe::string(element, "AXOrientation");
    info.frame = frameList(element);
    info.value = numberValue(element);
    info.valueSettable = settable(element, "AXValue");
    info.attributeNames = AXSafe::attributeNames(element);
    info.actions = AXSafe::actionNames(element);
    return info;
}

}  // namespace

ScrollProbeResult ScrollProbe::probe(int32_t pid) {
    ScrollProbeResult result;
    const auto list = findTrackList(pid);
    if (!list) {
        result.verdict = "No track list scroll area was found.";
        return result;
    }
    result.scrollAreaPath = list->areaPath;
    result.scrollAreaAttributeNames = AXSafe::attributeNames(list->area);
    if (auto bar = verticalScrollBar(list->area)) result.verticalScrollBar = target(*bar, list->areaPath + "/AXVerticalScrollBar");
    for (const auto& child : AXSafe::children(list->area))
        if (role(child) == "AXScrollBar" && AXSafe::string(child, "AXOrientation") == "AXHorizontalOrientation")
            result.horizontalScrollBar = target(child, list->areaPath + "/AXHorizontalScrollBar");
    const auto rows = trackRows(list->header);
    result.trackRowsVisible = visibleRows(rows, list->area);
    for (const auto& row : rows) {
        result.trackNumbersVisible.push_back(row.number);
        if (auto triangle = childNamed(row.element, "AXDisclosureTriangle"))
            result.disclosureTriangles.push_back({row.number, numberValue(*triangle), settable(*triangle, "AXValue"),
                                                  AXSafe::actionNames(*triangle), AXSafe::attributeNames(*triangle)});
    }
    if (!result.verticalScrollBar)
        result.verdict = "The track list has no vertical scroll bar; only the rows shown can be read.";
    else if (result.verticalScrollBar->valueSettable)
        result.verdict = "The vertical scroll bar's value is settable: the whole list can be scrolled and read.";
    else
        result.verdict = "The vertical scroll bar's value is not settable: the list cannot be scrolled by value.";
    return result;
}

// --- Traversal --------------------------------------------------------------

ScrollTraversalResult ScrollTraversal::traverse(int32_t pid, std::optional<int> expectedTrackCount,
                                                bool containerAccepted, const Redactor& redactor,
                                                const Options& options) {
    auto& clock = platform::clock();
    const auto started = clock.monotonicNow();
    const auto deadline = started + std::chrono::duration_cast<platform::MonoTime::duration>(
                                          platform::Seconds(options.budgetSeconds));
    ScrollTraversalResult r;
    r.projectTrackCount = expectedTrackCount;
    auto finish = [&](std::string verdict) {
        r.elapsedSeconds = seconds(clock.monotonicNow() - started);
        r.verdict = std::move(verdict);
        return r;
    };
    if (!containerAccepted) {
        r.stoppedReason = "the track-list container was not positively identified";
        return finish("The list was not scrolled, so nothing could be changed.");
    }
    auto list = findTrackList(pid);
    const auto bar = list ? verticalScrollBar(list->area) : std::nullopt;
    const auto original = bar ? numberValue(*bar) : std::nullopt;
    if (!bar || !original || !settable(*bar, "AXValue")) {
        r.stoppedReason = "no vertical scroll bar with a settable value";
        return finish("The list was not scrolled, so nothing could be changed.");
    }
    r.attempted = true;
    r.originalScrollValue = original;
    if (options.activateLogic) AXSafe::application(pid).setAttribute("AXFrontmost", true);

    std::map<int, ScannedTrack> tracks;
    std::map<int, std::string> namesSeen;
    int presses = 0;
    auto settle = [&] { clock.sleep(platform::Seconds(options.settleSeconds)); };
    auto readRows = [&](double at) {
        list = findTrackList(pid);
        if (!list) return std::vector<Row>{};
        auto rows = trackRows(list->header);
        for (const auto& row : rows) {
            auto& t = tracks[row.number];
            t.trackNumber = row.number;
            const auto redacted = redactor.redactName(row.name);
            if (t.observations > 0 && t.name != redacted)
                r.inconsistencies.push_back(fmt::format("Track {} read under two different names.", row.number));
            t.name = redacted;
            ++t.observations;
            t.seenAtScrollValues.push_back(at);
            auto flagOf = [&](const char* what) -> std::optional<bool> {
                auto box = childNamed(row.element, "AXCheckBox", what);
                if (!box) return std::nullopt;
                auto v = numberValue(*box);
                return v ? std::optional<bool>(*v != 0) : std::nullopt;
            };
            t.muted = flagOf("Mute");
            t.soloed = flagOf("Solo");
            t.recordEnabled = flagOf("Record Enable");
            if (auto triangle = childNamed(row.element, "AXDisclosureTriangle")) {
                t.isFolder = true;
                auto v = numberValue(*triangle);
                t.folderExpanded = v ? std::optional<bool>(*v != 0) : std::nullopt;
            }
        }
        return rows;
    };
    // The disclosure value of a track's triangle once it meets the test, or
    // after a few settles; Logic opens and closes folders with a delay.
    auto triangleValue = [&](int number) -> std::optional<double> {
        if (auto current = findTrackList(pid))
            for (const auto& row : trackRows(current->header))
                if (row.number == number)
                    if (auto triangle = childNamed(row.element, "AXDisclosureTriangle")) return numberValue(*triangle);
        return std::nullopt;
    };
    auto waitForTriangle = [&](int number, auto&& test) {
        for (int tries = 0; tries < 8; ++tries) {
            settle();
            if (auto v = triangleValue(number); v && test(*v)) return true;
        }
        return false;
    };
    // Opens the closed folders among the rows shown; whether any opened.
    auto openFolders = [&](const std::vector<Row>& rows) {
        bool opened = false;
        for (const auto& row : rows) {
            if (presses >= options.maxFolderPresses) break;
            auto triangle = childNamed(row.element, "AXDisclosureTriangle");
            if (!triangle) continue;
            const auto before = numberValue(*triangle).value_or(0);
            if (before != 0 || std::ranges::any_of(r.folderActions, [&](const FolderAction& f) {
                    return f.trackNumber == row.number;
                }))
                continue;
            ++presses;
            AXSafe::perform(*triangle, "AXPress", AXSafe::applicationTimeoutSeconds);
            FolderAction action{row.number, before, false, false, std::nullopt};
            action.expanded = waitForTriangle(row.number, [](double v) { return v != 0; });
            if (!action.expanded) action.note = "The folder did not open when pressed.";
            r.folderActions.push_back(std::move(action));
            opened = true;
            break;  // the rows move once a folder opens
        }
        return opened;
    };

    double at = 0;
    auto setScroll = [&](double value) {
        if (auto current = findTrackList(pid))
            if (auto b = verticalScrollBar(current->area)) AXSafe::setValue(*b, value);
        settle();
    };
    setScroll(0);
    while (true) {
        if (r.steps >= options.maxSteps) {
            r.stoppedReason = "step limit";
            break;
        }
        if (clock.monotonicNow() >= deadline) {
            r.stoppedReason = "time budget";
            r.aborted = true;
            break;
        }
        ++r.steps;
        r.scrollValuesVisited.push_back(at);
        auto rows = readRows(at);
        if (options.expandFolders) {
            int passes = 0;
            while (passes < options.maxFolderPasses && openFolders(rows)) {
                ++passes;
                rows = readRows(at);
            }
        }
        if (at >= 1) {
            r.stoppedReason = "reached the end of the list";
            break;
        }
        double step = options.minimumStep;
        if (expectedTrackCount && *expectedTrackCount > 0 && !rows.empty())
            step = std::max(step, 0.5 * static_cast<double>(rows.size()) / *expectedTrackCount);
        at = std::min(1.0, at + step);
        setScroll(at);
    }

    // Put back what was changed: folders closed again, last opened first.
    for (auto& action : std::views::reverse(r.folderActions)) {
        if (!action.expanded) {
            action.restored = true;
            continue;
        }
        const auto& seen = tracks[*action.trackNumber].seenAtScrollValues;
        setScroll(seen.empty() ? 0 : seen.front());
        if (auto current = findTrackList(pid))
            for (const auto& row : trackRows(current->header))
                if (row.number == action.trackNumber)
                    if (auto triangle = childNamed(row.element, "AXDisclosureTriangle"))
                        AXSafe::perform(*triangle, "AXPress", AXSafe::applicationTimeoutSeconds);
        const double wanted = action.originalValue;
        action.restored = waitForTriangle(*action.trackNumber, [wanted](double v) { return v == wanted; });
        if (!action.restored && !action.note) action.note = "The folder could not be closed again.";
    }
    r.allFoldersRestored = std::ranges::all_of(r.folderActions, &FolderAction::restored);
    setScroll(*original);
    if (auto current = findTrackList(pid))
        if (auto b = verticalScrollBar(current->area)) r.finalScrollValue = numberValue(*b);
    r.scrollRestored = r.finalScrollValue && std::abs(*r.finalScrollValue - *original) < 1e-6;

    for (auto& [number, track] : tracks) r.tracks.push_back(std::move(track));
    return finish(fmt::format("Read {} track(s) in {} step(s); scroll position {}.", r.tracks.size(), r.steps,
                              r.scrollRestored ? "restored" : "NOT restored"));
}

}  // namespace tavrel
