// Pro Tools through its scripting service: reading the session, renaming
// its tracks with read-back and putting the names back.

#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

#include "QVXCore/DAW/OpenProjects.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/ProTools/ProTools.h"
#include "QVXCore/ProTools/ProToolsLog.h"
#include "QVXCore/ProTools/ProToolsMusic.h"
#include "QVXCore/ProTools/ProToolsRenameOrder.h"
#include "QVXCore/ProTools/ProToolsStemPrep.h"
#include "QVXCore/Support/SerialQueue.h"
#include "Sources/HarrowdeskDiagnostics/Scan/BackgroundTasks.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

namespace tavrel::app {

namespace {

constexpr int coloursFromRelease = 202510;

double secondsSince(platform::MonoTime start) {
    return std::chrono::duration<double>(platform::clock().monotonicNow() - start).count();
}

std::shared_ptr<PTSLClient> newClient() {
    return std::make_shared<PTSLClient>("127.0.0.1", ScanViewModel::proToolsPort());
}

SessionScan failedRead(const std::string& failure, double elapsed) {
    return SessionScan({}, std::nullopt, "Pro Tools", std::nullopt, {}, std::nullopt, false, elapsed, {}, failure);
}

bool undoable(const RenameOutcome& outcome) {
    return outcome.result.kind == RenameOutcome::Result::Kind::renamed && outcome.nameBefore && outcome.nameAfter;
}

}  // namespace

std::uint16_t ScanViewModel::proToolsPort() { return OpenProjects::proToolsPort(); }

// --- Reading ---------------------------------------------------------------------

void ScanViewModel::startProToolsScan() {
    if (state_.isScanning) return;
    update([](State& s) { s.isScanning = true; });
    std::weak_ptr<bool> alive = alive_;
    BackgroundTasks::run([this, alive] {
        if (alive.expired()) return;
        readProToolsSession();
    });
}

void ScanViewModel::readProToolsSession() {
    const auto start = platform::clock().monotonicNow();
    std::weak_ptr<bool> alive = alive_;
    const auto store = [this, alive](SessionScan read, ProToolsState link) {
        MainQueue::post([this, alive, read = std::move(read), link] {
            if (alive.expired()) return;
            storeProToolsScan(read, link);
        });
    };
    const auto fail = [&](const PTSLClient::Failure& failure) {
        store(failedRead(failure.description(), secondsSince(start)), {ProToolsState::Kind::notRunning, {}});
    };

    auto client = newClient();
    auto proTools = ProTools::make(client);
    if (!proTools) return fail(proTools.error());
    const auto noSession = PTSLClient::Failure::commandError("PT_NoOpenedSession", "No session is open in Pro Tools.");
    auto name = (*proTools)->sessionName();
    if (!name) return fail(name.error());
    if (!*name) return fail(noSession);
    auto path = (*proTools)->sessionPath();
    if (!path) return fail(path.error());
    if (!*path) return fail(noSession);
    auto listed = (*proTools)->tracks();
    if (!listed) return fail(listed.error());

    const bool colours = client->serverVersion > 0 && client->release && *client->release >= coloursFromRelease;
    MainQueue::post([this, alive, colours] {
        if (alive.expired()) return;
        update([colours](State& s) { s.proToolsColours = colours; });
    });
    std::vector<std::string> warnings;
    if (!colours)
        warnings.push_back("This Pro Tools can't colour tracks from outside (Pro Tools " +
                           PTSLClient::releaseText(coloursFromRelease) + " or later can), so tidy renames only.");
    auto rows = ProTools::trackRows(*listed);
    const int count = static_cast<int>(rows.size());
    SessionScan read(std::move(rows), count, **name, std::filesystem::path(**path), {}, "Pro Tools scripting server",
                     true, secondsSince(start), std::move(warnings), std::nullopt);
    for (const auto& track : *listed)
        if (track.containsClips != false && !track.isFolder()) read.tracksWithRegions.insert(track.index);
    store(std::move(read), {ProToolsState::Kind::matching, {}});
}

void ScanViewModel::storeProToolsScan(SessionScan read, ProToolsState link) {
    // Listening has no estimate of the session's music yet, so every read
    // counts as a changed session.
    const bool changed = true;
    update([](State& s) {
        s.isDemo = false;
        s.isSample = false;
        s.sessionDAW = DAWKind::proTools;
    });
    revealNamesAfterRead(state_.lastScan, read);
    const auto written = writtenNamesFor(read);
    update([&](State& s) {
        s.lastScan = read;
        s.scan = read;
        s.proTools = link;
        if (read.projectURL)
            s.sessionSummary = ProjectSummary(*read.projectURL, read.projectName.value_or("Pro Tools"),
                                              platform::clock().now(), static_cast<int64_t>(read.tracks.size()),
                                              std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                              DAWKind::proTools);
        s.writtenNames = written;
    });
    refreshSuggestions();
    update([](State& s) { s.isScanning = false; });
    if (read.projectURL && !read.failure) readProToolsSessionFile(*read.projectURL, changed);
}

void ScanViewModel::readProToolsSessionFile(std::filesystem::path sessionFile, bool changed) {
    std::weak_ptr<bool> alive = alive_;
    auto reader = tempoReader_ ? tempoReader_ : TempoReader(ProToolsMusic::tempo);
    BackgroundTasks::run([this, alive, sessionFile, changed, reader] {
        std::optional<double> tempo;
        if (const auto copy = ProToolsLog::newestSessionBackup(sessionFile))
            tempo = ProToolsLog::believedTempo(reader(*copy));
        MainQueue::post([this, alive, sessionFile, tempo, changed] {
            if (alive.expired()) return;
            storeProToolsSessionFile(sessionFile, tempo, changed);
        });
    });
}

void ScanViewModel::storeProToolsSessionFile(const std::filesystem::path& sessionFile, std::optional<double> tempo,
                                             bool changed) {
    // A later read, or another DAW's, wins.
    if (state_.sessionDAW != DAWKind::proTools || !state_.scan || state_.scan->projectURL != sessionFile) return;
    if (tempo && state_.sessionSummary) update([&](State& s) { s.sessionSummary->tempo = tempo; });
    if (changed && state_.listenToAudio) {
        update([](State& s) {
            s.keyWrite.reset();
            s.audioAnalyses.clear();
            s.trackAudio.clear();
            s.audioNote.reset();
        });
        findTrackAudio();
    }
}

// --- Renames ---------------------------------------------------------------------

bool ScanViewModel::applyNamesInProTools(RenameDone done) {
    if (state_.isApplying || state_.proTools.kind != ProToolsState::Kind::matching) return false;
    auto requests = renamePlan();
    if (requests.empty()) return false;
    std::optional<std::string> project = state_.scan ? state_.scan->projectName : std::nullopt;
    const int total = static_cast<int>(requests.size());
    update([total](State& s) {
        s.isApplying = true;
        s.applyProgress = Progress{0, total};
        s.lastRun.reset();
    });
    std::weak_ptr<bool> alive = alive_;
    BackgroundTasks::run([this, alive, requests = std::move(requests), project, done = std::move(done)]() mutable {
        if (alive.expired()) return;
        renameInProTools(std::move(requests), std::move(project), std::move(done));
    });
    return true;
}

void ScanViewModel::renameInProTools(std::vector<RenameRequest> requests, std::optional<std::string> project,
                                     RenameDone done) {
    using Result = RenameOutcome::Result;
    const DriveStop::Drive drive;
    const auto start = platform::clock().monotonicNow();
    const int total = static_cast<int>(requests.size());
    std::weak_ptr<bool> alive = alive_;
    std::map<int, RenameOutcome> outcomes;
    bool halted = false;
    std::optional<std::string> haltReason;
    std::vector<std::string> notes;

    auto proTools = ProTools::make(newClient());
    PTSLClient::Result<std::vector<PTTrack>> listed = std::unexpected(PTSLClient::Failure::notRunning());
    if (proTools) listed = (*proTools)->tracks();
    if (!proTools || !listed) {
        const auto failure = proTools ? listed.error() : proTools.error();
        halted = true;
        haltReason = "Pro Tools could not be reached: " + failure.description() + ". Nothing was renamed.";
    } else {
        std::set<std::string> inUse;
        for (const auto& track : *listed) inUse.insert(track.name);
        std::vector<ProToolsRenameOrder::Request> pairs;
        for (const auto& request : requests) pairs.emplace_back(request.expectedCurrentName, request.newName);
        const auto plan = ProToolsRenameOrder::plan(pairs, inUse);
        for (const auto& [position, sentence] : plan.refused) {
            const auto& request = requests[std::size_t(position)];
            outcomes[position] = {request, Result::refused(sentence), request.expectedCurrentName, std::nullopt};
        }

        std::map<int, platform::MonoTime> firstAttempt;
        std::set<int> failed;
        // Tracks standing on a temporary name: the name → (its own name, its request).
        std::map<std::string, std::pair<std::string, std::optional<int>>> parked;
        int renamed = 0;
        auto owner = [&](const ProToolsRenameOrder::Step& step) -> std::optional<int> {
            if (step.finishes) return step.finishes;
            for (const auto& other : plan.steps)
                if (other.from == step.to && other.finishes) return other.finishes;
            return std::nullopt;
        };
        auto elapsedFor = [&](int position) {
            return std::chrono::duration<double>(platform::clock().monotonicNow() - firstAttempt[position]).count();
        };
        for (const auto& step : plan.steps) {
            if (DriveStop::wasPressed()) {
                halted = true;
                haltReason = std::string(DriveStop::message);
                break;
            }
            const auto position = owner(step);
            if (position && !firstAttempt.contains(*position))
                firstAttempt[*position] = platform::clock().monotonicNow();
            if (position && failed.contains(*position)) continue;
            MainQueue::post([this, alive, renamed, total] {
                if (alive.expired()) return;
                update([&](State& s) { s.applyProgress = Progress{renamed, total}; });
            });
            const auto took = (*proTools)->renameTrack(step.from, step.to);
            if (!position) continue;
            const auto& request = requests[std::size_t(*position)];
            if (took && *took) {
                if (!step.finishes) {
                    parked[step.to] = {step.from, position};
                    continue;
                }
                parked.erase(step.from);
                ++renamed;
                outcomes[*position] = {request, Result::renamed(), request.expectedCurrentName, step.to,
                                       elapsedFor(*position)};
                outcomes[*position].readBack = true;
                continue;
            }
            failed.insert(*position);
            outcomes[*position] = {request,
                                   took ? Result::failedVerification(step.to, step.from)
                                        : Result::refused(took.error().description()),
                                   request.expectedCurrentName, std::nullopt, elapsedFor(*position)};
        }

        // A track left on a temporary name (a later step failed, or Esc came
        // between its steps) gets its own name back, read back; the notes
        // say which track keeps the temporary name when even that fails.
        const DriveStop::PuttingBack puttingBack;
        for (const auto& [temporary, where] : parked) {
            const auto& [own, position] = where;
            const auto back = (*proTools)->renameTrack(temporary, own);
            if (back && *back) continue;
            const int number = position ? requests[std::size_t(*position)].trackNumber : 0;
            notes.push_back(fmt::format("Track {} keeps the temporary name \"{}\" in Pro Tools; rename it to \"{}\" "
                                        "there.",
                                        number, temporary, own));
        }
    }

    std::vector<RenameOutcome> list;
    std::vector<RenameRequest> notAttempted;
    for (int i = 0; i < total; ++i) {
        if (const auto it = outcomes.find(i); it != outcomes.end())
            list.push_back(it->second);
        else
            notAttempted.push_back(requests[std::size_t(i)]);
    }
    for (const auto& outcome : list) {
        const bool ok = outcome.result.kind == Result::Kind::renamed;
        AuditEntry entry;
        entry.timestamp = platform::clock().now();
        entry.projectName = project;
        entry.trackNumber = outcome.request.trackNumber;
        entry.before = outcome.request.expectedCurrentName;
        entry.after = outcome.nameAfter.value_or(std::string(AuditEntry::unchanged));
        entry.verified = ok;
        entry.note = ok ? std::string("Pro Tools") : "Pro Tools: " + plainForm(outcome.result);
        auditLog_->append(entry);
    }
    const auto applied = std::ranges::count_if(list, [](const RenameOutcome& o) { return o.succeeded(); });
    RenameRun run(list, applied, halted, haltReason, notAttempted, secondsSince(start));
    run.notes = notes;
    run.triedTwice = true;

    MainQueue::post([this, alive, run, done = std::move(done)] {
        if (alive.expired()) return;
        finishRenameRun(run, "Renamed in Pro Tools — save the session in Pro Tools to keep the names.");
        if (done) done(run);
        startProToolsScan();
    });
}

// --- Putting names back ------------------------------------------------------------

bool ScanViewModel::canPutNamesBack() const {
    return state_.sessionDAW == DAWKind::proTools && state_.lastRun &&
           std::ranges::any_of(state_.lastRun->outcomes, undoable);
}

void ScanViewModel::putNamesBack() {
    if (!canPutNamesBack() || state_.isPuttingNamesBack || !state_.lastRun) return;
    std::vector<ProToolsRenameOrder::Request> pairs;
    for (const auto& outcome : state_.lastRun->outcomes)
        if (undoable(outcome) && *outcome.nameBefore != *outcome.nameAfter)
            pairs.emplace_back(*outcome.nameAfter, *outcome.nameBefore);
    const RenameRun run = *state_.lastRun;
    update([](State& s) { s.isPuttingNamesBack = true; });
    std::weak_ptr<bool> alive = alive_;
    BackgroundTasks::run([this, alive, pairs, run] {
        ProToolsStemPrep::RenameOutcome outcome{0, "Pro Tools could not be reached."};
        // What is still undoable afterwards: renamed tracks whose new name
        // Pro Tools still shows.
        std::optional<RenameRun> left = run;
        if (auto proTools = ProTools::make(newClient())) {
            outcome = ProToolsStemPrep::renameTracks(pairs, **proTools);
            if (!outcome.problem) {
                left.reset();
            } else if (auto listed = (*proTools)->tracks()) {
                std::set<std::string> names;
                for (const auto& track : *listed) names.insert(track.name);
                std::erase_if(left->outcomes, [&](const RenameOutcome& o) {
                    return !undoable(o) || *o.nameBefore == *o.nameAfter || !names.contains(*o.nameAfter);
                });
                if (left->outcomes.empty()) left.reset();
            }
        }
        MainQueue::post([this, alive, outcome, left] {
            if (alive.expired()) return;
            const int n = outcome.done;
            ActionReport report;
            if (!outcome.problem) report = {fmt::format("Put {} name{} back.", n, n == 1 ? "" : "s"), true};
            else report = {fmt::format("Put {} back. {}", n, *outcome.problem), false};
            update([&](State& s) {
                s.isPuttingNamesBack = false;
                // A put-back that stopped part-way keeps what is still to
                // undo, so the user can try again.
                s.lastRun = left;
                s.actionReport = report;
            });
            startProToolsScan();
        });
    });
}

}  // namespace tavrel::app
