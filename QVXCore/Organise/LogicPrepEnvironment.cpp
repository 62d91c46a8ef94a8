#include "QVXCore/Organise/LogicPrepEnvironment.h"

#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/FolderKeeper.h"
#include "QVXCore/Logic/LogicDocument.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/ProjectSafety.h"
#include "QVXCore/Logic/RenameAuditLog.h"
#include "QVXCore/Logic/RenameSession.h"
#include "QVXCore/Logic/SessionScanner.h"
#include "QVXCore/Naming/KindColouring.h"
#include "QVXCore/Organise/BounceInPlace.h"
#include "QVXCore/Organise/Stopwatch.h"
#include "QVXCore/Organise/TidyLog.h"
#include "QVXCore/StemExport/StemVerifier.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel {
namespace {

using SessionPrep::Report;

constexpr double frontSeconds = 4.0;
constexpr double saveSeconds = 20.0;
constexpr double bounceSeconds = 300.0;
constexpr double exportSeconds = 900.0;
constexpr int scanAttempts = 5;
constexpr std::size_t shownRegionFailures = 4;

constexpr std::string_view renamingTitle = "Undo Renaming";
constexpr std::string_view trackColourTitle = "Undo Track Color";
constexpr std::string_view regionColourTitle = "Undo Color Regions by Track Color";
constexpr std::string_view discloseTitle = "Undo Close/Disclose Track Stack";

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

LogicPrepEnvironment::LogicPrepEnvironment(int32_t pid, std::optional<std::string> projectName,
                                           const AuditLog& auditLog, LogicStemExport::Exporter exporter)
    : pid_(pid), projectName_(std::move(projectName)), auditLog_(auditLog), exporter_(std::move(exporter)) {
    if (!exporter_) exporter_ = LogicStemExport::run;
}

void LogicPrepEnvironment::merge(ProjectSafety::ReturnPoint& pass, const ProjectSafety::ReturnPoint& other) {
    for (const auto& title : other.steps)
        if (std::ranges::find(pass.steps, title) == pass.steps.end()) pass.steps.push_back(title);
    pass.maxUndoSteps += other.maxUndoSteps;
    pass.stepCount += other.stepCount;
}

void LogicPrepEnvironment::grow(std::string_view title, int64_t count) {
    if (!passPoint_ || count <= 0) return;
    passPoint_->addStep(title, count);
    passPoint_->maxUndoSteps += count;
}

void LogicPrepEnvironment::growForColours(int64_t trackSteps, int64_t regionSteps,
                                          const std::optional<std::string>& titleBefore) {
    if (!passPoint_ || trackSteps + regionSteps <= 0) return;
    grow(trackColourTitle, trackSteps);
    grow(regionColourTitle, regionSteps);
    // Logic may name the step in its own language.
    const auto now = ProjectSafety::readUndoTitle(pid_);
    if (!now.empty() && now != titleBefore) passPoint_->addStep(now, 0);
}

void LogicPrepEnvironment::audit(int64_t track, std::string before, std::string after, bool verified,
                                 std::string note) const {
    AuditEntry entry;
    entry.timestamp = platform::clock().now();
    entry.projectName = projectName_;
    entry.trackNumber = track;
    entry.before = std::move(before);
    entry.after = std::move(after);
    entry.verified = verified;
    entry.note = std::move(note);
    (void)auditLog_.append(entry);
}

bool LogicPrepEnvironment::saveFirst() {
    (void)LogicFront::bringForward(pid_, frontSeconds);
    const auto window = LogicDocument::mainWindow(pid_);
    const auto state = window ? LogicDocument::stateOfWindow(*window) : LogicDocumentState{};
    if (state.edited != false && !ProjectSafety::save(pid_, saveSeconds)) return false;
    auto point = ProjectSafety::makeReturnPoint(pid_, true);
    point.maxUndoSteps = 2;
    const bool saved = point.savedBefore;
    passPoint_ = std::move(point);
    return saved;
}

Report LogicPrepEnvironment::rename(const std::vector<RenameRequest>& renames, bool nameRegions) {
    (void)LogicFront::bringForward(pid_, frontSeconds);
    RenameSession session;
    session.executor = RenameExecutor(RenameExecutor::Options{0.25, true, true});
    const auto run = session.run(renames, pid_, projectName_, &auditLog_);
    if (run.applied > 0 && passPoint_) {
        passPoint_->addStep(renamingTitle, run.renameSteps);
        passPoint_->maxUndoSteps += 2 * run.applied;
    }
    grow(discloseTitle, run.stackSteps);

    const std::string summary = run.summary();
    if (run.halted) return Report(false, summary, {run.haltReason.value_or("")});
    if (nameRegions) {
        auto report = nameRegionsAfterTracks(run, summary);
        report.namesNow = run.namesNow();
        return report;
    }
    Report report(true, summary, run.failures().empty() ? std::vector<std::string>{} : std::vector{summary});
    report.namesNow = run.namesNow();
    return report;
}

std::string LogicPrepEnvironment::written(const LogicRegionNaming::Outcome& outcome) {
    using Kind = LogicRegionNaming::Outcome::Kind;
    switch (outcome.kind) {
        case Kind::named: return fmt::format("named(count: {})", outcome.count);
        case Kind::notSelectable: return fmt::format("notSelectable(message: {})", quoted(outcome.message));
        case Kind::mismatch: {
            std::vector<std::string> read;
            for (const auto& name : outcome.read) read.push_back(quoted(name));
            return fmt::format("mismatch(expected: {}, read: [{}])", quoted(outcome.expected), fmt::join(read, ", "));
        }
        case Kind::noneInView: return "noneInView";
        case Kind::commandNotFound: return "commandNotFound";
        case Kind::stopped: return fmt::format("stopped(message: {})", quoted(outcome.message));
    }
    return {};
}

Report LogicPrepEnvironment::nameRegionsAfterTracks(const RenameRun& run, const std::string& renameSummary) {
    LogicRegionNaming::WantedNames wanted;
    for (const auto& outcome : run.outcomes)
        if (outcome.succeeded() && outcome.nameAfter) wanted[outcome.request.trackNumber] = *outcome.nameAfter;

    const auto start = platform::clock().monotonicNow();
    const auto named = regionNamer(wanted, pid_);
    Stopwatch::record(renameStep, start);

    int64_t regions = 0, noneInView = 0;
    std::vector<std::string> failures;
    for (const auto& [track, name] : wanted) {
        const auto it = named.outcomes.find(track);
        if (it == named.outcomes.end()) continue;
        const auto& outcome = it->second;
        const bool fine = outcome.is(LogicRegionNaming::Outcome::Kind::named) ||
                          outcome.is(LogicRegionNaming::Outcome::Kind::noneInView);
        audit(track, "(regions)", name, fine, "Logic: regions named after the track \u2014 " + written(outcome));
        if (outcome.is(LogicRegionNaming::Outcome::Kind::named))
            regions += outcome.count;
        else if (outcome.is(LogicRegionNaming::Outcome::Kind::noneInView))
            ++noneInView;
        else
            failures.push_back(fmt::format("track {} ({})", track, written(outcome)));
    }
    if (passPoint_ && named.presses > 0) {
        // The pass point's allowance grows by the naming's steps, as Logic lists them.
        passPoint_->maxUndoSteps += named.presses;
        passPoint_->addStep("Undo Name Regions by Track Name", named.presses);
    }

    std::string summary = fmt::format("{} Named {} region(s) after their track", renameSummary, regions);
    if (noneInView > 0) summary += fmt::format("; {} track(s) had none in view", noneInView);
    if (!failures.empty()) {
        const std::vector<std::string> shown(failures.begin(),
                                             failures.begin() + std::min(failures.size(), shownRegionFailures));
        summary += fmt::format("; the regions of {} track(s) kept their names: {}.", failures.size(),
                               fmt::join(shown, ", "));
    } else {
        summary += ".";
    }
    return Report(true, summary);
}

Report LogicPrepEnvironment::bounce(const std::vector<std::string>& tracks, const BounceSpec& spec) {
    const auto result = BounceInPlace::run(tracks, spec, pid_, bounceSeconds, passPoint_);
    if (passPoint_) merge(*passPoint_, result.returnPoint);
    return SessionPrep::bounceReport(result.steps, result.halted, result.summary(), result.filesWritten,
                                     result.answered);
}

Report LogicPrepEnvironment::colour(const std::vector<LiveTrack>& tracks, const std::map<int, TrackRole>& roles,
                                    const KindColours& kinds,
                                    const std::optional<std::map<int, std::vector<int>>>& members) {
    (void)LogicFront::bringForward(pid_, frontSeconds);
    const auto titleBefore = LogicMenu::undoTitle(pid_);
    const auto result = KindColouring::colour(tracks, roles, kinds.chosen, pid_, members);

    const auto changes = result.outcome.isRefused() ? std::vector<LogicTrackColor::Change>{} : result.outcome.changes;
    colourChanges_.insert(colourChanges_.end(), changes.begin(), changes.end());
    for (const auto& entry : colourEntries(changes, projectName_, platform::clock().now()))
        (void)auditLog_.append(entry);
    TidyLog::write(fmt::format(
        "Tavrel colour timing: buses read {:.1f} s, tracks coloured {:.1f} s, regions coloured {:.1f} s",
        result.seconds.members, result.seconds.tracks, result.seconds.regions));

    // Reading the members without a map opens and shuts stacks: at most two
    // clicks a stack and the Option-clicks.
    if (!members && !result.stacks.empty()) grow(discloseTitle, 2 * static_cast<int64_t>(result.stacks.size()) + 2);
    growForColours(static_cast<int64_t>(changes.size()), result.regions ? result.regions->presses : 0, titleBefore);

    const bool ok = result.outcome.isColoured() &&
                    (!result.regions || (!result.regions->stopped && result.regions->mismatched.empty()));
    return Report(ok, result.summary());
}

void LogicPrepEnvironment::beginTrackListCaching() { FolderKeeper::begin(); }

void LogicPrepEnvironment::restoreTrackList() {
    AXTrackListSurface surface(pid_);
    grow(discloseTitle, FolderKeeper::restoreNow(surface));
}

void LogicPrepEnvironment::endTrackListCaching() {
    AXTrackListSurface surface(pid_);
    grow(discloseTitle, FolderKeeper::end(surface));
}

Report LogicPrepEnvironment::organize(const std::vector<FolderGroup>& groups, StackOrganizer::StackKind kind,
                                      const std::optional<KindColours>& kinds,
                                      const std::map<std::string, int>& trackColours) {
    auto start = platform::clock().monotonicNow();
    const auto result = StackOrganizer::run(groups, pid_, passPoint_, kind);
    Stopwatch::record(makeStacksStep, start);
    if (passPoint_) merge(*passPoint_, result.returnPoint);

    auto report = SessionPrep::organizeReport(result.steps, result.halted, result.summary());
    if (!report.ok) return report;

    start = platform::clock().monotonicNow();
    const auto titleBefore = LogicMenu::undoTitle(pid_);
    const auto colouring = StackOrganizer::colourNewStacks(
        result, groups, kinds ? std::optional(kinds->chosen) : std::nullopt, trackColours, pid_);
    Stopwatch::record(colourStacksStep, start);
    colourChanges_.insert(colourChanges_.end(), colouring.changes.begin(), colouring.changes.end());
    growForColours(static_cast<int64_t>(colouring.changes.size()), 0, titleBefore);
    if (colouring.sentence) report.summary += " " + *colouring.sentence;
    return report;
}

std::optional<SessionScan> LogicPrepEnvironment::readTrackNames() {
    const auto start = platform::clock().monotonicNow();
    auto scan = SessionScanner::scanUntilComplete(scanAttempts, true, true, [](bool openFolders, bool findUnused) {
        return SessionScanner::scan(openFolders, findUnused, false);
    });
    Stopwatch::record(readAgainStep, start);
    return scan;
}

std::vector<AuditEntry> LogicPrepEnvironment::colourEntries(const std::vector<LogicTrackColor::Change>& changes,
                                                            const std::optional<std::string>& projectName,
                                                            platform::WallTime now) {
    std::vector<AuditEntry> entries;
    for (const auto& change : changes) {
        if (change.before == change.after) continue;
        AuditEntry entry;
        entry.timestamp = now;
        entry.projectName = projectName;
        entry.trackNumber = change.number;
        entry.before = change.before ? fmt::format("colour {}", *change.before) : "colour ?";
        entry.after = fmt::format("colour {}", change.after);
        entry.verified = true;
        entry.note = "Logic: prepare, colour by kind";
        entries.push_back(std::move(entry));
    }
    return entries;
}

Report LogicPrepEnvironment::exportReport(const StemExportResult& result) {
    const auto problems = StemVerifier::failures(result.checks);
    const auto warnings = StemVerifier::warnings(result.checks);
    auto details = problems;
    details.insert(details.end(), warnings.begin(), warnings.end());

    const auto files = result.files.size();
    bool ok = false;
    std::string summary;
    if (result.failure) {
        summary = *result.failure;
    } else if (!result.checks.empty() && problems.empty()) {
        ok = true;
        summary = warnings.empty() ? fmt::format("{} stem(s) exported and every check passed.", files)
                                   : fmt::format("{} stem(s) exported, {} warning{}.", files, warnings.size(),
                                                 warnings.size() == 1 ? "" : "s");
    } else {
        summary = fmt::format("{} stem(s) exported \u2014 {} check(s) did not pass.", files, problems.size());
    }
    return Report(ok, summary, details, {}, result.folder);
}

Report LogicPrepEnvironment::exportStems(const DeliverySpec& spec, const std::filesystem::path& parent,
                                         const std::vector<std::string>& allTracks,
                                         const std::vector<std::string>& tracksWithRegions,
                                         const std::vector<std::string>& stackTracks) {
    const StemExporter exporter{spec, exportSeconds};
    const LogicStemExport::Request request{pid_, parent, allTracks, tracksWithRegions, stackTracks,
                                           LogicStemExport::menuTitles()};
    return exportReport(exporter_(exporter, request));
}

}  // namespace tavrel
