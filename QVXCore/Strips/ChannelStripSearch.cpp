// The bounded searches of Logic's strips and menus, and the posted keys.

#include "QVXCore/Strips/ChannelStripPresets.h"

#include "Platform/Input/EventPoster.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/UserActivity.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <cmath>

namespace tavrel::ChannelStripPresets {

namespace {

void pause(double seconds) { platform::clock().sleep(platform::Seconds{seconds}); }

bool hasRole(const AXElement& element, std::string_view role) { return AXSafe::string(element, "AXRole") == role; }

double midX(const AXRect& rect) { return rect.minX() + rect.size.width / 2; }
double midY(const AXRect& rect) { return rect.minY() + rect.size.height / 2; }

std::string trimSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

std::vector<AXElement> collect(const AXElement& start, int budget, const Test& test) {
    std::vector<AXElement> matches;
    int visited = 0;
    const std::function<void(const AXElement&, int)> visit = [&](const AXElement& element, int depth) {
        if (depth > maxDepth || visited >= budget) return;
        ++visited;
        if (test(element)) matches.push_back(element);
        for (const auto& child : AXSafe::children(element)) visit(child, depth + 1);
    };
    visit(start, 0);
    return matches;
}

bool isSettingButton(const AXElement& element) {
    return hasRole(element, "AXButton") && AXSafe::string(element, "AXHelp").value_or("").starts_with("Setting button");
}

bool isOpenMenu(const AXElement& element) {
    if (!hasRole(element, "AXMenu")) return false;
    const auto parent = AXSafe::attribute(element, "AXParent");
    const auto* above = parent ? parent->as<AXElement>() : nullptr;
    if (!above || !*above) return true;
    return AXSafe::string(*above, "AXRole") != "AXMenuItem";
}

bool isGoToField(const AXElement& element) {
    const auto role = AXSafe::string(element, "AXRole");
    if (role != "AXTextField" && role != "AXComboBox") return false;
    const auto identifier = AXSafe::string(element, "AXIdentifier");
    return !identifier || (*identifier != "saveAsNameTextField" && *identifier != "Search");
}

bool isInColumnBelow(const AXElement& element, const AXRect& reference) {
    const auto frame = AXSafe::frame(element);
    if (!frame) return false;
    return std::abs(midX(*frame) - midX(reference)) < 40 && frame->minY() > reference.maxY() &&
           frame->minY() < reference.maxY() + 400;
}

std::string normalisedTitle(std::string_view title) {
    std::string text = trimSpacesAndTabs(title);
    replaceAll(text, "\u2026", "");
    if (text.ends_with("...")) text.resize(text.size() - 3);
    replaceAll(text, "\u2019", "'");
    return Text::lowercased(trimSpacesAndTabs(text));
}

bool titleMatches(const AXElement& element, std::string_view title) {
    if (!hasRole(element, "AXMenuItem")) return false;
    return normalisedTitle(AXSafe::string(element, "AXTitle").value_or("")) == normalisedTitle(title);
}

std::optional<std::pair<AXElement, AXElement>> settingButtonPair(const AXElement& window) {
    std::vector<std::pair<AXElement, AXRect>> framed;
    for (const auto& button : collect(window, settingButtonBudget, isSettingButton))
        if (const auto frame = AXSafe::frame(button)) framed.emplace_back(button, *frame);
    if (framed.size() != 2) return std::nullopt;
    const auto& [a, fa] = framed[0];
    const auto& [b, fb] = framed[1];
    if (std::abs(fa.minY() - fb.minY()) >= 3 || std::abs(fa.minX() - fb.minX()) <= 40) return std::nullopt;
    if (fa.minX() < fb.minX()) return std::pair{a, b};
    return std::pair{b, a};
}

std::optional<AXElement> settingButton(const AXElement& window) {
    if (auto pair = settingButtonPair(window)) return pair->first;
    return std::nullopt;
}

std::optional<AXElement> openMenu(const AXElement& element) {
    // The first one found: stop looking once it is there.
    std::optional<AXElement> found;
    collect(element, menuBudget, [&](const AXElement& candidate) {
        if (found || !isOpenMenu(candidate)) return false;
        found = candidate;
        return true;
    });
    return found;
}

void closeMenu(const AXElement& menu) {
    AXSafe::perform(menu, "AXCancel", 0.35f);
    pause(0.3);
}

std::vector<AXElement> menuItems(const AXElement& menu, const std::vector<std::string>& path) {
    if (path.empty()) return {};
    auto items = collect(menu, menuBudget, [&](const AXElement& e) { return titleMatches(e, path.front()); });
    for (std::size_t k = 1; k < path.size(); ++k) {
        std::vector<AXElement> next;
        for (const auto& item : items)
            for (const auto& submenu : AXSafe::children(item)) {
                if (!hasRole(submenu, "AXMenu")) continue;
                for (const auto& child : AXSafe::children(submenu))
                    if (titleMatches(child, path[k])) next.push_back(child);
            }
        items = std::move(next);
    }
    return items;
}

std::vector<std::string> slotNames(const AXElement& window, const AXRect& reference) {
    const auto column = collect(window, columnBudget, [&](const AXElement& e) { return isInColumnBelow(e, reference); });
    std::vector<double> marks;
    for (const auto& element : column)
        if (hasRole(element, "AXCheckBox") && AXSafe::string(element, "AXDescription") == "bypass")
            if (const auto frame = AXSafe::frame(element)) marks.push_back(midY(*frame));
    std::vector<std::pair<double, std::string>> rows;
    for (const auto& element : column) {
        if (!hasRole(element, "AXGroup")) continue;
        const auto frame = AXSafe::frame(element);
        if (!frame) continue;
        const bool level = std::ranges::any_of(marks, [&](double y) { return std::abs(y - midY(*frame)) < 4; });
        const auto description = AXSafe::string(element, "AXDescription");
        if (level && description) rows.emplace_back(frame->minY(), *description);
    }
    std::ranges::stable_sort(rows, {}, &std::pair<double, std::string>::first);
    std::vector<std::string> names;
    for (auto& [top, name] : rows) names.push_back(std::move(name));
    return names;
}

std::vector<AXElement> collectElements(const AXElement& start, int budget, const std::set<std::string>& roles) {
    return collect(start, budget, [&](const AXElement& e) {
        const auto role = AXSafe::string(e, "AXRole");
        return role && roles.contains(*role);
    });
}

std::vector<AXElement> topMenus(const AXElement& root, int budget) { return collect(root, budget, isOpenMenu); }

std::vector<AXElement> allMenuItems(const AXElement& root, int budget) {
    return collect(root, budget, [](const AXElement& e) { return hasRole(e, "AXMenuItem"); });
}

std::vector<AXElement> closeButtons(const AXElement& root, int budget) {
    return collect(root, budget, [](const AXElement& e) {
        return AXSafe::string(e, "AXDescription") == "close" && hasRole(e, "AXButton");
    });
}

void pressKey(uint16_t keyCode, uint64_t flags) {
    // The user's typing is waited out; a stop is the caller's to notice.
    (void)UserActivity::waitForStillness(UserActivity::stillSeconds);
    UserActivity::beginAction();
    const auto down = platform::InputEvent::key(keyCode, true, flags);
    const auto up = platform::InputEvent::key(keyCode, false, flags);
    if (ActionMarks::post(down)) {
        pause(0.03);
        ActionMarks::post(up);
        pause(0.06);
    }
    UserActivity::endAction();
}

bool releaseModifiers() {
    constexpr uint64_t held = platform::ModifierFlag::command | platform::ModifierFlag::shift;
    UserActivity::beginAction();
    bool released = true;
    if ((platform::eventPoster().modifierFlags() & held) != 0) {
        bool first = true;
        for (const uint16_t key : {commandKey, rightCommandKey, shiftKey, rightShiftKey}) {
            if (!first) pause(0.03);
            first = false;
            ActionMarks::post(platform::InputEvent::modifierChange(key, 0));
        }
        pause(0.1);
        released = (platform::eventPoster().modifierFlags() & held) == 0;
    }
    UserActivity::endAction();
    return released;
}

}  // namespace tavrel::ChannelStripPresets
