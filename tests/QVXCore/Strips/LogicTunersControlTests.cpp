// Choosing a value on one control of a plug-in window: pop-ups by their
// menus, sliders by the texts they show along their positions.

#include "QVXCore/Strips/TunerHostTest.h"

#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using LogicTuners::SliderMaps;

LogicTuners::Chooser exactly(std::string text) {
    return [text](const std::vector<std::string>& texts) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (texts[i] == text) return i;
        return std::nullopt;
    };
}

Control slider(double min, double max, double at, std::function<std::string(double)> display) {
    Control c;
    c.min = min;
    c.max = max;
    c.value = at;
    c.display = std::move(display);
    return c;
}

class LogicTunersControlTest : public TunerHostTest {
public:
    // One track whose only insert opens a window with these rows.
    platform::AXElement windowWith(std::vector<Row> rows, std::string plugin = "Tuner Lab") {
        logic.addTrack("Vox").inserts({plugin});
        MixerPlugin p{plugin, plugin + " Deluxe"};
        p.face.name = plugin;
        p.face.controls = std::move(rows);
        windows().addPlugin(p);
        return openControls(0, 0);
    }
    std::expected<std::string, LogicTuners::ChoiceFailure> set(const platform::AXElement& window,
                                                               const std::string& name,
                                                               const LogicTuners::Chooser& chooser,
                                                               const std::string& plugin = "Tuner Lab") {
        const auto control = controlOf(window, name);
        return LogicTuners::setControl(name, control.kind, control.element, window, &maps, plugin, chooser,
                                       [this](const std::string& line) { lines.push_back(line); });
    }
    SliderMaps maps;
};

TEST_F(LogicTunersControlTest, ASliderOf400StepsIsWalkedAndOneOf401IsRefusedWithoutMoving) {
    const auto lowHigh = [](double v) { return v < 200 ? std::string("Low") : std::string("High"); };
    const auto window = windowWith({{"Amount:", {slider(0, 400, 50, lowHigh)}}, {"Wider:", {slider(0, 401, 50, lowHigh)}}});
    EXPECT_EQ(set(window, "Amount", exactly("High")), "High");
    EXPECT_EQ(control("Tuner Lab", "Amount:")->value, 300);
    EXPECT_EQ(maps.runs.at("Tuner Lab|Amount|0|400"),
              (std::vector<SliderMaps::Run>{{"Low", 0, 199}, {"High", 200, 400}}));
    EXPECT_TRUE(logged("  Amount offers 2: Low, High"));

    const auto refused = set(window, "Wider", exactly("High"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().description(), "is a slider of 401 steps, not a list");
    EXPECT_EQ(control("Tuner Lab", "Wider:")->moves, 0);
}

TEST_F(LogicTunersControlTest, ASliderShowingOneTextIsOneRunAndGoesToItsMiddle) {
    const auto window = windowWith({{"Scale:", {slider(0, 10, 2, [](double) { return std::string("Chromatic"); })}}});
    EXPECT_EQ(set(window, "Scale", exactly("Chromatic")), "Chromatic");
    EXPECT_EQ(maps.runs.at("Tuner Lab|Scale|0|10"), (std::vector<SliderMaps::Run>{{"Chromatic", 0, 10}}));
    EXPECT_EQ(control("Tuner Lab", "Scale:")->value, 5);
}

TEST_F(LogicTunersControlTest, TheSecondTunerOfAPlugInIsSetFromTheMapWithoutAWalk) {
    logic.addTrack("Vox").inserts({"Auto-Tune Pro"});
    logic.addTrack("Double").inserts({"Auto-Tune Pro"});
    windows().addPlugin(sliderTuner("Auto-Tune Pro", "Auto-Tune Pro X", 0, 0));
    const auto first = openControls(0, 0);
    EXPECT_EQ(set(first, "Key", exactly("A"), "Auto-Tune Pro X"), "A");
    ASSERT_TRUE(windows().pressOpen(0, 0));  // closed again

    lines.clear();
    const auto second = openControls(1, 0);
    EXPECT_EQ(set(second, "Key", exactly("A"), "Auto-Tune Pro X"), "A");
    EXPECT_EQ(offersLogged(), 1);
    // Straight from position 0 to 9, nine moves and no walk.
    EXPECT_EQ(control("Auto-Tune Pro", "Key:")->moves, 9);
}

TEST_F(LogicTunersControlTest, APopUpWithoutTheValueIsLeftClosedAndUnchanged) {
    std::vector<std::string> items;
    for (int i = 1; i <= 20; ++i) items.push_back("X" + std::to_string(i));
    const auto window = windowWith({{"Key:", {popUp(items, "X3")}}, {"Bypass:", {toggle(false)}}});
    const auto refused = set(window, "Key", exactly("C"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().description(),
              "has none of that among 20 items (X1, X2, X3, X4, X5, X6, X7, X8, X9, X10, X11, X12, X13, X14)");
    const auto state = control("Tuner Lab", "Key:");
    EXPECT_EQ(state->chosen, "X3");
    EXPECT_EQ(state->moves, 0);
    for (const auto& child : AXSafe::children(controlOf(window, "Key").element))
        EXPECT_NE(AXSafe::string(child, "AXRole"), "AXMenu");

    // A switch holds no value to choose.
    const auto switched = set(window, "Bypass", exactly("on"));
    ASSERT_FALSE(switched);
    EXPECT_EQ(switched.error().description(), "is a switch");
}

TEST_F(LogicTunersControlTest, EscDuringAWalkPutsTheSliderBackWhereItStood) {
    const auto notes = noteList();
    // The user presses Esc as the walk reaches the bottom.
    auto key = slider(0, 11, 7, [notes](double v) {
        if (v == 0) DriveStop::press();
        return notes[static_cast<std::size_t>(v)];
    });
    const auto window = windowWith({{"Key:", {key}}});
    const auto stopped = set(window, "Key", exactly("D"));
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error().description(), "was not set: Stopped: you pressed Esc.");
    EXPECT_EQ(control("Tuner Lab", "Key:")->value, 7);
    EXPECT_TRUE(maps.runs.empty());
}

TEST_F(LogicTunersControlTest, ASliderThatWrapsRoundEndsItsWalksAfterOneMovePerPosition) {
    auto key = steppedSlider(noteList(), 7);
    key.wraps = true;
    const auto window = windowWith({{"Key:", {key}}});
    EXPECT_EQ(set(window, "Key", exactly("E")), "E");
    EXPECT_EQ(control("Tuner Lab", "Key:")->value, 4);
}

}  // namespace
}  // namespace tavrel::test
