#include "QVXCore/Live/LiveCommands.h"

#include "Platform/Accessibility/AXSystem.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/DAW/OpenProjects.h"
#include "QVXCore/Live/AbletonBridge.h"
#include "QVXCore/Live/LiveControlSurface.h"
#include "QVXCore/Live/RemoteScriptInstaller.h"
#include "QVXCore/LiveExport/LiveVersion.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <functional>

namespace tavrel::LiveCommands {

namespace {

using platform::AXElement;
using platform::AXError;

constexpr float pressTimeout = 0.35F;
constexpr int searchLimit = 20'000;
constexpr int popUpWalkLimit = 5'000;
constexpr int popUpWalkDepth = 12;
constexpr int polls = 30;
constexpr double pollPause = 0.1;
constexpr int settingsPolls = 50;
constexpr double scriptWait = 8;
constexpr double scriptPause = 0.2;
constexpr double ioLimit = 2;
constexpr double turnLimit = 15;

const std::string scriptName = RemoteScriptInstaller::scriptFolderName;

std::string text(const AXElement& element, std::string_view attribute) {
    return AXSafe::string(element, attribute).value_or("");
}

std::optional<AXElement> elementAttribute(const AXElement& element, std::string_view attribute) {
    const auto value = AXSafe::attribute(element, attribute);
    if (!value) return std::nullopt;
    if (const auto* found = value->as<AXElement>()) return *found;
    return std::nullopt;
}

std::optional<AXElement> findElement(const AXElement& element, int depth, int lastDepth, int& visits,
                                     const std::function<bool(const AXElement&)>& accepts) {
    if (depth > lastDepth || visits >= searchLimit) return std::nullopt;
    ++visits;
    if (accepts(element)) return element;
    for (const auto& child : AXSafe::children(element))
        if (auto hit = findElement(child, depth + 1, lastDepth, visits, accepts)) return hit;
    return std::nullopt;
}

std::optional<AXElement> settingsWindow(const AXElement& application) {
    for (const auto& window : AXSafe::windows(application))
        if (LiveVersion::isSettingsTitle(text(window, "AXTitle"))) return window;
    return std::nullopt;
}

std::optional<AXElement> openSettings(const AXElement& application, std::vector<std::string>& lines) {
    if (auto open = settingsWindow(application)) {
        lines.emplace_back("Settings already open");
        return open;
    }
    std::optional<AXElement> item;
    if (const auto bar = elementAttribute(application, "AXMenuBar")) {
        const auto barItems = AXSafe::children(*bar);
        if (barItems.size() >= 2) {
            const auto menus = AXSafe::children(barItems[1]);
            if (!menus.empty())
                for (const auto& candidate : AXSafe::children(menus.front()))
                    if (LiveVersion::isSettingsTitle(text(candidate, "AXTitle"))) {
                        item = candidate;
                        break;
                    }
        }
    }
    if (!item) {
        lines.emplace_back("no Settings (or Preferences) item in the Live menu");
        return std::nullopt;
    }
    const auto title = AXSafe::string(*item, "AXTitle").value_or("Settings…");
    const auto pressed = AXSafe::perform(*item, "AXPress", pressTimeout);
    lines.push_back("pressed Live › " + title + ": " + AXSafe::errorName(pressed));
    for (int poll = 0; poll < settingsPolls; ++poll) {
        if (auto window = settingsWindow(application)) return window;
        pause(pollPause);
    }
    return std::nullopt;
}

void closeSettings(std::vector<std::string>& lines, const AXElement& window) {
    bool closed = false;
    if (const auto button = elementAttribute(window, "AXCloseButton")) {
        const auto result = AXSafe::perform(*button, "AXPress", pressTimeout);
        closed = result == AXError::success || result == AXError::cannotComplete;
    }
    lines.push_back(std::string("Settings closed: ") + (closed ? "true" : "false"));
}

using PopUp = std::pair<int, AXElement>;

void walkPopUps(const AXElement& element, int depth, int& visits, std::vector<PopUp>& found) {
    if (depth > popUpWalkDepth || visits >= popUpWalkLimit) return;
    ++visits;
    if (AXSafe::string(element, "AXRole") == "AXPopUpButton")
        if (const auto slot = LiveControlSurface::slotNumber(AXSafe::string(element, "AXDescription")))
            found.emplace_back(*slot, element);
    for (const auto& child : AXSafe::children(element)) walkPopUps(child, depth + 1, visits, found);
}

std::vector<PopUp> controlSurfacePopUps(const AXElement& window) {
    std::vector<PopUp> found;
    int visits = 0;
    walkPopUps(window, 0, visits, found);
    std::stable_sort(found.begin(), found.end(), [](const PopUp& a, const PopUp& b) { return a.first < b.first; });
    return found;
}

bool isMenuItemTitled(const AXElement& element, std::string_view title) {
    return AXSafe::string(element, "AXRole") == "AXMenuItem" && text(element, "AXTitle") == title;
}

std::optional<AXElement> findScriptItem(const AXElement& popUp, const AXElement& application) {
    const auto accepts = [](const AXElement& e) { return isMenuItemTitled(e, scriptName); };
    std::vector<AXElement> places{popUp};
    for (const auto& child : AXSafe::children(application)) places.push_back(child);
    for (const auto& window : AXSafe::windows(application)) places.push_back(window);
    for (const auto& place : places) {
        int visits = 0;
        if (auto hit = findElement(place, 0, 6, visits, accepts)) return hit;
    }
    return std::nullopt;
}

ConnectResult answered(int slot, std::vector<std::string>& lines) {
    return waitForScript(lines) ? ConnectResult::connected(slot) : ConnectResult::of(ConnectResult::Case::noAnswer);
}

ConnectResult inSettings(const AXElement& application, const AXElement& window, std::vector<std::string>& lines) {
    using Case = ConnectResult::Case;
    int visits = 0;
    const auto tab = findElement(window, 0, 14, visits, [](const AXElement& e) {
        auto title = AXSafe::string(e, "AXTitle");
        if (!title) title = AXSafe::string(e, "AXDescription");
        return LiveControlSurface::isMIDITab(title.value_or(""));
    });
    if (!tab) return ConnectResult::of(Case::settingsUnavailable);
    (void)AXSafe::perform(*tab, "AXPress", pressTimeout);

    std::vector<PopUp> popUps;
    for (int poll = 0; poll < polls && popUps.empty(); ++poll) {
        pause(pollPause);
        popUps = controlSurfacePopUps(window);
    }
    std::vector<std::string> values;
    std::string line = "slots: ";
    for (std::size_t i = 0; i < popUps.size(); ++i) {
        values.push_back(text(popUps[i].second, "AXValue"));
        const auto& value = values.back();
        const bool plain = value == LiveControlSurface::emptySlotText || value == scriptName;
        line += fmt::format("{}{}={}", i == 0 ? "" : " ", popUps[i].first, plain ? value : "in use");
    }
    lines.push_back(line);
    if (popUps.empty()) return ConnectResult::of(Case::settingsUnavailable);

    const auto plan = LiveControlSurface::plan(values);
    using Plan = LiveControlSurface::Plan;
    if (plan.kind() == Plan::Case::full) return ConnectResult::of(Case::full);
    const auto& [slot, popUp] = popUps[static_cast<std::size_t>(*plan.slot() - 1)];
    if (plan.kind() == Plan::Case::alreadyThere) {
        lines.push_back(fmt::format("{} is already Control Surface {}", scriptName, slot));
        return answered(slot, lines);
    }
    const auto opened = AXSafe::perform(popUp, "AXPress", pressTimeout);
    lines.push_back(fmt::format("opening Control Surface {}: {}", slot, AXSafe::errorName(opened)));
    std::optional<AXElement> item;
    for (int attempt = 0; attempt < polls && !item; ++attempt) {
        pause(pollPause);
        item = findScriptItem(popUp, application);
    }
    if (!item) {
        int menuVisits = 0;
        if (const auto menu = findElement(popUp, 0, 3, menuVisits, [](const AXElement& e) {
                return AXSafe::string(e, "AXRole") == "AXMenu";
            }))
            (void)AXSafe::perform(*menu, "AXCancel", pressTimeout);
        return ConnectResult::of(Case::notListed);
    }
    const auto chosen = AXSafe::perform(*item, "AXPress", pressTimeout);
    lines.push_back(fmt::format("choosing {}: {}", scriptName, AXSafe::errorName(chosen)));
    std::string shown;
    for (int attempt = 0; attempt < polls && shown != scriptName; ++attempt) {
        pause(pollPause);
        shown = text(popUp, "AXValue");
    }
    if (shown != scriptName) return ConnectResult::mismatch(shown.empty() ? "nothing" : shown);
    lines.push_back(fmt::format("Control Surface {} reads {}", slot, scriptName));
    return answered(slot, lines);
}

}  // namespace

std::optional<int> ConnectResult::slot() const {
    if (case_ != Case::connected) return std::nullopt;
    return static_cast<int>(number_);
}

std::string ConnectResult::message() const {
    switch (case_) {
    case Case::connected:
        return fmt::format("Connected — Tavrel is Control Surface {} in Live, and it answers.", number_);
    case Case::tooOld:
        if (number_ >= LiveVersion::minimumForExport) return "Auto export needs Live 12.";
        return LiveVersion::exportProblem(std::to_string(number_)).value_or("Auto export needs Live 12.");
    case Case::mismatch: return "Stopped: the slot did not read back as Tavrel. Nothing else was changed.";
    case Case::notRunning: return "Installed. Open Live, then press connect.";
    case Case::scriptNotInstalled: return "The script is not installed.";
    case Case::noAccessibility:
        return "Connecting needs Accessibility, as Logic does — switch it on above, then press connect.";
    case Case::settingsUnavailable:
        return "Live's Settings could not be reached. In Live: Settings › Tempo & MIDI › Control Surface › Tavrel.";
    case Case::full:
        return "Every Control Surface slot in Live is in use, so nothing was changed. Free one in Live's Settings › "
               "Tempo & MIDI, then press connect.";
    case Case::noAnswer: return "Tavrel is chosen in Live but has not answered yet — press check in a moment.";
    case Case::notListed:
        return "Live was open when the script was installed, so it has not seen it yet. Quit and reopen Live, then "
               "press connect.";
    }
    return {};
}

std::string ConnectResult::description() const {
    switch (case_) {
    case Case::connected:
        return fmt::format("connected — Control Surface {} is Tavrel and the script answers", number_);
    case Case::tooOld: return fmt::format("Live {} — auto export needs Live 12", number_);
    case Case::mismatch: return "STOPPED: the slot reads " + text_ + ", not Tavrel";
    case Case::notRunning: return "Live is not running";
    case Case::scriptNotInstalled: return "the script is not installed";
    case Case::noAccessibility: return "Tavrel does not have Accessibility";
    case Case::settingsUnavailable: return "Live's Settings could not be reached";
    case Case::full: return "every Control Surface slot is in use — nothing changed";
    case Case::noAnswer: return "Tavrel is chosen but the script does not answer";
    case Case::notListed: return "Live does not list Tavrel yet — Live has to restart once to find it";
    }
    return {};
}

std::optional<platform::RunningApplication> runningLive() { return OpenProjects::runningApplication(DAWKind::ableton); }

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

ConnectResult connect(std::vector<std::string>& lines) {
    using Case = ConnectResult::Case;
    if (!RemoteScriptInstaller::isInstalled()) return ConnectResult::of(Case::scriptNotInstalled);
    const auto live = runningLive();
    if (!live) return ConnectResult::of(Case::notRunning);
    if (const auto version = LiveVersion::ofProcess(live->pid))
        if (LiveVersion::exportProblem(*version)) {
            lines.push_back("Live " + *version + " is older than 12");
            return ConnectResult::tooOld(*LiveVersion::major(*version));
        }
    if (!platform::accessibility().isProcessTrusted()) return ConnectResult::of(Case::noAccessibility);
    const auto application = AXSafe::application(live->pid);
    const auto window = openSettings(application, lines);
    if (!window) return ConnectResult::of(Case::settingsUnavailable);
    auto result = inSettings(application, *window, lines);
    closeSettings(lines, *window);
    return result;
}

bool waitForScript(std::vector<std::string>& lines) {
    const auto start = platform::clock().monotonicNow();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(platform::clock().monotonicNow() - start).count();
    };
    const auto folder = AbletonBridge::directory();
    while (elapsed() < scriptWait) {
        if (AbletonBridge::isAvailable(folder))
            if (auto bridge = AbletonBridge::connect(folder, ioLimit, turnLimit))
                if (auto tracks = (*bridge)->tracks()) {
                    lines.push_back(fmt::format("the script answers after {:.1f} s: {} tracks", elapsed(),
                                                tracks->size()));
                    return true;
                }
        pause(scriptPause);
    }
    return false;
}

}  // namespace tavrel::LiveCommands
