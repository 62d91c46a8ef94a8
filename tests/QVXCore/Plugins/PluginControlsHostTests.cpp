// Reading and setting a plug-in window's controls on the simulated Logic.
#include "QVXCore/Plugins/PluginControls.h"

#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Strips/LogicStripInsert.h"
#include "QVXCore/Strips/StripHostTest.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

using platform::SimulatedInspector;
using Plugin = SimulatedInspector::MenuPlugin;
using Control = Plugin::Control;
using Row = Plugin::ControlRow;
using PluginControls::Kind;
using PluginControls::Result;

std::function<std::string(double)> decibels(std::function<double(double)> shown = [](double v) { return v; }) {
    return [shown](double v) { return fmt::format("{} dB", PluginControls::numberText(shown(v))); };
}

Control slider(double value, std::function<std::string(double)> display = decibels()) {
    Control c;
    c.value = value;
    c.display = std::move(display);
    return c;
}
Control checkBox(double value) {
    Control c;
    c.kind = Control::Kind::checkBox;
    c.value = value;
    c.max = 1;
    return c;
}
Control popUp(std::vector<std::string> items, std::string chosen) {
    Control c;
    c.kind = Control::Kind::popUp;
    c.items = std::move(items);
    c.chosen = std::move(chosen);
    return c;
}

class PluginControlsHost : public test::StripHostTest {
protected:
    // "Comp X" by Acme with these rows, inserted on Snare; its window.
    platform::AXElement open(std::vector<Row> rows, std::vector<std::string> views = {"Editor", "Controls"},
                             std::string view = "Editor") {
        Plugin plugin{"Comp X", "Acme", "Dynamics"};
        plugin.controls = std::move(rows);
        plugin.views = std::move(views);
        plugin.view = std::move(view);
        inspector().setMenuPlugins({plugin});
        const auto inserted = LogicMixer::insertPlugin("Comp X", std::string("Acme"), pid());
        EXPECT_TRUE(inserted.change.isDone()) << inserted.change;
        EXPECT_TRUE(inserted.window);
        return inserted.window.value_or(platform::AXElement{});
    }
    // The window in its Controls view, read.
    std::vector<PluginControls::Parameter> controls(std::vector<Row> rows) {
        window = open(std::move(rows), {"Editor", "Controls"}, "Controls");
        return PluginControls::read(window);
    }
    Result set(const std::string& label, const ParameterValue& value) {
        for (const auto& p : parameters)
            if (p.name == label) return PluginControls::set(value, p.name, p.kind, p.element, window);
        ADD_FAILURE() << label << " was not read";
        return Result::missing(label);
    }
    SimulatedInspector::ControlState state(const std::string& label, int index = 0) {
        return inspector().control("Comp X", label, index).value_or(SimulatedInspector::ControlState{});
    }

    platform::AXElement window;
    std::vector<PluginControls::Parameter> parameters;
};

TEST_F(PluginControlsHost, SwitchesToControlsOnlyWhenItMustAndCancelsAMenuWithoutIt) {
    auto shown = open({{"Threshold:", {slider(0)}}}, {"Editor", "Controls"}, "Controls");
    EXPECT_TRUE(PluginControls::showControls(shown));
    EXPECT_EQ(inspector().viewMenuOpenings(), 0);

    auto editor = open({{"Threshold:", {slider(0)}}});
    EXPECT_TRUE(PluginControls::read(editor).empty()) << "the editor's scroll area has no labels";
    EXPECT_TRUE(PluginControls::showControls(editor));
    EXPECT_EQ(PluginControls::read(editor).size(), 1u);

    auto without = open({{"Threshold:", {slider(0)}}}, {"Editor", "Large"});
    const double before = slept();
    EXPECT_FALSE(PluginControls::showControls(without));
    EXPECT_GE(slept() - before, 0.3);
    const auto button = PluginControls::viewButton(without);
    ASSERT_TRUE(button);
    EXPECT_TRUE(AXSafe::children(*button).empty()) << "the View menu was left open";

    auto none = open({{"Threshold:", {slider(0)}}}, {});
    EXPECT_FALSE(PluginControls::viewButton(none));
    EXPECT_FALSE(PluginControls::showControls(none));
}

TEST_F(PluginControlsHost, PairsEachLabelWithTheControlOnItsRow) {
    Control bare = slider(3, {});
    Control near = slider(1), far = slider(2), left = slider(3), tooLeft = slider(4);
    near.dy = 12.9;
    far.dy = 13;
    left.dx = -12;    // starts 4 points left of the label's right edge
    tooLeft.dx = -13;  // 5 points
    parameters = controls({
        {"Bypass:", {bare, checkBox(1)}},
        {"Mode:", {popUp({"A", "B"}, "A"), slider(7)}},
        {"Near:", {near}},
        {"Far:", {far}},
        {"Left:", {left}},
        {"Too Left:", {tooLeft}},
        {":", {checkBox(0)}},
    });
    std::vector<std::tuple<std::string, Kind, std::string>> read;
    for (const auto& p : parameters) read.emplace_back(p.name, p.kind, p.shown);
    EXPECT_EQ(read, (std::vector<std::tuple<std::string, Kind, std::string>>{
                        {"Bypass", Kind::toggle, "1"},
                        {"Mode", Kind::slider, "7 dB"},
                        {"Near", Kind::slider, "1 dB"},
                        {"Left", Kind::slider, "3 dB"},
                        {"", Kind::toggle, "0"},
                    }));
}

TEST_F(PluginControlsHost, MovesSlidersToTheWantedNumberAndReadsThemBack) {
    Control there = slider(20);
    Control inverted = slider(0, decibels([](double v) { return -v; }));
    inverted.increment = 5;
    Control deadIncrements = slider(0);
    deadIncrements.increment = 0;
    // Notches of 2 dB: 5 dB lies between two of them.
    Control notched = slider(0, decibels([](double v) { return v * 2; }));
    // From 31 the next notch jumps to 34: going down past 33 lands farther off.
    Control jumping = slider(0, decibels([](double v) { return v <= 31 ? v : v + 2; }));
    jumping.increment = 10;
    Control late = slider(0);
    late.late = platform::Seconds{0.04};
    Control dark = slider(0, [](double) { return std::string("Off"); });
    parameters = controls({{"There:", {there}},
                           {"Inverted:", {inverted}},
                           {"Dead:", {deadIncrements}},
                           {"Threshold:", {notched}},
                           {"Jumping:", {jumping}},
                           {"Late:", {late}},
                           {"Dark:", {dark}}});

    EXPECT_EQ(set("There", ParameterValue::number(20, ParameterUnit::db)), Result::set("There", "20 dB"));
    EXPECT_EQ(state("There:").moves, 0);
    EXPECT_EQ(set("Inverted", ParameterValue::number(-20, ParameterUnit::db)), Result::set("Inverted", "-20 dB"));
    EXPECT_EQ(state("Inverted:").value, 20);
    EXPECT_EQ(set("Dead", ParameterValue::number(7, ParameterUnit::db)), Result::set("Dead", "7 dB"));
    EXPECT_EQ(set("Threshold", ParameterValue::number(5, ParameterUnit::db)).text(), "Threshold: shows 4 dB");
    EXPECT_EQ(set("Jumping", ParameterValue::number(33, ParameterUnit::db)).text(), "Jumping: shows 34 dB");
    EXPECT_EQ(state("Jumping:").value, 32) << "stepped back from 31";
    EXPECT_EQ(set("Late", ParameterValue::number(3, ParameterUnit::db)), Result::set("Late", "3 dB"));
    EXPECT_EQ(set("Dark", ParameterValue::number(3, ParameterUnit::db)).text(),
              "Dark: does not move, or shows no db (Off)");
}

TEST_F(PluginControlsHost, ChoosesTheOneMatchingMenuItem) {
    Control lateMenu = popUp({"Modern", "vintage (old)", "Vintage"}, "Modern");
    lateMenu.menuDelay = platform::Seconds{0.5};
    parameters = controls({{"Mode:", {lateMenu}},
                           {"Power:", {popUp({"On", "Enabled", "Off"}, "Off")}},
                           {"Knee:", {popUp({"Soft", "Hard"}, "Soft")}}});
    EXPECT_EQ(set("Mode", ParameterValue::choice("Vintage")), Result::set("Mode", "Vintage"));
    EXPECT_EQ(set("Power", ParameterValue::on(true)).text(), "Power: has 2 items for on");
    EXPECT_EQ(set("Knee", ParameterValue::number(4, ParameterUnit::db)).text(), "Knee: has no item for 4 dB");
    for (const auto& p : parameters) EXPECT_TRUE(AXSafe::children(p.element).empty()) << p.name << "'s menu is open";
    EXPECT_EQ(state("Power:").chosen, "Off");
}

TEST_F(PluginControlsHost, PressesACheckBoxOnlyWhenItsStateDiffers) {
    Control unreadable = checkBox(1);
    unreadable.readable = false;
    Control stuck = checkBox(0);
    stuck.switches = false;
    parameters = controls({{"On:", {checkBox(1)}},
                           {"Blind:", {unreadable}},
                           {"Flip:", {checkBox(0)}},
                           {"Stuck:", {stuck}}});
    EXPECT_EQ(set("On", ParameterValue::on(true)), Result::set("On", "on"));
    EXPECT_EQ(state("On:").presses, 0);
    EXPECT_EQ(set("Blind", ParameterValue::on(false)), Result::set("Blind", "off"));
    EXPECT_EQ(state("Blind:").presses, 0);
    EXPECT_EQ(set("Flip", ParameterValue::on(true)), Result::set("Flip", "on"));
    EXPECT_EQ(set("Stuck", ParameterValue::on(true)).text(), "Stuck: did not switch");
    EXPECT_EQ(set("Flip", ParameterValue::number(1, ParameterUnit::plain)).text(),
              "Flip: is a switch, the setting is not on/off");
}

TEST_F(PluginControlsHost, StepsSmallSlidersAsChoicesAndRefusesWideOnes) {
    const std::vector<std::string> modes{"Clean", "Warm", "Vintage", "Hot"};
    Control stepped = slider(1, [modes](double v) { return modes[static_cast<std::size_t>(v)]; });
    stepped.max = 3;
    Control wide = slider(10);
    wide.max = 128;
    // No "AXMaxValue", and a thousand positions above it.
    Control endless = slider(0);
    endless.max = std::nullopt;
    endless.hiddenMax = 1000;
    Control endlessDown = endless;
    endlessDown.value = 1000;
    parameters = controls({{"Character:", {stepped}},
                           {"Wide:", {wide}},
                           {"Endless:", {endless}},
                           {"Down:", {endlessDown}}});
    EXPECT_EQ(set("Character", ParameterValue::choice("vintage")), Result::set("Character", "Vintage"));
    EXPECT_EQ(set("Character", ParameterValue::choice("Crushed")).text(), "Character: has no Crushed");
    EXPECT_EQ(set("Character", ParameterValue::on(true)), Result::set("Character", "Hot"));
    EXPECT_EQ(set("Wide", ParameterValue::choice("Vintage")).text(), "Wide: is a slider of 128 steps, not a choice");

    EXPECT_EQ(set("Endless", ParameterValue::on(true)).text(), "Endless: is a slider of 65 steps, not a choice");
    EXPECT_LE(state("Endless:").moves, PluginControls::choiceMoveLimit);
    EXPECT_EQ(set("Down", ParameterValue::choice("Vintage")).text(), "Down: is a slider of 65 steps, not a choice");
    EXPECT_LE(state("Down:").moves, PluginControls::choiceMoveLimit);
}

TEST_F(PluginControlsHost, AppliesSettingsByTheNamesTheyAnswerTo) {
    window = open({{"Threshold:", {slider(0)}}, {"Mode:", {popUp({"Modern", "Vintage"}, "Modern")}}},
                  {"Editor", "Controls"}, "Controls");
    const std::vector<ParameterSetting> settings{
        {{"Thresh", "Threshold"}, ParameterValue::number(6, ParameterUnit::db), false},
        {{"Ratio"}, ParameterValue::number(4, ParameterUnit::ratio), false},
        {{}, ParameterValue::on(true), false},
        {{"Mode"}, ParameterValue::choice("Vintage"), false},
    };
    std::vector<std::string> lines;
    for (const auto& result : PluginControls::apply(settings, window)) lines.push_back(result.text());
    EXPECT_EQ(lines, (std::vector<std::string>{"Threshold 6 dB", "Ratio: not found", "?: not found", "Mode Vintage"}));
}

TEST(PluginControlsText, WritesValuesForMessages) {
    EXPECT_EQ(PluginControls::valueText(ParameterValue::number(20, ParameterUnit::db)), "20 dB");
    EXPECT_EQ(PluginControls::valueText(ParameterValue::number(0.25, ParameterUnit::percent)), "0.25");
    EXPECT_EQ(PluginControls::valueText(ParameterValue::number(12.5, ParameterUnit::hz)), "12.5 Hz");
    EXPECT_EQ(PluginControls::valueText(ParameterValue::on(false)), "off");
    EXPECT_EQ(PluginControls::numberText(-20), "-20");
    EXPECT_EQ(PluginControls::numberText(1e-05), "1e-05");
    EXPECT_EQ(PluginControls::kindFromRawValue("toggle"), Kind::toggle);
    EXPECT_EQ(PluginControls::kindFromRawValue("Toggle"), std::nullopt);
}

}  // namespace
}  // namespace tavrel
