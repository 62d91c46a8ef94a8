#pragma once

// Live export drives against the simulated Live: our script on the stub of
// Live holds the set, the simulated Live's windows read and change it, and
// the export window renders real files on the manual clock.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "LiveFixtures.h"
#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/SimulatedLive/SimulatedLive.h"
#include "Platform/SimulatedLive/SimulatedLiveExport.h"
#include "Platform/System/Clock.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/LiveExport/LiveExportEnvironment.h"
#include "QVXCore/Logic/UserActivity.h"
#include "QVXCore/Support/Files.h"
#include "ScriptHost.h"

namespace tavrel::test {

// A Live set file of tracks, each with one arrangement clip ending at the
// given beat (0: no clip), at a tempo.
inline std::string setFile(const std::vector<std::pair<std::string, double>>& tracks, double tempo = 120) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Ableton><LiveSet><Tracks>";
    for (const auto& [name, end] : tracks) {
        xml += "<AudioTrack><Name><EffectiveName Value=\"" + name + "\"/></Name>";
        if (end > 0) xml += "<AudioClip Time=\"0\" Name=\"" + name + "\"><CurrentEnd Value=\"" + std::to_string(end) + "\"/></AudioClip>";
        xml += "</AudioTrack>";
    }
    xml += "</Tracks><MasterTrack><Tempo><Manual Value=\"" + std::to_string(tempo) +
           "\"/></Tempo></MasterTrack></LiveSet></Ableton>";
    return gzipped(xml);
}

class LiveExportDrive : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ScriptHost::pythonAvailable()) GTEST_SKIP() << "/usr/bin/python3 is not installed";
        platform::setWorkspace(workspace);
        platform::setWindowServer(windows);
        platform::setEventPoster(events);
        UserActivity::resetForTests();
        DriveStop::resetForTests();
        host.emplace();
        ASSERT_TRUE(host->ready()) << host->problem();
        if (const char* home = std::getenv("HOME")) savedHome = home;
        ::setenv("HOME", host->home().c_str(), 1);
        live.emplace(*ax, *windows, *events);
        live->attach(*workspace);
        live->install();
        live->setSetName("Song");
        exporting.emplace(*live, *workspace, platform::SimulatedLiveExport::Set{
            .read = [this] { return song(); },
            .load = [this](const std::string& path) { return host->load(path); },
        }, options());
        exporting->install();
    }
    void TearDown() override {
        exporting.reset();
        if (live) live->quit();
        platform::resetEventPoster();
        platform::resetWindowServer();
        platform::resetWorkspace();
        UserActivity::resetForTests();
        DriveStop::resetForTests();
        LiveExportEnvironment::setAACEncoderForTests({});
        if (savedHome) ::setenv("HOME", savedHome->c_str(), 1);
    }
    virtual platform::SimulatedLiveExport::Options options() { return {}; }

    platform::SimulatedLiveExport::Song song() {
        const auto state = host->state();
        platform::SimulatedLiveExport::Song s;
        for (const auto& t : state["tracks"])
            s.tracks.push_back({t["name"].get<std::string>(), t["solo"] == true, t["mute"] == true,
                                !t["arrangement"].empty(), t["group"].is_string() ? t["group"].get<std::string>() : ""});
        if (state["tempo"].is_number()) s.tempo = state["tempo"].get<double>();
        if (state["loop"].is_array() && state["loop"].size() == 3) {
            s.loopStart = state["loop"][0].get<double>();
            s.loopLength = state["loop"][1].get<double>();
        }
        return s;
    }
    std::filesystem::path writeSet(const std::string& name,
                                   const std::vector<std::pair<std::string, double>>& tracks) {
        const auto path = sets.path() / (name + ".als");
        EXPECT_TRUE(Files::writeAtomically(path, setFile(tracks)));
        return path;
    }

    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    std::shared_ptr<platform::MemoryWorkspace> workspace = std::make_shared<platform::MemoryWorkspace>();
    std::shared_ptr<platform::MemoryWindowServer> windows = std::make_shared<platform::MemoryWindowServer>();
    std::shared_ptr<platform::RecordingEventPoster> events = std::make_shared<platform::RecordingEventPoster>();
    std::optional<ScriptHost> host;
    std::optional<platform::SimulatedLive> live;
    std::optional<platform::SimulatedLiveExport> exporting;
    std::optional<std::string> savedHome;
    TempDir sets;
    TempDir out;
};

}  // namespace tavrel::test
