#pragma once

// A saved Logic session on the simulated host for the organise drivers: a
// stack "Drums" holding Snare and Hat, then Kick, Clap, Bass, Pad and Keys,
// Logic's colour window with its palette, and Create Track Stack.

#include "Platform/SimulatedLogic/SimulatedStacks.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Naming/TrackColors.h"
#include "TestSupport/TestSupport.h"

#include "QVXCore/Logic/SimulatedLogicTest.h"

#include <filesystem>
#include <string>

namespace tavrel::test {

class OrganiseHostTest : public SimulatedLogicTest {
protected:
    OrganiseHostTest() {
        std::filesystem::create_directories(project);
        logic.addStack("Drums", {"Snare", "Hat"}).open();
        for (const char* name : {"Kick", "Clap", "Bass", "Pad", "Keys"}) logic.addTrack(name);
        logic.setVisibleRows(14);
        logic.setListMotion({.stackDelay = platform::Seconds{0.1}, .pageDelay = platform::Seconds{0},
                             .hiddenDelay = platform::Seconds{0}});
        platform::SimulatedLogic::ColourWindow window;
        for (int colour : TrackColors::table(DAWKind::logic)) window.palette.push_back(static_cast<uint32_t>(colour));
        logic.setColourWindow(window);
        logic.setProjectName("Song");
        logic.setProjectPath(project.string());
        logic.setEdited(false);
        stacks = logic.stacks();
        // Listed as running, as Logic is: renaming types only into a running Logic.
        platform::setWorkspace(workspace);
        logic.attach(*workspace);
        logic.install();
    }
    ~OrganiseHostTest() override {
        logic.quit();
        platform::resetWorkspace();
    }

    void withStacks(const std::function<void(platform::SimulatedStacks::Spec&)>& change) {
        auto spec = stacks.spec();
        change(spec);
        stacks.setSpec(spec);
    }
    int number(const std::string& name) const { return logic.trackNamed(name).number(); }

    std::shared_ptr<platform::MemoryWorkspace> workspace = std::make_shared<platform::MemoryWorkspace>();
    TempDir folder;
    std::filesystem::path project = folder / "Song.logicx";
    platform::SimulatedStacks stacks;
};

}  // namespace tavrel::test
