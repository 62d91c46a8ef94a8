// Taking a Logic tidy back: Logic's Undo over the tidy's own steps, or the
// saved file opened again; after an undo the colours are put back too.

#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

#include "QVXCore/DAW/PermissionService.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/ProjectSafety.h"
#include "QVXCore/Support/SerialQueue.h"
#include "Sources/HarrowdeskDiagnostics/Scan/BackgroundTasks.h"
#include "Sources/HarrowdeskDiagnostics/Shell/ReturnToApp.h"

#include <fmt/format.h>

namespace tavrel::app {

namespace {
constexpr double bringForwardSeconds = 4.0;
constexpr double undoPauseSeconds = 0.5;
constexpr double revertLimitSeconds = 60.0;
}  // namespace

void ScanViewModel::takeTidyBack(ProjectSafety::ReturnOption option) {
    using ProjectSafety::ReturnOption;
    if (state_.isDemo) {
        update([](State& s) { s.demoNote = demoApplyNote; });
        return;
    }
    if (option == ReturnOption::keep) {
        update([](State& s) {
            s.lastPrep.reset();
            s.isPrepPresented = false;
        });
        return;
    }
    if (!prepEnvironment_ || !prepEnvironment_->passPoint()) return;
    const auto logic = PermissionService::runningLogic();
    if (!logic) return;
    update([](State& s) {
        s.returnMessage = "Taking tidy back\u2026";
        s.isPrepPresented = false;
        s.lastPrep.reset();
        s.prepReturns.clear();
    });
    std::weak_ptr<bool> alive = alive_;
    BackgroundTasks::run([this, alive, pid = logic->pid, option, point = *prepEnvironment_->passPoint()] {
        auto result = goBackInLogic(pid, option, point);
        MainQueue::post([this, alive, option, result = std::move(result)] {
            if (alive.expired()) return;
            finishTakingTidyBack(result, option);
        });
    });
}

ProjectSafety::ReturnResult ScanViewModel::goBackInLogic(int32_t pid, ProjectSafety::ReturnOption option,
                                                         const ProjectSafety::ReturnPoint& point) {
    LogicFront::bringForward(pid, bringForwardSeconds);
    if (option == ProjectSafety::ReturnOption::undoOperation)
        return ProjectSafety::undoSteps(point, pid, undoPauseSeconds);
    return ProjectSafety::revertToSaved(point, pid, revertLimitSeconds);
}

void ScanViewModel::finishTakingTidyBack(const ProjectSafety::ReturnResult& result,
                                         ProjectSafety::ReturnOption option) {
    using ProjectSafety::ReturnOption;
    update([&](State& s) { s.returnMessage = result.sentence(); });
    if (option == ReturnOption::undoOperation && result.isDone() && !state_.lastColourChanges.empty()) {
        std::weak_ptr<bool> alive = alive_;
        putColoursBack([this, alive] {
            if (!alive.expired()) scan(false);
        });
        return;
    }
    // The saved file carries the colours of before.
    if (option == ReturnOption::revertToSaved) update([](State& s) { s.lastColourChanges.clear(); });
    returnToApp();
    scan(false);
}

void ScanViewModel::putColoursBack(std::function<void()> completion) {
    if (state_.isDemo) {
        update([](State& s) { s.demoNote = demoApplyNote; });
        return;
    }
    const auto logic = PermissionService::runningLogic();
    // Pro Tools puts its colours back through its own link.
    if (state_.sessionDAW == DAWKind::proTools || state_.lastColourChanges.empty() || state_.isPuttingColoursBack ||
        !logic) {
        if (completion) completion();
        return;
    }
    const auto changes = state_.lastColourChanges;
    const std::optional<std::string> project = state_.lastScan ? state_.lastScan->projectName : std::nullopt;
    update([](State& s) { s.isPuttingColoursBack = true; });
    std::weak_ptr<bool> alive = alive_;
    BackgroundTasks::run([this, alive, changes, project, pid = logic->pid, completion = std::move(completion)] {
        const auto outcome = LogicTrackColor::putBack(changes, pid);
        std::string sentence;
        if (outcome.isRefused())
            sentence = outcome.message;
        else if (outcome.isStopped())
            sentence = fmt::format("Put back {}, then stopped: {}", outcome.changes.size(), outcome.message);
        else
            sentence = fmt::format("Put back the colour of {} track(s).", outcome.changes.size());
        const auto now = platform::clock().now();
        for (const auto& change : outcome.changes) {
            AuditEntry entry;
            entry.timestamp = now;
            entry.projectName = project;
            entry.trackNumber = change.number;
            entry.before = change.before ? fmt::format("colour {}", *change.before) : "colour ?";
            entry.after = fmt::format("colour {}", change.after);
            entry.verified = true;
            entry.note = "Logic: colour put back";
            (void)auditLog_->append(entry);
        }
        const bool whole = outcome.isColoured();
        MainQueue::post([this, alive, sentence, whole, completion] {
            if (alive.expired()) return;
            update([&](State& s) {
                s.isPuttingColoursBack = false;
                if (whole) s.lastColourChanges.clear();
                if (completion && s.returnMessage)
                    s.returnMessage = *s.returnMessage + " " + sentence;
                else
                    s.returnMessage = sentence;
            });
            returnToApp([completion](bool) {
                if (completion) completion();
            });
        });
    });
}

}  // namespace tavrel::app
