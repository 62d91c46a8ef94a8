#include "QVXCore/Logic/LogicMenu.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/LogicTitle.h"

#include <fmt/format.h>

#include <functional>

namespace tavrel::LogicMenu {

namespace {

constexpr int pressLookups = 5;
constexpr platform::Seconds lookupPause{0.25};
constexpr platform::Seconds undoPollPause{0.15};
const TitlePath editPath{"Edit"};
const char* const undoLabel = "Edit > Undo";

// Walks the titles after the first from `start`; the element of the last one.
std::optional<AXElement> walk(const AXElement& start, const TitlePath& path, int32_t pid) {
    AXElement current = start;
    for (std::size_t i = 1; i < path.size(); ++i) {
        auto next = match(children(current), LogicLocale::titles(path[i], pid));
        if (!next) return std::nullopt;
        current = *next;
    }
    return current;
}

std::vector<AXElement> editItems(int32_t pid) {
    auto edit = find(editPath, pid);
    if (!edit) return {};
    return children(*edit);
}

std::optional<std::string> currentUndoTitle(int32_t pid) {
    auto items = editItems(pid);
    if (items.empty()) return std::nullopt;
    return AXSafe::string(items.front(), "AXTitle");
}

bool pollUndoTitle(int32_t pid, double seconds, const std::function<bool(const std::optional<std::string>&)>& done) {
    auto& clock = platform::clock();
    if (!(seconds > 0)) return false;
    const auto deadline = clock.deadlineAfter(platform::Seconds(seconds));
    if (deadline <= clock.monotonicNow()) return false;
    while (true) {
        if (done(currentUndoTitle(pid))) return true;
        clock.sleep(undoPollPause);
        if (clock.monotonicNow() >= deadline) return false;
    }
}

// `lateIsDone`: cannotComplete counts as pressed (the press may have closed
// its own menu or window before the host answered).
PressResult pressFound(const AXElement& item, const std::string& label, bool lateIsDone = true) {
    if (!isEnabled(item)) return PressResult::disabled(label);
    const AXError error = lateIsDone ? pressQuickly(item) : AXSafe::perform(item, "AXPress", quickPressTimeoutSeconds);
    if (error != AXError::success) return PressResult::failed(label + ": " + AXSafe::errorName(error));
    return PressResult::pressed();
}

PressResult pressPath(const TitlePath& path, int32_t pid, bool lateIsDone) {
    const std::string text = label(path);
    std::optional<AXElement> item;
    for (int lookup = 0; lookup < pressLookups; ++lookup) {
        if (lookup > 0) platform::clock().sleep(lookupPause);
        item = find(path, pid);
        if (item) break;
    }
    if (!item) return PressResult::notFound(text);
    return pressFound(*item, text, lateIsDone);
}

}  // namespace

std::string label(const TitlePath& path) { return fmt::format("{}", fmt::join(path, " > ")); }

std::string PressResult::description() const {
    switch (kind_) {
        case Kind::notFound: return "notFound(" + text_ + ")";
        case Kind::disabled: return "disabled(" + text_ + ")";
        case Kind::failed: return "failed(" + text_ + ")";
        case Kind::pressed: return "pressed";
    }
    return {};
}

std::ostream& operator<<(std::ostream& out, const PressResult& result) { return out << result.description(); }

std::optional<AXElement> menuBar(int32_t pid) {
    auto value = AXSafe::attribute(AXSafe::application(pid), "AXMenuBar");
    if (!value || !value->is<AXElement>() || !*value->as<AXElement>()) return std::nullopt;
    return *value->as<AXElement>();
}

std::vector<AXElement> children(const AXElement& element) {
    std::vector<AXElement> items;
    for (const auto& child : AXSafe::children(element)) {
        const auto role = AXSafe::string(child, "AXRole");
        if (!role) continue;
        if (*role == "AXMenu") {
            auto inner = AXSafe::children(child);
            items.insert(items.end(), inner.begin(), inner.end());
        } else if (*role == "AXMenuItem" || *role == "AXMenuBarItem") {
            items.push_back(child);
        }
    }
    return items;
}

std::string titleOf(const AXElement& element) {
    return LogicLocale::normalisedTitle(AXSafe::string(element, "AXTitle").value_or(""));
}

std::optional<AXElement> match(const std::vector<AXElement>& elements, const LogicLocale::TitleSet& titles) {
    for (const auto& element : elements)
        if (titles.contains(titleOf(element))) return element;
    return std::nullopt;
}

std::optional<AXElement> topItem(const std::vector<AXElement>& barChildren, const TitlePath& path, int32_t pid) {
    if (path.empty()) return std::nullopt;
    return match(barChildren, LogicLocale::titles(path.front(), pid));
}

std::optional<AXElement> find(const TitlePath& path, int32_t pid) {
    if (path.empty()) return std::nullopt;
    auto bar = menuBar(pid);
    if (!bar) return std::nullopt;
    const auto barChildren = AXSafe::children(*bar);
    if (auto top = topItem(barChildren, path, pid)) return walk(*top, path, pid);
    if (path.size() < 2) return std::nullopt;

    // The top menu shows under a name we do not know: accept the rest of the
    // path only when exactly one menu holds it.
    std::optional<AXElement> found;
    int matches = 0;
    for (const auto& child : barChildren) {
        if (auto item = walk(child, path, pid)) {
            found = item;
            if (++matches > 1) return std::nullopt;
        }
    }
    return found;
}

PressResult press(const TitlePath& path, int32_t pid) { return pressPath(path, pid, true); }

PressResult pressInPlace(const TitlePath& path, int32_t pid) { return pressPath(path, pid, false); }

AXError pressQuickly(const AXElement& element) {
    const AXError error = AXSafe::perform(element, "AXPress", quickPressTimeoutSeconds);
    // The menu closed (or a dialog opened) before the host answered.
    return error == AXError::cannotComplete ? AXError::success : error;
}

bool isEnabled(const AXElement& element) { return AXSafe::boolean(element, "AXEnabled") == true; }

std::optional<AXElement> search(const AXElement& element, int depth, int maxDepth,
                                const LogicLocale::TitleSet& titles) {
    if (depth > maxDepth) return std::nullopt;
    for (const auto& child : AXSafe::children(element)) {
        if (AXSafe::string(child, "AXRole") == "AXMenuItem" && titles.contains(titleOf(child))) return child;
        if (auto found = search(child, depth + 1, maxDepth, titles)) return found;
    }
    return std::nullopt;
}

std::optional<AXElement> findAnywhere(std::string_view englishTitle, int32_t pid, int maxDepth) {
    auto bar = menuBar(pid);
    if (!bar) return std::nullopt;
    return search(*bar, 0, maxDepth, LogicLocale::titles(englishTitle, pid));
}

std::optional<std::string> undoTitle(int32_t pid) { return currentUndoTitle(pid); }

std::string settledUndoTitle(int32_t pid, double limitSeconds) {
    const auto deadline = platform::clock().deadlineAfter(platform::Seconds(limitSeconds));
    std::string title = currentUndoTitle(pid).value_or("");
    while (title == "Undo" && platform::clock().monotonicNow() < deadline) {
        platform::clock().sleep(platform::Seconds(settledUndoPollSeconds));
        title = currentUndoTitle(pid).value_or("");
    }
    return title;
}

std::optional<std::string> redoTitle(int32_t pid) {
    auto items = editItems(pid);
    if (items.size() < 2) return std::nullopt;
    return AXSafe::string(items[1], "AXTitle");
}

bool undoEnabled(int32_t pid) {
    auto items = editItems(pid);
    return !items.empty() && isEnabled(items.front());
}

PressResult pressUndo(int32_t pid) {
    auto items = editItems(pid);
    if (items.empty()) return PressResult::notFound(undoLabel);
    return pressFound(items.front(), undoLabel);
}

bool waitForUndoChange(const std::optional<std::string>& earlier, int32_t pid, double seconds) {
    return pollUndoTitle(pid, seconds, [&](const std::optional<std::string>& now) { return now != earlier; });
}

bool waitForUndoTitle(std::string_view expected, int32_t pid, double seconds) {
    return pollUndoTitle(pid, seconds, [&](const std::optional<std::string>& now) { return now && *now == expected; });
}

}  // namespace tavrel::LogicMenu
