#include "QVXCore/Logic/RenameSession.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/RenameAuditLog.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Logic/TrackNameValidation.h"
#include "QVXCore/Logic/Verify.h"
#include "QVXCore/Organise/Stopwatch.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <utility>

namespace tavrel {

using Kind = RenameOutcome::Result::Kind;
using Result = RenameOutcome::Result;

namespace {

constexpr std::string_view changedSinceScan = "changed since the scan";
constexpr std::string_view deferredVerifyNote = "written; read back with the whole list at the end";
constexpr std::string_view writtenAgainNote = "written again after the read at the end";
constexpr std::string_view notAtEndNote = "did not read back at the end";
constexpr std::string_view finalReadLabel = "rename: the list read once at the end";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool isChangedSinceScan(const RenameOutcome& outcome) {
    return outcome.result.is(Kind::refused) && contains(outcome.result.text, changedSinceScan);
}

// The name a track should read once its rename held: what the executor
// writes, not the raw request (which may carry blanks around it).
std::string writtenName(const RenameRequest& request) {
    if (auto name = ValidatedName::make(request.newName)) return name->value();
    return request.newName;
}

// The state of one run; nothing of it outlives the call.
class Runner {
public:
    Runner(const RenameSession& session, const std::vector<RenameRequest>& requests, int32_t pid,
           const std::optional<std::string>& projectName, const AuditLog* auditLog,
           const RenameSession::Progress& progress)
        : session_(session),
          requests_(requests),
          pid_(pid),
          projectName_(projectName),
          auditLog_(auditLog),
          progress_(progress),
          start_(platform::clock().monotonicNow()) {
        surface_ = session.trackList.surface ? session.trackList.surface(pid)
                                             : std::make_shared<AXTrackListSurface>(pid);
    }

    RenameRun run() {
        // Per-rename read-back only in verification mode, for short runs, and
        // only when the executor reads back at all; everything else waits
        // for the read of the whole list at the end (or, outside
        // verification mode, is only written).
        const bool verifying = Verify::isOn();
        const bool eachReadBack = verifying && !requests_.empty() &&
                                  requests_.size() <= RenameSession::maxReadBackEach &&
                                  session_.executor.options.readBackEach;
        deferred_ = !eachReadBack;
        executor_ = session_.executor;
        executor_.options.readBackEach = eachReadBack;
        if (requests_.empty() && verifying) return finished();

        for (std::size_t i = 0; i < requests_.size(); ++i) {
            const RenameRequest& request = requests_[i];
            if (DriveStop::isPressed()) return stopped(escReason(), i);
            if (progress_) progress_(i, requests_.size());

            bringOnScreen(request.trackNumber, true);
            RenameOutcome outcome = attempt(request);
            outcomes_.push_back(outcome);
            log(request, outcome.nameBefore.value_or(request.expectedCurrentName), outcome,
                RenameSession::auditNote(outcome, deferred_));

            if (outcome.succeeded()) {
                ++applied_;
                changedInARow_ = 0;
            } else if (outcome.skippable && isChangedSinceScan(outcome)) {
                if (changedInARow_ >= RenameSession::changedSinceScanLimit - 1)
                    return stopped(RenameSession::haltMessage(outcome), i + 1);
                ++changedInARow_;
            } else if (!outcome.skippable && RenameSession::shouldHalt(outcome)) {
                return stopped(RenameSession::haltMessage(outcome), i + 1);
            } else {
                changedInARow_ = 0;
            }
        }

        if (deferred_) {
            if (DriveStop::isPressed()) return stopped(escReason(), requests_.size());
            if (verifying) finalCheck();
        }
        return finished();
    }

private:
    std::string escReason() const {
        std::string reason{DriveStop::message};
        if (deferred_ && applied_ > 0 && Verify::isOn())
            reason += fmt::format(" The {} written were not read back: you stopped before the check.", applied_);
        return reason;
    }

    // Every attempt that Logic took a name from leaves an undo step.
    RenameOutcome renameWith(const RenameExecutor& executor, const RenameRequest& request) {
        RenameOutcome outcome =
            session_.renamer ? session_.renamer(executor, request, pid_) : executor.rename(request, pid_);
        if (outcome.committed) ++renameSteps_;
        return outcome;
    }

    // Scrolls the track's row on screen, opening the stacks that hide it;
    // once per run, shows hidden tracks when that is not enough.
    void bringOnScreen(int number, bool mayShowHidden) {
        auto onOpened = [this](int stack) {
            openedStacks_.push_back(stack);
            ++stackSteps_;  // Logic records the disclosure as an undo step
        };
        const bool onScreen = TrackListReader::scrollToTrack(number, *surface_, onOpened, RenameSession::scrollSteps);
        if (onScreen || !mayShowHidden || hiddenShown_) return;
        if (surface_->toggleHiddenTracks(true) == true) {
            surface_->pause(RenameSession::hiddenTracksPauseSeconds);  // counted as a fixed pause
            (void)TrackListReader::scrollToTrack(number, *surface_, onOpened, RenameSession::scrollSteps);
            hiddenShown_ = true;
        }
        // Still off screen: the executor says what it finds.
    }

    // The first attempt and, for most failures, a second one.
    RenameOutcome attempt(const RenameRequest& request) {
        RenameOutcome first = renameWith(executor_, request);
        first.request = request;
        const bool final = first.succeeded() || first.result.is(Kind::collateralChange) ||
                           (first.result.is(Kind::refused) &&
                            endsWith(first.result.text, RenameExecutor::notANameSuffix));
        if (final || DriveStop::isPressed()) return first;

        platform::clock().sleep(platform::Seconds(RenameSession::retryPauseSeconds));
        bringOnScreen(request.trackNumber, false);
        RenameRequest again = request;
        if (first.result.is(Kind::failedVerification) && first.result.actual != RenameOutcome::rowDisappeared)
            again.expectedCurrentName = first.result.actual;
        RenameOutcome second = renameWith(executor_, again);
        // A second attempt that finds the track "changed" was misled by the
        // first one's partial effect: the first tells more.
        if (isChangedSinceScan(second)) return first;
        second.request = request;
        return second;
    }

    void log(const RenameRequest& request, std::string before, const RenameOutcome& outcome,
             std::optional<std::string> note) const {
        if (!auditLog_) return;
        AuditEntry entry;
        entry.timestamp = platform::clock().now();
        entry.projectName = projectName_;
        entry.trackNumber = request.trackNumber;
        entry.before = std::move(before);
        entry.after = outcome.nameAfter.value_or(std::string(AuditEntry::unchanged));
        entry.verified = outcome.succeeded();
        entry.note = std::move(note);
        // A lost audit line is told once, with the run's result.
        if (auto written = auditLog_->append(entry); !written && !auditProblem_) auditProblem_ = written.error();
    }

    // One read of the whole list; every rename it does not show as asked is
    // renamed once more with read-back.
    void finalCheck() {
        const auto started = platform::clock().monotonicNow();
        const auto read = TrackListReader::read(*surface_, false, false, TrackListReader::Limits{});
        Stopwatch::record(finalReadLabel, started);

        std::map<int, std::string> listed;
        if (!read.aborted)
            for (const auto& row : read.rows) listed.emplace(row.number, row.name);  // the first row wins

        RenameExecutor checking = session_.executor;
        checking.options.readBackEach = true;

        for (std::size_t i = 0; i < outcomes_.size(); ++i) {
            RenameOutcome& outcome = outcomes_[i];
            if (!outcome.succeeded()) continue;
            const RenameRequest& request = outcome.request;
            const auto found = listed.find(request.trackNumber);
            const std::optional<std::string> inList =
                found == listed.end() ? std::nullopt : std::optional<std::string>(found->second);
            if (inList && Text::canonicallyEqual(*inList, writtenName(request))) {
                outcome.readBack = true;  // seen in the list as asked
                continue;
            }

            --applied_;
            if (DriveStop::isPressed()) {
                settleUnchecked(i, listed);
                return;
            }

            bringOnScreen(request.trackNumber, false);
            RenameRequest again = request;
            if (inList) again.expectedCurrentName = *inList;
            RenameOutcome recorded = renameWith(checking, again);
            if (recorded.result.is(Kind::refused) && inList) {
                recorded = listedOtherwise(request, *inList);
            } else if (!inList && isChangedSinceScan(recorded) && recorded.nameBefore &&
                       Text::canonicallyEqual(*recorded.nameBefore, writtenName(request))) {
                // The list read missed the track, and its row reads the new
                // name: the rename held.
                recorded.result = Result::renamed();
                recorded.nameBefore = request.expectedCurrentName;
                recorded.nameAfter = writtenName(request);
                recorded.skippable = false;
                recorded.readBack = true;
            }
            recorded.request = request;
            outcome = recorded;
            if (outcome.succeeded()) ++applied_;
            log(request, request.expectedCurrentName, outcome,
                std::string(outcome.succeeded() ? writtenAgainNote : notAtEndNote));
        }
    }

    static RenameOutcome listedOtherwise(const RenameRequest& request, const std::string& inList) {
        RenameOutcome outcome;
        outcome.request = request;
        outcome.result = Result::failedVerification(request.newName, inList);
        outcome.nameBefore = request.expectedCurrentName;
        outcome.nameAfter = inList;
        outcome.skippable = false;
        return outcome;
    }

    // Esc during the check at the end: nothing more is renamed, but a rename
    // the list read showed otherwise is not counted as made. One the list
    // did not show stays counted, as written and not read back.
    void settleUnchecked(std::size_t from, const std::map<int, std::string>& listed) {
        ++applied_;  // recounted below with the others
        for (std::size_t i = from; i < outcomes_.size(); ++i) {
            RenameOutcome& outcome = outcomes_[i];
            if (!outcome.succeeded() || outcome.readBack) continue;
            const RenameRequest request = outcome.request;
            const auto found = listed.find(request.trackNumber);
            if (found == listed.end()) continue;
            if (Text::canonicallyEqual(found->second, writtenName(request))) {
                outcome.readBack = true;
                continue;
            }
            outcome = listedOtherwise(request, found->second);
            --applied_;
            log(request, request.expectedCurrentName, outcome, std::string(notAtEndNote));
        }
    }

    double elapsed() const {
        return std::chrono::duration<double>(platform::clock().monotonicNow() - start_).count();
    }

    // Shuts the stacks the run opened and hides hidden tracks again, unless a
    // session tidy keeps them for later.
    void putListBack() {
        DriveStop::PuttingBack puttingBack;
        if (session_.trackList.deferToCaching && session_.trackList.deferToCaching(openedStacks_, hiddenShown_))
            return;
        if (!openedStacks_.empty()) {
            const auto stillOpen = TrackListReader::shutStacks(openedStacks_, *surface_);
            stackSteps_ += static_cast<int64_t>(openedStacks_.size() - stillOpen.size());
        }
        if (hiddenShown_) (void)surface_->toggleHiddenTracks(false);
    }

    RenameRun finished() {
        if (progress_) progress_(requests_.size(), requests_.size());
        const double seconds = elapsed();
        putListBack();
        return withAuditProblem(RenameRun(outcomes_, applied_, false, std::nullopt, {}, seconds));
    }

    // Stops the run; the requests from `next` on were never tried.
    RenameRun stopped(std::string reason, std::size_t next) {
        const double seconds = elapsed();
        putListBack();
        std::vector<RenameRequest> left(requests_.begin() + static_cast<std::ptrdiff_t>(next), requests_.end());
        return withAuditProblem(RenameRun(outcomes_, applied_, true, std::move(reason), std::move(left), seconds));
    }

    RenameRun withAuditProblem(RenameRun run) const {
        if (auditProblem_) run.notes.push_back(*auditProblem_);
        run.renameSteps = renameSteps_;
        run.stackSteps = stackSteps_;
        return run;
    }

    const RenameSession& session_;
    const std::vector<RenameRequest>& requests_;
    const int32_t pid_;
    const std::optional<std::string>& projectName_;
    const AuditLog* auditLog_;
    const RenameSession::Progress& progress_;
    const platform::MonoTime start_;

    std::shared_ptr<TrackListSurface> surface_;
    RenameExecutor executor_;
    mutable std::optional<std::string> auditProblem_;
    std::vector<int> openedStacks_;
    bool hiddenShown_ = false;
    bool deferred_ = true;
    std::vector<RenameOutcome> outcomes_;
    int64_t applied_ = 0;
    int64_t renameSteps_ = 0;
    int64_t stackSteps_ = 0;
    int changedInARow_ = 0;
};

}  // namespace

RenameRun RenameSession::run(const std::vector<RenameRequest>& requests, int32_t pid,
                             const std::optional<std::string>& projectName, const AuditLog* auditLog,
                             const Progress& progress) const {
    // A run is a drive: an Esc left over from an earlier drive is cleared,
    // while inside an outer drive (a session tidy) its Esc stops this run too.
    DriveStop::Drive drive;
    // The session is about to change: what the stacks were remembered to hold no longer counts.
    FolderMemory::forgetAll();
    Runner runner(*this, requests, pid, projectName, auditLog, progress);
    return runner.run();
}

bool RenameSession::shouldHalt(const RenameOutcome& outcome) {
    if (outcome.result.is(Kind::collateralChange)) return true;
    if (!outcome.result.is(Kind::refused)) return false;
    return std::ranges::find(haltingRefusals, std::string_view(outcome.result.text)) != haltingRefusals.end();
}

std::string RenameSession::haltMessage(const RenameOutcome& outcome) {
    const int n = outcome.request.trackNumber;
    if (outcome.result.is(Kind::collateralChange))
        return fmt::format("Renaming track {} changed something else as well \u2014 {} Everything after this was left "
                           "alone.",
                           n, outcome.result.text);
    return fmt::format("Track {} was not renamed: {}", n, outcome.result.text);
}

std::optional<std::string> RenameSession::auditNote(const RenameOutcome& outcome, bool deferred) {
    switch (outcome.result.kind) {
        case Kind::failedVerification:
            return fmt::format("wrote \"{}\" but it reads \"{}\"", outcome.result.expected, outcome.result.actual);
        case Kind::collateralChange: return "collateral: " + outcome.result.text;
        case Kind::refused: return (outcome.skippable ? "skipped: " : "refused: ") + outcome.result.text;
        case Kind::renamed:
            if (deferred && Verify::isOn()) return std::string(deferredVerifyNote);
            // Read back on the spot: the line's "verified" says it all.
            if (!deferred && outcome.readBack) return std::nullopt;
            return std::string(RenameOutcome::writtenNotReadBack);
    }
    return std::nullopt;
}

}  // namespace tavrel
