#include "QVXCore/Plugins/PluginControls.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Plugins/ParameterStepper.h"
#include "QVXCore/Strips/ChainApplier.h"
#include "QVXCore/Strips/ChannelStripPresets.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <limits>
#include <map>

namespace tavrel::PluginControls {

namespace {

void pause(double seconds) { platform::clock().sleep(platform::Seconds{seconds}); }

double midY(const AXRect& rect) { return rect.minY() + rect.size.height / 2; }

// A row bucket: the nearest integer to a quarter of the centre, halves away from zero.
long bucket(const AXRect& rect) { return std::lround(midY(rect) / 4); }

std::string trimSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// "AXValue" as a string ending in ":"; read afresh.
bool isLabelText(const AXElement& element) {
    const auto value = AXSafe::attribute(element, "AXValue");
    const auto* text = value ? value->as<std::string>() : nullptr;
    return text && text->ends_with(':');
}

std::vector<AXElement> breadthFirst(const AXElement& start, int depth, int limit, bool firstOnly,
                                    const std::function<bool(const AXElement&, const std::string&)>& test) {
    std::vector<AXElement> found;
    std::vector<AXElement> level{start};
    int visited = 0;
    for (int number = 0; !level.empty(); ++number) {
        std::vector<AXElement> next;
        for (const auto& element : level) {
            if (visited + 1 > limit) return found;
            ++visited;
            if (test(element, role(element))) {
                found.push_back(element);
                if (firstOnly) return found;
            }
            for (auto& child : AXSafe::children(element)) next.push_back(std::move(child));
        }
        if (number >= depth) break;
        level = std::move(next);
    }
    return found;
}

std::optional<double> numberOf(const AXElement& element, std::string_view attribute) {
    const auto value = AXSafe::attribute(element, attribute);
    const auto* number = value ? value->as<double>() : nullptr;
    if (!number) return std::nullopt;
    return *number;
}

std::optional<double> valueNumber(const AXElement& element) {
    const auto read = AXSafe::number(element);
    if (!read) return std::nullopt;
    return *read;
}

// Waits up to 20 × 5 ms for "AXValue" to leave `before`.
bool valueChanges(const AXElement& element, double before) {
    for (int k = 0; k < 20; ++k) {
        if (k > 0) pause(0.005);
        const auto now = valueNumber(element);
        if (now && *now != before) return true;
    }
    return false;
}

std::string popUpValue(const AXElement& element) { return AXSafe::string(element, "AXValue").value_or(""); }

double toleranceFor(const ParameterValue& value) {
    if (const auto* number = std::get_if<ParameterValue::Number>(&value.payload))
        return ParameterDisplay::tolerance(number->value);
    return 0;
}

bool showsValue(std::string_view text, const ParameterValue& value) {
    return ParameterDisplay::shows(text, value, toleranceFor(value));
}

Result setMenu(const ParameterValue& value, const std::string& name, const AXElement& element,
               const AXElement& window) {
    const auto menu = openMenu(element, window);
    if (!menu) return Result::refused(name, "its menu did not open");
    const auto items = matchingItems(ChannelStripPresets::allMenuItems(*menu, 2000), value);
    if (items.size() != 1) {
        ChannelStripPresets::closeMenu(*menu);
        if (items.empty()) return Result::refused(name, "has no item for " + valueText(value));
        return Result::refused(name, fmt::format("has {} items for {}", items.size(), valueText(value)));
    }
    AXSafe::perform(items.front(), "AXPress", 0.5f);
    for (int k = 0; k < 10; ++k) {
        if (showsValue(popUpValue(element), value)) break;
        pause(0.1);
    }
    return readBack(Kind::menu, element, value, name);
}

Result setToggle(const ParameterValue& value, const std::string& name, const AXElement& element) {
    const auto* wanted = std::get_if<ParameterValue::On>(&value.payload);
    if (!wanted) return Result::refused(name, "is a switch, the setting is not on/off");
    const bool b = wanted->on;
    const auto isOn = [](double number) { return number > 0.5; };
    const auto before = valueNumber(element);
    if ((before && isOn(*before) != b) || (!before && b)) AXSafe::perform(element, "AXPress", 0);
    for (int k = 0; k < 10; ++k) {
        const auto now = valueNumber(element);
        if ((now && isOn(*now) != b) || (!now && b)) pause(0.05);
    }
    const auto last = valueNumber(element);
    if (last) {
        if (isOn(*last) == b) return Result::set(name, b ? "on" : "off");
        return Result::refused(name, "did not switch");
    }
    if (!b) return Result::set(name, "off");
    return Result::refused(name, "did not switch");
}

Result setSliderNumber(const ParameterValue::Number& wanted, const ParameterValue& value, const std::string& name,
                       const AXElement& element) {
    const auto display = [&] { return AXSafe::string(element, "AXValueDescription").value_or(""); };
    const auto read = [&]() { return ParameterDisplay::number(display(), wanted.unit); };
    const auto stepped = ParameterStepper::step(
        sliderMoveBudget, read,
        [&](ParameterStepper::Direction direction, ParameterStepper::Size size) {
            return step(element, direction == ParameterStepper::Direction::up,
                        size == ParameterStepper::Size::coarse);
        },
        wanted.value);
    if (!stepped)
        return Result::refused(name, fmt::format("does not move, or shows no {} ({})", rawValue(wanted.unit),
                                                 display()));
    return readBack(Kind::slider, element, value, name);
}

// Writes ±1 until a write changes nothing or the value stops reading; gives
// whether it got there within the move limit, and the moves made.
std::pair<bool, int> push(const AXElement& element, bool up) {
    int moves = 0;
    while (const auto v = valueNumber(element)) {
        if (moves == choiceMoveLimit) return {false, moves};
        AXSafe::setValue(element, *v + (up ? 1 : -1));
        if (!valueChanges(element, *v)) break;
        ++moves;
    }
    return {true, moves};
}

std::string tooManySteps(double steps) {
    return fmt::format("is a slider of {} steps, not a choice", numberText(std::trunc(steps)));
}

Result setSliderSteps(const ParameterValue& value, const std::string& name, const AXElement& element) {
    const double low = numberOf(element, "AXMinValue").value_or(0);
    const double high = numberOf(element, "AXMaxValue").value_or(0);
    if (high - low > choiceSteps) return Result::refused(name, tooManySteps(high - low));
    const auto display = [&] { return AXSafe::string(element, "AXValueDescription").value_or(""); };

    if (const auto* on = std::get_if<ParameterValue::On>(&value.payload)) {
        // A missing maximum hides the slider's size; the push itself finds it out.
        const auto [ended, moves] = push(element, on->on);
        if (!ended) return Result::refused(name, tooManySteps(moves));
        return Result::set(name, display());
    }
    const auto& choice = std::get<ParameterValue::Choice>(value.payload);
    if (const auto [ended, moves] = push(element, false); !ended) return Result::refused(name, tooManySteps(moves));
    const std::string wantedKey = PluginParameterNames::key(choice.text);
    for (int moves = 0;; ++moves) {
        if (PluginParameterNames::key(display()) == wantedKey) return Result::set(name, display());
        const auto v = valueNumber(element);
        if (!v) return Result::refused(name, "has no " + choice.text);
        if (moves == choiceMoveLimit) return Result::refused(name, tooManySteps(moves));
        AXSafe::setValue(element, *v + 1);
        if (!valueChanges(element, *v)) return Result::refused(name, "has no " + choice.text);
    }
}

}  // namespace

std::string_view rawValue(Kind kind) {
    switch (kind) {
    case Kind::slider: return "slider";
    case Kind::menu: return "menu";
    case Kind::toggle: return "toggle";
    }
    return "slider";
}

std::optional<Kind> kindFromRawValue(std::string_view raw) {
    for (const Kind kind : {Kind::slider, Kind::menu, Kind::toggle})
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

std::string role(const AXElement& element) { return AXSafe::string(element, "AXRole").value_or(""); }

std::vector<AXElement> viewButtons(const AXElement& start, int depth, int limit, bool firstOnly) {
    return breadthFirst(start, depth, limit, firstOnly, [](const AXElement& e, const std::string& r) {
        if (r != "AXMenuButton" && r != "AXPopUpButton") return false;
        return AXSafe::string(e, "AXDescription") == "view" ||
               AXSafe::string(e, "AXHelp").value_or("").starts_with("View pop-up menu");
    });
}

std::vector<AXElement> scrollAreas(const AXElement& start, int depth, int limit, bool firstOnly) {
    return breadthFirst(start, depth, limit, firstOnly,
                        [](const AXElement&, const std::string& r) { return r == "AXScrollArea"; });
}

std::vector<AXElement> labels(const AXElement& start, int depth, int limit, bool firstOnly) {
    return breadthFirst(start, depth, limit, firstOnly, [](const AXElement& e, const std::string& r) {
        return r == "AXStaticText" && isLabelText(e);
    });
}

std::vector<AXElement> textsAndButtons(const AXElement& start, int depth, int limit, bool firstOnly) {
    return breadthFirst(start, depth, limit, firstOnly, [](const AXElement&, const std::string& r) {
        return r == "AXStaticText" || r == "AXButton" || r == "AXMenuButton" || r == "AXPopUpButton";
    });
}

std::optional<AXElement> viewButton(const AXElement& window) {
    const auto found = viewButtons(window, 10, 4000, true);
    if (found.empty()) return std::nullopt;
    return found.front();
}

bool showsControls(const AXElement& window) {
    const auto button = viewButton(window);
    return button && AXSafe::string(*button, "AXTitle") == "Controls";
}

std::optional<AXElement> openMenu(const AXElement& popUp, const AXElement& root) {
    AXSafe::perform(popUp, "AXPress", 0.5f);
    for (int k = 0; k < 30; ++k) {
        pause(0.05);
        for (const auto& child : AXSafe::children(popUp))
            if (role(child) == "AXMenu") return child;
        const auto menus = ChannelStripPresets::topMenus(root, ChannelStripPresets::menuBudget);
        if (!menus.empty()) return menus.front();
    }
    return std::nullopt;
}

bool showControls(const AXElement& window) {
    const auto button = viewButton(window);
    if (!button) return false;
    if (showsControls(window)) return true;
    const auto menu = openMenu(*button, window);
    if (!menu) return false;
    const auto items = ChannelStripPresets::menuItemsTitled(*menu, {"Controls"});
    if (items.empty()) {
        ChannelStripPresets::closeMenu(*menu);
        return false;
    }
    AXSafe::perform(items.front(), "AXPress", 0.5f);
    for (int k = 0; k < 30; ++k) {
        const auto now = viewButton(window);
        if (now && AXSafe::string(*now, "AXTitle") == "Controls") break;
        if (!DriveStop::pressedAt()) pause(0.05);
    }
    return showsControls(window);
}

std::optional<AXElement> controlsArea(const AXElement& window) {
    for (const auto& area : scrollAreas(window, 12, 6000, false))
        if (!labels(area, 8, 300, false).empty()) return area;
    return std::nullopt;
}

void sortNodes(std::vector<Node>& nodes, SortKey key) {
    std::ranges::stable_sort(nodes, {}, [key](const Node& node) {
        return key == SortKey::top ? node.frame.minY() : node.frame.minX();
    });
}

std::string shown(Kind kind, const AXElement& element) {
    switch (kind) {
    case Kind::slider: return AXSafe::string(element, "AXValueDescription").value_or("");
    case Kind::menu: return popUpValue(element);
    case Kind::toggle: {
        const auto description = AXSafe::valueDescription(element, "AXValue");
        if (!description || !description->text) return {};
        if (description->type != "number" && description->type != "bool" && description->type != "string") return {};
        return *description->text;
    }
    }
    return {};
}

std::string shown(const Parameter& parameter) { return shown(parameter.kind, parameter.element); }

std::vector<Parameter> read(const AXElement& window) {
    const auto area = controlsArea(window);
    if (!area) return {};

    std::vector<Node> nodes;
    std::vector<AXElement> stack{*area};
    for (int popped = 0; !stack.empty() && popped < 400'000; ++popped) {
        const AXElement element = std::move(stack.back());
        stack.pop_back();
        const std::string r = role(element);
        if (r == "AXStaticText" || r == "AXSlider" || r == "AXPopUpButton" || r == "AXCheckBox")
            if (const auto frame = AXSafe::frame(element)) nodes.push_back({element, r, *frame});
        if (r == "AXSlider" || r == "AXPopUpButton") continue;
        auto children = AXSafe::children(element);
        for (auto& child : children) stack.push_back(std::move(child));
    }

    std::vector<Node> labelNodes;
    std::map<long, std::vector<const Node*>> rows;
    for (const auto& node : nodes) {
        if (node.role == "AXStaticText") {
            if (isLabelText(node.element)) labelNodes.push_back(node);
        }
    }
    for (const auto& node : nodes)
        if (node.role != "AXStaticText") rows[bucket(node.frame)].push_back(&node);
    sortNodes(labelNodes, SortKey::top);

    std::vector<Parameter> parameters;
    for (const auto& label : labelNodes) {
        const long k = bucket(label.frame);
        std::vector<const Node*> candidates;
        // Buckets are 4 points high: four either side reach every control
        // the 13-point rule lets through (two would stop at about 8).
        for (long b = k - 4; b <= k + 4; ++b) {
            const auto row = rows.find(b);
            if (row == rows.end()) continue;
            for (const Node* control : row->second)
                if (std::abs(midY(control->frame) - midY(label.frame)) < 13 &&
                    control->frame.minX() >= label.frame.maxX() - 4)
                    candidates.push_back(control);
        }
        std::ranges::stable_sort(candidates, {}, [](const Node* n) { return n->frame.minX(); });

        std::string text = AXSafe::string(label.element, "AXValue").value_or("");
        if (!text.empty()) text.pop_back();  // the colon
        const std::string name = trimSpacesAndTabs(text);

        const Node* picked = nullptr;
        Kind kind = Kind::slider;
        for (const Node* c : candidates)
            if (c->role == "AXSlider" && AXSafe::string(c->element, "AXValueDescription")) {
                picked = c;
                break;
            }
        if (!picked)
            for (const Node* c : candidates)
                if (c->role == "AXPopUpButton") {
                    picked = c;
                    kind = Kind::menu;
                    break;
                }
        if (!picked)
            for (const Node* c : candidates)
                if (c->role == "AXCheckBox") {
                    picked = c;
                    kind = Kind::toggle;
                    break;
                }
        if (!picked) continue;
        parameters.push_back({name, kind, shown(kind, picked->element), picked->element});
    }
    return parameters;
}

std::string Result::text() const {
    if (const auto* s = std::get_if<Set>(&value)) return s->name + " " + s->shown;
    if (const auto* m = std::get_if<Missing>(&value)) return m->name + ": not found";
    const auto& r = std::get<Refused>(value);
    return r.name + ": " + r.why;
}

std::ostream& operator<<(std::ostream& out, const Result& result) {
    const char* word = result.isSet() ? "set" : std::holds_alternative<Result::Missing>(result.value) ? "missing"
                                                                                                     : "refused";
    return out << word << "(\"" << result.text() << "\")";
}

std::string numberText(double number) {
    if (std::isfinite(number) && number == std::round(number) &&
        std::abs(number) < static_cast<double>(std::numeric_limits<std::int64_t>::max()))
        return fmt::format("{}", static_cast<std::int64_t>(number));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", number);
    return buffer;
}

std::string valueText(const ParameterValue& value) {
    if (const auto* number = std::get_if<ParameterValue::Number>(&value.payload)) {
        const auto text = numberText(number->value);
        switch (number->unit) {
        case ParameterUnit::hz: return text + " Hz";
        case ParameterUnit::db: return text + " dB";
        case ParameterUnit::ms: return text + " ms";
        default: return text;
        }
    }
    if (const auto* choice = std::get_if<ParameterValue::Choice>(&value.payload)) return choice->text;
    return std::get<ParameterValue::On>(value.payload).on ? "on" : "off";
}

bool step(const AXElement& element, bool up, bool byAction) {
    const auto before = valueNumber(element);
    if (!before) return false;
    if (byAction)
        element.performAction(up ? "AXIncrement" : "AXDecrement");
    else
        AXSafe::setValue(element, *before + (up ? 1 : -1));
    return valueChanges(element, *before);
}

Result readBack(Kind kind, const AXElement& element, const ParameterValue& value, std::string_view name) {
    const std::string text = shown(kind, element);
    if (showsValue(text, value)) return Result::set(std::string(name), text);
    return Result::refused(std::string(name), "shows " + (text.empty() ? std::string("nothing") : text));
}

std::vector<AXElement> matchingItems(const std::vector<AXElement>& items, const ParameterValue& value) {
    std::vector<AXElement> out;
    for (const auto& item : items)
        if (showsValue(AXSafe::string(item, "AXTitle").value_or(""), value)) out.push_back(item);
    return out;
}

Result set(const ParameterValue& value, std::string_view name, Kind kind, const AXElement& element,
           const AXElement& window) {
    const std::string label(name);
    switch (kind) {
    case Kind::menu: return setMenu(value, label, element, window);
    case Kind::toggle: return setToggle(value, label, element);
    case Kind::slider:
        if (const auto* number = std::get_if<ParameterValue::Number>(&value.payload))
            return setSliderNumber(*number, value, label, element);
        return setSliderSteps(value, label, element);
    }
    return Result::refused(label, "is a switch, the setting is not on/off");
}

std::vector<Result> apply(const std::vector<ParameterSetting>& settings, const AXElement& window) {
    return ChainApplier::applySettings(settings, read(window), window);
}

}  // namespace tavrel::PluginControls
