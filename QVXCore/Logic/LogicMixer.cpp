#include "QVXCore/Logic/LogicMixer.h"

#include "Platform/Input/EventPoster.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Accessibility/AXSearch.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/UserActivity.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tavrel::LogicMixer {

namespace {

using platform::InputEvent;
using platform::InputEventType;

void sleep(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

bool described(const AXElement& element, std::string_view description) {
    return AXSafe::string(element, "AXDescription") == description;
}

bool hasRole(const AXElement& element, std::string_view role) { return AXSafe::string(element, "AXRole") == role; }

std::optional<AXElement> mainWindow(int32_t pid) { return AXSafe::mainWindow(AXSafe::application(pid)); }

// Depth first, children in order; a found area is not entered.
void collectAreas(const AXElement& element, int depth, int& examined, std::vector<AXElement>& found) {
    if (depth > searchDepth || examined >= areaSearchVisits) return;
    ++examined;
    if (described(element, mixerDescription) && hasRole(element, areaRole)) {
        found.push_back(element);
        return;
    }
    if (depth == searchDepth) return;
    for (const auto& child : AXSafe::children(element)) {
        if (examined >= areaSearchVisits) return;
        collectAreas(child, depth + 1, examined, found);
    }
}

std::size_t stripCount(const AXElement& area) { return strips(area).size(); }

void pressButton(const AXElement& button) {
    // Showing or hiding the mixer is no change to the session, so a stop
    // does not hold it back (a stopped run still hides what it showed).
    (void)UserActivity::waitForStillness(UserActivity::stillSeconds);
    ActionMarks::Action action;
    (void)button.performAction("AXPress");
}

void collectVisible(const AXElement& area, std::map<int64_t, Channel>& table) {
    const auto all = strips(area);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto index = static_cast<int64_t>(i);
        if (table.contains(index)) continue;
        const auto frame = AXSafe::frame(all[i]);
        const auto areaFrame = AXSafe::frame(area);
        if (!frame || !areaFrame) continue;
        if (!isFullyVisible(*frame, *areaFrame) || !isLoaded(all[i])) continue;
        table[index] = Channel{index, AXSafe::string(all[i], "AXDescription").value_or(""), slotNames(all[i])};
    }
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Channel& channel) {
    out << "Channel{" << channel.index << ", \"" << channel.name << "\", [";
    for (std::size_t i = 0; i < channel.inserts.size(); ++i) out << (i ? ", \"" : "\"") << channel.inserts[i] << '"';
    return out << "]}";
}

std::optional<AXElement> mixerArea(int32_t pid) {
    const auto window = mainWindow(pid);
    if (!window) return std::nullopt;
    std::vector<AXElement> candidates;
    int examined = 0;
    collectAreas(*window, 0, examined, candidates);

    std::optional<AXElement> best;
    std::size_t most = 0;
    for (const auto& candidate : candidates) {
        const auto count = stripCount(candidate);
        if (count <= static_cast<std::size_t>(tooFewStrips) || count <= most) continue;
        best = candidate;
        most = count;
    }
    return best;
}

std::optional<AXElement> findMixerButton(const AXElement& root) {
    return AXSearch::firstMatching(root, buttonSearchVisits, platform::MonoTime::max(), searchDepth,
                                   [](const AXElement& element) {
                                       return described(element, mixerDescription) && hasRole(element, buttonRole);
                                   });
}

std::optional<bool> show(int32_t pid) {
    if (mixerArea(pid)) return false;
    const auto window = mainWindow(pid);
    if (!window) return std::nullopt;
    const auto button = findMixerButton(*window);
    if (!button) return std::nullopt;
    pressButton(*button);
    for (int check = 0; check < showChecks; ++check) {
        sleep(showCheckSeconds);
        if (mixerArea(pid)) return true;
    }
    return std::nullopt;
}

void hide(int32_t pid) {
    if (!mixerArea(pid)) return;
    const auto window = mainWindow(pid);
    if (!window) return;
    if (const auto button = findMixerButton(*window)) pressButton(*button);
}

void hideIfShown(bool shown, int32_t pid) {
    if (shown) hide(pid);
}

std::vector<AXElement> strips(const AXElement& area) {
    std::vector<AXElement> out;
    for (const auto& child : AXSafe::children(area))
        if (hasRole(child, stripRole)) out.push_back(child);
    return out;
}

std::optional<double> firstStripX(const AXElement& area) {
    const auto all = strips(area);
    if (all.empty()) return std::nullopt;
    const auto frame = AXSafe::frame(all.front());
    if (!frame) return std::nullopt;
    return frame->minX();
}

std::vector<AXElement> slotGroups(const AXElement& strip) {
    std::vector<AXElement> out;
    for (const auto& child : AXSafe::children(strip)) {
        if (!hasRole(child, slotRole)) continue;
        const auto inside = AXSafe::children(child);
        if (std::ranges::any_of(inside, [](const AXElement& e) { return described(e, openDescription); }))
            out.push_back(child);
    }
    return out;
}

std::vector<std::string> slotNames(const AXElement& strip) {
    std::vector<std::string> names;
    for (const auto& group : slotGroups(strip)) names.push_back(AXSafe::string(group, "AXDescription").value_or(""));
    return names;
}

std::optional<AXElement> slotNamed(const std::vector<AXElement>& elements, std::string_view name) {
    if (name.empty()) return std::nullopt;
    for (const auto& element : elements)
        if (described(element, name)) return element;
    return std::nullopt;
}

std::optional<AXElement> strip(const AXElement& area, int64_t index, std::string_view name) {
    const auto all = strips(area);
    if (index < 0 || index >= static_cast<int64_t>(all.size())) return std::nullopt;
    const auto& candidate = all[static_cast<std::size_t>(index)];
    const auto description = AXSafe::string(candidate, "AXDescription");
    if (!description || *description != name) return std::nullopt;
    return candidate;
}

bool isFullyVisible(const AXRect& strip, const AXRect& area) {
    return strip.minX() >= area.minX() - visibilityTolerance && strip.maxX() <= area.maxX() + visibilityTolerance;
}

bool isLoaded(const AXElement& strip) {
    return std::ranges::none_of(slotNames(strip), [](const std::string& name) { return name == notLoadedName; });
}

void scroll(int32_t delta, const AXElement& area) {
    const auto frame = AXSafe::frame(area);
    if (!frame) return;
    const platform::ScreenPoint at{frame->minX() + frame->size.width / 2, frame->minY() + scrollPointDepth};
    const auto wheel = InputEvent::scroll(platform::ScrollUnit::pixel, 0, delta, at);

    // Scrolling the view changes nothing in the session; a stop must not keep
    // a stopped read from scrolling back, so the wait's answer is not used.
    (void)UserActivity::waitForStillness(UserActivity::stillSeconds);
    ActionMarks::Action action;
    const auto pointer = platform::eventPoster().mouseLocation();
    (void)ActionMarks::post(InputEvent::mouse(InputEventType::mouseMoved, at));
    sleep(pointerPauseSeconds);
    (void)ActionMarks::post(wheel);
    sleep(pointerPauseSeconds);
    if (pointer) (void)ActionMarks::post(InputEvent::mouse(InputEventType::mouseMoved, *pointer));
}

void scrollTo(const AXElement& area, double x) {
    for (int attempt = 0; attempt < scrollBackLimit; ++attempt) {
        const auto first = firstStripX(area);
        if (!first) return;
        if (std::abs(*first - x) <= scrollBackTolerance) return;
        const double delta = std::clamp(x - *first, -double(largestScroll), double(largestScroll));
        scroll(static_cast<int32_t>(delta), area);
        sleep(scrollBackSettleSeconds);
    }
}

std::optional<Reading> read(int32_t pid) {
    DriveStop::Drive drive;
    const auto area = mixerArea(pid);
    if (!area) return std::nullopt;
    const auto start = firstStripX(*area);
    if (!start) return std::nullopt;
    const auto areaFrame = AXSafe::frame(*area);
    if (!areaFrame) return std::nullopt;

    std::map<int64_t, Channel> table;
    int stalled = 0;
    for (int pass = 0; pass < readPasses; ++pass) {
        if (DriveStop::isPressed()) continue;
        collectVisible(*area, table);

        const auto all = strips(*area);
        std::optional<std::size_t> unread;
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (!table.contains(static_cast<int64_t>(i))) {
                unread = i;
                break;
            }
        }
        if (!unread) break;
        const auto frame = AXSafe::frame(all[*unread]);
        if (!frame) break;

        const auto before = firstStripX(*area);
        double distance = areaFrame->minX() + readInset - frame->minX();
        if (distance == 0) distance = readNudge;
        const double most = readScrollShare * areaFrame->size.width;
        distance = std::clamp(distance, -most, most);
        scroll(static_cast<int32_t>(distance), *area);
        sleep(readSettleSeconds);
        const auto after = firstStripX(*area);

        if (before && after && std::abs(*before - *after) < readStallPoints) {
            if (++stalled >= readStallLimit) break;
        } else {
            stalled = 0;
        }
    }

    collectVisible(*area, table);
    const auto count = static_cast<int64_t>(stripCount(*area));
    scrollTo(*area, *start);

    Reading reading;
    for (auto& [index, channel] : table) reading.channels.push_back(std::move(channel));
    reading.unreadable = std::max<int64_t>(0, count - static_cast<int64_t>(reading.channels.size()));
    return reading;
}

}  // namespace tavrel::LogicMixer
