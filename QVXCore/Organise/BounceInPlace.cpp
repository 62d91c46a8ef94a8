#include "QVXCore/Organise/BounceInPlace.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Accessibility/TrackRowParser.h"
#include "QVXCore/Cleanup/LogicCleanTracks.h"
#include "QVXCore/Export/DAWAnswerer.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/ProjectSafety.h"
#include "QVXCore/Logic/RenameExecutor.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Organise/BounceWait.h"
#include "QVXCore/Organise/LogicBounceRun.h"
#include "QVXCore/Organise/TrackRegionsBouncer.h"
#include "QVXCore/StemExport/StemVerifier.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace tavrel {

std::string BounceResult::summary() const {
    const auto n = std::count_if(steps.begin(), steps.end(), [](const BounceStep& s) { return s.bounced && s.nowAudio; });
    if (halted) return fmt::format("Stopped after {} track(s). {}", n, haltReason.value_or(""));
    if (!newTracks.empty())
        return fmt::format(
            "Bounced the regions of {} track(s) onto new audio tracks, one file per region. Each one was checked to "
            "have sound in it.",
            n);
    return fmt::format("Replaced {} MIDI track(s) with audio. Each one was checked to be an audio track with sound in it.",
                       n);
}

namespace BounceInPlace {

namespace {

using platform::AXElement;
namespace fs = std::filesystem;

std::string inQuotes(const std::string& name) { return "\"" + name + "\""; }

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

double secondsSince(platform::MonoTime start) {
    return std::chrono::duration<double>(platform::clock().monotonicNow() - start).count();
}

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Logic's Undo item once it names the step: a title beginning "Undo " that
// holds for a second, within five; Logic's usual title when none does.
std::string namedUndoStep(int32_t pid) {
    auto& clock = platform::clock();
    const auto deadline = clock.deadlineAfter(platform::Seconds(undoTitleSeconds));
    std::optional<std::string> last;
    auto lastAt = clock.monotonicNow();
    while (clock.monotonicNow() < deadline) {
        if (const auto edit = LogicMenu::find({"Edit"}, pid)) {
            const auto items = LogicMenu::children(*edit);
            if (!items.empty()) {
                const auto title = AXSafe::string(items.front(), "AXTitle");
                if (title && title->starts_with("Undo ")) {
                    if (title != last) {
                        last = title;
                        lastAt = clock.monotonicNow();
                    } else if (secondsSince(lastAt) >= undoTitleStableSeconds) {
                        return *title;
                    }
                }
            }
        }
        pause(undoTitlePollSeconds);
    }
    return std::string(undoTitle);
}

std::string resultText(const RenameOutcome::Result& result) {
    using Kind = RenameOutcome::Result::Kind;
    switch (result.kind) {
        case Kind::refused: return "refused(\"" + result.text + "\")";
        case Kind::failedVerification:
            return "failedVerification(expected: \"" + result.expected + "\", actual: \"" + result.actual + "\")";
        case Kind::collateralChange: return "collateralChange(\"" + result.text + "\")";
        case Kind::renamed: return "renamed";
    }
    return {};
}

// The row of that number among the held rows, brought on screen when it is not held.
std::optional<TrackSelection::HeaderRow> rowNumbered(int number, int32_t pid, TrackListSurface& surface) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto header = TrackSelection::tracksHeader(pid);
        if (!header) return std::nullopt;
        for (const auto& row : TrackSelection::trackHeaders(*header))
            if (row.number == number) return row;
        if (attempt == 0 && !TrackListReader::scrollToTrack(number, surface)) return std::nullopt;
    }
    return std::nullopt;
}

class Run : LogicBounceRun {
public:
    Run(const BounceSpec& spec, int32_t pid, double limit, std::size_t count)
        : LogicBounceRun(pid, limit, count), spec_(spec) {}

    BounceResult go(const std::vector<std::string>& tracks, const std::optional<ProjectSafety::ReturnPoint>& passPoint) {
        if (auto refused = begin(passPoint)) return halt(std::move(*refused));
        auto outcome = bounceAll(tracks);
        shutOpenedStacks();
        return outcome;
    }

private:
    BounceResult bounceAll(const std::vector<std::string>& tracks) {
        for (const auto& name : tracks) {
            if (DriveStop::wasPressed()) return halt(std::string(DriveStop::message));
            BounceStep step(name);
            if (auto reason = bounceOne(name, step)) {
                if (reason->second) result_.steps.push_back(std::move(step));
                return halt(reason->first);
            }
            result_.steps.push_back(std::move(step));
        }
        return finish(false, std::nullopt);
    }

    // A halt: its sentence, and whether the step goes in first.
    using Halt = std::optional<std::pair<std::string, bool>>;

    static Halt stop(std::string sentence, bool withStep = true) { return std::make_pair(std::move(sentence), withStep); }

    Halt dialogProblem(const AXElement& dialog, const std::string& name, std::string_view problem) {
        (void)LogicDialog::cancel(dialog);
        return stop(inQuotes(name) + ": " + std::string(problem));
    }

    Halt bounceOne(const std::string& name, BounceStep& step) {
        const auto known = numbers_.find(name);
        if (known == numbers_.end()) return stop(inQuotes(name) + " is not in the track list exactly once.");
        (void)BounceInPlace::bringIntoView(name, surface_, known->second,
                                           [this](int number) { opened_.push_back(number); });
        const auto header = TrackSelection::tracksHeader(pid_);
        if (!header) return stop(std::string(Sentences::noTrackList), false);
        const auto named = headersNamed(TrackSelection::trackHeaders(*header), name);
        if (named.size() != 1) return stop(inQuotes(name) + " is not visible exactly once any more; the session changed.");
        const int number = named.front().number;

        const auto structureBefore = ProjectSafety::trackStructure(pid_);
        const auto filesBefore = projectAudioFiles(project_);
        if (!TrackSelection::select({number}, *header))
            return stop(inQuotes(name) + ": the selection did not read back as exactly this track.");

        if (auto halt = bounceInDialog(name)) return halt;
        step.bounced = true;

        const auto waited = BounceWait::wait(pid_, project_, filesBefore, {limit_, true}, &answerer_, result_.answered);
        switch (waited.end) {
            case BounceWait::End::settled: break;
            case BounceWait::End::stuck: return stop(inQuotes(name) + ": " + *waited.stuckText + ".");
            case BounceWait::End::stopPressed: return stop(std::string(DriveStop::message));
            case BounceWait::End::stoppedItself: return stop(inQuotes(name) + std::string(Sentences::stoppedItself));
            case BounceWait::End::timedOut: return stop(inQuotes(name) + ": " + BounceWait::timedOutSentence(waited));
        }

        // Esc is looked at between tracks only: a track under way is finished
        // and checked, whatever the reads of the list would make of a press.
        DriveStop::PuttingBack finishing;
        const auto title = namedUndoStep(pid_);
        if (!point_.hasStep(title)) point_.addStep(title);
        pause(beforeListingSeconds);
        step.newFiles = BounceWait::newFiles(project_, filesBefore);
        result_.filesWritten.insert(result_.filesWritten.end(), step.newFiles.begin(), step.newFiles.end());

        const auto structureAfter = ProjectSafety::trackStructure(pid_);
        if (!bouncedIndex(name, structureBefore, structureAfter)) {
            step.note = "The track list changed: " + listText(structureAfter);
            return stop(inQuotes(name) + ": other tracks changed as well. Stopped.");
        }
        // The track keeps its number: it was replaced where it stood.
        const auto row = rowNumbered(number, pid_, surface_);
        const auto shown = row ? TrackRowParser::quotedName(AXSafe::string(row->element, "AXDescription")) : std::nullopt;
        if (!shown || !isLogicsName(name, *shown)) return stop(inQuotes(name) + " disappeared after bouncing.");

        const auto audio = TrackSelection::selectTracks("Audio", pid_, &surface_).answer().value_or(TrackSelection::Selection{});
        const auto instrument =
            TrackSelection::selectTracks("Instrument", pid_, &surface_).answer().value_or(TrackSelection::Selection{});
        if (!audio.contains(number) || instrument.contains(number)) {
            step.note = std::string("Logic still counts it as ") +
                        (instrument.contains(number) ? "an instrument" : "neither kind") + ".";
            return stop(inQuotes(name) + " is not an audio track after the bounce.");
        }
        step.nowAudio = true;

        if (*shown != name) nameBack(name, *shown, number, step);

        const auto measurable = std::find_if(step.newFiles.begin(), step.newFiles.end(), BounceWait::isMeasurable);
        if (measurable != step.newFiles.end()) {
            const auto measured = StemVerifier::measureFile(project_ / *measurable, silenceFloorDb);
            if (measured && measured->silent) {
                step.note = "The bounced audio is silent.";
                return stop(inQuotes(name) + ": the bounce produced silence. Stopped before touching more tracks.");
            }
        }
        if (step.newFiles.empty()) step.note = "No new audio file was found in the project.";
        return std::nullopt;
    }

    // Opens the dialog, sets and reads back every setting, and presses OK.
    Halt bounceInDialog(const std::string& name) {
        const auto sheetsBefore = LogicDialog::sheets(pid_);
        const auto pressed = LogicMenu::press({"File", "Bounce", "Tracks in Place"}, pid_);
        const auto dialog = pressed.wasPressed()
                                ? LogicDialog::waitForSheet(pid_, sheetsBefore, dialogOpenSeconds)
                                : std::nullopt;
        if (!dialog) return stop(inQuotes(name) + ": the Bounce in Place dialog did not open.");

        const auto replace = LogicDialog::find("Replace Track", "AXRadioButton", *dialog);
        const auto newTrack = LogicDialog::find("New Track", "AXRadioButton", *dialog);
        const auto bypass = LogicDialog::find("Bypass Effect Plug-ins", "AXCheckBox", *dialog);
        const auto automation = LogicDialog::find("Include Volume/Pan Automation", "AXCheckBox", *dialog);
        const auto ok = LogicDialog::find("OK", "AXButton", *dialog);
        if (!replace || !newTrack || !bypass || !automation || !ok)
            return dialogProblem(*dialog, name, "the dialog is not the one this build knows. Nothing was bounced.");

        std::optional<AXElement> normalise, nameField;
        for (const auto& c : LogicDialog::controls(*dialog)) {
            const auto& v = c.control.value;
            if (!normalise && c.control.role == "AXPopUpButton" && v &&
                (*v == "Off" || *v == "Overload Protection Only" || *v == "On"))
                normalise = c.element;
        }
        for (const auto& c : LogicDialog::controls(*dialog))
            if (!nameField && c.control.role == "AXTextField" && c.control.valueSettable) nameField = c.element;

        auto reads = [](const AXElement& element) {
            const auto value = AXSafe::number(element);
            return value ? *value : 0.0;
        };
        if (!DialogControl::ensureChecked(*replace) || !AXSafe::number(*newTrack) || reads(*newTrack) != 0)
            return dialogProblem(*dialog, name, "Replace Track would not stay selected.");
        if (!DialogControl::setCheckbox(*bypass, !spec_.printEffects) ||
            !DialogControl::setCheckbox(*automation, spec_.includeAutomation))
            return dialogProblem(*dialog, name, "the print options would not stay as set.");
        const std::string normaliseTitle(spec_.normalize.rawValue());
        if (normalise && !LogicDialog::choosePopUpItem(*normalise, normaliseTitle))
            return dialogProblem(*dialog, name, "normalising would not stay " + normaliseTitle + ".");
        if (nameField && AXSafe::string(*nameField, "AXValue") != name) {
            (void)nameField->setAttribute("AXValue", platform::AXValue(name));
            pause(nameReadBackSeconds);
            if (AXSafe::string(*nameField, "AXValue") != name)
                return dialogProblem(*dialog, name, "the new track's name would not stay " + inQuotes(name) + ".");
        }
        if (reads(*replace) == 0 || (reads(*bypass) != 0) != !spec_.printEffects ||
            (reads(*automation) != 0) != spec_.includeAutomation)
            return dialogProblem(*dialog, name, "a setting did not read back as intended. Nothing was bounced.");

        (void)AXSafe::perform(*ok, "AXPress", LogicDialog::closingPressTimeoutSeconds);
        (void)LogicDialog::waitUntilGone(*dialog, dialogCloseSeconds);
        return std::nullopt;
    }

    void nameBack(const std::string& name, const std::string& shown, int number, BounceStep& step) {
        if (spec_.leaveLogicsName == true) {
            step.note = "Logic named the printed track " + inQuotes(shown) + "; left as Logic named it.";
            return;
        }
        const auto undoBefore = LogicMenu::undoTitle(pid_);
        RenameExecutor executor(RenameExecutor::Options{renamePauseSeconds, true, true});
        executor.memory = std::make_shared<RenameExecutor::SnapshotMemory>();
        const auto outcome = executor.rename({number, shown, name}, pid_);
        if (outcome.succeeded()) {
            (void)LogicMenu::waitForUndoChange(undoBefore, pid_, renameUndoSeconds);
            const std::string renaming(RenameExecutor::undoTitle);
            if (!point_.hasStep(renaming)) point_.addStep(renaming);
            return;
        }
        step.nameKept = false;
        step.note = "Bounced, but Logic named it " + inQuotes(shown) + " and renaming it back failed: " +
                    resultText(outcome.result);
    }

    BounceResult halt(std::string sentence) { return finish(true, std::move(sentence)); }

    BounceResult finish(bool halted, std::optional<std::string> reason) {
        result_.halted = halted;
        result_.haltReason = std::move(reason);
        result_.returnPoint = point_;
        result_.elapsedSeconds = elapsedSeconds();
        for (auto& line : answerer_.takeLines()) result_.answered.push_back(std::move(line));
        return result_;
    }

    BounceSpec spec_;
    BounceResult result_;
};

BounceResult fromRegions(const TrackRegionsBouncer::Result& regions) {
    BounceResult result;
    for (const auto& s : regions.steps) {
        BounceStep step(s.track);
        step.bounced = step.nowAudio = s.bounced;
        step.newFiles = s.newFiles;
        step.note = s.note;
        result.steps.push_back(std::move(step));
        if (s.newTrack) result.newTracks[s.track] = *s.newTrack;
    }
    result.halted = regions.halted;
    result.haltReason = regions.haltReason;
    result.returnPoint = regions.returnPoint;
    result.elapsedSeconds = regions.elapsedSeconds;
    result.filesWritten = regions.filesWritten;
    result.answered = regions.answered;
    return result;
}

}  // namespace

BounceResult run(const std::vector<std::string>& tracks, const BounceSpec& spec, int32_t pid, double limitSeconds,
                 const std::optional<ProjectSafety::ReturnPoint>& passPoint) {
    DriveStop::Drive drive;
    LogicCleanTracks::clearCaches();
    if (spec.bouncesRegionsOnly())
        return fromRegions(TrackRegionsBouncer::run(tracks, spec.regionOptions(), pid, passPoint, limitSeconds));
    Run run(spec, pid, limitSeconds, tracks.size());
    return run.go(tracks, passPoint);
}

std::vector<TrackSelection::HeaderRow> headersNamed(const std::vector<TrackSelection::HeaderRow>& rows,
                                                    const std::string& name) {
    std::vector<TrackSelection::HeaderRow> named;
    for (const auto& row : rows) {
        const auto shown = TrackRowParser::quotedName(AXSafe::string(row.element, "AXDescription"));
        if (shown && *shown == name) named.push_back(row);
    }
    return named;
}

bool hasNumberSuffix(const std::string& name, const std::string& after) {
    return after.size() > name.size() + 1 && after.starts_with(name) && after[name.size()] == '_' &&
           allDigits(std::string_view(after).substr(name.size() + 1));
}

bool isLogicsName(const std::string& name, const std::string& after) {
    if (after == name || hasNumberSuffix(name, after)) return true;
    const auto underscore = name.rfind('_');
    if (underscore == std::string::npos || !allDigits(std::string_view(name).substr(underscore + 1))) return false;
    return hasNumberSuffix(name.substr(0, underscore), after);
}

std::optional<std::size_t> bouncedIndex(const std::string& name, const std::vector<std::string>& before,
                                        const std::vector<std::string>& after) {
    if (before.empty() || before.size() != after.size()) return std::nullopt;
    const auto first = std::find(before.begin(), before.end(), name);
    if (first == before.end() || std::find(first + 1, before.end(), name) != before.end()) return std::nullopt;
    const auto place = static_cast<std::size_t>(first - before.begin());
    for (std::size_t i = 0; i < before.size(); ++i)
        if (i != place && before[i] != after[i]) return std::nullopt;
    if (!isLogicsName(name, after[place])) return std::nullopt;
    return place;
}

std::string listText(const std::vector<std::string>& entries) {
    std::string text = "[";
    for (std::size_t i = 0; i < entries.size(); ++i) text += (i ? ", \"" : "\"") + entries[i] + "\"";
    return text + "]";
}

}  // namespace BounceInPlace
}  // namespace tavrel
