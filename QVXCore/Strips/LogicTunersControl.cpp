// Choosing a value on one control of a plug-in window's Controls view: a
// pop-up by its menu, a slider by the texts it shows along its positions.

#include "QVXCore/Strips/LogicTuners.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Strips/ChannelStripPresets.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tavrel::LogicTuners {

namespace {

using Kind = PluginControls::Kind;

void pause(double seconds) { platform::clock().sleep(platform::Seconds{seconds}); }

std::optional<double> valueOf(const AXElement& element) {
    const auto read = AXSafe::number(element);
    if (!read) return std::nullopt;
    return *read;
}

double numberAttribute(const AXElement& element, std::string_view name) {
    const auto value = AXSafe::attribute(element, name);
    if (!value) return 0;
    if (const auto* number = value->as<double>()) return *number;
    return 0;
}

// Up to 20 reads 5 ms apart until the value leaves `before`.
bool changesFrom(const AXElement& element, double before) {
    for (int k = 0; k < 20; ++k) {
        if (k > 0) pause(0.005);
        const auto now = valueOf(element);
        if (now && *now != before) return true;
    }
    return false;
}

std::string joined(const std::vector<std::string>& texts, std::size_t most) {
    std::string out;
    for (std::size_t i = 0; i < texts.size() && i < most; ++i) {
        if (i > 0) out += ", ";
        out += texts[i];
    }
    return out;
}

std::vector<std::string> runTexts(const std::vector<SliderMaps::Run>& runs) {
    std::vector<std::string> texts;
    for (const auto& run : runs) texts.push_back(run.text);
    return texts;
}

std::string sliderShown(const AXElement& element) { return PluginControls::shown(Kind::slider, element); }

std::expected<std::string, ChoiceFailure> chooseOnMenu(std::string_view name, const AXElement& element,
                                                       const AXElement& window, const Chooser& chooser,
                                                       const Log& log) {
    const auto menu = PluginControls::openMenu(element, window);
    if (!menu) return std::unexpected(ChoiceFailure("did not open its menu"));
    std::vector<AXElement> items;
    std::vector<std::string> texts;
    for (const auto& item : ChannelStripPresets::allMenuItems(*menu, menuItemBudget))
        if (auto title = AXSafe::string(item, "AXTitle")) {
            items.push_back(item);
            texts.push_back(std::move(*title));
        }
    const auto index = offerChoices(texts, chooser, name, log);
    if (!index || *index >= items.size()) {
        ChannelStripPresets::closeMenu(*menu);
        return std::unexpected(ChoiceFailure(fmt::format("has none of that among {} items ({})", texts.size(),
                                                         joined(texts, offeredInSentence))));
    }
    const std::string wanted = texts[*index];
    AXSafe::perform(items[*index], "AXPress", 0.5f);
    for (int k = 0; k < menuValuePolls; ++k) {
        if (AXSafe::string(element, "AXValue") == wanted) break;
        pause(menuValuePollSeconds);
    }
    return PluginControls::shown(Kind::menu, element);
}

// One walk: `move` until it changes nothing, the value cannot be read, or
// the slider has made as many moves as it has positions (one that wraps
// round or never settles would otherwise go on for ever).
void walk(const AXElement& element, int64_t moves, const std::function<void(double)>& move) {
    for (int64_t made = 0; made < moves; ++made) {
        const auto before = valueOf(element);
        if (!before) return;
        move(*before);
        if (!changesFrom(element, *before)) return;
    }
}

std::expected<std::string, ChoiceFailure> chooseOnSlider(std::string_view name, const AXElement& element,
                                                         SliderMaps* maps, std::string_view pluginName,
                                                         const Chooser& chooser, const Log& log) {
    const double min = numberAttribute(element, "AXMinValue");
    const double max = numberAttribute(element, "AXMaxValue");
    if (max - min > largestSliderRange)
        return std::unexpected(ChoiceFailure(
            fmt::format("is a slider of {} steps, not a list", static_cast<int64_t>(std::trunc(max - min)))));
    const auto remembered = sliderPosition(element, min);
    const auto putBack = [&] {
        if (remembered) stepSlider(*remembered, element, min);
    };
    const std::string key = sliderKey(pluginName, name, min, max);

    if (maps) {
        if (const auto known = maps->runs.find(key); known != maps->runs.end() && !known->second.empty()) {
            const auto runs = known->second;
            if (const auto index = offerChoices(runTexts(runs), chooser, name, log); index && *index < runs.size()) {
                stepSlider((runs[*index].first + runs[*index].last) / 2, element, min);
                const std::string now = sliderShown(element);
                if (now == runs[*index].text) return now;
            }
        }
    }

    const int64_t positions = std::max<int64_t>(1, static_cast<int64_t>(std::trunc(max - min)) + 1);
    walk(element, positions, [&](double) { element.performAction("AXDecrement"); });
    walk(element, positions, [&](double now) { AXSafe::setValue(element, now - 1); });
    if (DriveStop::wasPressed()) {
        putBack();
        return std::unexpected(ChoiceFailure("was not set: " + std::string(DriveStop::message)));
    }

    std::vector<SliderMaps::Run> runs;
    for (int64_t made = 0;; ++made) {
        noteSlider(element, runs, min);
        if (DriveStop::wasPressed() || made >= positions) break;
        if (!PluginControls::step(element, true, false)) break;
    }
    if (DriveStop::wasPressed()) {
        putBack();
        return std::unexpected(ChoiceFailure("was not set: " + std::string(DriveStop::message)));
    }
    if (maps) maps->runs[key] = runs;

    const auto texts = runTexts(runs);
    if (const auto index = offerChoices(texts, chooser, name, log); index && *index < runs.size()) {
        stepSlider((runs[*index].first + runs[*index].last) / 2, element, min);
        return sliderShown(element);
    }
    putBack();
    return std::unexpected(ChoiceFailure(fmt::format("has none of that among {} values ({}), so it was put back",
                                                     runs.size(), joined(texts, offeredInSentence))));
}

}  // namespace

std::string sliderKey(std::string_view pluginName, std::string_view controlName, double min, double max) {
    return fmt::format("{}|{}|{}|{}", pluginName, controlName, static_cast<int64_t>(std::trunc(min)),
                       static_cast<int64_t>(std::trunc(max)));
}

std::optional<int64_t> sliderPosition(const AXElement& slider, double min) {
    const auto value = valueOf(slider);
    if (!value) return std::nullopt;
    return static_cast<int64_t>(std::round(*value - min));
}

void stepSlider(int64_t target, const AXElement& slider, double min) {
    for (int k = 0; k < stepSliderLimit; ++k) {
        const auto position = sliderPosition(slider, min);
        if (!position || *position == target) return;
        const bool up = target > *position;
        const bool big = std::abs(target - *position) > bigStepDistance;
        if (!PluginControls::step(slider, up, big)) return;
    }
}

void noteSlider(const AXElement& slider, std::vector<SliderMaps::Run>& runs, double min) {
    const std::string text = AXSafe::string(slider, "AXValueDescription").value_or("");
    const int64_t position = sliderPosition(slider, min).value_or(runs.empty() ? 0 : runs.back().last + 1);
    if (!runs.empty() && runs.back().text == text) {
        runs.back().last = position;
        return;
    }
    runs.push_back({text, position, position});
}

std::optional<std::size_t> offerChoices(const std::vector<std::string>& texts, const Chooser& chooser,
                                        std::string_view name, const Log& log) {
    if (log) log(fmt::format("  {} offers {}: {}", name, texts.size(), joined(texts, offeredInLog)));
    return chooser ? chooser(texts) : std::nullopt;
}

std::expected<std::string, ChoiceFailure> setControl(std::string_view name, PluginControls::Kind kind,
                                                     const AXElement& element, const AXElement& window,
                                                     SliderMaps* maps, std::string_view pluginName,
                                                     const Chooser& chooser, const Log& log) {
    switch (kind) {
    case Kind::toggle: return std::unexpected(ChoiceFailure("is a switch"));
    case Kind::menu: return chooseOnMenu(name, element, window, chooser, log);
    case Kind::slider: return chooseOnSlider(name, element, maps, pluginName, chooser, log);
    }
    return std::unexpected(ChoiceFailure("is a switch"));
}

}  // namespace tavrel::LogicTuners
