#include "QVXCore/Organise/ProjectsInTheWay.h"

#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Export/DAWAnswerer.h"
#include "QVXCore/Export/LogicExportEnvironment.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/ProjectSafety.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel::ProjectsInTheWay {
namespace {

using platform::AXElement;

std::string nameOf(const std::filesystem::path& project) {
    auto path = project;
    if (!path.has_filename()) path = path.parent_path();
    return path.stem().string();
}

bool shows(const AXElement& window, const std::filesystem::path& project) {
    const auto url = LogicDocument::stateOfWindow(window).url;
    return url && sameProject(*url, project);
}

bool mainShows(const std::filesystem::path& project, int32_t pid) {
    const auto main = LogicDocument::mainWindow(pid);
    return main && shows(*main, project);
}

std::string notInFront(const std::filesystem::path& project) {
    return nameOf(project) + " could not be brought to the front in Logic.";
}

// What Logic asks, read before anything is cancelled: the dialogs first, so
// that a project window's own buttons never pass for the question.
std::optional<DAWQuestionReader::Seen> question(int32_t pid) {
    auto windows = LogicDialog::sheets(pid);
    std::stable_partition(windows.begin(), windows.end(), [](const AXElement& w) { return LogicDialog::isDialog(w); });
    for (const auto& window : windows)
        if (auto seen = DAWQuestionReader::read(window); !seen.buttons.empty()) return seen;
    return std::nullopt;
}

void cancelDialogs(int32_t pid) {
    for (const auto& dialog : LogicDialog::openDialogs(pid)) {
        if (const auto cancel = LogicDialog::find("Cancel", "AXButton", dialog)) {
            (void)AXSafe::perform(*cancel, "AXPress", LogicDialog::closingPressTimeoutSeconds);
        } else if (const auto button = AXSafe::attribute(dialog, "AXCancelButton");
                   button && button->as<AXElement>()) {
            (void)AXSafe::perform(*button->as<AXElement>(), "AXPress", LogicDialog::closingPressTimeoutSeconds);
        } else {
            (void)AXSafe::perform(dialog, "AXCancel", LogicDialog::closingPressTimeoutSeconds);
        }
        (void)LogicDialog::waitUntilGone(dialog, LogicDialog::cancelWaitSeconds);
    }
}

}  // namespace

bool sameProject(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    auto left = std::filesystem::weakly_canonical(a, error).lexically_normal();
    auto right = std::filesystem::weakly_canonical(b, error).lexically_normal();
    // A bundle named with a trailing separator is the same bundle.
    if (!left.has_filename()) left = left.parent_path();
    if (!right.has_filename()) right = right.parent_path();
    return left == right;
}

std::vector<LogicDocumentState> find(int32_t pid, const std::vector<std::filesystem::path>& runProjects) {
    std::vector<LogicDocumentState> found;
    for (auto& state : LogicDocument::states(pid)) {
        if (state.edited != true || !state.url) continue;
        if (std::ranges::any_of(runProjects, [&](const auto& own) { return sameProject(own, *state.url); })) continue;
        found.push_back(std::move(state));
    }
    return found;
}

bool bringToFront(const std::filesystem::path& project, int32_t pid) {
    for (const auto& window : AXSafe::windows(AXSafe::application(pid))) {
        if (!shows(window, project)) continue;
        (void)AXSafe::perform(window, "AXRaise", 2.0f);
        (void)window.setAttribute("AXMain", true);
        for (int look = 1; look <= frontLooks; ++look) {
            if (mainShows(project, pid)) return true;
            platform::clock().sleep(platform::Seconds(frontLookSeconds));
        }
    }
    return mainShows(project, pid);
}

std::optional<std::string> clear(const std::filesystem::path& project, int32_t pid) {
    if (!bringToFront(project, pid)) return notInFront(project);
    if (ProjectSafety::save(pid, saveSeconds)) return std::nullopt;

    const auto asked = question(pid);
    cancelDialogs(pid);
    std::string sentence = "Logic did not confirm saving " + nameOf(project) + ".";
    if (asked) {
        std::vector<std::string> parts;
        if (!asked->title.empty()) parts.push_back(asked->title);
        for (const auto& text : asked->texts)
            if (!text.empty()) parts.push_back(text);
        std::vector<std::string> buttons;
        for (const auto& button : asked->buttons) buttons.push_back(button.title);
        sentence += fmt::format(" Logic asked: \"{}\" ({}), cancelled. Save it in Logic, then export.",
                                Text::prefixCharacters(fmt::format("{}", fmt::join(parts, " \u2014 ")),
                                                       questionCharacters),
                                fmt::join(buttons, " / "));
    }
    return sentence;
}

std::optional<std::string> close(const std::filesystem::path& project, Choice choice, int32_t pid) {
    if (!bringToFront(project, pid)) return notInFront(project);
    const auto report = LogicExportEnvironment(pid).close(choice == Choice::saveAndClose);
    if (report.ok) return std::nullopt;
    return report.summary;
}

}  // namespace tavrel::ProjectsInTheWay
