// Live through Tavrel's script or its saved set: the link check and its
// re-checks, connecting the script, reading the set and renaming its tracks.

#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Live/AbletonLibrary.h"
#include "QVXCore/Live/AbletonNames.h"
#include "QVXCore/Live/LiveCommands.h"
#include "QVXCore/Live/RemoteScriptInstaller.h"
#include "QVXCore/LiveExport/LiveScriptTracks.h"
#include "QVXCore/Logic/FolderTree.h"
#include "QVXCore/Logic/LivePalette.h"
#include "QVXCore/Support/SerialQueue.h"
#include "Sources/HarrowdeskDiagnostics/Scan/BackgroundTasks.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainScheduler.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace tavrel::app {

namespace {

namespace fs = std::filesystem;

constexpr double ioLimit = 2;
constexpr double turnLimit = 15;
constexpr int linkTries = 8;
constexpr double linkPause = 0.5;
constexpr double recheckDelay = 3;
constexpr std::string_view liveBundle = "com.ableton.live";

double secondsSince(platform::MonoTime start) {
    return std::chrono::duration<double>(platform::clock().monotonicNow() - start).count();
}

std::optional<platform::WallTime> liveLaunchDate() {
    const auto running = platform::workspace().runningApplications();
    for (const auto& app : running)
        if (app.bundleIdentifier == liveBundle) {
            if (app.launchDate) return app.launchDate;
            break;
        }
    for (const auto& app : running)
        if (app.bundleIdentifier && app.bundleIdentifier->starts_with(liveBundle)) return app.launchDate;
    return std::nullopt;
}

// The failure as the run's sentences write it.
std::string plainFailure(const AbletonBridge::Failure& failure) {
    using Case = AbletonBridge::Failure::Case;
    switch (failure.kind) {
    case Case::refused: return "refused(" + quotedPlain(failure.text) + ")";
    case Case::live: return "live(" + quotedPlain(failure.text) + ")";
    case Case::notRunning: return "notRunning";
    case Case::timedOut: return "timedOut";
    case Case::malformed: return "malformed";
    }
    return {};
}

// Our script chosen in a Control Surface slot of Live's settings, then
// waited for on its bridge.
std::string connectInLive() {
    std::vector<std::string> lines;
    return LiveCommands::connect(lines).message();
}

}  // namespace

bool ScanViewModel::liveNeedsRestart() {
    const auto launched = liveLaunchDate();
    if (!launched) return false;
    std::error_code error;
    const auto manifest = RemoteScriptInstaller::installedFolder() / RemoteScriptInstaller::manifestFileName;
    const auto modified = fs::last_write_time(manifest, error);
    if (error) return false;
    const auto written = std::chrono::file_clock::to_sys(modified);
    return written > *launched;
}

// --- The link ---------------------------------------------------------------------

LiveBridgeState ScanViewModel::liveLinkState(const std::vector<std::string>& pageNames) {
    using Kind = LiveBridgeState::Kind;
    if (!RemoteScriptInstaller::isInstalled()) return {Kind::notInstalled, {}};
    const auto folder = AbletonBridge::directory();
    if (!AbletonBridge::isAvailable(folder)) return {liveNeedsRestart() ? Kind::needsRestart : Kind::notRunning, {}};
    for (int attempt = 0; attempt < linkTries; ++attempt) {
        if (attempt > 0) platform::clock().sleep(platform::Seconds(linkPause));
        auto bridge = AbletonBridge::connect(folder, ioLimit, turnLimit);
        if (!bridge) continue;
        auto tracks = (*bridge)->tracks();
        if (!tracks) continue;
        std::vector<std::string> names;
        for (const auto& track : *tracks) names.push_back(track.name);
        if (names == pageNames) return {Kind::matching, {}};
        return LiveBridgeState::differentSet(int(names.size()), int(pageNames.size()));
    }
    return {Kind::unknown, {}};
}

void ScanViewModel::checkOpenLiveSet() {
    if (state_.sessionDAW != DAWKind::ableton || state_.isSample) return;
    std::vector<std::string> names;
    if (state_.lastScan)
        for (const auto& track : state_.lastScan->tracks) names.push_back(track.name);
    std::weak_ptr<bool> alive = alive_;
    BackgroundTasks::run([this, alive, names] {
        auto link = liveLinkState(names);
        MainQueue::post([this, alive, link] {
            if (alive.expired()) return;
            update([&](State& s) { s.liveBridge = link; });
            if (link.kind == LiveBridgeState::Kind::unknown) scheduleLiveRecheck();
        });
    });
}

void ScanViewModel::scheduleLiveRecheck() {
    if (state_.sessionDAW != DAWKind::ableton || state_.isSample || state_.liveRecheckQueued) return;
    update([](State& s) { s.liveRecheckQueued = true; });
    std::weak_ptr<bool> alive = alive_;
    MainScheduler::after(platform::Seconds(recheckDelay), [this, alive] {
        if (alive.expired()) return;
        update([](State& s) { s.liveRecheckQueued = false; });
        if (state_.sessionDAW == DAWKind::ableton && state_.liveBridge.kind != LiveBridgeState::Kind::matching)
            checkOpenLiveSet();
    });
}

void ScanViewModel::connectLiveScript(bool install) {
    if (state_.isConnectingLive) return;
    update([](State& s) {
        s.isConnectingLive = true;
        s.liveConnectMessage.reset();
    });
    std::weak_ptr<bool> alive = alive_;
    auto connector = liveConnector_ ? liveConnector_ : LiveConnector(connectInLive);
    BackgroundTasks::run([this, alive, install, connector] {
        std::string message;
        bool installed = true;
        if (install) {
            const auto outcome = RemoteScriptInstaller::install(RemoteScriptInstaller::bundledFolder());
            if (!outcome.succeeded()) {
                installed = false;
                message = outcome.text();
            }
        }
        if (installed) message = connector();
        MainQueue::post([this, alive, message] {
            if (alive.expired()) return;
            update([&](State& s) {
                s.isConnectingLive = false;
                s.liveConnectMessage = message;
            });
            checkOpenLiveSet();
        });
    });
}

// --- Reading ----------------------------------------------------------------------

void ScanViewModel::scanLiveThroughScript(std::optional<fs::path> location, std::string name) {
    if (state_.isScanning) return;
    update([](State& s) { s.isScanning = true; });
    std::weak_ptr<bool> alive = alive_;
    BackgroundTasks::run([this, alive, location, name] {
        LiveScriptRead read;
        const auto start = platform::clock().monotonicNow();
        const auto folder = AbletonBridge::directory();
        if (AbletonBridge::isAvailable(folder))
            if (auto bridge = AbletonBridge::connect(folder, ioLimit, turnLimit)) {
                if (auto tracks = (*bridge)->tracks()) read.tracks = std::move(*tracks);
                if (auto song = (*bridge)->song()) read.song = std::move(*song);
                if ((*bridge)->scriptVersion().value_or(0) >= 11)
                    if (auto music = (*bridge)->music()) read.music = std::move(*music);
            }
        if (location) read.summary = AbletonLibrary::fullSummary(*location);
        read.startSeconds = secondsSince(start);
        MainQueue::post([this, alive, read = std::move(read), location, name]() mutable {
            if (alive.expired()) return;
            storeLiveSession(std::move(read), location, name);
        });
    });
}

void ScanViewModel::storeLiveSession(LiveScriptRead read, std::optional<fs::path> location, std::string name) {
    update([](State& s) { s.isScanning = false; });
    if (read.tracks) {
        auto rows = LiveScriptTracks::rows(*read.tracks);
        const int count = int(rows.size());
        SessionScan scan(std::move(rows), count, name, location, {}, "Tavrel's script in Live", true,
                         read.startSeconds, {}, std::nullopt);
        scan.tracksWithRegions = LiveScriptTracks::tracksWithClips(*read.tracks);
        auto summary = read.summary.value_or(ProjectSummary(fs::path("/" + name + ".als"), name,
                                                            platform::clock().now(), std::nullopt, std::nullopt,
                                                            std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                                            DAWKind::ableton));
        summary.trackCount = count;
        if (read.song && read.song->tempo) summary.tempo = read.song->tempo;
        if (read.song)
            if (auto key = LiveScriptTracks::keyName(*read.song)) summary.key = key;
        const auto written = writtenNamesFor(scan);
        update([&](State& s) {
            s.sessionDAW = DAWKind::ableton;
            s.nameReveal.reset();
            s.isDemo = false;
            s.isSample = false;
            s.keyWrite.reset();
            s.audioAnalyses.clear();
            s.trackAudio.clear();
            s.audioNote.reset();
            s.lastScan = scan;
            s.scan = scan;
            s.sessionSummary = summary;
            s.writtenNames = written;
        });
        refreshSuggestions();
        update([](State& s) { s.liveBridge = LiveBridgeState{}; });
        checkOpenLiveSet();
        return;
    }
    if (location && AbletonLibrary::cachedSet(*location)) {
        scanLiveSetFile(*location);
        return;
    }
    const std::string why = location ? " has changes in Live that are not saved, and Tavrel's script is not on in "
                                       "Live. "
                                     : " has not been saved yet, and Tavrel's script is not on in Live, so there is "
                                       "nothing to read. ";
    SessionScan failure({}, std::nullopt, name, location, {}, std::nullopt, false, read.startSeconds, {},
                        "\"" + name + "\"" + why +
                            "Save the set in Live, or turn the script on in Settings › Ableton Live.");
    update([&](State& s) {
        s.sessionDAW = DAWKind::ableton;
        s.scan = failure;
    });
}

void ScanViewModel::scanLiveSetFile(const fs::path& location) {
    if (state_.isScanning) return;
    update([](State& s) {
        s.isScanning = true;
        s.keyWrite.reset();
        s.audioAnalyses.clear();
        s.trackAudio.clear();
        s.audioNote.reset();
    });
    std::weak_ptr<bool> alive = alive_;
    BackgroundTasks::run([this, alive, location] {
        const auto start = platform::clock().monotonicNow();
        auto set = AbletonLibrary::cachedSet(location);
        auto summary = AbletonLibrary::fullSummary(location);
        const double elapsed = secondsSince(start);
        MainQueue::post([this, alive, set = std::move(set), location, elapsed, summary]() mutable {
            if (alive.expired()) return;
            storeLiveSetFile(std::move(set), location, elapsed, std::move(summary));
        });
    });
}

LiveTrack ScanViewModel::liveTrack(int position, const AbletonTrack& track, const std::map<int, int>& parents) {
    const bool group = track.kind == AbletonTrack::Kind::group;
    LiveTrack row(position + 1, track.name, group, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    if (track.colorIndex) row.color = AbletonPalette::colour(static_cast<int>(*track.colorIndex));
    if (const auto it = parents.find(row.trackNumber); it != parents.end()) row.parentFolder = it->second;
    row.wasCollapsed = group && track.unfolded == false;
    return row;
}

std::vector<LiveTrack> ScanViewModel::liveTracks(const AbletonSet& set) {
    const auto tracks = set.tracksWithoutReturns();
    std::vector<FolderTree::Entry> entries;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        FolderTree::Entry entry{int(i) + 1, std::to_string(tracks[i].id), std::nullopt};
        if (tracks[i].groupId) entry.parentIdentifier = std::to_string(*tracks[i].groupId);
        entries.push_back(entry);
    }
    const auto parents = FolderTree::parentsByIdentifier(entries);
    std::vector<LiveTrack> rows;
    for (std::size_t i = 0; i < tracks.size(); ++i) rows.push_back(liveTrack(int(i), tracks[i], parents));
    return rows;
}

void ScanViewModel::storeLiveSetFile(std::optional<AbletonSet> set, const fs::path& location, double startSeconds,
                                     std::optional<ProjectSummary> summary) {
    update([](State& s) {
        s.isScanning = false;
        s.sessionDAW = DAWKind::ableton;
    });
    const auto name = location.stem().string();
    if (!set) {
        SessionScan failure({}, std::nullopt, name, location, {}, std::nullopt, false, startSeconds, {},
                            "That Live set could not be read.");
        update([&](State& s) { s.scan = failure; });
        return;
    }
    auto rows = liveTracks(*set);
    const int count = int(rows.size());
    SessionScan scan(std::move(rows), count, name, location, {}, "Ableton Live set file", true, startSeconds, {},
                     std::nullopt);
    const auto tracks = set->tracksWithoutReturns();
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].kind == AbletonTrack::Kind::midi || !tracks[i].samples.empty())
            scan.tracksWithRegions.insert(int(i) + 1);
    const auto written = writtenNamesFor(scan);
    update([&](State& s) {
        s.nameReveal.reset();
        s.isDemo = false;
        s.isSample = false;
        s.lastScan = scan;
        s.scan = scan;
        s.sessionSummary = summary;
        s.writtenNames = written;
    });
    refreshSuggestions();
    // Tying the set's samples to tracks comes with listening.
    update([](State& s) { s.liveBridge = LiveBridgeState{}; });
    checkOpenLiveSet();
}

// --- Renames ----------------------------------------------------------------------

bool ScanViewModel::applyNamesInLive(RenameDone done) {
    if (state_.isApplying || state_.liveBridge.kind != LiveBridgeState::Kind::matching) return false;
    auto requests = renamePlan();
    if (requests.empty()) return false;
    std::optional<std::string> project = state_.scan ? state_.scan->projectName : std::nullopt;
    const int total = static_cast<int>(requests.size());
    const bool nameClips = state_.nameRegionsAfterTracks;
    update([total](State& s) {
        s.isApplying = true;
        s.applyProgress = Progress{0, total};
        s.lastRun.reset();
    });
    std::weak_ptr<bool> alive = alive_;
    BackgroundTasks::run(
        [this, alive, requests = std::move(requests), project, nameClips, done = std::move(done)]() mutable {
            if (alive.expired()) return;
            renameInLive(std::move(requests), std::move(project), nameClips, std::move(done));
        });
    return true;
}

void ScanViewModel::renameInLive(std::vector<RenameRequest> requests, std::optional<std::string> project,
                                 bool nameClips, RenameDone done) {
    using Result = RenameOutcome::Result;
    const DriveStop::Drive drive;
    const auto start = platform::clock().monotonicNow();
    const int total = static_cast<int>(requests.size());
    std::weak_ptr<bool> alive = alive_;
    std::vector<RenameOutcome> outcomes;
    bool halted = false;
    std::optional<std::string> haltReason;
    std::int64_t clipsNamed = 0;
    std::vector<int> clipsNotAllNamed;
    std::size_t handled = 0;

    auto audit = [&](int track, std::string before, std::string after, bool verified, std::string note) {
        AuditEntry entry;
        entry.timestamp = platform::clock().now();
        entry.projectName = project;
        entry.trackNumber = track;
        entry.before = std::move(before);
        entry.after = std::move(after);
        entry.verified = verified;
        entry.note = std::move(note);
        auditLog_->append(entry);
    };

    {
        auto bridge = AbletonBridge::connect(AbletonBridge::directory(), ioLimit, turnLimit);
        if (!bridge) {
            halted = true;
            haltReason = "Live could not be reached through Tavrel's script: " + plainFailure(bridge.error()) +
                         ". Nothing was renamed.";
        } else if (!requests.empty() && DriveStop::wasPressed()) {
            halted = true;
            haltReason = std::string(DriveStop::message);
        } else {
            for (const auto& request : requests) {
                MainQueue::post([this, alive, handled, total] {
                    if (alive.expired()) return;
                    update([&](State& s) { s.applyProgress = Progress{int(handled), total}; });
                });
                const auto began = platform::clock().monotonicNow();
                const auto index = request.trackNumber - 1;
                const auto readBack = (*bridge)->renameTrack(index, request.expectedCurrentName, request.newName);
                Result result = Result::renamed();
                std::optional<std::string> after;
                if (!readBack) {
                    result = Result::refused(plainFailure(readBack.error()));
                } else {
                    after = *readBack;
                    if (*readBack != AbletonNames::numbered(request.newName, request.trackNumber))
                        result = Result::failedVerification(request.newName, *readBack);
                }
                RenameOutcome outcome{request, result, request.expectedCurrentName, after, secondsSince(began)};
                outcome.readBack = result.kind == Result::Kind::renamed;
                outcomes.push_back(outcome);
                const bool ok = result.kind == Result::Kind::renamed;
                audit(request.trackNumber, request.expectedCurrentName,
                      after.value_or(std::string(AuditEntry::unchanged)), ok,
                      ok ? std::string("Ableton Live") : "Ableton Live: " + plainForm(result));
                if (ok && nameClips) {
                    const auto clipName = after.value_or(request.newName);
                    const auto clips = (*bridge)->nameClips(index, clipName, clipName);
                    const bool allNamed =
                        clips && std::ranges::all_of(*clips, [&](const AbletonBridge::Clip& c) { return c.name == clipName; });
                    const std::size_t listed = clips ? clips->size() : 0;
                    audit(request.trackNumber, "(clips)", clipName, allNamed,
                          fmt::format("Ableton Live: {} clip(s) named after the track", listed));
                    if (allNamed) clipsNamed += static_cast<std::int64_t>(listed);
                    else clipsNotAllNamed.push_back(request.trackNumber);
                }
                ++handled;
                if (handled < requests.size() && DriveStop::wasPressed()) {
                    halted = true;
                    haltReason = std::string(DriveStop::message);
                    break;
                }
            }
        }
    }  // the bridge closes here

    std::vector<RenameRequest> notAttempted(requests.begin() + static_cast<std::ptrdiff_t>(handled), requests.end());
    const auto applied = std::ranges::count_if(outcomes, [](const RenameOutcome& o) { return o.succeeded(); });
    RenameRun run(outcomes, applied, halted, haltReason, notAttempted, secondsSince(start));
    run.triedTwice = true;
    if (nameClips) run.notes.push_back(fmt::format("Named {} clip(s) after their track, each read back.", clipsNamed));
    if (!clipsNotAllNamed.empty())
        run.notes.push_back(fmt::format("Track(s) {} were renamed, but their clips were not all named after them.",
                                        fmt::join(clipsNotAllNamed, ", ")));

    MainQueue::post([this, alive, run, done = std::move(done)] {
        if (alive.expired()) return;
        finishRenameRun(run, "Renamed in Live — save the set in Live to keep the names.");
        if (done) done(run);
    });
}

}  // namespace tavrel::app
