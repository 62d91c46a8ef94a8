#include "QVXCore/Logic/SessionScanner.h"

#include "Platform/System/Clock.h"
#include "Platform/WindowServer/WindowServer.h"
#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Audio/TrackAudioLocator.h"
#include "QVXCore/DAW/PermissionService.h"
#include "QVXCore/DAW/ProtectedPlaces.h"
#include "QVXCore/Diagnostics/Redactor.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/FolderTree.h"
#include "QVXCore/Logic/LogicDocument.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Logic/UserActivity.h"
#include "QVXCore/Organise/Stopwatch.h"
#include "QVXCore/Projects/ProjectBundleLocator.h"
#include "QVXCore/Projects/ProjectBundleReader.h"
#include "QVXCore/Support/SerialQueue.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <system_error>
#include <unistd.h>

namespace tavrel::SessionScanner {

namespace fs = std::filesystem;
using platform::MonoTime;
using platform::Seconds;

namespace {

constexpr std::string_view notRunning = "Logic Pro is not running.";
constexpr std::string_view notTrusted = "Accessibility permission has not been granted to this app.";
constexpr std::string_view screenLocked =
    "The Mac is locked, so Logic cannot be brought forward. Unlock it and try again. Nothing was changed.";
constexpr std::string_view unreachable =
    "Logic's project window could not be reached. If Logic is in full screen on another desktop, switch to it and "
    "try again. Nothing was changed.";
constexpr std::string_view noProjectWindow =
    "Logic has no project window the Accessibility API can see, on this desktop or any other. Open a project in "
    "Logic.";
constexpr std::string_view noTrackList =
    "Could not find Logic's track list in the accessibility tree. Run the diagnostics report and send it in \u2014 "
    "the layout of this Logic version is not one this build recognises.";
constexpr std::string_view listChanged =
    "The track list changed while it was being read, so nothing from this scan is used. Scan again once nothing in "
    "Logic is moving.";
constexpr std::string_view noRows = "The track list was found but contains no readable rows.";
constexpr std::string_view notTrackHeaders =
    "The rows found do not look like track headers. Refusing to present them as tracks.";
constexpr std::string_view notConfirmed =
    "Could not confirm which project Logic has open, so the total track count is unknown and coverage cannot be "
    "stated.";
constexpr std::string_view onlyPart = "Only part of the track list could be read.";
constexpr std::string_view scrollNotRestored =
    "The track list's scroll position could not be put back. Scroll it yourself; nothing else changed.";
constexpr std::string_view foldersNotClosed =
    "Some folders opened for the scan could not be closed again. Close them in Logic; nothing else was changed.";
constexpr std::string_view escSentence = "Stopped: you pressed Esc. The track list may not be complete.";

MonoTime now() { return platform::clock().monotonicNow(); }

double secondsSince(MonoTime start) { return std::chrono::duration<double>(now() - start).count(); }

SessionScan failed(std::string_view sentence, MonoTime start) {
    return SessionScan({}, std::nullopt, std::nullopt, std::nullopt, {}, std::nullopt, false, secondsSince(start), {},
                       std::string(sentence));
}

// The application in front when the scan began, by process id.
std::optional<int32_t> frontmostApplication() {
    for (const auto& application : platform::workspace().runningApplications())
        if (application.active) return application.pid;
    return std::nullopt;
}

// Only when the scan took the focus from this application does it hand it
// back. Off the main thread the activation is posted and not waited for, so
// a worker never blocks on the main thread.
void giveFocusBack(bool broughtForward, std::optional<int32_t> frontmost) {
    const int32_t self = static_cast<int32_t>(::getpid());
    if (!broughtForward || frontmost != self) return;
    if (UserActivity::isMainThread()) {
        platform::workspace().activate(self);
        return;
    }
    MainQueue::post([self] { platform::workspace().activate(self); });
}

bool fileExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

std::optional<int> narrowed(std::optional<int64_t> count) {
    if (!count || *count < 0 || *count > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(*count);
}

template <class Container>
bool holds(const Container& numbers, int number) {
    return std::ranges::find(numbers, number) != numbers.end();
}

}  // namespace

Project locateProject(int32_t pid, const platform::AXElement& mainWindow) {
    const auto title = AXSafe::string(mainWindow, "AXTitle");
    const auto state = LogicDocument::stateOfWindow(mainWindow);

    std::optional<LocatedProject> located;
    if (state.url && fileExists(*state.url))
        located = LocatedProject{*state.url, LocatedProject::Source::windowDocument};
    else
        located = ProjectBundleLocator::locate(pid, title, ProjectBundleLocator::searchRoots());

    Project project;
    if (!located || !located->isConfirmed()) return project;
    project.confirmed = true;
    project.url = located->url;
    auto named = located->url;
    if (!named.has_filename()) named = named.parent_path();
    project.name = named.stem().string();

    const auto start = now();
    // Names stay plain: nothing of this read leaves the scan.
    const auto info = ProjectBundleReader::read(located->url, Redactor(Redactor::newSalt(), true));
    Stopwatch::record(projectFileStep, start);
    if (info) project.trackCount = narrowed(info->numberOfTracks);
    return project;
}

void askWhichAreUnused(TrackListSurface& surface, const std::vector<ListRow>& rows, bool findUnused, int32_t pid,
                       Content& content) {
    if (!findUnused) return;
    std::set<int> headerNumbers;
    if (const auto header = TrackSelection::tracksHeader(pid))
        for (const auto& row : TrackSelection::trackHeaders(*header)) headerNumbers.insert(row.number);
    // The surface is needed only when some row read is not among the header
    // rows Logic holds now.
    const bool allOnHand =
        std::ranges::all_of(rows, [&](const ListRow& row) { return headerNumbers.contains(row.number); });
    TrackSelection::Selection before;
    for (const auto& row : rows)
        if (row.selected == true) before.insert(row.number);

    const auto start = now();
    const auto pick = TrackSelection::selectTracks("Unused", pid, allOnHand ? nullptr : &surface, before);
    Stopwatch::record(unusedStep, start);

    // A pick Logic did not give is unknown, never "nothing is unused".
    content.unusedAnswer = pick.answer();
    if (!pick.restored && !pick.sentence.empty()) content.selectionNotRestored = pick.sentence;
    if (!content.unusedAnswer)
        for (const auto& [number, names] : TrackAudioLocator::regionsByTrack(pid)) content.regionsFallback.insert(number);
}

std::vector<LiveTrack> liveTracks(const TrackListReader::Result& reading) {
    auto rows = reading.rows;
    std::ranges::stable_sort(rows, {}, &ListRow::number);
    const auto parents = FolderTree::parents(reading.folderContents);
    std::vector<LiveTrack> tracks;
    tracks.reserve(rows.size());
    for (const auto& row : rows) {
        LiveTrack track(row.number, row.name, row.isFolder, holds(reading.collapsedFolders, row.number), row.muted,
                        row.soloed, row.recordEnabled, row.hasFocus);
        track.hidden = holds(reading.hiddenNumbers, row.number);
        track.color = row.color;
        if (const auto parent = parents.find(row.number); parent != parents.end()) track.parentFolder = parent->second;
        track.wasCollapsed = row.isFolder && (holds(reading.collapsedFolders, row.number) ||
                                              holds(reading.opened, row.number) || holds(reading.recalled, row.number));
        tracks.push_back(std::move(track));
    }
    return tracks;
}

bool looksLikeTrackHeaders(const std::vector<LiveTrack>& tracks) {
    if (tracks.empty()) return false;
    const auto readable = std::ranges::count_if(tracks, [](const LiveTrack& t) {
        return !t.name.empty() && (t.muted.has_value() || t.soloed.has_value());
    });
    return static_cast<double>(readable) / static_cast<double>(tracks.size()) >= trackHeaderShare;
}

SessionScan fromReading(const TrackListReader::Result& reading, const Project& project,
                        std::vector<std::string> startWarnings, bool openFolders, const Content& content,
                        const std::optional<std::string>& memoryKey, double elapsedSeconds) {
    auto tracks = liveTracks(reading);
    const auto trackCount = static_cast<long long>(tracks.size());

    // Which tracks hold content: Logic's own answer when it gave one (a
    // stack never holds regions of its own), else the regions in view.
    std::set<int> withContent;
    bool contentFromDAW = false;
    if (content.unusedAnswer) {
        for (const auto& track : tracks)
            if (!track.isFolder && !content.unusedAnswer->contains(track.trackNumber))
                withContent.insert(track.trackNumber);
        contentFromDAW = true;
    } else {
        withContent = content.regionsFallback;
    }

    // Members recalled from the folder memory were never shown to Logic's
    // question; what the memory knew about them stands in.
    if (memoryKey) {
        std::set<int> recalledMembers;
        for (int stack : reading.recalled)
            if (const auto it = reading.folderContents.find(stack); it != reading.folderContents.end())
                recalledMembers.insert(it->second.begin(), it->second.end());
        if (!recalledMembers.empty()) {
            const auto remembered = FolderMemory::contentSet(*memoryKey);
            for (int member : recalledMembers)
                if (remembered.contains(member)) withContent.insert(member);
                else withContent.erase(member);
        }
        // Only Logic's own answer is remembered: a set from the fallback (or
        // an empty one when nobody asked) would later pass for a known
        // content set and make tracks with regions read as empty.
        if (contentFromDAW) FolderMemory::setContentSet(*memoryKey, withContent);
    }

    // Warnings, in the order the user reads them.
    auto warnings = std::move(startWarnings);
    const auto collapsed = reading.collapsedFolders.size();
    if (collapsed > 0) {
        if (openFolders)
            warnings.push_back(fmt::format("{} folder(s) could not be opened and were not read.", collapsed));
        else
            warnings.push_back(fmt::format(
                "{} folder(s) are collapsed, hiding {} track(s). Tracks inside a collapsed folder are not part of "
                "Logic's accessibility tree at all, so they cannot be read. Turn on \"Open folders while "
                "scanning\", or open them in Logic.",
                collapsed,
                reading.hiddenTrackCount > 0 ? fmt::format("at least {}", reading.hiddenTrackCount) : "their"));
    }
    const bool stuckList = std::ranges::any_of(reading.problems, [](const std::string& problem) {
        return problem.find("would not move") != std::string::npos ||
               problem.find("further in one page") != std::string::npos;
    });
    if (!reading.reachedEnd && !stuckList) warnings.emplace_back(onlyPart);
    const std::set<int> hidden(reading.hiddenNumbers.begin(), reading.hiddenNumbers.end());
    if (!hidden.empty())
        warnings.push_back(fmt::format("{} hidden track(s) were read: hidden tracks were shown for the scan and {}",
                                       hidden.size(),
                                       reading.hiddenViewRestored == true ? "hidden again." : "may still be showing."));
    warnings.insert(warnings.end(), reading.problems.begin(), reading.problems.end());
    if (!reading.scrollRestored) warnings.emplace_back(scrollNotRestored);
    if (project.trackCount && collapsed == 0 && reading.reachedEnd) {
        const long long notRead = *project.trackCount - trackCount;
        if (notRead > 0)
            warnings.push_back(fmt::format("{} track(s) in this project were not read. The project file on disk may "
                                           "be older or newer than what is on screen.",
                                           notRead));
    }
    if (reading.foldersRestored == false) warnings.emplace_back(foldersNotClosed);
    if (content.selectionNotRestored) warnings.push_back(*content.selectionNotRestored);

    const bool headers = looksLikeTrackHeaders(tracks);
    std::optional<std::string> failure;
    if (!headers) failure = std::string(tracks.empty() ? noRows : notTrackHeaders);

    // A stack left shut hides tracks, with or without opening folders: such
    // a reading is never complete, whatever else the collapsed-folder
    // warning says.
    const bool countCovered = !project.trackCount || trackCount >= *project.trackCount;
    const bool readWhole = reading.reachedEnd && headers && reading.missingNumbers.empty();
    const bool complete = readWhole && collapsed == 0 && countCovered;

    SessionScan record(std::move(tracks), project.trackCount, project.name, project.url, reading.collapsedFolders,
                       std::string(anchorStrategy), headers, elapsedSeconds, std::move(warnings), std::move(failure));
    record.foldersOpened = reading.opened;
    record.foldersRestored = reading.foldersRestored;
    record.tracksWithRegions = std::move(withContent);
    record.contentFromDAW = contentFromDAW;
    record.complete = complete;
    record.shortOnlyOfShutStacks = !complete && !openFolders && readWhole && collapsed > 0;
    record.attempts = 1;
    return record;
}

SessionScan scan(bool openFolders, bool findUnused, bool readColours) {
    const auto start = now();
    // A scan is a drive: a stale Esc is cleared, an outer drive's is kept.
    DriveStop::Drive drive;

    const auto logic = PermissionService::runningLogic();
    if (!logic) return failed(notRunning, start);
    if (PermissionService::accessibilityMissing()) return failed(notTrusted, start);

    const int32_t pid = logic->pid;
    const auto application = AXSafe::application(pid);
    const auto frontmost = frontmostApplication();
    bool broughtForward = false;

    // Logic is left where it is when its track list can be reached as it is.
    const bool reachable = AXSafe::mainWindow(application) && TrackSelection::tracksHeader(pid);
    if (!reachable) {
        if (!LogicFront::bringForward(pid, bringForwardSeconds))
            return failed(LogicFront::screenIsLocked() ? screenLocked : unreachable, start);
        broughtForward = true;
    }

    const auto window = AXSafe::mainWindow(application);
    if (!window) {
        giveFocusBack(broughtForward, frontmost);
        return failed(noProjectWindow, start);
    }

    const auto project = locateProject(pid, *window);
    std::vector<std::string> warnings;
    if (!project.confirmed) warnings.emplace_back(notConfirmed);

    if (!TrackSelection::tracksHeader(pid)) {
        giveFocusBack(broughtForward, frontmost);
        return failed(noTrackList, start);
    }

    AXTrackListSurface surface(pid);
    surface.readsColours = readColours && platform::windowServer().preflightScreenCapture();
    Content content;
    const auto readingStart = now();
    std::optional<std::string> memoryKey;
    if (openFolders && project.url) memoryKey = ProtectedPlaces::standardised(project.url->string());

    const auto reading = TrackListReader::read(
        surface, openFolders, openFolders, readerLimits, memoryKey,
        [&](TrackListSurface& s, const std::vector<ListRow>& rows) {
            askWhichAreUnused(s, rows, findUnused, pid, content);
        });

    if (reading.aborted) {
        auto record = failed(listChanged, start);
        // Nothing read is used, but what could not be put back still stands
        // in Logic and is said.
        for (const auto& problem : reading.problems)
            if ((reading.foldersRestored == false && problem.find("did not read as shut again") != std::string::npos) ||
                (reading.hiddenViewRestored == false &&
                 problem.find("did not read as hidden again") != std::string::npos))
                record.warnings.push_back(problem);
        Stopwatch::record(wholeListStep, readingStart);
        giveFocusBack(broughtForward, frontmost);
        return record;
    }

    auto record = fromReading(reading, project, std::move(warnings), openFolders, content, memoryKey, 0);
    record.elapsedSeconds = secondsSince(start);
    Stopwatch::record(wholeListStep, readingStart);
    giveFocusBack(broughtForward, frontmost);
    return record;
}

SessionScan scanUntilComplete(int attempts, bool openFolders, bool findUnused, const ScanFunction& scanFunction) {
    const int runs = std::max(1, attempts);
    DriveStop::Drive drive;
    std::optional<SessionScan> best;
    for (int k = 1;; ++k) {
        auto result = scanFunction(openFolders, findUnused);
        result.attempts = k;
        if (!result.failure && result.complete) return result;
        // Stacks the caller chose not to open stay shut however often it looks.
        if (!result.failure && !openFolders && result.shortOnlyOfShutStacks) return result;

        const bool better = !best || (best->failure && !result.failure) ||
                            (!best->failure && !result.failure && result.tracks.size() > best->tracks.size());
        if (better) best = std::move(result);
        best->attempts = k;

        if (DriveStop::pressedAt()) {
            best->warnings.emplace_back(escSentence);
            return std::move(*best);
        }
        if (k >= runs) return std::move(*best);
        platform::clock().sleep(Seconds(pauseBetweenScansSeconds));
    }
}

}  // namespace tavrel::SessionScanner
