#pragma once

// The simulated Logic with tuners in its mixer: a few tracks whose strips
// hold pitch-correction plug-ins, their windows opened by the slots' open
// buttons, Logic attached to a workspace and a user session that can lock.

#include "QVXCore/Logic/SimulatedLogicTest.h"

#include "Platform/Session/UserSession.h"
#include "Platform/SimulatedLogic/SimulatedInspector.h"
#include "Platform/SimulatedLogic/SimulatedMixerWindows.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Strips/LogicTuners.h"

#include <array>
#include <string>
#include <vector>

namespace tavrel::Tuners {
inline void PrintTo(const Outcome& outcome, std::ostream* out) { *out << LogicTuners::describe(outcome); }
}  // namespace tavrel::Tuners

namespace tavrel::test {

using Control = platform::SimulatedInspector::MenuPlugin::Control;
using Row = platform::SimulatedInspector::MenuPlugin::ControlRow;
using MixerPlugin = platform::SimulatedMixerWindows::Plugin;

inline const std::array<std::string, 12> tunerNotes{"C", "C#", "D", "D#", "E", "F",
                                                    "F#", "G", "G#", "A", "A#", "B"};
inline const std::vector<std::string> tunerScales{"Major", "Minor", "Chromatic"};

inline Control popUp(std::vector<std::string> items, std::string chosen) {
    Control c;
    c.kind = Control::Kind::popUp;
    c.items = std::move(items);
    c.chosen = std::move(chosen);
    return c;
}

// A stepped slider: one text per position from 0.
inline Control steppedSlider(std::vector<std::string> texts, int at) {
    Control c;
    c.kind = Control::Kind::slider;
    c.min = 0;
    c.max = static_cast<double>(texts.size()) - 1;
    c.value = at;
    c.display = [texts](double v) {
        const auto i = static_cast<std::size_t>(std::max(0.0, std::min(v, double(texts.size() - 1))));
        return texts[i];
    };
    return c;
}

inline Control toggle(bool on) {
    Control c;
    c.kind = Control::Kind::checkBox;
    c.value = on ? 1 : 0;
    return c;
}

inline std::vector<std::string> noteList() { return {tunerNotes.begin(), tunerNotes.end()}; }

// A tuner window whose key and scale are pop-ups.
inline MixerPlugin popUpTuner(std::string shown, std::string fullName, int key, int scale) {
    MixerPlugin p{std::move(shown), std::move(fullName)};
    p.face.name = p.shown;
    p.face.controls = {{"Input Type:", {popUp({"Soprano", "Alto/Tenor", "Low Male"}, "Alto/Tenor")}},
                       {"Key:", {popUp(noteList(), tunerNotes[key])}},
                       {"Scale:", {popUp(tunerScales, tunerScales[scale])}}};
    return p;
}

// A tuner window whose key and scale are stepped sliders.
inline MixerPlugin sliderTuner(std::string shown, std::string fullName, int key, int scale) {
    MixerPlugin p{std::move(shown), std::move(fullName)};
    p.face.name = p.shown;
    p.face.controls = {{"Key:", {steppedSlider(noteList(), key)}}, {"Scale:", {steppedSlider(tunerScales, scale)}}};
    return p;
}

class TunerHostTest : public SimulatedLogicTest {
public:
    void SetUp() override {
        platform::setWorkspace(workspace);
        platform::setUserSession(session);
        logic.attach(*workspace);
        logic.setProjectName("Song");
        logic.setProjectPath(projectPath);
        logic.setEdited(false);
        // A mixer needs more than two strips; these stand after the tracks'.
        logic.addChannel("Reverb Bus", {"ChromaVerb"});
        logic.addChannel("Stereo Out");
        logic.install();
        logic.setFrontmost(true);
    }

    void TearDown() override {
        logic.quit();
        platform::resetUserSession();
        platform::resetWorkspace();
    }

    platform::SimulatedMixerWindows windows() { return logic.mixerWindows(); }
    std::optional<platform::SimulatedInspector::ControlState> control(const std::string& plugin,
                                                                      const std::string& label) {
        return logic.inspector().control(plugin, label);
    }
    double slept() const { return clock->slept().count(); }
    int32_t pid() const { return logic.pid(); }

    LogicTuners::Pass pass(const std::optional<Tuners::Key>& key = std::nullopt,
                           const std::optional<std::filesystem::path>& project = std::nullopt,
                           const std::optional<std::unordered_set<LogicTuners::Slot>>& only = std::nullopt) {
        lines.clear();
        progress.clear();
        return LogicTuners::setKeyAndScale(
            pid(), project, only, key, [this](const std::string& line) { lines.push_back(line); },
            [this](int done, int total) { progress.emplace_back(done, total); });
    }
    // Shows the mixer, opens the slot's window (strip index in mixer order)
    // and switches it to its Controls view.
    platform::AXElement openControls(std::size_t strip, std::size_t slot) {
        EXPECT_TRUE(LogicMixer::show(pid()).has_value());
        EXPECT_TRUE(windows().pressOpen(strip, slot));
        const auto open = LogicTuners::pluginWindows(AXSafe::application(pid()));
        EXPECT_FALSE(open.empty());
        if (open.empty()) return {};
        EXPECT_TRUE(PluginControls::showControls(open.back()));
        return open.back();
    }
    PluginControls::Parameter controlOf(const platform::AXElement& window, const std::string& name) {
        const auto found = LogicTuners::controlNamed(PluginControls::read(window), name);
        EXPECT_TRUE(found.has_value()) << name;
        return found.value_or(PluginControls::Parameter{});
    }
    int offersLogged() const {
        int count = 0;
        for (const auto& line : lines) count += line.find(" offers ") != std::string::npos;
        return count;
    }
    bool logged(const std::string& part) const {
        for (const auto& line : lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    std::string projectPath = "/Users/me/Music/Song.logicx";
    std::shared_ptr<platform::MemoryWorkspace> workspace = std::make_shared<platform::MemoryWorkspace>();
    std::shared_ptr<platform::MemoryUserSession> session = std::make_shared<platform::MemoryUserSession>();
    std::vector<std::string> lines;
    std::vector<std::pair<int, int>> progress;
};

}  // namespace tavrel::test
