#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Support/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// A snapshot of one control of a Logic dialog, as a control walk found it.
struct DialogControl {
    // Child indices from the walk's root ("0"), e.g. "0/2/0/5".
    std::string path;
    std::string role;
    std::optional<std::string> subrole;
    std::optional<std::string> title;
    std::optional<std::string> desc;
    // AXValue as text: strings unchanged, Booleans "true"/"false", numbers
    // in decimal; absent for other kinds.
    std::optional<std::string> value;
    // "string", "bool", "number", "axvalue", "array[n]", "element", "other";
    // absent when AXValue cannot be read.
    std::optional<std::string> valueType;
    std::optional<bool> enabled;
    bool valueSettable = false;
    std::vector<std::string> actions;

    bool operator==(const DialogControl&) const = default;

    // One line for a dialog's inventory: the role, then title="…",
    // desc="…" and value="…" (the value's first 60 characters) for those
    // present and not empty, then "disabled" when it reads not enabled.
    std::string inventoryLine() const;

    // Reads the snapshot of an element whose role is already known.
    static DialogControl read(const platform::AXElement& element, std::string path, std::string role);

    // Presses "Continue" in every "Alert Collector" window of Logic; the
    // number of presses that took (-25204, the alert closing before it
    // answers, counts as taken).
    static int pressAlertButton(int32_t pid);

    // Ticks the box unless it already reads ticked; whether it reads ticked.
    static bool ensureChecked(const platform::AXElement& checkBox);
    // Presses the box when its state differs; whether it reads `ticked` after.
    static bool setCheckbox(const platform::AXElement& checkBox, bool ticked);
};

// Optional fields are written only when present; path, role,
// valueSettable and actions are required when reading (decoding throws
// nlohmann::json::exception without them).
void to_json(Json::Value& json, const DialogControl& control);
void from_json(const Json::Value& json, DialogControl& control);

// A control found by a walk: the element and its snapshot.
struct CollectedControl {
    platform::AXElement element;
    DialogControl control;
};

// Operations on single controls of a dialog: pop-up buttons, text fields and
// stepped fields. The dialogs themselves are found with LogicDialog.h.
namespace LogicDialog {

// The first child whose AXRole is "AXMenu".
std::optional<platform::AXElement> menuChild(const platform::AXElement& element);

// Presses the pop-up and waits up to 1.5 s for its menu to fill; closes
// whatever opened and tries once more. The menu, or none.
std::optional<platform::AXElement> openPopUp(const platform::AXElement& popUp);

// The first item whose AXTitle has the wanted title normal form.
std::optional<platform::AXElement> menuItem(const std::vector<platform::AXElement>& items,
                                            std::string_view wantedNormalised);

// Chooses the item with that title (titles compared in normal form); whether
// the pop-up shows it afterwards. Touches nothing when it already does.
bool choosePopUpItem(const platform::AXElement& popUp, std::string_view title);

// The titles of the pop-up's items, in order; empty when the menu won't open.
std::vector<std::string> popUpItems(const platform::AXElement& popUp);

// Sets AXValue and reads it back; whether it reads exactly `text`.
bool setText(const platform::AXElement& field, std::string_view text);

// One line describing the first five text fields, for reports:
// `identifier="value" (locked)`, or "no text fields".
std::string textFieldSummary(const platform::AXElement& dialog);

// Sets a field made of stepped parts (one incrementor each; the value is
// read from the first) to `target`; the value read after the last step when
// it got there, else none.
std::optional<double> walkSteppers(const std::vector<platform::AXElement>& steppers, int stepLimit, double target);

}  // namespace LogicDialog
}  // namespace tavrel
