// Colour by kind in Logic, Pro Tools and Live, each colour read back, and
// putting the colours of the last Logic or Pro Tools colouring back.

#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

#include "QVXCore/DAW/OpenProjects.h"
#include "QVXCore/DAW/PermissionService.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/LogicRegionColor.h"
#include "QVXCore/Naming/KindColouring.h"
#include "QVXCore/Naming/TrackColors.h"
#include "QVXCore/Organise/StackMembers.h"
#include "QVXCore/ProTools/ProTools.h"
#include "QVXCore/Support/SerialQueue.h"
#include "Sources/HarrowdeskDiagnostics/Scan/BackgroundTasks.h"
#include "Sources/HarrowdeskDiagnostics/Shell/ReturnToApp.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel::app {

namespace {

constexpr int coloursFromRelease = 202510;
constexpr double liveIOLimit = 2;
constexpr double liveTurnLimit = 15;

using Change = LogicTrackColor::Change;

std::string colourText(std::optional<int> colour) {
    return colour ? fmt::format("colour {}", *colour) : std::string("colour ?");
}

void audit(const AuditLog& log, const Change& change, std::optional<std::string> project, std::string before,
           std::string after, std::string note) {
    AuditEntry entry;
    entry.timestamp = platform::clock().now();
    entry.projectName = std::move(project);
    entry.trackNumber = change.number;
    entry.before = std::move(before);
    entry.after = std::move(after);
    entry.verified = true;
    entry.note = std::move(note);
    log.append(entry);
}

// Colouring writes a line for each change that changed something or whose
// colour before is unknown.
void auditColouring(const AuditLog& log, const std::vector<Change>& changes, const std::optional<std::string>& project,
                    const std::string& note) {
    for (const auto& change : changes)
        if (!change.before || *change.before != change.after)
            audit(log, change, project, colourText(change.before), colourText(change.after), note);
}

// Only changes whose colour before is known and differs can be put back.
std::vector<Change> undoable(const std::vector<Change>& changes) {
    std::vector<Change> kept;
    for (const auto& change : changes)
        if (change.before && *change.before != change.after) kept.push_back(change);
    return kept;
}

std::string putBackMessage(const std::optional<std::string>& current, const std::string& text, bool followUp) {
    return followUp && current ? *current + " " + text : text;
}

std::string wrongProjectSentence(const ColourProject& where, std::string_view daw) {
    return fmt::format("The colours were changed in \"{}\", which is not the project open in {} now, so nothing was "
                       "put back. Open \"{}\" there and try again.",
                       where.name, daw, where.name);
}

}  // namespace

// --- Requests ----------------------------------------------------------------------

std::vector<ScanViewModel::ProToolsColourRequest>
ScanViewModel::proToolsColourRequests(const std::optional<std::set<int>>& included) const {
    const State& s = state_;
    std::vector<ProToolsColourRequest> requests;
    std::map<int, TrackRole> roles;
    for (const auto& row : s.rows) {
        if (included && !included->contains(row.id())) continue;
        roles.insert_or_assign(row.id(), row.suggestion.role);
        if (row.track.isFolder) continue;
        if (auto colour = s.kindColours.colourForRole(row.suggestion.role, DAWKind::proTools))
            requests.push_back({row.track.name, *colour});
    }
    const auto tracks = s.lastScan ? s.lastScan->tracks : std::vector<LiveTrack>{};
    std::set<int> folders;
    for (const auto& track : tracks)
        if (track.isFolder) folders.insert(track.trackNumber);
    for (const auto& [folder, colour] :
         s.kindColours.stackColours(StackMembers::fromTracks(tracks), folders, roles, DAWKind::proTools)) {
        const auto track = std::ranges::find(tracks, folder, &LiveTrack::trackNumber);
        if (track != tracks.end()) requests.push_back({track->name, colour});
    }
    return requests;
}

std::vector<ScanViewModel::LiveColourRequest>
ScanViewModel::liveColourRequests(const std::optional<std::set<int>>& included) const {
    const State& s = state_;
    std::vector<LiveColourRequest> requests;
    std::map<int, TrackRole> roles;
    for (const auto& row : s.rows) {
        if (included && !included->contains(row.id())) continue;
        roles.insert_or_assign(row.id(), row.suggestion.role);
        if (row.track.isFolder) continue;
        if (auto slot = s.kindColours.liveSlotForRole(row.suggestion.role))
            requests.push_back({row.id() - 1, row.track.name, *slot});
    }
    const auto tracks = s.lastScan ? s.lastScan->tracks : std::vector<LiveTrack>{};
    std::set<int> folders;
    for (const auto& track : tracks)
        if (track.isFolder) folders.insert(track.trackNumber);
    std::vector<LiveColourRequest> folderRequests;
    for (const auto& [folder, colour] :
         s.kindColours.stackColours(StackMembers::fromTracks(tracks), folders, roles, DAWKind::ableton)) {
        const auto track = std::ranges::find(tracks, folder, &LiveTrack::trackNumber);
        const auto slot = TrackColors::liveSlot(colour);
        if (track != tracks.end() && slot) folderRequests.push_back({folder - 1, track->name, *slot});
    }
    std::ranges::stable_sort(folderRequests, {}, &LiveColourRequest::index);
    requests.insert(requests.end(), folderRequests.begin(), folderRequests.end());
    return requests;
}

// --- Colouring ---------------------------------------------------------------------

void ScanViewModel::finishColouring(const std::string& text, bool ok, const ColourDone& completion) {
    update([&](State& s) {
        s.isColouring = false;
        s.actionReport = ActionReport{text, ok};
    });
    if (completion) completion(text, ok);
}

void ScanViewModel::colourByKind(std::optional<std::set<int>> included, ColourDone completion) {
    if (state_.isDemo) {
        update([](State& s) { s.demoNote = demoApplyNote; });
        if (completion) completion(state_.demoNote.value_or(""), false);
        return;
    }
    if (state_.isColouring) return;
    update([](State& s) { s.isColouring = true; });
    const State& s = state_;
    if (!s.scan) return finishColouring("No session is open, so nothing was coloured.", false, completion);

    const DAWKind daw = s.sessionDAW;
    const bool anyKept = std::ranges::any_of(s.rows, [&](const ReviewRow& row) {
        return !row.track.isFolder && (!included || included->contains(row.id())) &&
               s.kindColours.colourForRole(row.suggestion.role, daw);
    });
    if (!anyKept)
        return finishColouring(std::string(s.kindColours.hasAnyColour(daw) ? KindColouring::noKindSentence
                                                                              : KindColouring::everyKindKeepsSentence),
                               false, completion);

    const std::optional<std::string> project = s.scan->projectName;
    std::weak_ptr<bool> alive = alive_;
    switch (daw) {
    case DAWKind::proTools: {
        auto requests = proToolsColourRequests(included);
        BackgroundTasks::run([this, alive, requests = std::move(requests), project, completion]() mutable {
            if (alive.expired()) return;
            colourInProTools(std::move(requests), project, std::move(completion));
        });
        return;
    }
    case DAWKind::logic: {
        const auto logic = PermissionService::runningLogic();
        if (!logic) return finishColouring("Logic is not running, so nothing was coloured.", false, completion);
        std::map<int, TrackRole> roles;
        for (const auto& row : s.rows)
            if (!included || included->contains(row.id())) roles.insert_or_assign(row.id(), row.suggestion.role);
        auto tracks = s.lastScan ? s.lastScan->tracks : std::vector<LiveTrack>{};
        auto members = s.stackProblem ? std::nullopt : s.stackMembers;
        BackgroundTasks::run([this, alive, tracks = std::move(tracks), roles = std::move(roles),
                              colours = s.kindColours, pid = logic->pid, members = std::move(members), project,
                              completion]() mutable {
            if (alive.expired()) return;
            colourInLogic(std::move(tracks), std::move(roles), std::move(colours), pid, std::move(members), project,
                          std::move(completion));
        });
        return;
    }
    case DAWKind::ableton: {
        if (auto note = liveBridgeNote()) return finishColouring(*note, false, completion);
        auto requests = liveColourRequests(included);
        // The Live run holds no model; only its end step does.
        BackgroundTasks::run([this, alive, requests = std::move(requests), completion]() mutable {
            if (alive.expired()) return;
            colourInLive(std::move(requests), std::move(completion));
        });
        return;
    }
    }
}

void ScanViewModel::colourInProTools(std::vector<ProToolsColourRequest> requests, std::optional<std::string> project,
                                     ColourDone completion) {
    const DriveStop::Drive drive;
    std::string text;
    bool ok = false;
    std::vector<Change> changes;
    auto client = std::make_shared<PTSLClient>("127.0.0.1", proToolsPort());
    auto proTools = ProTools::make(client);
    if (!proTools) {
        text = "Pro Tools refused: " + proTools.error().description() + ". Nothing more was coloured.";
    } else if (client->serverVersion < 1 || !client->release || *client->release < coloursFromRelease) {
        text = "This Pro Tools can't colour tracks from outside (Pro Tools " +
               PTSLClient::releaseText(coloursFromRelease) + " or later can), so nothing was coloured.";
    } else {
        std::vector<ProToolsColouring::Wanted> wanted;
        for (const auto& request : requests) wanted.push_back({request.name, request.colour});
        if (auto result = (*proTools)->setTrackColours(wanted); !result) {
            text = "Pro Tools refused: " + result.error().description() + ". Nothing more was coloured.";
        } else {
            changes = result->changes;
            text = result->summary;
            if (!changes.empty()) text += " \"put colours back\" undoes it.";
            ok = result->failed.empty();
        }
    }
    std::weak_ptr<bool> alive = alive_;
    MainQueue::post([this, alive, changes, project, text, ok, completion] {
        if (alive.expired()) return;
        update([&](State& s) {
            s.lastColourChanges = undoable(changes);
            s.lastColourProject = ColourProject{DAWKind::proTools, project.value_or("")};
        });
        auditColouring(*auditLog_, changes, project, "Pro Tools: colour by kind");
        finishColouring(text, ok, completion);
        if (!changes.empty()) startProToolsScan();
    });
}

void ScanViewModel::colourInLogic(std::vector<LiveTrack> tracks, std::map<int, TrackRole> roles, KindColours colours,
                                  int32_t pid, std::optional<std::map<int, std::vector<int>>> members,
                                  std::optional<std::string> project, ColourDone completion) {
    const DriveStop::Drive drive;
    const auto result = KindColouring::colour(tracks, roles, colours.chosen, pid, members);
    const auto changes = result.changes();
    const auto text = result.summary();
    const bool ok = result.outcome.isColoured() && result.regionsAgree();
    std::weak_ptr<bool> alive = alive_;
    MainQueue::post([this, alive, changes, project, text, ok, completion] {
        if (alive.expired()) return;
        update([&](State& s) {
            s.lastColourChanges = undoable(changes);
            s.lastColourProject = ColourProject{DAWKind::logic, project.value_or("")};
        });
        auditColouring(*auditLog_, changes, project, "Logic: colour by kind");
        finishColouring(text, ok, completion);
    });
}

void ScanViewModel::colourInLive(std::vector<LiveColourRequest> requests, ColourDone completion) {
    int coloured = 0;
    std::optional<std::string> stop;
    auto bridge = AbletonBridge::connect(AbletonBridge::directory(), liveIOLimit, liveTurnLimit);
    if (!bridge) {
        stop = "Live refused: " + bridge.error().description() + ".";
    } else {
        for (const auto& request : requests) {
            const auto report = (*bridge)->setColor(request.index, request.name, request.colourIndex);
            if (!report) {
                stop = "Live refused: " + report.error().description() + ".";
                break;
            }
            if (report->colorIndex != std::optional<std::int64_t>(request.colourIndex)) {
                stop = "\"" + request.name + "\" did not read back as its colour.";
                break;
            }
            ++coloured;
        }
    }
    const std::string text =
        stop ? fmt::format("Coloured {} track(s) in Live, then stopped: {}", coloured, *stop)
             : fmt::format("Coloured {} track(s) by kind in Live, each read back. Live's Undo puts them back.",
                           coloured);
    std::weak_ptr<bool> alive = alive_;
    MainQueue::post([this, alive, text, ok = !stop, completion] {
        if (alive.expired()) return;
        finishColouring(text, ok, completion);
    });
}

// --- Putting colours back ----------------------------------------------------------

void ScanViewModel::putColoursBack(std::function<void()> completion) {
    if (state_.isDemo) {
        update([](State& s) { s.demoNote = demoApplyNote; });
        return;
    }
    const State& s = state_;
    const auto changes = s.lastColourChanges;
    const auto project = s.lastColourProject;
    std::weak_ptr<bool> alive = alive_;
    if (s.sessionDAW == DAWKind::proTools) {
        if (!changes.empty() && !s.isPuttingColoursBack) {
            update([](State& s) { s.isPuttingColoursBack = true; });
            BackgroundTasks::run([this, alive, changes, project, completion]() mutable {
                if (alive.expired()) return;
                putColoursBackInProTools(changes, project, std::move(completion));
            });
            return;
        }
    } else if (!changes.empty() && !s.isPuttingColoursBack) {
        if (const auto logic = PermissionService::runningLogic()) {
            std::set<int> folders;
            if (s.lastScan)
                for (const auto& track : s.lastScan->tracks)
                    if (track.isFolder) folders.insert(track.trackNumber);
            update([](State& s) { s.isPuttingColoursBack = true; });
            BackgroundTasks::run([this, alive, changes, pid = logic->pid, folders, project, completion]() mutable {
                if (alive.expired()) return;
                putColoursBackInLogic(changes, pid, folders, project, std::move(completion));
            });
            return;
        }
    }
    if (completion) completion();
}

void ScanViewModel::putColoursBackInProTools(std::vector<Change> changes, std::optional<ColourProject> where,
                                             std::function<void()> completion) {
    const DriveStop::Drive drive;
    std::string text;
    bool ok = false;
    auto proTools = ProTools::make(std::make_shared<PTSLClient>("127.0.0.1", proToolsPort()));
    if (!proTools) {
        text = "Pro Tools refused: " + proTools.error().description() + ". Colours not put back.";
    } else if (auto name = (*proTools)->sessionName();
               where && where->daw == DAWKind::proTools && name && *name && **name != where->name) {
        text = wrongProjectSentence(*where, "Pro Tools");
    } else if (where && where->daw != DAWKind::proTools) {
        text = wrongProjectSentence(*where, "Pro Tools");
    } else if (auto result = (*proTools)->putBackTrackColours(changes); !result) {
        text = "Pro Tools refused: " + result.error().description() + ". Colours not put back.";
    } else {
        for (const auto& change : result->changes)
            audit(*auditLog_, change, std::nullopt, fmt::format("colour #{:06X}", change.before.value_or(0)),
                  fmt::format("colour #{:06X}", change.after), "Pro Tools: colour put back");
        text = result->summary;
        ok = result->failed.empty();
    }
    std::weak_ptr<bool> alive = alive_;
    MainQueue::post([this, alive, text, ok, completion] {
        if (alive.expired()) return;
        notePutBack(text, ok, bool(completion));
        if (completion) completion();
        startProToolsScan();
    });
}

void ScanViewModel::putColoursBackInLogic(std::vector<Change> changes, int32_t pid, std::set<int> folders,
                                          std::optional<ColourProject> where, std::function<void()> completion) {
    const DriveStop::Drive drive;
    std::string text;
    bool ok = false;
    // The changes were made in one project; Logic may have another in
    // front by now, whose tracks of the same numbers they must not touch.
    std::optional<std::string> front;
    for (const auto& open : OpenProjects::logicProjects(pid))
        if (open.front) front = open.name;
    if (where && (where->daw != DAWKind::logic || !front || *front != where->name)) {
        text = wrongProjectSentence(*where, "Logic");
    } else {
        const auto outcome = LogicTrackColor::putBack(changes, pid);
        if (outcome.isRefused()) {
            text = outcome.message;
        } else if (outcome.isStopped()) {
            text = fmt::format("Put back {}, then stopped: {}", outcome.changes.size(), outcome.message);
        } else {
            LogicRegionColor::TrackSet tracks;
            for (const auto& change : outcome.changes)
                if (!folders.contains(change.number)) tracks.insert(change.number);
            const auto regions = LogicRegionColor::run(tracks, pid);
            text = fmt::format("Put back the colour of {} track(s) in Logic, each read back. {}",
                               outcome.changes.size(), regions.summary());
            for (const auto& change : outcome.changes)
                audit(*auditLog_, change, std::nullopt, colourText(change.before), colourText(change.after),
                      "Logic: colour put back");
            ok = true;
        }
    }
    std::weak_ptr<bool> alive = alive_;
    MainQueue::post([this, alive, text, ok, completion] {
        if (alive.expired()) return;
        notePutBack(text, ok, bool(completion));
        if (completion) {
            returnToApp();
            completion();
        }
    });
}

void ScanViewModel::notePutBack(const std::string& text, bool whole, bool followUp) {
    update([&](State& s) {
        s.isPuttingColoursBack = false;
        if (whole) {
            s.lastColourChanges.clear();
            s.lastColourProject.reset();
        }
        s.returnMessage = putBackMessage(s.returnMessage, text, followUp);
    });
}

}  // namespace tavrel::app
