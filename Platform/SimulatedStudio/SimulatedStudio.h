#pragma once

// The Linux build's DAW layer: the in-memory accessibility system, window
// server, event poster and workspace installed as the process's services,
// and the simulated DAWs running in them with their demonstration sessions.
// Nothing of the user's home is touched beyond the sandbox folder the
// projects are saved in. The process clock must schedule jobs (a
// RunningClock in the program, a ManualClock in tests).
//
//   SimulatedStudio studio(dataFolder / "Simulated DAWs", {.logic = demo});
//   studio.install();          // services in place, Logic running
//   studio.quitLogic();        // Logic Pro quits; startLogic() starts it again
//   studio.startLive();        // Live under our script, when the studio has a Live session

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "Platform/Workspace/MemoryWorkspace.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::platform {

// A session a simulated DAW opens with.
struct StudioSession {
    struct Track {
        std::string name;
        bool folder = false;
        std::optional<uint32_t> colour{};  // 0xRRGGBB
        std::optional<int> parent{};       // the track number of its folder
        bool regions = false;
        // Live: an audio track (else MIDI), its colour index in Live's
        // palette, whether its group shows its members, and the names of its
        // arrangement clips (none given: one named after the track).
        bool audio = false;
        std::optional<int> colourIndex{};
        bool unfolded = true;
        std::vector<std::string> clips{};
    };
    std::string projectName;
    std::vector<Track> tracks;  // numbered from 1 in this order
    double tempo = 120;
    std::string key = "C major";  // as the project file writes it
    // Logic's colour window swatches (0xRRGGBB, in swatch order); Logic's
    // own colour table when empty.
    std::vector<uint32_t> colourPalette;
};

class SimulatedProTools;
class SimulatedLive;
class LiveScriptProcess;

// How the studio runs Live: the set it opens, and the sandbox it keeps
// Live's home-relative folders in (its preferences and log, its User
// Library with our script, our script's bridge).
struct StudioLive {
    StudioSession set;
    std::filesystem::path home;
    // The stub of Live's object model (the folder of run_script.py).
    std::filesystem::path stub;
    // Puts our script in the User Library under `home` and gives the Remote
    // Scripts folder holding it; none when it cannot.
    std::function<std::optional<std::filesystem::path>()> installScript{};
    std::string version = "12.1.5";
    std::string python = "/usr/bin/python3";
};

class SimulatedStudio {
public:
    struct Sessions {
        StudioSession logic;
        // The session Pro Tools opens with; none: the studio has no Pro Tools.
        std::optional<StudioSession> proTools{};
        // Where Pro Tools' scripting service listens on 127.0.0.1; 0: a free port.
        std::uint16_t proToolsPort = 31416;
        // Live with its set; none: the studio has no Live.
        std::optional<StudioLive> live{};
    };
    // This application as the workspace lists it.
    static constexpr std::string_view selfBundleIdentifier = "org.tavrel.app";
    static constexpr int32_t logicPid = 4242;
    static constexpr int32_t proToolsPid = 4343;
    static constexpr int32_t livePid = 4545;
    static constexpr std::string_view liveBundleIdentifier = "com.ableton.live";

    // `folder` holds the projects the simulated DAWs save and open.
    SimulatedStudio(std::filesystem::path folder, Sessions sessions);
    ~SimulatedStudio();
    SimulatedStudio(const SimulatedStudio&) = delete;
    SimulatedStudio& operator=(const SimulatedStudio&) = delete;

    // Makes the in-memory services the process's, accessibility granted and
    // this application listed and active, then starts Logic.
    void install();
    // Starts Logic Pro with its demonstration session, saved anew; nothing
    // when it runs.
    void startLogic();
    // Logic Pro quits; nothing when it does not run.
    void quitLogic();
    bool logicRunning() const;
    // The running Logic; null when it does not run.
    SimulatedLogic* logic() const;

    // Starts Pro Tools 2025.10 with its session saved (a backup beside it)
    // and its scripting service listening; nothing when it runs or the
    // studio has no Pro Tools session. Built with the simulated Pro Tools'
    // gRPC front: callers link SimulatedProToolsServer. Throws
    // std::runtime_error when the port cannot be listened on.
    void startProTools();
    // Pro Tools quits; nothing when it does not run.
    void quitProTools();
    bool proToolsRunning() const;
    // The running Pro Tools; null when it does not run.
    SimulatedProTools* proTools() const;
    // The port its scripting service listens on; 0 when it does not run.
    std::uint16_t proToolsPort() const;
    // "<name>/<name>.ptx" in the folder; none without a Pro Tools session.
    std::optional<std::filesystem::path> proToolsSessionFile() const;

    // Starts Live: the set saved in the sandbox, our script installed in its
    // User Library and run under python3 on the stub with that set, Live
    // listed as running with its window titled with the set, and the lines
    // Live logs on starting and loading the set written to its log. Nothing
    // when it runs or the studio has no Live. Throws std::runtime_error,
    // saying why, when the script does not start.
    void startLive();
    // Live quits: the script lets go, its process is reaped.
    void quitLive();
    bool liveRunning() const;
    // The running Live's window and its script's process; null when Live
    // does not run.
    SimulatedLive* live() const;
    LiveScriptProcess* liveScript() const;
    // "<name> Project/<name>.als" in the folder; none without Live.
    std::optional<std::filesystem::path> liveSetFile() const;
    // "Library/Preferences/Ableton/Live <version>/Log.txt" in Live's home;
    // none without Live.
    std::optional<std::filesystem::path> liveLogFile() const;
    // "<name> [<name> Project] - Ableton Live 12 Suite"
    static std::string liveWindowTitle(const std::string& setName);

    // Writes a Live set file (gzip-compressed XML, Live 12) with the set's
    // tracks, groups, colours, clips and tempo; false when it cannot.
    static bool saveLiveSet(const std::filesystem::path& file, const StudioSession& set);

    // Where Logic's project is saved: "<name>.logicx" in the folder.
    std::filesystem::path logicProjectFile() const;
    const std::filesystem::path& folder() const { return folder_; }
    MemoryWorkspace& workspace() const { return *workspace_; }
    MemoryAXSystem& accessibility() const { return *ax_; }

    // Logic's colour table (slot 0, then 1...96), what its colour window
    // shows unless the session gives other swatches.
    static const std::vector<uint32_t>& logicColourTable();

    // Writes the project bundle with what a scan reads of it (the track
    // count, tempo and key); false when it cannot be written.
    static bool saveProject(const std::filesystem::path& bundle, const StudioSession& session);

private:
    std::filesystem::path folder_;
    Sessions sessions_;
    std::shared_ptr<MemoryAXSystem> ax_;
    std::shared_ptr<MemoryWindowServer> windows_;
    std::shared_ptr<RecordingEventPoster> events_;
    std::shared_ptr<MemoryWorkspace> workspace_;
    mutable std::mutex mutex_;
    std::unique_ptr<SimulatedLogic> logic_;
    std::vector<std::unique_ptr<SimulatedLogic>> retired_;
    std::unique_ptr<SimulatedProTools> proTools_;
    std::shared_ptr<void> proToolsServer_;  // the gRPC front, torn down before proTools_
    std::uint16_t proToolsPort_ = 0;
    std::shared_ptr<RecordingEventPoster> liveEvents_;  // Live's window takes no events from Logic's poster
    std::shared_ptr<LiveScriptProcess> liveScript_;  // shared with the window's reads of the set
    std::unique_ptr<SimulatedLive> live_;
    std::vector<std::unique_ptr<SimulatedLive>> retiredLive_;
    bool installed_ = false;
};

}  // namespace tavrel::platform
