// LogicMenu::pressOrExplain: a menu press for callers that must tell the user
// what stands in the way.

#include "Platform/System/Clock.h"
#include "QVXCore/Logic/DialogControls.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/LogicMenu.h"

#include <fmt/format.h>

namespace tavrel::LogicMenu {

namespace {

constexpr platform::Seconds greyedRetryPause{0.3};
constexpr double bringForwardLimitSeconds = 2.0;

std::string showingMessage(const std::string& caption) {
    return "Logic is showing \u201C" + caption + "\u201D. Answer it in Logic, then try again.";
}

std::string notFoundMessage(const TitlePath& path) {
    const std::string text = label(path);
    if (path.size() < 2) return text + " isn't in this Logic's menu bar.";
    const TitlePath parents(path.begin(), path.end() - 1);
    return fmt::format("{} isn't in this Logic's {} menu.", text, fmt::join(parents, " \u203A "));
}

}  // namespace

std::optional<std::string> pressOrExplain(const TitlePath& path, int32_t pid, double waitSeconds) {
    DialogControl::pressAlertButton(pid);
    if (auto open = LogicDialog::openDialogs(pid); !open.empty())
        return showingMessage(LogicDialog::caption(open.front()));
    if (auto floating = LogicDialog::modalFloatingCaption(pid)) return showingMessage(*floating);

    auto& clock = platform::clock();
    const auto deadline = clock.deadlineAfter(platform::Seconds(waitSeconds > 0 ? waitSeconds : 0));
    while (true) {
        const PressResult result = press(path, pid);
        switch (result.kind()) {
            case PressResult::Kind::pressed: return std::nullopt;
            case PressResult::Kind::failed: return result.text();
            case PressResult::Kind::notFound: return notFoundMessage(path);
            case PressResult::Kind::disabled: break;
        }
        if (clock.monotonicNow() >= deadline) break;
        clock.sleep(greyedRetryPause);
        // A greyed item often only wants Logic's project window in front.
        if (!LogicFront::isFrontmost(pid)) LogicFront::bringForward(pid, bringForwardLimitSeconds);
    }

    if (auto caption = LogicDialog::blockingDialogCaption(pid, /*includeFloating=*/true))
        return showingMessage(*caption);
    return label(path) + " is greyed out in Logic. Click the project's main window in Logic, then try again.";
}

}  // namespace tavrel::LogicMenu
