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

}  // namespace tavrel::app
