#pragma once

// A simulated Logic session longer than the screen, saved in a project folder
// on disk, whose tracks play tones that bounce into real files.

#include "Platform/SimulatedLogic/SimulatedBounces.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ProjectSafety.h"
#include "QVXCore/StemExport/StemVerifier.h"
#include "TestSupport/TestSupport.h"

#include "QVXCore/Logic/SimulatedLogicTest.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tavrel::test {

class BounceHostTest : public SimulatedLogicTest {
protected:
    BounceHostTest() {
        StemVerifier::resetCacheForTests();
        std::filesystem::create_directories(project);
        for (int i = 1; i <= 13; ++i) logic.addTrack(fmt::format("T{}", i)).kind(platform::SimulatedTrackKind::instrument);
        for (const char* name : {"Lead", "Bass", "Keys"})
            logic.addTrack(name).kind(platform::SimulatedTrackKind::instrument).regions(2);
        logic.setVisibleRows(6);
        logic.setProjectName("Song");
        logic.setProjectPath(project.string());
        logic.setEdited(false);
        bounces = logic.bounces();
        // Listed as running, as Logic is: renaming types only into a running Logic.
        platform::setWorkspace(workspace);
        logic.attach(*workspace);
        logic.install();
    }
    ~BounceHostTest() override {
        logic.quit();
        platform::resetWorkspace();
    }

    // Runs once the first whole-list read has put the list back at the top:
    // after the run read the session, before it works on a track.
    // The run's own reads come back to the top `returns` times first.
    static constexpr int readsBeforeTheTracks = 3;
    void atReadEnd(std::function<void()> change, int returns = readsBeforeTheTracks) {
        logic.onScroll([this, change = std::move(change), returns, down = false, seen = 0]() mutable {
            if (seen >= returns) return;
            if (logic.scrollPosition() > 0) {
                down = true;
            } else if (down) {
                down = false;
                if (++seen == returns) change();
            }
        });
    }

    std::filesystem::path file(const std::string& relative) const { return project / relative; }

    std::shared_ptr<platform::MemoryWorkspace> workspace = std::make_shared<platform::MemoryWorkspace>();
    TempDir folder;
    std::filesystem::path project = folder / "Song.logicx";
    platform::SimulatedBounces bounces;
};

}  // namespace tavrel::test
