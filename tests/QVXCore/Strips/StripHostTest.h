#pragma once

// The simulated Logic with a session longer than its track list shows: the
// named tracks first, then "Track 9" … "Track 40", the inspector showing.

#include "QVXCore/Logic/SimulatedLogicTest.h"

#include "Platform/SimulatedLogic/SimulatedInspector.h"
#include "Platform/Workspace/MemoryWorkspace.h"

#include <string>
#include <vector>

namespace tavrel::test {

class StripHostTest : public SimulatedLogicTest {
public:
    void SetUp() override {
        logic.addTrack("Kick").inserts({"Channel EQ"});
        logic.addTrack("Snare");
        logic.addTrack("Lead Vocal").inserts({"Compressor"});
        logic.addTrack("Lead Vocal Double").inserts({"Pitch Correction", "Channel EQ"});
        logic.addTrack("Bass");
        logic.addTrack("Verb Bus").kind(platform::SimulatedTrackKind::aux);
        logic.addTrack("Synth").kind(platform::SimulatedTrackKind::instrument);
        logic.addTrack("Keys");
        for (int n = 9; n <= 40; ++n) logic.addTrack("Track " + std::to_string(n));
        logic.inspector().setInput("Verb Bus", "Bus 3");
        logic.inspector().show(true);
        platform::setWorkspace(workspace);
        logic.attach(*workspace);
        logic.install();
        select({"Snare"});
    }

    // The workspace goes before the base's tear-down quits the host.
    void TearDown() override {
        logic.quit();
        platform::resetWorkspace();
    }

    // Exactly these tracks selected.
    void select(const std::vector<std::string>& names) {
        for (int n = 1; n <= 40; ++n) logic.track(n).selected(false);
        for (const auto& name : names) logic.trackNamed(name).selected(true);
    }

    platform::SimulatedInspector inspector() { return logic.inspector(); }
    void spec(const std::function<void(platform::SimulatedInspector::Spec&)>& change) {
        auto s = inspector().spec();
        change(s);
        inspector().setSpec(s);
    }
    std::vector<std::string> insertsOf(const std::string& name) const {
        for (const auto& strip : logic.strips())
            if (strip.name == name) return strip.inserts;
        return {};
    }
    // Every click the host is sent is refused (nothing can be posted).
    void refuseClicks() { events->setRefusing(true); }
    double slept() const { return clock->slept().count(); }
    int32_t pid() const { return logic.pid(); }

    std::shared_ptr<platform::MemoryWorkspace> workspace = std::make_shared<platform::MemoryWorkspace>();
};

}  // namespace tavrel::test
