#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Accessibility/AXBudget.h"
#include "QVXCore/Logic/DialogControls.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Finds, waits for, reads, answers and dismisses Logic's sheets, dialogs,
// modal and floating windows. Synchronous, on the caller's background
// thread; keeps no state and takes no lock. Nothing throws: a failed read
// counts as absent, and the operations give none, an empty list, false, 0 or
// the caption "a dialog".
//
// Usual pattern: take sheets(pid) before the action that opens a dialog,
// act, then waitForSheet(pid, thatList, limit); find the control, act on it,
// and confirm with waitUntilGone (or dismiss with cancel).
namespace LogicDialog {

using platform::AXElement;

// Deepest level a control walk descends to below its root's children.
inline constexpr int maxDepth = 14;
inline constexpr double sheetPollSeconds = 0.15;
inline constexpr double gonePollSeconds = 0.2;
inline constexpr double cancelWaitSeconds = 4.0;
// Pressing a button that may close its own window answers late; -25204 is
// then taken as done.
inline constexpr float closingPressTimeoutSeconds = 0.35f;
inline constexpr std::size_t captionCharacters = 80;
inline constexpr double besideLabelTolerance = 6.0;

// Budget of one control walk. A dialog holds tens of controls; the cap keeps
// a walk that was handed a whole project window (or a tree that keeps
// growing) from running on, and the deadline keeps a Logic that stalls every
// read (2 s each) from holding the caller for minutes. Same order as the
// other interface walks (regions: 6 s).
inline constexpr double walkSeconds = 6.0;
inline constexpr int walkNodeCap = 4000;
AXBudget walkBudget();

// The twelve roles every dialog walk collects.
const std::vector<std::string>& controlRoles();

// The title normal form, then trailing ":" removed and trimmed again.
std::string labelNormalForm(std::string_view text);

// Appends every descendant of `root` whose AXRole is in `roles`, pre-order,
// children in AXChildren order, down to `maxDepth` (the root is at `depth`
// and is never collected). Every child read takes one node of `budget`;
// false when the budget ran out (the list then holds what was found so far).
bool collectControls(const AXElement& root, const std::string& pathPrefix, int depth, int maxDepth,
                     const std::vector<std::string>& roles, std::vector<CollectedControl>& list, AXBudget& budget);

// The control walk of a dialog with a fresh walkBudget(). A walk that runs
// out of budget gives an empty list, as an unreadable dialog does: half a
// dialog would let a caller take the wrong field or button.
std::vector<CollectedControl> controls(const AXElement& root, int maxDepth = LogicDialog::maxDepth);

// Every window of Logic, each followed by its direct AXSheet children.
std::vector<AXElement> sheets(int32_t pid);

// The first sheet, dialog, modal or floating window not in `ignore`, polled
// every 0.15 s until the limit; none at once for a limit of 0 or less.
std::optional<AXElement> waitForSheet(int32_t pid, const std::vector<AXElement>& ignore, double timeoutSeconds);

// A sheet, an AXDialog or AXSystemDialog, a modal window or a floating window.
bool isDialog(const AXElement& element);

// Open sheets, dialogs and modal windows; floating windows never count.
std::vector<AXElement> openDialogs(int32_t pid);

// The first control (walk order, control roles) whose title or description
// has the normal form of `title` or of Logic's translations of it. `role`,
// when given, must match exactly. Colons are not stripped.
std::optional<AXElement> find(std::string_view title, std::optional<std::string_view> role, const AXElement& root);
std::optional<AXElement> findButton(std::string_view title, const AXElement& root);

// Whether AXRole can still be read.
bool exists(const AXElement& element);

// True when AXRole stops reading within the limit (polled every 0.2 s).
bool waitUntilGone(const AXElement& element, double timeoutSeconds);

// Presses Cancel (else the AXCancelButton, else performs AXCancel); true when
// the dialog went within 4 s.
bool cancel(const AXElement& dialog);

// The trimmed title, else the first non-empty static text, cut to 80
// characters; "a dialog" when there is neither.
std::string caption(const AXElement& dialog);

// After answering alerts: the caption of the first open dialog, else (when
// asked) of the first floating window that is modal or has Cancel or OK.
std::optional<std::string> blockingDialogCaption(int32_t pid, bool includeFloating);

// The caption of the first floating window that is modal.
std::optional<std::string> modalFloatingCaption(int32_t pid);

// The controls in the row of the static text with that label (label normal
// form), left to right; empty when the label or its frame cannot be read.
std::vector<AXElement> controlsBesideLabel(std::string_view label, std::optional<std::string_view> role,
                                           const AXElement& dialog);

struct LabelledPopUp {
    std::string label;  // the pop-up's title, else the latest "…:" text before it
    AXElement element;
    std::string value;  // empty when absent
};
std::vector<LabelledPopUp> labelledPopUps(const AXElement& dialog);

}  // namespace LogicDialog
}  // namespace tavrel
