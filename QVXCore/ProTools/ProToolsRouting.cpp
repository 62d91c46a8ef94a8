#include "QVXCore/ProTools/ProToolsRouting.h"

#include "Platform/Accessibility/AXSystem.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace tavrel::ProToolsRouting {

namespace {

using platform::AXElement;

// A walk of Pro Tools' windows stays this shallow and this short: the mixer
// of a large session holds thousands of controls.
constexpr int deepestLevel = 20;
constexpr int visitLimit = 20'000;

constexpr int shownAttempts = 12;
constexpr double shownPollSeconds = 0.25;
constexpr double rehideLimitSeconds = 3.0;
constexpr int dialogAttempts = 24;
constexpr double dialogPollSeconds = 0.25;
constexpr double hidePollSeconds = 0.05;
constexpr int dialogDepth = 14;

const Text::Regex& selectorPattern() {
    static const Text::Regex pattern(
        R"(^(.+?) \((?:Mono|Stereo|LCR|LCRS|Quad|5\.0|5\.1|6\.0|6\.1|7\.0|7\.1|7\.0\.2|7\.1\.2|7\.1\.4|[0-9.]+)\)(?: -> (.+))?$)");
    return pattern;
}

// Runs of text between line breaks (LF, VT, FF, CR, NEL, LS, PS).
const Text::Regex& linePattern() {
    static const Text::Regex pattern(R"([^\n\x{0B}\f\r\x{85}\x{2028}\x{2029}]+)");
    return pattern;
}

std::string trimmedSpaces(std::string_view text) { return Text::trimmed(text, Text::Trim::spacesAndTabs); }

void addUnique(std::vector<ProToolsMixSource>& sources, const ProToolsMixSource& source) {
    if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(source);
}

// The remembered dictionary, or none when it is missing or any value is not
// a list of texts.
std::optional<Json::Value> rememberedSources(SettingsStore& defaults) {
    auto value = defaults.value(std::string(rememberedKey));
    if (!value || !value->is_object()) return std::nullopt;
    for (const auto& [path, entry] : value->items()) {
        if (!entry.is_array()) return std::nullopt;
        for (const auto& text : entry)
            if (!text.is_string()) return std::nullopt;
    }
    return value;
}

std::optional<platform::RunningApplication> runningApplication(int32_t pid) {
    for (auto& application : platform::workspace().runningApplications())
        if (application.pid == pid) return application;
    return std::nullopt;
}

void walk(const AXElement& element, int depth, int& visits, std::vector<Route>& found) {
    if (depth > deepestLevel || visits >= visitLimit) return;
    ++visits;
    const auto role = AXSafe::string(element, "AXRole");
    if (role == "AXPopUpButton") {
        const auto title = AXSafe::string(element, "AXTitle");
        const std::string label = AXSafe::string(element, "AXDescription").value_or("") + "\n" + title.value_or("");
        if (title && label.find("Output Path selector") != std::string::npos) {
            if (auto route = parseRoute(*title)) found.push_back(std::move(*route));
        }
        return;
    }
    for (const auto& child : AXSafe::children(element)) {
        if (visits >= visitLimit) return;
        walk(child, depth + 1, visits, found);
    }
}

std::optional<AXElement> element(const std::optional<platform::AXValue>& value) {
    if (!value) return std::nullopt;
    const auto* element = value->as<AXElement>();
    if (!element || !*element) return std::nullopt;
    return *element;
}

std::optional<AXElement> bounceMixItem(const AXElement& application) {
    const auto bar = element(AXSafe::attribute(application, "AXMenuBar"));
    if (!bar) return std::nullopt;
    for (const auto& barItem : AXSafe::children(*bar)) {
        if (AXSafe::string(barItem, "AXTitle") != "File") continue;
        const auto menus = AXSafe::children(barItem);
        if (menus.empty()) return std::nullopt;
        for (const auto& item : AXSafe::children(menus.front())) {
            if (!AXSafe::string(item, "AXTitle").value_or("").starts_with("Bounce Mix")) continue;
            if (AXSafe::boolean(item, "AXEnabled") == true) return item;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

SettingsStore& standardDefaults() {
    // One store for each place the settings folder has been at (tests move
    // it); each lives until the process ends, so references stay good.
    static std::mutex mutex;
    static std::map<std::filesystem::path, std::unique_ptr<SettingsStore>> stores;
    const auto file = Places::settingsFolder() / "settings.json";
    std::lock_guard lock(mutex);
    auto& store = stores[file];
    if (!store) store = std::make_unique<SettingsStore>(file, false);
    return *store;
}

Reading read(const std::optional<std::string>& sessionPath, std::optional<int32_t> pid, bool allowDialog,
             SettingsStore& defaults) {
    Reading reading;
    std::vector<std::string> findings;
    if (sessionPath) {
        if (auto last = lastUsed(*sessionPath, defaults)) {
            addUnique(reading.sources, *last);
            findings.push_back("used last time: " + last->name);
        }
    }
    if (pid && platform::accessibility().isProcessTrusted()) {
        auto found = routes(*pid);
        if (found.empty()) {
            if (auto running = runningApplication(*pid); running && running->hidden) {
                // A workspace that cannot show it still gets the tries
                // below: the user may show it meanwhile.
                platform::workspace().setHidden(*pid, false);
                for (int attempt = 0; attempt < shownAttempts && found.empty(); ++attempt) {
                    platform::clock().sleep(platform::Seconds{shownPollSeconds});
                    found = routes(*pid);
                }
                hide(*running, rehideLimitSeconds);
                if (!found.empty()) findings.push_back("read with Pro Tools shown for a moment");
            }
        }
        if (const auto candidates = mixSources(found); !candidates.empty()) {
            for (const auto& candidate : candidates) addUnique(reading.sources, candidate);
            findings.push_back("the mixer's routing: " + candidates.front().name);
        } else if (reading.sources.empty() && allowDialog) {
            if (auto text = bounceMixSource(*pid)) {
                for (const auto& source : sourcesFromText(*text)) addUnique(reading.sources, source);
                findings.push_back("Pro Tools' Bounce Mix source: " + *text);
            }
        }
    }
    reading.note = fmt::format("{}", fmt::join(findings, "; "));
    return reading;
}

std::optional<ProToolsMixSource> lastUsed(std::string_view sessionPath, SettingsStore& defaults) {
    const auto dictionary = rememberedSources(defaults);
    if (!dictionary) return std::nullopt;
    const auto entry = dictionary->find(std::string(sessionPath));
    if (entry == dictionary->end() || entry->size() != 2) return std::nullopt;
    return ProToolsMixSource{(*entry)[0].get<std::string>(), (*entry)[1].get<std::string>()};
}

void remembered(const ProToolsMixSource& source, std::string_view sessionPath, SettingsStore& defaults) {
    Json::Value dictionary = rememberedSources(defaults).value_or(Json::Value::object());
    dictionary[std::string(sessionPath)] = Json::Value::array({source.type, source.name});
    // Remembering is a convenience: a store that cannot be written costs
    // only the next run's head start.
    (void)defaults.setValue(std::string(rememberedKey), dictionary);
}

std::vector<Route> routes(int32_t pid) {
    std::vector<Route> found;
    int visits = 0;
    for (const auto& window : AXSafe::windows(AXSafe::application(pid))) {
        if (visits >= visitLimit) break;
        walk(window, 0, visits, found);
    }
    return found;
}

std::optional<Route> parseRoute(std::string_view text) {
    const auto lines = linePattern().searchAll(text);
    if (lines.empty()) return std::nullopt;
    const auto& last = lines.back();
    const std::string_view line = text.substr(last.begin, last.end - last.begin);
    const auto match = selectorPattern().search(line);
    if (!match) return std::nullopt;
    Route route{trimmedSpaces(match->groups[1].value_or("")), std::nullopt};
    if (match->groups.size() > 2 && match->groups[2]) route.reaches = trimmedSpaces(*match->groups[2]);
    return route;
}

std::vector<ProToolsMixSource> mixSources(const std::vector<Route>& routes) {
    std::vector<const Route*> kept;
    for (const auto& route : routes)
        if (route.reaches) kept.push_back(&route);
    if (kept.empty()) return {};

    // Destinations in order of first appearance, with their counts.
    std::vector<std::pair<std::string, int>> counts;
    for (const Route* route : kept) {
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&](const auto& entry) { return entry.first == *route->reaches; });
        if (it == counts.end())
            counts.emplace_back(*route->reaches, 1);
        else
            ++it->second;
    }
    const auto& main = *std::max_element(counts.begin(), counts.end(),
                                         [](const auto& a, const auto& b) { return a.second < b.second; });
    const std::string destination = main.first;

    std::vector<ProToolsMixSource> sources;
    for (const char* type : {"PhysicalOut", "Output", "Bus"}) addUnique(sources, {type, destination});
    for (const Route* route : kept) {
        if (*route->reaches != destination) continue;
        for (const char* type : {"Bus", "Output", "PhysicalOut"}) addUnique(sources, {type, route->name});
    }
    return sources;
}

std::optional<std::string> bounceMixSource(int32_t pid) {
    const auto application = AXSafe::application(pid);
    const auto item = bounceMixItem(application);
    if (!item) return std::nullopt;

    const auto before = LogicDialog::sheets(pid);
    item->performAction("AXPress");

    std::optional<AXElement> dialog;
    for (int attempt = 0; attempt < dialogAttempts && !dialog; ++attempt) {
        platform::clock().sleep(platform::Seconds{dialogPollSeconds});
        for (const auto& window : LogicDialog::sheets(pid)) {
            if (std::find(before.begin(), before.end(), window) != before.end()) continue;
            dialog = window;
            break;
        }
    }
    if (!dialog) return std::nullopt;
    if (AXSafe::string(*dialog, "AXTitle") != "Bounce Mix") {
        LogicDialog::cancel(*dialog);
        return std::nullopt;
    }

    std::optional<std::string> source;
    for (const auto& collected : LogicDialog::controls(*dialog, dialogDepth)) {
        const auto& control = collected.control;
        if (control.role != "AXPopUpButton" || !control.value || !parseRoute(*control.value)) continue;
        source = *control.value;
        break;
    }
    LogicDialog::cancel(*dialog);
    return source;
}

std::vector<ProToolsMixSource> sourcesFromText(std::string_view text) {
    const auto route = parseRoute(text);
    const std::string base = route ? route->name : trimmedSpaces(text);
    if (base.empty()) return {};
    return {{"Bus", base}, {"Output", base}, {"PhysicalOut", base}};
}

bool hide(const platform::RunningApplication& application, double limitSeconds) {
    // Waited for even when the request could not be made: the user may
    // hide it meanwhile.
    platform::workspace().setHidden(application.pid, true);
    auto& clock = platform::clock();
    const auto deadline = clock.deadlineAfter(platform::Seconds{limitSeconds});
    while (true) {
        const auto running = runningApplication(application.pid);
        if (!running || running->hidden) return true;
        if (clock.monotonicNow() >= deadline) return false;
        // The core has no run loop of its own to keep turning here; callers
        // on the interface's thread get their events once this returns.
        clock.sleep(platform::Seconds{hidePollSeconds});
    }
}

}  // namespace tavrel::ProToolsRouting
