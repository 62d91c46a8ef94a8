#include "Platform/SimulatedStudio/SimulatedStudio.h"
#include "Platform/SimulatedLogic/SimulatedStacks.h"
#include "Platform/SimulatedLive/LiveScriptProcess.h"
#include "Platform/SimulatedLive/SimulatedLive.h"

#include "Platform/Accessibility/AXSystem.h"
#include "Platform/System/FileWriting.h"
#include "Platform/SimulatedProTools/SimulatedProTools.h"
#include "Platform/WindowServer/WindowServer.h"
#include "Platform/Workspace/Workspace.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <system_error>
#include <unistd.h>

namespace tavrel::platform {

namespace {

namespace fs = std::filesystem;

// "C major" → tonic "C", gender "major"; Logic's key signature display
// writes the gender with a capital.
std::pair<std::string, std::string> splitKey(const std::string& key) {
    const auto space = key.find(' ');
    if (space == std::string::npos) return {key, "major"};
    return {key.substr(0, space), key.substr(space + 1)};
}

}  // namespace

SimulatedStudio::SimulatedStudio(fs::path folder, Sessions sessions)
    : folder_(std::move(folder)),
      sessions_(std::move(sessions)),
      ax_(std::make_shared<MemoryAXSystem>()),
      windows_(std::make_shared<MemoryWindowServer>()),
      events_(std::make_shared<RecordingEventPoster>()),
      workspace_(std::make_shared<MemoryWorkspace>()) {}

SimulatedStudio::~SimulatedStudio() {
    quitLive();
    quitLogic();
    quitProTools();
    if (!installed_) return;
    // Services replaced meanwhile are not ours to reset.
    resetEventPoster();
    resetWindowServer();
    resetWorkspace();
    resetAccessibility();
}

void SimulatedStudio::install() {
    if (installed_) return;
    installed_ = true;
    ax_->setTrusted(true);
    windows_->setPermission(true);
    setAccessibility(ax_);
    setWindowServer(windows_);
    setEventPoster(events_);
    setWorkspace(workspace_);
    RunningApplication self;
    self.pid = static_cast<int32_t>(::getpid());
    self.bundleIdentifier = std::string(selfBundleIdentifier);
    self.localizedName = "Tavrel";
    workspace_->add(self);
    workspace_->activate(self.pid);
    startLogic();
}

fs::path SimulatedStudio::logicProjectFile() const { return folder_ / (sessions_.logic.projectName + ".logicx"); }

bool SimulatedStudio::saveProject(const fs::path& bundle, const StudioSession& session) {
    const auto [tonic, gender] = splitKey(session.key);
    const auto metadata = fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<plist version=\"1.0\"><dict>"
        "<key>NumberOfTracks</key><integer>{}</integer>"
        "<key>BeatsPerMinute</key><real>{}</real>"
        "<key>SongKey</key><string>{}</string>"
        "<key>SongGenderKey</key><string>{}</string>"
        "<key>SampleRate</key><integer>44100</integer>"
        "</dict></plist>\n",
        session.tracks.size(), session.tempo, xmlEscaped(tonic), xmlEscaped(gender));
    std::error_code error;
    fs::create_directories(bundle / "Resources", error);
    return replaceFile(bundle / "Alternatives" / "000" / "MetaData.plist", metadata);
}

void SimulatedStudio::startLogic() {
    std::lock_guard lock(mutex_);
    if (logic_) return;
    const auto& session = sessions_.logic;
    const auto bundle = logicProjectFile();
    saveProject(bundle, session);

    auto logic = std::make_unique<SimulatedLogic>(*ax_, *windows_, *events_, logicPid);
    std::map<int, SimulatedTrack> stacks;
    int number = 0;
    for (const auto& track : session.tracks) {
        ++number;
        SimulatedTrack added;
        const auto holder = track.parent ? stacks.find(*track.parent) : stacks.end();
        if (holder != stacks.end())
            added = track.folder ? holder->second.addStack(track.name) : holder->second.addTrack(track.name);
        else
            added = track.folder ? logic->addStack(track.name) : logic->addTrack(track.name);
        if (track.colour) added.colour(*track.colour);
        if (track.regions) added.regions(1);
        if (track.folder) stacks.emplace(number, added);
    }
    for (auto& [n, stack] : stacks) stack.open(true);
    auto [tonic, gender] = splitKey(session.key);
    if (!gender.empty()) gender[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(gender[0])));
    logic->setKeySignature({.value = tonic + " " + gender});
    logic->setProjectName(session.projectName);
    logic->setProjectPath(bundle.string());
    logic->setVisibleRows(12);
    logic->setColourWindow({.palette = session.colourPalette.empty() ? logicColourTable() : session.colourPalette});
    (void)logic->stacks();  // Track › Create Track Stack with its dialog
    logic->attach(*workspace_);
    logic->install();
    logic_ = std::move(logic);
}

void SimulatedStudio::quitLogic() {
    std::unique_ptr<SimulatedLogic> gone;
    {
        std::lock_guard lock(mutex_);
        gone = std::move(logic_);
    }
    if (!gone) return;
    gone->quit();
    // A scan still reading it holds its elements; the host outlives them.
    std::lock_guard lock(mutex_);
    retired_.push_back(std::move(gone));
}

bool SimulatedStudio::logicRunning() const {
    std::lock_guard lock(mutex_);
    return logic_ != nullptr;
}

SimulatedLogic* SimulatedStudio::logic() const {
    std::lock_guard lock(mutex_);
    return logic_.get();
}

void SimulatedStudio::quitProTools() {
    std::shared_ptr<void> server;
    std::unique_ptr<SimulatedProTools> gone;
    {
        std::lock_guard lock(mutex_);
        server = std::move(proToolsServer_);
        gone = std::move(proTools_);
        proToolsPort_ = 0;
    }
    if (!gone) return;
    workspace_->remove(proToolsPid);
    // The service stops answering before the session it serves goes.
    server.reset();
    gone.reset();
}

bool SimulatedStudio::proToolsRunning() const {
    std::lock_guard lock(mutex_);
    return proTools_ != nullptr;
}

SimulatedProTools* SimulatedStudio::proTools() const {
    std::lock_guard lock(mutex_);
    return proTools_.get();
}

std::uint16_t SimulatedStudio::proToolsPort() const {
    std::lock_guard lock(mutex_);
    return proToolsPort_;
}

std::optional<fs::path> SimulatedStudio::proToolsSessionFile() const {
    if (!sessions_.proTools) return std::nullopt;
    const auto& name = sessions_.proTools->projectName;
    return folder_ / name / (name + ".ptx");
}

}  // namespace tavrel::platform
