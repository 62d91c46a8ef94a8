#include "QVXCore/Logic/LogicKeySignature.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/DAW/ProtectedPlaces.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/LogicDocument.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/TracksAreaMenus.h"
#include "QVXCore/Logic/UserActivity.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <array>

namespace tavrel::LogicKeySignature {

namespace {

using platform::AXError;

constexpr std::string_view nothingChanged = "Nothing was changed.";

// Logic's names of each key, by pitch class, the preferred first.
const std::array<std::vector<std::string_view>, 12> majorNames{{
    {"C"},
    {"D\u266D", "C\u266F"},
    {"D"},
    {"E\u266D"},
    {"E"},
    {"F"},
    {"G\u266D", "F\u266F"},
    {"G"},
    {"A\u266D"},
    {"A"},
    {"B\u266D"},
    {"B", "C\u266D"},
}};
const std::array<std::vector<std::string_view>, 12> minorNames{{
    {"C"},
    {"C\u266F"},
    {"D"},
    {"E\u266D", "D\u266F"},
    {"E"},
    {"F"},
    {"F\u266F"},
    {"G"},
    {"G\u266F", "A\u266D"},
    {"A"},
    {"B\u266D", "A\u266F"},
    {"B"},
}};

std::optional<int64_t> naturalValue(std::string_view letter) {
    static constexpr std::array<std::pair<std::string_view, int64_t>, 7> letters{
        {{"C", 0}, {"D", 2}, {"E", 4}, {"F", 5}, {"G", 7}, {"A", 9}, {"B", 11}}};
    for (const auto& [name, value] : letters)
        if (name == letter) return value;
    return std::nullopt;
}

std::optional<int64_t> accidentalValue(std::string_view character) {
    if (character == "\u266F" || character == "#") return 1;
    if (character == "\u266D" || character == "b") return -1;
    return std::nullopt;
}

std::string refusal(std::string_view reason) { return fmt::format("{} {}", reason, nothingChanged); }

// The display's text now: from the element found, else found afresh.
std::optional<std::string> readDisplay(const AXElement& element, int32_t pid) {
    if (auto value = AXSafe::string(element, "AXValue")) return value;
    return displayValue(pid);
}

void closeMenu(const AXElement& menu, const AXElement& button, int32_t pid) {
    ActionMarks::Action action;
    (void)TracksAreaMenus::cancelMenu(menu, button, pid);
}

}  // namespace

std::string Outcome::description() const {
    switch (kind_) {
        case Kind::set: return fmt::format("set({})", text_);
        case Kind::alreadySet: return fmt::format("alreadySet({})", text_);
        case Kind::refused: return fmt::format("refused({})", text_);
        case Kind::mismatch: return fmt::format("mismatch(expected {}, read {})", expected_, text_);
    }
    return {};
}

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) { return out << outcome.description(); }

int64_t pitchClass(int64_t tonic) { return ((tonic % 12) + 12) % 12; }

std::optional<Parsed> parse(std::string_view text) {
    const std::string trimmed = Text::trimmed(text, Text::Trim::spacesAndTabs);
    std::vector<std::string_view> words;
    std::string_view rest = trimmed;
    while (!rest.empty()) {
        const auto space = rest.find(' ');
        const auto word = rest.substr(0, space);
        if (!word.empty()) words.push_back(word);
        if (space == std::string_view::npos) break;
        rest.remove_prefix(space + 1);
    }
    if (words.empty()) return std::nullopt;

    const auto characters = Text::characters(words.front());
    if (characters.empty()) return std::nullopt;
    auto value = naturalValue(Text::uppercased(characters.front()));
    if (!value) return std::nullopt;
    for (std::size_t i = 1; i < characters.size(); ++i) {
        const auto step = accidentalValue(characters[i]);
        if (!step) return std::nullopt;
        *value += *step;
    }

    bool minor = false;
    if (words.size() > 1) {
        const std::string mode = Text::lowercased(words[1]);
        if (mode == "minor" || mode == "min") minor = true;
        else if (mode != "major" && mode != "maj") return std::nullopt;
    }
    return Parsed{pitchClass(*value), minor};
}

std::vector<std::string> menuTitles(int64_t tonic, bool minor) {
    const auto& names = (minor ? minorNames : majorNames)[static_cast<std::size_t>(pitchClass(tonic))];
    std::vector<std::string> titles;
    for (const auto name : names) titles.push_back(fmt::format("{} {}", name, minor ? "Minor" : "Major"));
    return titles;
}

std::optional<AXElement> findDisplay(const AXElement& element, int depth) {
    if (AXSafe::string(element, "AXRole") == "AXPopUpButton") {
        auto name = AXSafe::string(element, "AXTitle");
        if (!name) name = AXSafe::string(element, "AXDescription");
        if (name == displayName) return element;
    }
    if (depth > displaySearchDepth) return std::nullopt;
    for (const auto& child : AXSafe::children(element))
        if (auto found = findDisplay(child, depth + 1)) return found;
    return std::nullopt;
}

std::optional<AXElement> display(int32_t pid) {
    const auto window = AXSafe::mainWindow(AXSafe::application(pid));
    if (!window) return std::nullopt;
    return findDisplay(*window, 0);
}

std::optional<std::string> displayValue(int32_t pid) {
    const auto element = display(pid);
    if (!element) return std::nullopt;
    return AXSafe::string(*element, "AXValue");
}

Outcome set(int64_t tonic, bool minor, int32_t pid, const std::filesystem::path& project) {
    DriveStop::Drive drive;
    if (!LogicFront::bringForward(pid, bringForwardSeconds)) {
        if (LogicFront::screenIsLocked())
            return Outcome::refused(refusal("The Mac is locked, so Logic cannot be brought forward. Unlock it and try "
                                            "again."));
        return Outcome::refused(refusal("Logic's project window could not be reached. If Logic is in full screen on "
                                        "another desktop, switch to it and try again."));
    }

    const auto window = AXSafe::mainWindow(AXSafe::application(pid));
    const auto state = window ? LogicDocument::stateOfWindow(*window) : LogicDocumentState{};
    if (!state.url ||
        ProtectedPlaces::standardised(state.url->string()) != ProtectedPlaces::standardised(project.string()))
        return Outcome::refused(refusal("Logic is showing a different project. Open this one in Logic first."));

    const auto element = display(pid);
    const auto shown = element ? AXSafe::string(*element, "AXValue") : std::nullopt;
    if (!shown) return Outcome::refused(refusal("Logic's Key Signature display could not be found."));

    const Parsed wanted{pitchClass(tonic), minor};
    if (parse(*shown) == wanted) return Outcome::alreadySet(*shown);

    const auto titles = menuTitles(tonic, minor);
    // The pick changes the project: the user's hands come first.
    if (auto wait = UserActivity::waitForStillness(UserActivity::stillSeconds); !wait)
        return Outcome::refused(refusal(wait.sentence));
    std::optional<TracksAreaMenus::OpenedMenu> opened;
    {
        ActionMarks::Action action;
        opened = TracksAreaMenus::openContextMenu(*element, pid);
    }
    if (!opened) return Outcome::refused(refusal("Logic's key menu did not open."));

    const auto item = TracksAreaMenus::matchItem(opened->menu, titles);
    if (!item) {
        closeMenu(opened->menu, *element, pid);
        return Outcome::refused(refusal(fmt::format("Logic's key menu has no {}.", titles.front())));
    }
    if (DriveStop::isPressed()) {
        closeMenu(opened->menu, *element, pid);
        return Outcome::refused(refusal(DriveStop::message));
    }
    AXError pressed;
    {
        ActionMarks::Action action;
        pressed = AXSafe::perform(*item, "AXPress", TracksAreaMenus::quickTimeoutSeconds);
    }
    if (pressed != AXError::success && pressed != AXError::cannotComplete) {
        closeMenu(opened->menu, *element, pid);
        return Outcome::refused(refusal("Logic did not take the pick."));
    }

    std::string last = *shown;
    for (int look = 0; look < readBackLooks; ++look) {
        platform::clock().sleep(platform::Seconds(readBackSeconds));
        if (auto now = readDisplay(*element, pid)) last = std::move(*now);
        if (parse(last) == wanted) return Outcome::set(last);
    }
    if (const auto open = TracksAreaMenus::findOpenMenu(*element, pid)) closeMenu(open->menu, *element, pid);
    return Outcome::mismatch(titles.front(), last);
}

}  // namespace tavrel::LogicKeySignature
