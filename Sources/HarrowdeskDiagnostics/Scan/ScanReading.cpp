// Reading the session: the entry points on the main thread, the Logic read
// on a background task, and storing what it gave back on the main thread.

#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

#include "QVXCore/DAW/OpenProjects.h"
#include "QVXCore/DAW/PermissionService.h"
#include "QVXCore/DAW/ProtectedPlaces.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/FolderMembers.h"
#include "QVXCore/Logic/FolderTree.h"
#include "QVXCore/Logic/SessionScanner.h"
#include "QVXCore/Projects/ProjectPreviewLoader.h"
#include "QVXCore/Support/SerialQueue.h"
#include "QVXCore/Support/Text.h"
#include "Sources/HarrowdeskDiagnostics/Scan/BackgroundTasks.h"
#include "Sources/HarrowdeskDiagnostics/Scan/OpenProjectsWatcher.h"
#include "Sources/HarrowdeskDiagnostics/Shell/ReturnToApp.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel::app {

namespace {

constexpr int logicReads = 5;

// "stack 7" or "stacks 3, 7".
std::string unreadStacks(const std::vector<int>& numbers) {
    return fmt::format("stack{} {} not read", numbers.size() > 1 ? "s" : "", fmt::join(numbers, ", "));
}

}  // namespace

void ScanViewModel::scan(bool afterChange) {
    const State& s = state_;
    if (s.sessionDAW == DAWKind::ableton && s.lastScan && s.lastScan->projectURL &&
        dawKindFromFile(*s.lastScan->projectURL) == DAWKind::ableton) {
        scanLiveSetFile(*s.lastScan->projectURL);
        return;
    }
    if (OpenProjects::runningApplication(DAWKind::proTools)) {
        if (s.sessionDAW == DAWKind::proTools || !PermissionService::runningLogic()) {
            startProToolsScan();
            return;
        }
    }
    if (s.isScanning) return;
    LogicReadInputs inputs;
    inputs.openFolders = s.openFoldersWhileScanning;
    inputs.keep = afterChange;
    if (afterChange && s.scan) inputs.previousRegions = s.scan->tracksWithRegions;
    inputs.previousContent = s.scan ? s.scan->contentFromDAW : false;
    inputs.wasActive = isActive_ ? isActive_() : false;
    update([](State& st) { st.isScanning = true; });
    std::weak_ptr<bool> alive = alive_;
    BackgroundTasks::run([this, alive, inputs] {
        if (alive.expired()) return;
        runLogicScan(inputs);
    });
}

void ScanViewModel::runLogicScan(LogicReadInputs inputs) {
    auto [read, membership] = readLogicSession(inputs);
    std::weak_ptr<bool> alive = alive_;
    auto store = [this, alive, read = std::move(read), membership = std::move(membership), keep = inputs.keep] {
        if (alive.expired()) return;
        storeLogicScan(read, membership, keep);
    };
    if (inputs.wasActive) {
        MainQueue::post([alive, store = std::move(store)]() mutable {
            if (alive.expired()) return;
            returnToApp([store = std::move(store)](bool) mutable { store(); });
        });
        return;
    }
    MainQueue::post(std::move(store));
}

std::pair<SessionScan, ScanViewModel::Membership> ScanViewModel::readLogicSession(const LogicReadInputs& inputs) {
    auto read = SessionScanner::scanUntilComplete(logicReads, inputs.openFolders, !inputs.keep,
                                                  [](bool openFolders, bool findUnused) {
                                                      return SessionScanner::scan(openFolders, findUnused, true);
                                                  });
    if (!read.complete && read.attempts > 1)
        read.warnings.insert(read.warnings.begin(),
                             fmt::format("Read {} times; the list still did not read completely.", read.attempts));
    if (inputs.previousRegions) {
        read.tracksWithRegions = *inputs.previousRegions;
        read.contentFromDAW = inputs.previousContent;
    }
    Membership membership;
    if (!read.failure) membership = readFolderMembers(read);
    return {std::move(read), std::move(membership)};
}

ScanViewModel::Membership ScanViewModel::readFolderMembers(SessionScan& read,
                                                           const FolderMemory::MembersSource& source) {
    const bool anOpenStack =
        std::ranges::any_of(read.tracks, [](const LiveTrack& t) { return t.isFolder && !t.wasCollapsed; });
    const auto logic = PermissionService::runningLogic();
    if (!anOpenStack || !logic) return {};

    AXTrackListSurface surface(logic->pid);
    int last = 0;
    for (const auto& track : read.tracks) last = std::max(last, track.trackNumber);
    std::optional<std::string> path;
    if (read.projectURL) path = ProtectedPlaces::standardised(read.projectURL->string());
    const auto answer = FolderMemory::members(surface, last, path, FolderMemory::layout(read.tracks), source);
    if (answer.problem) return {std::nullopt, answer.problem};

    FolderTree::ParentMap parents;
    std::set<int> shut;
    std::vector<int> numbers;
    for (const auto& track : read.tracks) {
        numbers.push_back(track.trackNumber);
        if (track.parentFolder) parents.emplace(track.trackNumber, *track.parentFolder);
        if (track.wasCollapsed) shut.insert(track.trackNumber);
    }
    const auto outside = FolderTree::visible(numbers, parents, shut);
    std::vector<int> unread;
    for (const auto& track : read.tracks)
        if (track.isFolder && !track.hidden && std::ranges::find(outside, track.trackNumber) != outside.end() &&
            !answer.members.contains(track.trackNumber))
            unread.push_back(track.trackNumber);
    if (!unread.empty()) return {std::nullopt, unreadStacks(unread)};

    const auto innermost = FolderTree::parents(answer.members);
    for (auto& track : read.tracks)
        if (auto it = innermost.find(track.trackNumber); it != innermost.end())
            track.parentFolder = std::max(it->second, track.parentFolder.value_or(it->second));
    return {answer.members, std::nullopt};
}

void ScanViewModel::storeLogicScan(SessionScan read, Membership membership, bool keep) {
    revealNamesAfterRead(state_.lastScan, read);
    const auto written = writtenNamesFor(read);
    update([&](State& s) {
        s.stackMembers = membership.error ? std::nullopt : membership.members;
        s.stackProblem.reset();
        if (membership.error)
            s.stackProblem = "Which tracks are in each folder could not be read (" + *membership.error +
                             "), so nothing is grouped.";
        s.bounceable.reset();
        s.isDemo = false;
        s.isSample = false;
        s.lastScan = read;
        s.scan = read;
        s.writtenNames = written;
    });
    refreshSuggestions();
    update([](State& s) { s.isScanning = false; });
    if (state_.afterScan) {
        auto action = std::move(state_.afterScan);
        update([](State& s) { s.afterScan = nullptr; });
        action();
    }
    loadSessionSummary(read.projectURL);
    refreshMissingPlugins();
    if (!(keep && !state_.audioAnalyses.empty())) findTrackAudio();
    if (state_.tidyBounce) findBounceableTracks();
}

void ScanViewModel::revealNamesAfterRead(const std::optional<SessionScan>& before, const SessionScan& after) {
    revealChangedNames(before, after);
}

void ScanViewModel::loadSessionSummary(const std::optional<std::filesystem::path>& projectURL) {
    if (!projectURL) {
        update([](State& s) { s.sessionSummary.reset(); });
        return;
    }
    // The project's own files give its tempo and key; they are read off the
    // main thread and kept only while that project is still the one shown.
    std::weak_ptr<bool> alive = alive_;
    BackgroundTasks::run([this, alive, project = *projectURL] {
        auto preview = ProjectPreviewLoader::load(project);
        MainQueue::post([this, alive, project, preview = std::move(preview)] {
            if (alive.expired()) return;
            if (!state_.scan || state_.scan->projectURL != project) return;
            update([&](State& s) {
                if (preview) s.sessionSummary = preview->summary;
                else s.sessionSummary.reset();
            });
        });
    });
}

void ScanViewModel::refreshMissingPlugins() {
    // The plug-in catalogue comes later; nothing to match yet.
}

void ScanViewModel::findTrackAudio() {
    // Tying audio files to tracks comes with listening.
}

void ScanViewModel::findBounceableTracks() {
    // Bounce planning comes with tidy.
}

void ScanViewModel::setSessionPart(SessionPart part) {
    update([part](State& s) { s.sessionPart = part; });
}

void ScanViewModel::scanWhatIsOpen(std::optional<DAWKind> daw) {
    if (state_.isScanning) return;
    OpenProjectsWatcher::shared().scanWhatIsOpen(*this, daw);
}

std::string ScanViewModel::liveStatusText() const {
    using Kind = LiveBridgeState::Kind;
    const auto& link = state_.liveBridge;
    if (state_.liveConnectMessage && link.kind != Kind::matching) return *state_.liveConnectMessage;
    switch (link.kind) {
    case Kind::unknown: return "Checking Live…";
    case Kind::notInstalled: return "Live isn't connected yet. Press set up: Tavrel connects it for you.";
    case Kind::notRunning:
        if (!OpenProjects::runningApplication(DAWKind::ableton))
            return "Live is closed. Press set up: Tavrel opens Live and connects it.";
        return "Live isn't using Tavrel's script yet. Press set up: Tavrel picks it in Live's settings for you.";
    case Kind::needsRestart:
        return "Live was open before Tavrel's script was there. Press set up: Tavrel restarts Live (it asks to "
               "save first) and connects it.";
    case Kind::matching: return "Connected to Live.";
    case Kind::differentSet: return link.text;
    }
    return {};
}

std::optional<std::string> ScanViewModel::liveBridgeNote() const {
    if (state_.sessionDAW != DAWKind::ableton || state_.liveBridge.kind == LiveBridgeState::Kind::matching)
        return std::nullopt;
    return liveStatusText();
}

std::optional<std::string> ScanViewModel::currentKey() const {
    // The music estimate after listening comes first once it exists.
    if (!state_.sessionSummary || !state_.sessionSummary->key) return std::nullopt;
    return Text::lowercased(*state_.sessionSummary->key);
}

}  // namespace tavrel::app
