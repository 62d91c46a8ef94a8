#include "QVXCore/Logic/TracksAreaMenus.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/LogicTitle.h"

#include <mutex>
#include <set>

namespace tavrel::TracksAreaMenus {

namespace {

using platform::AXError;
using platform::Seconds;

constexpr Seconds openLooks[] = {Seconds{0.08}, Seconds{0.15}, Seconds{0.25}, Seconds{0.4}};
constexpr Seconds closeLookPause{0.05};
constexpr int closeLooks = 15;
constexpr int focusChainLength = 4;

struct ButtonCache {
    std::mutex mutex;
    std::optional<int32_t> pid;
    ButtonMap buttons;
};

ButtonCache& cache() {
    static ButtonCache instance;
    return instance;
}

bool isMenuButtonRole(const std::optional<std::string>& role) {
    return role && (*role == "AXMenuButton" || *role == "AXPopUpButton");
}

bool isRole(const AXElement& element, std::string_view role) { return AXSafe::string(element, "AXRole") == role; }

std::string normalisedItemTitle(const AXElement& element) {
    return LogicTitle::normalised(AXSafe::string(element, "AXTitle").value_or(""));
}

// The cached buttons still are what they were: one role and one title read
// per entry.
bool stillValid(const ButtonMap& buttons) {
    for (const auto& [title, element] : buttons) {
        if (!isMenuButtonRole(AXSafe::string(element, "AXRole"))) return false;
        if (normalisedTitle(element) != LogicTitle::normalised(title)) return false;
    }
    return true;
}

// The children of `node` sit at `level` below the menu.
std::optional<AXElement> searchItems(const AXElement& node, int level, const std::set<std::string>& wanted) {
    if (level > itemSearchLevels) return std::nullopt;
    for (const auto& child : AXSafe::children(node)) {
        if (isRole(child, "AXMenuItem") && wanted.contains(normalisedItemTitle(child))) return child;
        if (auto found = searchItems(child, level + 1, wanted)) return found;
    }
    return std::nullopt;
}

void collectTitles(const AXElement& node, int level, std::vector<std::string>& titles) {
    if (level > itemSearchLevels) return;
    for (const auto& child : AXSafe::children(node)) {
        if (isRole(child, "AXMenuItem"))
            if (auto title = AXSafe::string(child, "AXTitle")) titles.push_back(*title);
        collectTitles(child, level + 1, titles);
    }
}

bool waitForClosed(const AXElement& button, int32_t pid) {
    for (int look = 0; look < closeLooks; ++look) {
        platform::clock().sleep(closeLookPause);
        if (!findOpenMenu(button, pid)) return true;
    }
    return false;
}

}  // namespace

std::string_view rawValue(Anchor anchor) {
    switch (anchor) {
        case Anchor::button: return "button";
        case Anchor::application: return "application";
        case Anchor::focus: return "focus";
    }
    return "button";
}

std::string normalisedTitle(const AXElement& element) {
    auto title = AXSafe::string(element, "AXTitle");
    if (!title) title = AXSafe::string(element, "AXDescription");
    return LogicTitle::normalised(title.value_or(""));
}

void collectButtons(const AXElement& element, int depth, int& visits, ButtonMap& found) {
    if (depth > buttonWalkDepth || visits >= buttonWalkVisits || found.size() == menuTitles.size()) return;
    ++visits;
    if (isMenuButtonRole(AXSafe::string(element, "AXRole"))) {
        const auto title = normalisedTitle(element);
        for (auto wanted : menuTitles) {
            if (title != LogicTitle::normalised(wanted)) continue;
            found.try_emplace(std::string(wanted), element);
            break;
        }
        return;
    }
    for (const auto& child : AXSafe::children(element)) collectButtons(child, depth + 1, visits, found);
}

ButtonMap findAnchor(int32_t pid) {
    auto& shared = cache();
    // Held through a rebuild, so concurrent callers share one walk.
    std::lock_guard lock(shared.mutex);
    if (shared.pid == pid && !shared.buttons.empty() && stillValid(shared.buttons)) return shared.buttons;

    const auto window = AXSafe::mainWindow(AXSafe::application(pid));
    if (!window) return {};
    int visits = 0;
    ButtonMap buttons;
    collectButtons(*window, 0, visits, buttons);
    shared.pid = pid;
    shared.buttons = buttons;
    return buttons;
}

std::optional<FoundMenu> findOpenMenu(const AXElement& button, int32_t pid) {
    for (const auto& child : AXSafe::children(button))
        if (isRole(child, "AXMenu")) return FoundMenu{child, Anchor::button};

    const auto application = AXSafe::application(pid);
    for (const auto& child : AXSafe::children(application))
        if (isRole(child, "AXMenu")) return FoundMenu{child, Anchor::application};

    auto focused = AXSafe::attribute(application, "AXFocusedUIElement");
    if (!focused || !focused->is<AXElement>() || !*focused->as<AXElement>()) return std::nullopt;
    AXElement current = *focused->as<AXElement>();
    for (int step = 0; step < focusChainLength; ++step) {
        if (isRole(current, "AXMenu")) return FoundMenu{current, Anchor::focus};
        if (step + 1 == focusChainLength) break;
        auto parent = AXSafe::attribute(current, "AXParent");
        if (!parent || !parent->is<AXElement>() || !*parent->as<AXElement>()) break;
        current = *parent->as<AXElement>();
    }
    return std::nullopt;
}

std::optional<OpenedMenu> openContextMenu(const AXElement& button, int32_t pid) {
    for (std::string_view action : {"AXPress", "AXShowMenu"}) {
        const AXError error = AXSafe::perform(button, action, quickTimeoutSeconds);
        if (error != AXError::success && error != AXError::cannotComplete) continue;
        for (const auto wait : openLooks) {
            platform::clock().sleep(wait);
            if (auto found = findOpenMenu(button, pid)) return OpenedMenu{found->menu, found->anchor, std::string(action)};
        }
    }
    return std::nullopt;
}

std::optional<AXElement> matchItem(const AXElement& menu, const std::vector<std::string>& titles) {
    std::set<std::string> wanted;
    for (const auto& title : titles) wanted.insert(LogicTitle::normalised(title));
    return searchItems(menu, 1, wanted);
}

std::optional<AXElement> itemAtPath(const AXElement& menu, const std::vector<std::string>& path) {
    if (path.empty()) return std::nullopt;
    auto item = matchItem(menu, {path.front()});
    if (!item || path.size() == 1) return item;
    for (const auto& child : AXSafe::children(*item))
        if (isRole(child, "AXMenu")) return itemAtPath(child, {path.begin() + 1, path.end()});
    return std::nullopt;
}

std::vector<std::string> itemTitles(const AXElement& menu) {
    std::vector<std::string> titles;
    collectTitles(menu, 1, titles);
    return titles;
}

bool cancelMenu(const AXElement& menu, const AXElement& button, int32_t pid) {
    (void)AXSafe::perform(menu, "AXCancel", quickTimeoutSeconds);
    if (waitForClosed(button, pid)) return true;
    (void)AXSafe::perform(button, "AXPress", quickTimeoutSeconds);
    return waitForClosed(button, pid);
}

void resetForTests() {
    auto& shared = cache();
    std::lock_guard lock(shared.mutex);
    shared.pid.reset();
    shared.buttons.clear();
}

}  // namespace tavrel::TracksAreaMenus
