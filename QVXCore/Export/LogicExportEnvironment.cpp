#include "QVXCore/Export/LogicExportEnvironment.h"

#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicDocument.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/ProjectSafety.h"

#include <algorithm>
#include <filesystem>

namespace tavrel {
namespace {

ExportRun::Report failed(std::string_view sentence) { return {false, std::string(sentence), {}}; }

bool sameFile(const std::filesystem::path& a, const std::optional<std::filesystem::path>& b) {
    if (!b) return false;
    std::error_code error;
    const auto left = std::filesystem::weakly_canonical(a, error);
    const auto right = std::filesystem::weakly_canonical(*b, error);
    return left.lexically_normal() == right.lexically_normal();
}

// Whether the project that was in front is gone: no window shows its file
// (an unsaved project: Logic has no main window any more).
bool isClosed(const LogicDocumentState& front, int32_t pid) {
    if (!front.url) return !LogicDocument::mainWindow(pid);
    const auto states = LogicDocument::states(pid);
    return std::ranges::none_of(states, [&](const LogicDocumentState& s) { return sameFile(*front.url, s.url); });
}

}  // namespace

LogicExportEnvironment::LogicExportEnvironment(int32_t pid, std::optional<ProjectSafety::ReturnPoint> returnPoint)
    : pid_(pid), returnPoint_(std::move(returnPoint)) {}

ExportRun::Report LogicExportEnvironment::close(bool save) {
    (void)LogicFront::bringForward(pid_, frontSeconds);
    const auto window = LogicDocument::mainWindow(pid_);
    if (!window) return failed(nothingInFront);
    const auto front = LogicDocument::stateOfWindow(*window);
    if (!front.url && !front.title) return failed(nothingInFront);

    if (save && front.edited != false && !ProjectSafety::save(pid_, saveSeconds)) return failed(saveNotConfirmed);

    auto seen = LogicDialog::sheets(pid_);
    if (!LogicMenu::press({"File", "Close Project"}, pid_).wasPressed()) return failed(closeUnavailable);

    auto& clock = platform::clock();
    const auto deadline = clock.deadlineAfter(platform::Seconds(closeSeconds));
    while (clock.monotonicNow() < deadline) {
        if (isClosed(front, pid_)) return {true, std::string(closed), {}};
        if (const auto question = LogicDialog::waitForSheet(pid_, seen, 0.01)) {
            std::optional<platform::AXElement> dontSave;
            if (!save) {
                dontSave = LogicDialog::find("Don\u2019t Save", "AXButton", *question);
                if (!dontSave) dontSave = LogicDialog::find("Don't Save", "AXButton", *question);
            }
            if (!dontSave) {
                (void)LogicDialog::cancel(*question);
                return failed(askedUnexpected);
            }
            (void)AXSafe::perform(*dontSave, "AXPress", LogicDialog::closingPressTimeoutSeconds);
            seen.push_back(*question);
        }
        clock.sleep(platform::Seconds(closePollSeconds));
    }
    return isClosed(front, pid_) ? ExportRun::Report{true, std::string(closed), {}} : failed(notClosedInTime);
}

}  // namespace tavrel
