#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Plugins/PluginParameters.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrel {

// The controls of a plug-in window open in Logic, read and set through the
// generic Controls view Logic can show for any plug-in: rows of a label
// ending in ":" with a slider, a pop-up menu or a check box on its right.
// Nothing here talks to the plug-in; it reads and drives what Logic draws.
// Nothing is kept between calls; everything blocks its caller for the waits
// it states, so none of it runs on the main thread.
namespace PluginControls {

using platform::AXElement;
using platform::AXRect;

enum class Kind { slider, menu, toggle };
std::string_view rawValue(Kind kind);
std::optional<Kind> kindFromRawValue(std::string_view raw);

// One labelled control; the element is valid while the window and its view stay.
struct Parameter {
    std::string name;
    Kind kind = Kind::slider;
    std::string shown;
    AXElement element;
};

// A node of the control walk: the element with its role and frame.
struct Node {
    AXElement element;
    std::string role;
    AXRect frame;
};
enum class SortKey { top, left };

// --- Reading ---------------------------------------------------------------

// The window's parameters, label by label from the top; empty without a
// controls area.
std::vector<Parameter> read(const AXElement& window);
// Switches the window to its Controls view; whether it shows it afterwards.
bool showControls(const AXElement& window);
// Whether the View pop-up already reads "Controls".
bool showsControls(const AXElement& window);
// The window's View pop-up.
std::optional<AXElement> viewButton(const AXElement& window);
// Presses the pop-up and gives the menu that opened (under the button, else
// anywhere under the root), looking 30 times 0.05 s apart.
std::optional<AXElement> openMenu(const AXElement& popUp, const AXElement& root);
// The scroll area that holds the labels.
std::optional<AXElement> controlsArea(const AXElement& window);

// Breadth-first finders: levels 0 to `depth`, at most `limit` elements.
std::vector<AXElement> viewButtons(const AXElement& start, int depth, int limit, bool firstOnly);
std::vector<AXElement> scrollAreas(const AXElement& start, int depth, int limit, bool firstOnly);
std::vector<AXElement> labels(const AXElement& start, int depth, int limit, bool firstOnly);
std::vector<AXElement> textsAndButtons(const AXElement& start, int depth, int limit, bool firstOnly);

// The text a control of the kind shows now.
std::string shown(Kind kind, const AXElement& element);
std::string shown(const Parameter& parameter);
// "AXRole", or empty text.
std::string role(const AXElement& element);
// Stable: equal keys keep their order.
void sortNodes(std::vector<Node>& nodes, SortKey key);

// --- Setting -----------------------------------------------------------------

// What became of one setting.
struct Result {
    struct Set {
        std::string name, shown;
        bool operator==(const Set&) const = default;
    };
    struct Missing {
        std::string name;
        bool operator==(const Missing&) const = default;
    };
    struct Refused {
        std::string name, why;
        bool operator==(const Refused&) const = default;
    };
    std::variant<Set, Missing, Refused> value;

    static Result set(std::string name, std::string shown) { return {Set{std::move(name), std::move(shown)}}; }
    static Result missing(std::string name) { return {Missing{std::move(name)}}; }
    static Result refused(std::string name, std::string why) { return {Refused{std::move(name), std::move(why)}}; }

    bool isSet() const { return std::holds_alternative<Set>(value); }
    // "Threshold -20 dB", "Ratio: not found", "Mode: has no item for Vintage".
    std::string text() const;
    bool operator==(const Result&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Result& result);

inline constexpr int sliderMoveBudget = 4000;
// The widest slider treated as a list of choices.
inline constexpr int choiceSteps = 64;
// The most moves one push to an end, or one scan for a choice, makes.
inline constexpr int choiceMoveLimit = choiceSteps + 1;

Result set(const ParameterValue& value, std::string_view name, Kind kind, const AXElement& element,
           const AXElement& window);
// Reads the window's parameters and sets each setting's control. The caller
// shows the Controls view first.
std::vector<Result> apply(const std::vector<ParameterSetting>& settings, const AXElement& window);

// One notch up or down, by the control's own action or by writing its value
// ±1; whether the value changed within 20 reads 5 ms apart.
bool step(const AXElement& element, bool up, bool byAction);
Result readBack(Kind kind, const AXElement& element, const ParameterValue& value, std::string_view name);
std::vector<AXElement> matchingItems(const std::vector<AXElement>& items, const ParameterValue& value);
// "20 dB", "0.25", "Vintage", "on".
std::string valueText(const ParameterValue& value);
// Whole numbers as integers, others in the "%g" form.
std::string numberText(double number);

}  // namespace PluginControls
}  // namespace tavrel
