#include "QVXCore/Strips/LogicStripReader.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Diagnostics/Redactor.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Strips/ChannelStripPresets.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace tavrel::LogicStrip {

namespace {

constexpr std::string_view ellipsis = "\u2026";

std::mutex stepsMutex;
std::vector<std::string> steps;

double midX(const AXRect& rect) { return rect.minX() + rect.size.width / 2; }
double midY(const AXRect& rect) { return rect.minY() + rect.size.height / 2; }

std::string text(const AXElement& element, std::string_view attribute) {
    return AXSafe::string(element, attribute).value_or("");
}

// The name between the quotes of a header row's description.
std::optional<std::string> quotedName(const AXElement& row) {
    const auto description = AXSafe::string(row, "AXDescription");
    if (!description) return std::nullopt;
    const auto range = quotedNameRange(*description);
    if (!range) return std::nullopt;
    return description->substr(range->first, range->second - range->first);
}

bool selected(const AXElement& row) { return AXSafe::boolean(row, "AXSelected").value_or(false); }

void eraseAll(std::string& text, std::string_view what) {
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what)) text.erase(at, what.size());
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Reading& reading) {
    return out << fmt::format("Reading(track {}, kind {}, [{}])", reading.track,
                              reading.kind ? reading.kind->rawValue() : std::string_view("none"),
                              fmt::join(reading.plugins, ", "));
}

std::ostream& operator<<(std::ostream& out, const Change& change) {
    return out << (change.isDone() ? "done(" : "refused(") << change.sentence << ")";
}

std::vector<std::string> lastLibrarySteps() {
    std::lock_guard lock(stepsMutex);
    return steps;
}

void setLastLibrarySteps(std::vector<std::string> lines) {
    std::lock_guard lock(stepsMutex);
    steps = std::move(lines);
}

bool inStripColumn(const AXElement& element, const AXRect& buttonFrame) {
    const auto frame = AXSafe::frame(element);
    if (!frame) return false;
    return std::abs(midX(*frame) - midX(buttonFrame)) < 45 && frame->minY() > buttonFrame.minY() - 140 &&
           frame->minY() < buttonFrame.maxY() + 560;
}

bool isCloseButton(const AXElement& element) {
    return AXSafe::string(element, "AXDescription") == "close" && AXSafe::string(element, "AXRole") == "AXButton";
}

bool isLibraryBrowser(const AXElement& element) {
    return AXSafe::string(element, "AXRole") == "AXBrowser" && AXSafe::string(element, "AXDescription") == "Library";
}

bool isStaticText(const AXElement& element, std::string_view wanted) {
    return AXSafe::string(element, "AXRole") == "AXStaticText" && AXSafe::string(element, "AXValue") == wanted;
}

std::vector<Control> controls(const AXElement& window, const AXRect& buttonFrame) {
    std::vector<Control> out;
    const auto found = ChannelStripPresets::collect(window, ChannelStripPresets::columnBudget,
                                                    [&](const AXElement& e) { return inStripColumn(e, buttonFrame); });
    for (const auto& element : found) {
        const auto frame = AXSafe::frame(element);
        if (!frame) continue;
        out.push_back({element, *frame, text(element, "AXRole"), text(element, "AXDescription"), text(element, "AXHelp")});
    }
    return out;
}

std::vector<std::string> textsBelow(const AXElement& window, const AXRect& buttonFrame) {
    const auto found = ChannelStripPresets::collect(window, ChannelStripPresets::columnBudget, [&](const AXElement& e) {
        const auto frame = AXSafe::frame(e);
        return frame && std::abs(midX(*frame) - midX(buttonFrame)) < 45 && frame->minY() > buttonFrame.maxY();
    });
    std::vector<std::string> texts;
    for (const auto& element : found)
        for (std::string_view attribute : {"AXTitle", "AXDescription", "AXValue"}) {
            const auto value = AXSafe::attribute(element, attribute);
            const auto* string = value ? value->as<std::string>() : nullptr;
            if (!string) continue;
            auto trimmed = Text::trimmed(*string);
            if (!trimmed.empty()) texts.push_back(std::move(trimmed));
        }
    return texts;
}

bool nameMatches(std::string_view name, std::string_view shown) {
    if (shown == name) return true;
    const bool cut = shown.ends_with(ellipsis) || shown.ends_with("...");
    const std::size_t required = cut ? 4 : 8;
    std::string left(shown);
    eraseAll(left, ellipsis);
    eraseAll(left, "...");
    return name.starts_with(left) && Text::characterCount(left) >= required;
}

bool showsTrack(std::string_view name, const AXElement& window, const AXRect& buttonFrame,
                const std::vector<std::string>& otherNames) {
    const auto texts = textsBelow(window, buttonFrame);
    return std::ranges::any_of(texts, [&](const std::string& shown) {
        if (shown == name) return true;
        // The whole name of another track is that track's strip still showing.
        if (std::ranges::find(otherNames, shown) != otherNames.end()) return false;
        return nameMatches(name, shown);
    });
}

std::optional<LogicPreset::Target> kind(const std::vector<Control>& list) {
    if (list.empty()) return std::nullopt;
    for (const auto& control : list)
        if (control.help.starts_with("Input slot"))
            return control.desc.starts_with("Bus") ? LogicPreset::Target::bus : LogicPreset::Target::track;
    for (const auto& control : list) {
        if (control.help.find(" slot") == std::string::npos) continue;
        const bool known = std::ranges::any_of(knownSlotHelps, [&](std::string_view h) { return control.help.starts_with(h); });
        if (!known) return LogicPreset::Target::instrument;
    }
    return std::nullopt;
}

void sortTopDown(std::vector<Control>& list) {
    std::ranges::stable_sort(list, [](const Control& a, const Control& b) { return a.frame.minY() < b.frame.minY(); });
}

std::vector<Control> effectSlots(const std::vector<Control>& list) {
    std::vector<Control> slots;
    for (const auto& control : list)
        if (control.role == "AXButton" && control.desc == "audio plug-in" && control.help.starts_with("Audio Effect slot"))
            slots.push_back(control);
    sortTopDown(slots);
    return slots;
}

std::vector<double> midYs(const std::vector<Control>& list) {
    std::vector<double> out;
    for (const auto& control : list) out.push_back(midY(control.frame));
    return out;
}

std::vector<std::string> descriptions(const std::vector<Control>& list) {
    std::vector<std::string> out;
    for (const auto& control : list) out.push_back(control.desc);
    return out;
}

std::vector<AXRect> frames(const std::vector<Control>& list) {
    std::vector<AXRect> out;
    for (const auto& control : list) out.push_back(control.frame);
    return out;
}

std::vector<std::string> pluginNames(const std::vector<Control>& list) {
    const auto empty = effectSlots(list);
    const double limit = empty.empty() ? std::numeric_limits<double>::infinity() : empty.front().frame.minY();
    std::vector<Control> bypass;
    for (const auto& control : list)
        if (control.role == "AXCheckBox" && control.desc == "bypass") bypass.push_back(control);
    const auto marks = midYs(bypass);
    std::vector<Control> rows;
    for (const auto& control : list) {
        if (control.role != "AXGroup" || control.desc.empty() || !(control.frame.minY() < limit)) continue;
        const double middle = midY(control.frame);
        if (std::ranges::any_of(marks, [&](double y) { return std::abs(y - middle) < 4; })) rows.push_back(control);
    }
    sortTopDown(rows);
    return descriptions(rows);
}

bool holdsPlugins(const std::vector<std::string>& current, const std::vector<std::string>& expected,
                  const std::vector<std::string>& earlier) {
    if (expected.empty()) return current != earlier && !current.empty();
    if (current.size() != expected.size()) return false;
    std::vector<bool> taken(current.size(), false);
    for (const auto& name : expected) {
        bool found = false;
        for (std::size_t i = 0; i < current.size() && !found; ++i) {
            if (taken[i]) continue;
            if (current[i].starts_with(name) || name.starts_with(current[i])) taken[i] = found = true;
        }
        if (!found) return false;
    }
    return true;
}

bool isMenuItemTitled(const AXElement& element, std::string_view name) {
    return ChannelStripPresets::titleMatches(element, name);
}

std::vector<std::string> menuPath(const AXElement& item) {
    std::vector<std::string> path;
    AXElement current = item;
    for (int k = 0; k < 12; ++k) {
        if (AXSafe::string(current, "AXRole") == "AXMenuItem")
            path.insert(path.begin(), AXSafe::string(current, "AXTitle").value_or(""));
        const auto parent = AXSafe::attribute(current, "AXParent");
        const auto* above = parent ? parent->as<AXElement>() : nullptr;
        if (!above || !*above) break;
        current = *above;
    }
    return path;
}

std::optional<AXElement> findPluginItem(std::string_view name, const std::optional<std::string>& manufacturer,
                                        const AXElement& menu) {
    const std::string wanted(name);
    if (!manufacturer) {
        for (const auto& item : ChannelStripPresets::menuItems(menu, {wanted})) {
            const auto path = menuPath(item);
            if (path.empty() || path.front() != "Recent") return item;
        }
        return std::nullopt;
    }
    const auto direct = ChannelStripPresets::menuItems(menu, {"Audio Units", *manufacturer, wanted});
    if (!direct.empty()) return direct.front();
    const auto units = ChannelStripPresets::menuItems(menu, {"Audio Units"});
    if (units.empty()) return std::nullopt;
    const auto below = ChannelStripPresets::collect(units.front(), ChannelStripPresets::columnBudget,
                                                    [&](const AXElement& e) { return isMenuItemTitled(e, name); });
    if (below.empty()) return std::nullopt;
    return below.front();
}

AXElement channelFormatItem(const AXElement& item) {
    AXElement current = item;
    for (int k = 0; k < 5; ++k) {
        std::optional<AXElement> submenu;
        for (const auto& child : AXSafe::children(current))
            if (AXSafe::string(child, "AXRole") == "AXMenu") {
                submenu = child;
                break;
            }
        if (!submenu) return current;
        std::vector<std::pair<std::string, AXElement>> titled;
        for (const auto& child : AXSafe::children(*submenu)) {
            if (AXSafe::string(child, "AXRole") != "AXMenuItem") continue;
            if (auto title = AXSafe::string(child, "AXTitle")) titled.emplace_back(std::move(*title), child);
        }
        if (titled.empty()) return current;
        const auto pick = [&]() -> AXElement {
            for (std::string_view want : {"Stereo", "Mono"})
                for (const auto& [title, element] : titled)
                    if (title == want) return element;
            return titled.front().second;
        };
        current = pick();
    }
    return current;
}

std::optional<AXElement> newDialog(const std::vector<AXElement>& now, const std::vector<AXElement>& before) {
    for (const auto& window : now) {
        if (AXSafe::string(window, "AXSubrole") != "AXDialog") continue;
        if (std::ranges::find(before, window) == before.end()) return window;
    }
    return std::nullopt;
}

std::optional<Reading> read(int32_t pid) {
    const auto header = TrackSelection::tracksHeader(pid);
    if (!header) return std::nullopt;
    const auto window = AXSafe::mainWindow(AXSafe::application(pid));
    if (!window) return std::nullopt;
    for (int attempt = 0; attempt < readAttempts; ++attempt) {
        if (attempt > 0) platform::clock().sleep(platform::Seconds{readPauseSeconds});
        const auto rows = TrackSelection::trackHeaders(*header);
        std::vector<const TrackSelection::HeaderRow*> chosen;
        for (const auto& row : rows)
            if (selected(row.element)) chosen.push_back(&row);
        if (chosen.size() != 1) return std::nullopt;
        const int track = chosen.front()->number;
        const auto name = quotedName(chosen.front()->element);
        std::vector<std::string> others;
        for (const auto& row : rows)
            if (&row != chosen.front())
                if (auto other = quotedName(row.element); other && other != name) others.push_back(std::move(*other));

        const auto button = ChannelStripPresets::settingButton(*window);
        if (!button) continue;
        const auto buttonFrame = AXSafe::frame(*button);
        if (!buttonFrame) continue;
        auto list = controls(*window, *buttonFrame);
        if (name && !showsTrack(*name, *window, *buttonFrame, others)) continue;
        return Reading{track, kind(list), pluginNames(list)};
    }
    return std::nullopt;
}

}  // namespace tavrel::LogicStrip
