// The review rows: suggestions with the user's choices laid over them, the
// folder view, name options, ticks, the reveal of changed names, the names
// this system wrote, and carrying per-track state to new track numbers.

#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

#include "QVXCore/Logic/FolderTree.h"
#include "QVXCore/Logic/RenamePlanner.h"
#include "QVXCore/Naming/SuggestionEngine.h"
#include "QVXCore/Support/Json.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainScheduler.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel::app {

namespace {

constexpr std::size_t auditWindow = 5000;
constexpr std::int64_t nameOptionLimit = 6;

double secondsSince2001(platform::WallTime time) {
    return Json::toReferenceSeconds(time);
}

TrackInput engineInput(const LiveTrack& track, const ScanViewModel::State& s) {
    TrackInput input;
    input.trackNumber = track.trackNumber;
    input.currentName = track.name;
    input.isFolder = track.isFolder;
    if (auto it = s.regionNames.find(track.trackNumber); it != s.regionNames.end()) input.regionNames = it->second;
    input.writtenByApp = s.writtenNames.contains(track.name);
    return input;
}

std::vector<RenamePlanner::Row> plannerRows(const std::vector<ReviewRow>& rows) {
    std::vector<RenamePlanner::Row> list;
    for (const auto& row : rows) list.emplace_back(row.id(), row.track.name, row.suggestion.suggestedName);
    return list;
}

// Every number moved past the deleted ones; deleted numbers dropped.
std::optional<int> renumbered(int number, const std::set<int>& deleted) {
    if (deleted.contains(number)) return std::nullopt;
    return number - static_cast<int>(std::distance(deleted.begin(), deleted.lower_bound(number)));
}

template <class Value>
std::map<int, Value> rekeyed(const std::map<int, Value>& table, const std::set<int>& deleted) {
    std::map<int, Value> moved;
    for (const auto& [number, value] : table)
        if (auto now = renumbered(number, deleted)) moved.emplace(*now, value);
    return moved;
}

std::set<int> renumberedSet(const std::set<int>& numbers, const std::set<int>& deleted) {
    std::set<int> moved;
    for (int number : numbers)
        if (auto now = renumbered(number, deleted)) moved.insert(*now);
    return moved;
}

std::vector<int> renumberedList(const std::vector<int>& numbers, const std::set<int>& deleted) {
    std::vector<int> moved;
    for (int number : numbers)
        if (auto now = renumbered(number, deleted)) moved.push_back(*now);
    return moved;
}

// The reading without the deleted tracks, every number (parents, folder
// lists and regions included) moved to its track's new one.
void renumberScan(SessionScan& scan, const std::set<int>& deleted) {
    std::vector<LiveTrack> kept;
    for (auto track : scan.tracks) {
        const auto now = renumbered(track.trackNumber, deleted);
        if (!now) continue;
        track.trackNumber = *now;
        // A track whose folder went stands at the top level.
        if (track.parentFolder) track.parentFolder = renumbered(*track.parentFolder, deleted);
        kept.push_back(std::move(track));
    }
    scan.tracks = std::move(kept);
    scan.tracksWithRegions = renumberedSet(scan.tracksWithRegions, deleted);
    scan.collapsedFolders = renumberedList(scan.collapsedFolders, deleted);
    scan.foldersOpened = renumberedList(scan.foldersOpened, deleted);
    if (scan.projectTrackCount) scan.projectTrackCount = *scan.projectTrackCount - static_cast<int>(deleted.size());
}

}  // namespace

std::vector<Suggestion> ScanViewModel::makeSuggestions(const NamingProfile& profile) const {
    const State& s = state_;
    if (!s.lastScan) return {};
    std::vector<TrackInput> inputs;
    for (const auto& track : s.lastScan->tracks) inputs.push_back(engineInput(track, s));
    SuggestionEngine::DecisionTable decisions;
    for (const auto& [number, decided] : s.orviDecided)
        if (orviDecisionStands(number)) decisions.emplace(number, decided.second);
    SuggestionEngine::AudioTable audio;
    for (const auto& [number, analysis] : s.audioAnalyses) audio.emplace(number, analysis);
    auto suggestions = SuggestionEngine(profile).suggest(inputs, audio, decisions);
    for (auto& suggestion : suggestions) {
        const auto chosen = s.chosenKinds.find(static_cast<int>(suggestion.trackNumber));
        if (chosen == s.chosenKinds.end() || chosen->second.first != suggestion.currentName) continue;
        suggestion.role = chosen->second.second;
        suggestion.confidence = 1.0;
        suggestion.needsReview = false;
        suggestion.evidence.insert(suggestion.evidence.begin(), "you chose: " + std::string(chosen->second.second.title()));
    }
    return suggestions;
}

bool ScanViewModel::orviDecisionStands(int track) const {
    const State& s = state_;
    const auto decided = s.orviDecided.find(track);
    if (decided == s.orviDecided.end() || !s.lastScan) return false;
    return std::ranges::any_of(s.lastScan->tracks, [&](const LiveTrack& t) {
        return t.trackNumber == track && t.name == decided->second.first;
    });
}

void ScanViewModel::refreshSuggestions() {
    if (!state_.lastScan) {
        update([](State& s) { s.rows.clear(); });
        return;
    }
    const auto suggestions = makeSuggestions(state_.profile);
    update([&](State& s) {
        s.pendingLike.reset();
        s.rows.clear();
        const auto& tracks = s.lastScan->tracks;
        for (std::size_t i = 0; i < std::min(tracks.size(), suggestions.size()); ++i)
            s.rows.push_back({tracks[i], suggestions[i]});
    });
    resetFoldersForSession();
    update([this](State& s) {
        std::erase_if(s.edits, [&](const auto& entry) {
            return std::ranges::none_of(s.rows, [&](const ReviewRow& row) { return row.id() == entry.first; });
        });
        // The assistant's naming of unsure tracks comes with the assistant.
        s.included = defaultIncluded();
    });
}

std::vector<NameOption> ScanViewModel::suggestion(const ReviewRow& row) const {
    const auto input = engineInput(row.track, state_);
    std::optional<AudioAnalysis> heard;
    if (auto it = state_.audioAnalyses.find(row.id()); it != state_.audioAnalyses.end()) heard = it->second;
    return NameCompletion::options(input, row.suggestion, heard, nameOptionLimit, SuggestionEngine(state_.profile));
}

std::map<int, int> ScanViewModel::parentFolders() const {
    std::map<int, int> parents;
    for (const auto& row : state_.rows)
        if (row.track.parentFolder) parents.emplace(row.id(), *row.track.parentFolder);
    return parents;
}

std::vector<ReviewRow> ScanViewModel::visibleRows() const {
    const State& s = state_;
    if (s.closedFolders.empty()) return s.rows;
    std::vector<int> numbers;
    for (const auto& row : s.rows) numbers.push_back(row.id());
    const auto shown = FolderTree::visible(numbers, parentFolders(), s.closedFolders);
    const std::set<int> visible(shown.begin(), shown.end());
    std::vector<ReviewRow> rows;
    for (const auto& row : s.rows)
        if (visible.contains(row.id())) rows.push_back(row);
    return rows;
}

void ScanViewModel::toggleFolder(int track) {
    update([track](State& s) {
        if (!s.closedFolders.erase(track)) s.closedFolders.insert(track);
    });
}

void ScanViewModel::setAllFoldersClosed(bool closed) {
    std::set<int> holding;
    if (closed) {
        const auto parents = parentFolders();
        for (const auto& row : state_.rows) {
            if (!row.track.isFolder) continue;
            // A folder holds a row when it is on that row's chain of parents.
            const bool holds = std::ranges::any_of(parents, [&](const auto& entry) {
                int at = entry.second;
                for (int step = 0; step < FolderTree::maxDepth; ++step) {
                    if (at == row.id()) return true;
                    auto up = parents.find(at);
                    if (up == parents.end()) return false;
                    at = up->second;
                }
                return false;
            });
            if (holds) holding.insert(row.id());
        }
    }
    update([&](State& s) { s.closedFolders = holding; });
}

std::string ScanViewModel::sessionKey(const SessionScan& scan) {
    std::string where = scan.projectURL ? scan.projectURL->string() : scan.projectName.value_or("");
    return fmt::format("{}|{}", where, scan.tracks.size());
}

void ScanViewModel::resetFoldersForSession() {
    if (!state_.lastScan) return;
    const auto key = sessionKey(*state_.lastScan);
    if (state_.foldersSetFor == key) return;
    update([&](State& s) {
        s.foldersSetFor = key;
        s.closedFolders.clear();
        for (const auto& track : s.lastScan->tracks)
            if (track.isFolder && track.wasCollapsed) s.closedFolders.insert(track.trackNumber);
        s.groupNames.clear();
        s.groupsLeftOut.clear();
    });
}

void ScanViewModel::chooseKind(const std::string& name, std::optional<TrackRole> role, int track) {
    const auto row = std::ranges::find_if(state_.rows, [&](const ReviewRow& r) { return r.id() == track; });
    if (row == state_.rows.end()) return;
    const std::string present = row->track.name;
    if (role && role->rawValue() != row->suggestion.role.rawValue()) {
        update([&](State& s) {
            s.chosenKinds.insert_or_assign(track, std::pair{present, *role});
            for (auto& r : s.rows) {
                if (r.id() != track) continue;
                r.suggestion.role = *role;
                r.suggestion.confidence = 1.0;
                r.suggestion.needsReview = false;
                r.suggestion.evidence.insert(r.suggestion.evidence.begin(), "you chose: " + std::string(role->title()));
            }
        });
    }
    if (name == present)
        keepCurrentName(track);
    else
        learnLikeThis(track, name, false);
}

void ScanViewModel::keepCurrentName(int track) {
    const auto row = std::ranges::find_if(state_.rows, [&](const ReviewRow& r) { return r.id() == track; });
    if (row == state_.rows.end()) return;
    learnLikeThis(track, row->track.name, true);
}

void ScanViewModel::clearEdit(int track) {
    update([track](State& s) { s.edits.erase(track); });
}

std::optional<std::string> ScanViewModel::newNamesText() const {
    const State& s = state_;
    std::vector<ReviewRow> ticked;
    for (const auto& row : s.rows)
        if (s.included.contains(row.id())) ticked.push_back(row);
    std::ranges::stable_sort(ticked, {}, &ReviewRow::id);
    if (ticked.empty()) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& row : ticked)
        names.push_back(RenamePlanner::cleanName({row.id(), row.track.name, row.suggestion.suggestedName}, s.edits));
    return fmt::format("{}", fmt::join(names, "\n"));
}

void ScanViewModel::copyNewNames() {
    const auto text = newNamesText();
    if (text && pasteboard_) pasteboard_(*text);
}

std::vector<RenameRequest> ScanViewModel::renamePlan() const {
    return RenamePlanner::plan(plannerRows(state_.rows), state_.edits, state_.included);
}

void ScanViewModel::takeInRenamedNames(const std::vector<RenameOutcome>& outcomes) {
    std::map<int, std::string> renamed;
    for (const auto& outcome : outcomes)
        if (outcome.result.kind == RenameOutcome::Result::Kind::renamed && outcome.nameAfter)
            renamed.insert_or_assign(outcome.request.trackNumber, *outcome.nameAfter);
    if (!state_.lastScan || renamed.empty()) return;
    update([&](State& s) {
        for (const auto& [number, name] : renamed) s.writtenNames.insert(name);
        auto copy = *s.lastScan;
        for (auto& track : copy.tracks)
            if (auto it = renamed.find(track.trackNumber); it != renamed.end()) track.name = it->second;
        s.nameReveal.reset();
        s.lastScan = copy;
        s.scan = copy;
    });
    refreshSuggestions();
}

void ScanViewModel::finishRenameRun(const RenameRun& run, const char* savedSentence) {
    update([&](State& s) {
        s.lastRun = run;
        s.isApplying = false;
        s.applyProgress.reset();
        s.edits.clear();
    });
    takeInRenamedNames(run.outcomes);
    if (run.applied > 0)
        update([&](State& s) {
            s.openStatus = savedSentence;
            s.openStatusWorking = false;
        });
}

// --- Ticks ---------------------------------------------------------------------------

std::set<int> ScanViewModel::defaultIncluded() const {
    std::set<int> ticked;
    for (const auto& row : state_.rows)
        if (state_.edits.contains(row.id()) || !row.suggestion.needsReview) ticked.insert(row.id());
    return ticked;
}

std::vector<int> ScanViewModel::tickableRows() const {
    const auto plan = tidyPlan();
    std::vector<int> tickable;
    for (const auto& row : state_.rows)
        if (auto it = plan.rows.find(row.id()); it != plan.rows.end() && it->second.touchable)
            tickable.push_back(row.id());
    return tickable;
}

void ScanViewModel::setIncluded(int track, bool extend) {
    const bool was = state_.included.contains(track);
    std::vector<int> visible;
    for (const auto& row : visibleRows()) visible.push_back(row.id());
    const auto anchor = state_.toggleAnchor;
    const auto from = anchor ? std::ranges::find(visible, *anchor) : visible.end();
    const auto to = std::ranges::find(visible, track);
    std::vector<int> range;
    const bool single = !extend || !anchor || *anchor == track || from == visible.end() || to == visible.end();
    if (!single) {
        const auto tickable = tickableRows();
        for (auto it = std::min(from, to); it <= std::max(from, to); ++it)
            if (std::ranges::find(tickable, *it) != tickable.end()) range.push_back(*it);
    }
    update([&](State& s) {
        if (single) {
            if (was) s.included.erase(track);
            else s.included.insert(track);
        } else {
            for (int number : range) {
                if (was) s.included.erase(number);
                else s.included.insert(number);
            }
        }
        s.toggleAnchor = track;
    });
}

ScanViewModel::Inclusion ScanViewModel::inclusionState() const {
    const auto tickable = tickableRows();
    const auto ticked = std::ranges::count_if(tickable, [&](int n) { return state_.included.contains(n); });
    if (ticked == 0) return Inclusion::none;
    return static_cast<std::size_t>(ticked) == tickable.size() ? Inclusion::all : Inclusion::some;
}

// --- Reveal, written names, deleted tracks -----------------------------------------------

void ScanViewModel::revealChangedNames(const std::optional<SessionScan>& before, const SessionScan& after) {
    if (after.failure) return;
    const bool another = !before || before->projectURL != after.projectURL;
    std::set<int> changed;
    if (!another) {
        for (const auto& track : after.tracks)
            for (const auto& old : before->tracks)
                if (old.trackNumber == track.trackNumber && old.name != track.name) changed.insert(track.trackNumber);
        if (changed.empty()) return;
    }
    reveal({secondsSince2001(platform::clock().now()), another, changed, std::nullopt});
}

void ScanViewModel::reveal(NameReveal shown) {
    update([&](State& s) { s.nameReveal = shown; });
    std::weak_ptr<bool> alive = alive_;
    MainScheduler::after(platform::Seconds(revealSeconds), [this, alive, shown] {
        if (alive.expired()) return;
        if (state_.nameReveal == shown) update([](State& s) { s.nameReveal.reset(); });
    });
}

std::set<std::string> ScanViewModel::writtenNamesFor(const SessionScan& scan) const {
    std::set<std::string> names;
    if (!scan.projectName) return names;
    for (const auto& entry : auditLog_->recent(auditWindow))
        if (entry.projectName == scan.projectName && entry.verified && entry.after != AuditEntry::unchanged)
            names.insert(entry.after);
    return names;
}

void ScanViewModel::renumberTrackState(const std::set<int>& deleted) {
    std::set<int> ticks;
    update([&](State& s) {
        if (s.scan) renumberScan(*s.scan, deleted);
        if (s.lastScan) renumberScan(*s.lastScan, deleted);
        s.audioAnalyses = rekeyed(s.audioAnalyses, deleted);
        // Tying audio to tracks comes with listening; its files move along.
        s.trackAudio = rekeyed(s.trackAudio, deleted);
        s.arrangement.reset();
        s.regionNames = rekeyed(s.regionNames, deleted);
        s.edits = rekeyed(s.edits, deleted);
        ticks = renumberedSet(s.included, deleted);
        if (s.selectedTrack) s.selectedTrack = renumbered(*s.selectedTrack, deleted);
    });
    refreshSuggestions();
    update([&](State& s) { s.included = ticks; });
}

}  // namespace tavrel::app
