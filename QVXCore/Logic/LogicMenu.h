#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Logic/LogicLocale.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::LogicMenu {

using platform::AXElement;
using platform::AXError;

// An ordered list of English titles: a menu-bar menu, then an item of each
// menu opened by the one before, e.g. {"Edit", "Undo"}.
using TitlePath = std::vector<std::string>;

// The titles joined with " > ".
std::string label(const TitlePath& path);

// Messaging time-out of a press that may close its own menu or window or open
// a menu; the host may answer cannotComplete though the press took.
inline constexpr float quickPressTimeoutSeconds = 0.35f;

// The outcome of a press. Two results are equal when their kind and text are.
class PressResult {
public:
    enum class Kind { notFound, disabled, failed, pressed };

    // The path's label.
    static PressResult notFound(std::string label) { return {Kind::notFound, std::move(label)}; }
    static PressResult disabled(std::string label) { return {Kind::disabled, std::move(label)}; }
    // The label, ": " and the accessibility error's name.
    static PressResult failed(std::string text) { return {Kind::failed, std::move(text)}; }
    static PressResult pressed() { return {Kind::pressed, {}}; }

    Kind kind() const { return kind_; }
    const std::string& text() const { return text_; }
    bool wasPressed() const { return kind_ == Kind::pressed; }
    // "notFound(Edit > Undo)", "pressed", ...
    std::string description() const;

    bool operator==(const PressResult&) const = default;

private:
    PressResult(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
    Kind kind_;
    std::string text_;
};
std::ostream& operator<<(std::ostream& out, const PressResult& result);

// Logic's menu bar (AXMenuBar of its application element, 2-second time-out).
std::optional<AXElement> menuBar(int32_t pid);

// The menu items directly under an element: the children of every AXMenu
// child, and children that are themselves menu items or menu-bar items.
std::vector<AXElement> children(const AXElement& element);

// The normalised AXTitle (a missing title counts as empty).
std::string titleOf(const AXElement& element);

// The first element whose normalised title is in the set.
std::optional<AXElement> match(const std::vector<AXElement>& elements, const LogicLocale::TitleSet& titles);

// The first menu-bar child titled as the path's first title.
std::optional<AXElement> topItem(const std::vector<AXElement>& barChildren, const TitlePath& path, int32_t pid);

// The item at an English title path, in whatever language Logic runs. When
// the top menu's title is not recognised, the one menu-bar menu that holds the
// rest of the path is used (none when two do).
std::optional<AXElement> find(const TitlePath& path, int32_t pid);

// Finds (five lookups 0.25 s apart), checks AXEnabled and presses the item.
PressResult press(const TitlePath& path, int32_t pid);
// As press, for a command that opens no window and closes none: its
// cannotComplete means Logic did not answer in time, so it is `failed`.
PressResult pressInPlace(const TitlePath& path, int32_t pid);

// Presses an element with the quick time-out and restores the default after;
// cannotComplete counts as done (success).
AXError pressQuickly(const AXElement& element);

// True only when AXEnabled reads true.
bool isEnabled(const AXElement& element);

// Depth-first search of a menu tree for an AXMenuItem titled as one of the
// titles; each child is tested before its subtree.
std::optional<AXElement> search(const AXElement& element, int depth, int maxDepth,
                                const LogicLocale::TitleSet& titles);
std::optional<AXElement> findAnywhere(std::string_view englishTitle, int32_t pid, int maxDepth);

// Edit menu: Undo and Redo are its first and second items, whatever their
// titles say.
std::optional<std::string> undoTitle(int32_t pid);
// The Undo title once Logic has named the newest step: read again every
// 0.2 s while it reads the bare "Undo" (Logic fills it in a moment after an
// Undo), up to the limit; the empty text when unreadable. Anything that
// judges the newest step by its title reads it this way.
inline constexpr double settledUndoLimitSeconds = 3.0;
inline constexpr double settledUndoPollSeconds = 0.2;
std::string settledUndoTitle(int32_t pid, double limitSeconds = settledUndoLimitSeconds);
std::optional<std::string> redoTitle(int32_t pid);
bool undoEnabled(int32_t pid);
// Presses the first Edit item; texts use the label "Edit > Undo". One lookup.
PressResult pressUndo(int32_t pid);
// True as soon as the Undo title differs from `earlier` (polls every 0.15 s).
bool waitForUndoChange(const std::optional<std::string>& earlier, int32_t pid, double seconds);
// True as soon as the Undo title equals `expected` exactly.
bool waitForUndoTitle(std::string_view expected, int32_t pid, double seconds);

// Presses the item for the user: answers continue-only alerts, refuses while
// Logic shows a dialog, waits up to `waitSeconds` for a greyed item to become
// enabled (bringing Logic forward meanwhile). Nothing when pressed, otherwise
// a finished sentence saying what stands in the way and what to do.
std::optional<std::string> pressOrExplain(const TitlePath& path, int32_t pid, double waitSeconds);

}  // namespace tavrel::LogicMenu
