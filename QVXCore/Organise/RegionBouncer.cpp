#include "QVXCore/Organise/RegionBouncer.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Cleanup/LogicCleanTracks.h"
#include "QVXCore/Export/DAWAnswerer.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/ProjectSafety.h"
#include "QVXCore/Organise/BounceCandidates.h"
#include "QVXCore/Organise/BounceWait.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel::RegionBouncer {

namespace {

double secondsSince(platform::MonoTime start) {
    return std::chrono::duration<double>(platform::clock().monotonicNow() - start).count();
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? std::string(separator) : std::string()) + parts[i];
    return out;
}

// The first item of the Edit menu once it holds for a second as a new step.
bool confirmUndo(int32_t pid, const std::optional<std::string>& before, std::string& accepted) {
    auto& clock = platform::clock();
    const auto deadline = clock.deadlineAfter(platform::Seconds(5));
    std::optional<std::string> last;
    auto lastAt = clock.monotonicNow();
    while (clock.monotonicNow() < deadline) {
        const auto edit = LogicMenu::find({"Edit"}, pid);
        const auto items = edit ? LogicMenu::children(*edit) : std::vector<platform::AXElement>{};
        const auto title = items.empty() ? std::nullopt : AXSafe::string(items.front(), "AXTitle");
        if (title && title->starts_with("Undo ")) {
            if (title != last) {
                last = title;
                lastAt = clock.monotonicNow();
            } else if (secondsSince(lastAt) >= 1) {
                if (before && *before == *title && Text::lowercased(*title).find("bounce") == std::string::npos)
                    return false;
                accepted = *title;
                return true;
            }
        }
        clock.sleep(platform::Seconds(0.2));
    }
    return false;
}

}  // namespace

std::string Result::summary() const {
    if (halted) return haltReason.value_or("Stopped.");
    return fmt::format("Bounced the selected regions in place: {} new audio file(s), each with sound in it.",
                       filesWritten.size());
}

BounceOptions optionsFor(const BounceSpec& spec, bool replaceRegions) {
    BounceOptions options;
    options.destination = BounceOptions::Destination::newTrack;
    options.files = spec.regions ? spec.regions->files : BounceOptions::Files::one;
    if (spec.regions) {
        options.boxes = spec.regions->boxes;
    } else {
        options.boxes = {{BounceOptions::Box::tailInFile, true}, {BounceOptions::Box::volumePanAutomation, true}};
    }
    options.setOn(BounceOptions::Box::bypassEffects, !spec.printEffects);
    options.setOn(BounceOptions::Box::volumePanAutomation, spec.includeAutomation);
    options.source = replaceRegions ? BounceOptions::Source::remove : BounceOptions::Source::leave;
    options.normalize = spec.normalize;
    return options;
}

std::vector<std::string> settingsLines(const BounceSpec& spec, bool replaceRegions,
                                       const std::vector<std::string>& greyed) {
    const auto options = optionsFor(spec, replaceRegions);
    std::vector<std::string> lines{
        std::string("destination: new track") + (replaceRegions ? ", the regions deleted" : ""),
        "files: " + Text::lowercased(BounceOptions::rawValue(options.files)),
        std::string("effects: ") + (spec.printEffects ? "printed" : "bypassed"),
        std::string("automation: ") + (spec.includeAutomation ? "on" : "off"),
        "normalise: " + std::string(spec.normalize.rawValue()),
    };
    if (!greyed.empty()) lines.push_back("greyed out in Logic, left as it was: " + joined(greyed, ", "));
    return lines;
}

Result run(const BounceSpec& spec, bool replaceRegions, int32_t pid, double limitSeconds,
           const std::optional<ProjectSafety::ReturnPoint>& passPoint) {
    DriveStop::Drive drive;
    LogicCleanTracks::clearCaches();
    Result result;
    auto point = ProjectSafety::makeReturnPoint(pid, true);
    point.maxUndoSteps = 3;
    result.returnPoint = point;
    DAWAnswerer answerer("Logic", false, [pid] { return DAWAnswerer::dialogWindows(pid); },
                         [pid] { activateApplication(pid); });
    auto halt = [&](std::string sentence) {
        result.halted = true;
        result.haltReason = std::move(sentence);
        result.returnPoint = point;
        for (auto& line : answerer.takeLines()) result.answered.push_back(std::move(line));
        return result;
    };

    if (!point.savedBefore && !ProjectSafety::canRevert(passPoint, point.document))
        return halt("The project has unsaved changes. Save it first, so going back to the saved version undoes this "
                    "completely.");
    if (!point.document) return halt("The project could not be identified.");
    const auto project = *point.document;
    (void)LogicFront::bringForward(pid, 4);

    const auto before = projectAudioFiles(project);
    const auto undoBefore = LogicMenu::undoTitle(pid);
    const auto sheets = LogicDialog::sheets(pid);
    const auto pressed = LogicMenu::press(menuPath, pid);
    switch (pressed.kind()) {
        case LogicMenu::PressResult::Kind::notFound:
            return halt(LogicMenu::label(menuPath) + " was not found in Logic's menus.");
        case LogicMenu::PressResult::Kind::disabled:
            return halt("No regions are selected in Logic. Select the regions to bounce, then print again.");
        case LogicMenu::PressResult::Kind::failed: return halt(pressed.text());
        case LogicMenu::PressResult::Kind::pressed: break;
    }
    const auto dialog = LogicDialog::waitForSheet(pid, sheets, 6);
    if (!dialog) return halt("The Bounce Regions in Place dialog did not open.");

    for (const auto& control : LogicDialog::controls(*dialog)) result.inventory.push_back(control.control.inventoryLine());

    const auto ok = LogicDialog::find("OK", "AXButton", *dialog);
    if (!ok) {
        (void)LogicDialog::cancel(*dialog);
        return halt("The dialog is not the one this build knows. Nothing was bounced.");
    }
    const auto set = optionsFor(spec, replaceRegions).setDialog(*dialog);
    if (set.problem) {
        (void)LogicDialog::cancel(*dialog);
        auto problem = *set.problem;
        if (!problem.empty()) problem = Text::uppercased(problem.substr(0, 1)) + problem.substr(1);
        return halt(problem + " Nothing was bounced.");
    }
    result.settings = settingsLines(spec, replaceRegions, set.notOffered);

    (void)AXSafe::perform(*ok, "AXPress", LogicDialog::closingPressTimeoutSeconds);
    (void)LogicDialog::waitUntilGone(*dialog, 10);

    const auto waited = BounceWait::wait(pid, project, before, {limitSeconds, true}, &answerer, result.answered);
    switch (waited.end) {
        case BounceWait::End::settled: break;
        case BounceWait::End::stuck: return halt(*waited.stuckText + ". Look at Logic.");
        case BounceWait::End::stopPressed: return halt(std::string(DriveStop::message));
        case BounceWait::End::stoppedItself:
            return halt("Logic stopped the bounce itself: no audio file is left. Nothing was changed.");
        case BounceWait::End::timedOut: return halt(BounceWait::timedOutSentence(waited));
    }
    result.bounced = true;

    std::string title;
    if (!confirmUndo(pid, undoBefore, title)) return halt("Logic did not register the bounce as a step that can be undone.");
    point.addStep(title);
    result.filesWritten = BounceWait::newFiles(project, before);
    if (std::none_of(result.filesWritten.begin(), result.filesWritten.end(),
                     [&](const std::string& file) { return BounceWait::hasSound(project, file); }))
        return halt("The bounce produced no audio with sound in it.");
    result.returnPoint = point;
    for (auto& line : answerer.takeLines()) result.answered.push_back(std::move(line));
    return result;
}

}  // namespace tavrel::RegionBouncer
