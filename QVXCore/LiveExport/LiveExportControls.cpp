// The toolbox under the export-window driver: finding Live's controls by
// their descriptions, pop-ups, steppers and switches read back, and two
// readers of the dialogs Live shows while a set opens.

#include "Platform/Input/EventPoster.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/DAW/OpenProjects.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/LiveExport/LiveExport.h"
#include "QVXCore/LiveExport/LiveExportEnvironment.h"
#include "QVXCore/LiveExport/LiveVersion.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tavrel {

namespace {

using platform::AXElement;
using Env = LiveExportEnvironment;

constexpr float pressTimeout = 0.35f;
constexpr uint16_t escapeKey = 53;

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

void press(const AXElement& element) { (void)AXSafe::perform(element, "AXPress", pressTimeout); }

std::string role(const AXElement& element) { return AXSafe::string(element, "AXRole").value_or(""); }

long long rounded(double value) { return static_cast<long long>(std::llround(value)); }

std::string valueText(const AXElement& element) { return AXSafe::string(element, "AXValue").value_or(""); }

template <class Match>
std::optional<AXElement> search(const AXElement& root, int depth, int maxDepth, Env::Counter& counter,
                                 const Match& match) {
    if (depth > maxDepth) return std::nullopt;
    if (counter >= Env::searchLimit) return std::nullopt;
    ++counter;
    if (match(root)) return root;
    for (const auto& child : AXSafe::children(root))
        if (auto found = search(child, depth + 1, maxDepth, counter, match)) return found;
    return std::nullopt;
}

std::string joinFirst(const std::vector<std::string>& titles, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < titles.size() && i < count; ++i) out += (i ? ", " : "") + titles[i];
    return out;
}

Env::ChoiceOutcome chooseBy(const AXElement& popUp, std::int32_t pid,
                            const std::function<bool(const std::string&)>& test) {
    return Env::choose(popUp, pid, test);
}

std::optional<std::string> setChoice(std::string_view label, std::string_view display, const AXElement& window,
                                     std::vector<std::string>& lines,
                                     const std::function<Env::ChoiceOutcome(const AXElement&)>& choose,
                                     const std::function<bool(const std::string&)>& accepts) {
    const auto control = Env::findControl(label, window);
    if (!control) return "The export window has no " + std::string(label) + " choice";
    const auto outcome = choose(*control);
    if (outcome.value && accepts(*outcome.value)) {
        lines.push_back(Text::lowercased(label) + ": " + *outcome.value);
        return std::nullopt;
    }
    return std::string(label) + " would not stay " + std::string(display) + " (Live offers: " +
           joinFirst(outcome.offered, 12) + ")";
}

}  // namespace

const std::vector<std::string>& LiveExportEnvironment::exportMenuPath() {
    static const std::vector<std::string> path{"File", "Export Audio/Video"};
    return path;
}

std::vector<std::string> LiveExportEnvironment::labelSet(std::string_view label) {
    std::vector<std::string> labels{std::string(label)};
    if (label == "Recording Bit Depth") labels.emplace_back("Bit Depth");
    return labels;
}

std::optional<AXElement> LiveExportEnvironment::findDescribed(const AXElement& root, int depth, int maxDepth,
                                                              Counter& counter,
                                                              const std::vector<std::string>& labels) {
    return search(root, depth, maxDepth, counter, [&](const AXElement& e) {
        const auto description = AXSafe::string(e, "AXDescription");
        return description && std::ranges::find(labels, *description) != labels.end();
    });
}

std::optional<AXElement> LiveExportEnvironment::findMenu(const AXElement& root, int depth, int maxDepth,
                                                         Counter& counter) {
    return search(root, depth, maxDepth, counter, [](const AXElement& e) { return role(e) == "AXMenu"; });
}

std::optional<AXElement> LiveExportEnvironment::findProgressIndicator(const AXElement& root, int depth, int maxDepth,
                                                                      Counter& counter) {
    return search(root, depth, maxDepth, counter,
                  [](const AXElement& e) { return role(e) == "AXProgressIndicator"; });
}

std::optional<AXElement> LiveExportEnvironment::findCancelButton(const AXElement& root, int depth, int maxDepth,
                                                                 Counter& counter) {
    return search(root, depth, maxDepth, counter, [](const AXElement& e) { return isCancelButton(e); });
}

bool LiveExportEnvironment::isCancelButton(const AXElement& element) {
    return AXSafe::string(element, "AXDescription") == "Cancel" && role(element) == "AXButton";
}

void LiveExportEnvironment::collectMenuItems(const AXElement& root, int depth, int maxDepth,
                                             std::vector<MenuItem>& items) {
    if (depth > maxDepth) return;
    if (role(root) == "AXMenuItem")
        if (auto title = AXSafe::string(root, "AXTitle")) items.push_back({*title, root});
    for (const auto& child : AXSafe::children(root)) collectMenuItems(child, depth + 1, maxDepth, items);
}

std::optional<AXElement> LiveExportEnvironment::findControl(std::string_view label, const AXElement& window) {
    Counter counter = 0;
    return findDescribed(window, 0, 12, counter, labelSet(label));
}

std::optional<std::vector<AXElement>> LiveExportEnvironment::findPositionFields(std::string_view label,
                                                                               const AXElement& window) {
    std::vector<AXElement> fields;
    for (const auto* suffix : {"Bar", "Beat", "Sixteenths"}) {
        auto found = findControl(std::string(label) + " (" + suffix + ")", window);
        if (!found) return std::nullopt;
        fields.push_back(*found);
    }
    return fields;
}

std::optional<std::vector<long long>> LiveExportEnvironment::readNumbers(const std::vector<AXElement>& elements) {
    std::vector<long long> numbers;
    for (const auto& element : elements) {
        const auto value = AXSafe::number(element);
        if (!value) return std::nullopt;
        numbers.push_back(rounded(*value));
    }
    return numbers;
}

bool LiveExportEnvironment::stepTo(const AXElement& element, long long target) {
    int steps = 0;
    for (;;) {
        const auto read = AXSafe::number(element);
        if (!read) return false;
        const long long value = rounded(*read);
        ++steps;
        if (value == target) return true;
        if (AXSafe::perform(element, value < target ? "AXIncrement" : "AXDecrement", pressTimeout) !=
            platform::AXError::success)
            return false;
        bool changed = false;
        for (int i = 0; i < 20 && !changed; ++i) {
            const auto now = AXSafe::number(element);
            changed = now && rounded(*now) != value;
            if (!changed) pause(0.02);
        }
        if (!changed || steps >= 2000) return false;
    }
}

std::pair<std::optional<AXElement>, std::vector<LiveExportEnvironment::MenuItem>> LiveExportEnvironment::openPopUp(
    const AXElement& popUp, std::int32_t pid) {
    const auto application = AXSafe::application(pid);
    press(popUp);
    for (int attempt = 0; attempt < 30; ++attempt) {
        pause(0.1);
        std::vector<AXElement> roots{popUp};
        for (const auto& child : AXSafe::children(application))
            if (role(child) != "AXMenuBar") roots.push_back(child);
        for (const auto& window : AXSafe::windows(application)) roots.push_back(window);
        for (const auto& root : roots) {
            Counter counter = 0;
            if (const auto menu = findMenu(root, 0, 6, counter)) {
                std::vector<MenuItem> items;
                collectMenuItems(*menu, 0, 3, items);
                if (!items.empty()) return {menu, items};
            }
        }
        std::vector<MenuItem> items;
        for (const auto& root : roots) collectMenuItems(root, 0, 6, items);
        if (!items.empty()) return {std::nullopt, items};
    }
    return {std::nullopt, {}};
}

void LiveExportEnvironment::closeMenu(const std::optional<AXElement>& menu, std::int32_t pid) {
    if (menu) {
        (void)AXSafe::perform(*menu, "AXCancel", pressTimeout);
    } else {
        // Marked and noted, so the Esc watcher never takes it for the user's.
        DriveStop::notePostedKey();
        auto down = platform::InputEvent::key(escapeKey, true);
        auto up = platform::InputEvent::key(escapeKey, false);
        down.targetPid = pid;
        up.targetPid = pid;
        (void)ActionMarks::post(down);
        (void)ActionMarks::post(up);
    }
    pause(0.2);
}

LiveExportEnvironment::ChoiceOutcome LiveExportEnvironment::choose(
    const AXElement& popUp, std::int32_t pid, const std::function<bool(const std::string&)>& test) {
    const auto shown = valueText(popUp);
    if (!shown.empty() && test(shown)) return {shown, {shown}};
    const auto [menu, items] = openPopUp(popUp, pid);
    std::vector<std::string> offered;
    for (const auto& item : items) offered.push_back(item.title);
    const auto wanted = std::ranges::find_if(items, [&](const MenuItem& item) { return test(item.title); });
    if (wanted == items.end()) {
        closeMenu(menu, pid);
        return {AXSafe::string(popUp, "AXValue"), offered};
    }
    press(wanted->element);
    for (int i = 0; i < 30; ++i) {
        pause(0.1);
        const auto now = valueText(popUp);
        if (!now.empty() && now == wanted->title) return {now, offered};
    }
    return {AXSafe::string(popUp, "AXValue"), offered};
}

std::string LiveExportEnvironment::digits(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

bool LiveExportEnvironment::digitsEqual(std::string_view text, long long number) {
    const auto d = digits(text);
    if (d.empty()) return false;
    long long value = 0;
    const auto [end, error] = std::from_chars(d.data(), d.data() + d.size(), value);
    return error == std::errc() && end == d.data() + d.size() && value == number;
}

LiveExportEnvironment::ChoiceOutcome LiveExportEnvironment::chooseNumber(const AXElement& popUp, std::int32_t pid,
                                                                         long long number) {
    return chooseBy(popUp, pid, [number](const std::string& title) { return digitsEqual(title, number); });
}

LiveExportEnvironment::ChoiceOutcome LiveExportEnvironment::chooseUppercased(const AXElement& popUp,
                                                                             std::int32_t pid,
                                                                             std::string_view name) {
    const std::string wanted(name);
    return chooseBy(popUp, pid, [wanted](const std::string& title) { return Text::uppercased(title) == wanted; });
}

LiveExportEnvironment::ChoiceOutcome LiveExportEnvironment::chooseDigits(const AXElement& popUp, std::int32_t pid,
                                                                         std::string_view wanted) {
    const std::string want(wanted);
    return chooseBy(popUp, pid, [want](const std::string& title) { return digits(title) == want; });
}

LiveExportEnvironment::ChoiceOutcome LiveExportEnvironment::chooseDither(const AXElement& popUp, std::int32_t pid,
                                                                         MasterSpec::Dither dither) {
    return chooseBy(popUp, pid, [dither](const std::string& title) { return ditherMatches(dither, title); });
}

bool LiveExportEnvironment::ditherMatches(MasterSpec::Dither dither, std::string_view title) {
    const auto lower = Text::lowercased(title);
    switch (dither) {
        case MasterSpec::Dither::none:
            return lower == "none" || lower.find("no dither") != std::string::npos || lower == "off";
        case MasterSpec::Dither::powr1: return lower.contains("pow") && lower.contains('1');
        case MasterSpec::Dither::powr2: return lower.contains("pow") && lower.contains('2');
        case MasterSpec::Dither::powr3: return lower.contains("pow") && lower.contains('3');
    }
    return false;
}

std::string_view LiveExportEnvironment::ditherText(MasterSpec::Dither dither) {
    switch (dither) {
        case MasterSpec::Dither::powr1: return "POW-r #1";
        case MasterSpec::Dither::powr2: return "POW-r #2";
        case MasterSpec::Dither::powr3: return "POW-r #3";
        default: return "None";
    }
}

std::optional<std::string> LiveExportEnvironment::setNamedChoice(std::string_view label, std::string_view name,
                                                                 std::string_view display, const AXElement& window,
                                                                 std::int32_t pid, std::vector<std::string>& lines) {
    const std::string wanted(name);
    return setChoice(
        label, display, window, lines, [&](const AXElement& c) { return chooseUppercased(c, pid, wanted); },
        [&](const std::string& v) { return Text::uppercased(v) == wanted; });
}

std::optional<std::string> LiveExportEnvironment::setDigitsChoice(std::string_view label, std::string_view wanted,
                                                                  std::string_view display, const AXElement& window,
                                                                  std::int32_t pid, std::vector<std::string>& lines) {
    const std::string want(wanted);
    return setChoice(
        label, display, window, lines, [&](const AXElement& c) { return chooseDigits(c, pid, want); },
        [&](const std::string& v) { return digits(v) == want; });
}

std::optional<std::string> LiveExportEnvironment::setDitherChoice(std::string_view label, MasterSpec::Dither dither,
                                                                  std::string_view display, const AXElement& window,
                                                                  std::int32_t pid, std::vector<std::string>& lines) {
    return setChoice(
        label, display, window, lines, [&](const AXElement& c) { return chooseDither(c, pid, dither); },
        [&](const std::string& v) { return ditherMatches(dither, v); });
}

bool LiveExportEnvironment::setSwitch(const AXElement& element, bool on) {
    const std::string wanted = on ? "On" : "Off";
    if (valueText(element) == wanted) return true;
    press(element);
    for (int i = 0; i < 20; ++i) {
        pause(0.1);
        if (valueText(element) == wanted) return true;
    }
    return false;
}

std::string LiveExportEnvironment::positionText(const std::vector<long long>& numbers) {
    std::string out;
    for (std::size_t i = 0; i < numbers.size(); ++i) out += (i ? "." : "") + std::to_string(numbers[i]);
    return out;
}

std::string LiveExportEnvironment::windowText(const AXElement& window) {
    std::vector<CollectedControl> controls;
    auto budget = LogicDialog::walkBudget();
    (void)LogicDialog::collectControls(window, "0", 0, 8, {"AXStaticText"}, controls, budget);
    std::vector<std::string> texts;
    for (const auto& [element, control] : controls) {
        if (control.role != "AXStaticText") continue;
        auto text = control.value.value_or(control.title.value_or(""));
        if (!text.empty()) texts.push_back(std::move(text));
    }
    if (texts.empty()) return "(no text)";
    std::string joined;
    for (std::size_t i = 0; i < texts.size() && i < 4; ++i) joined += (i ? " " : "") + texts[i];
    return "\"" + joined + "\"";
}

std::expected<AXElement, std::string> LiveExportEnvironment::openExportWindow(std::int32_t pid) {
    if (auto problem = LiveExport::versionProblem(pid)) {
        if (!problem->empty()) problem->pop_back();
        return std::unexpected(*problem);
    }
    const auto application = AXSafe::application(pid);
    const auto before = AXSafe::windows(application);
    const auto pressed = LogicMenu::press(exportMenuPath(), pid);
    switch (pressed.kind()) {
        case LogicMenu::PressResult::Kind::notFound:
            return std::unexpected(pressed.text() + " is not in Live's menus");
        case LogicMenu::PressResult::Kind::disabled:
            return std::unexpected(pressed.text() + " is greyed out in Live");
        case LogicMenu::PressResult::Kind::failed: return std::unexpected(pressed.text());
        case LogicMenu::PressResult::Kind::pressed: break;
    }
    for (int poll = 0; poll < 150; ++poll) {
        pause(0.2);
        for (const auto& window : AXSafe::windows(application)) {
            if (std::ranges::find(before, window) != before.end()) continue;
            Counter counter = 0;
            if (findDescribed(window, 0, 12, counter, labelSet("Rendered Track Chooser"))) return window;
            break;
        }
    }
    if (audioIsDisabled())
        return std::unexpected(
            "Live's export window did not open. Live's audio is off \u2014 choose an output device in Live \u203A "
            "Settings \u203A Audio");
    return std::unexpected("Live's export window did not open");
}

bool LiveExportEnvironment::audioIsDisabled() {
    const auto log = OpenProjects::fromLiveLog(
        Places::inHome("Library/Preferences/Ableton"), LiveExport::runningVersion(),
        [](const std::vector<std::filesystem::path>& folders, const std::optional<std::string>& version) {
            return LiveVersion::preferencesFolder(folders, version);
        });
    if (!log) return false;
    const auto start = log->rfind("info: Started: Live");
    if (start == std::string::npos) return false;
    return log->find("Message Box: Audio is disabled", start) != std::string::npos;
}

std::optional<std::string> LiveExportEnvironment::savePromptName(std::string_view text) {
    if (!Text::lowercased(text).contains("save changes")) return std::nullopt;
    static constexpr std::string_view leftCurly = "\u201C", rightCurly = "\u201D";
    std::size_t open = std::string_view::npos, openLength = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i).starts_with(leftCurly)) {
            open = i, openLength = leftCurly.size();
            break;
        }
        if (text[i] == '"') {
            open = i, openLength = 1;
            break;
        }
    }
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t from = open + openLength;
    for (std::size_t i = from; i < text.size(); ++i)
        if (text[i] == '"' || text.substr(i).starts_with(rightCurly)) return std::string(text.substr(from, i - from));
    return std::nullopt;
}

bool LiveExportEnvironment::isPlainNotice(const std::vector<DAWQuestionReader::Button>& buttons) {
    if (buttons.size() != 1) return false;
    const auto title = Text::lowercased(buttons.front().title);
    return title == "ok" || title == "close" || title == "continue";
}

}  // namespace tavrel
