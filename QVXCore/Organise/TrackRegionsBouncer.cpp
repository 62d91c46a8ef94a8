#include "QVXCore/Organise/TrackRegionsBouncer.h"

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
#include "QVXCore/Logic/LogicRegions.h"
#include "QVXCore/Logic/ProjectSafety.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Organise/BounceCandidates.h"
#include "QVXCore/Organise/BounceWait.h"
#include "QVXCore/Organise/LogicBounceRun.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel::TrackRegionsBouncer {

namespace {

using platform::AXElement;
namespace fs = std::filesystem;

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

double secondsSince(platform::MonoTime start) {
    return std::chrono::duration<double>(platform::clock().monotonicNow() - start).count();
}

std::string inQuotes(const std::string& name) { return "\"" + name + "\""; }

std::vector<TrackSelection::HeaderRow> headersNamed(const AXElement& header, const std::string& name) {
    std::vector<TrackSelection::HeaderRow> named;
    for (const auto& row : TrackSelection::trackHeaders(header)) {
        const auto shown = TrackRowParser::quotedName(AXSafe::string(row.element, "AXDescription"));
        if (shown && *shown == name) named.push_back(row);
    }
    return named;
}

std::vector<bool> mutedFlags(int32_t pid, int number) {
    std::vector<bool> flags;
    for (const auto& region : LogicRegions::read(pid))
        if (region.trackNumber == number) flags.push_back(region.muted);
    return flags;
}

// The undo title once it names the bounce; none when it does not in time.
std::optional<std::string> confirmedUndo(int32_t pid, const std::optional<std::string>& before) {
    auto& clock = platform::clock();
    const auto deadline = clock.deadlineAfter(platform::Seconds(5));
    std::optional<std::string> last;
    auto lastAt = clock.monotonicNow();
    while (clock.monotonicNow() < deadline) {
        if (const auto edit = LogicMenu::find({"Edit"}, pid)) {
            const auto items = LogicMenu::children(*edit);
            const auto title = items.empty() ? std::nullopt : AXSafe::string(items.front(), "AXTitle");
            if (title && title->starts_with("Undo ") && *title != "Undo") {
                if (title != last) {
                    last = title;
                    lastAt = clock.monotonicNow();
                } else if (secondsSince(lastAt) >= 1) {
                    const bool old = before && *before == *title &&
                                     Text::lowercased(*title).find("bounce") == std::string::npos;
                    return old ? std::nullopt : title;
                }
            }
        }
        pause(0.2);
    }
    return std::nullopt;
}

class Run : LogicBounceRun {
public:
    Run(const BounceOptions& options, int32_t pid, double limit, std::size_t count)
        : LogicBounceRun(pid, limit, count), options_(options) {}

    Result go(const std::vector<std::string>& tracks, const std::optional<ProjectSafety::ReturnPoint>& passPoint) {
        if (auto refused = begin(passPoint)) return finish(true, std::move(refused));
        auto result = all(tracks);
        shutOpenedStacks();
        return result;
    }

private:
    Result all(const std::vector<std::string>& tracks) {
        for (const auto& name : tracks) {
            if (DriveStop::wasPressed()) return finish(true, std::string(DriveStop::message));
            Step step(name);
            if (auto message = one(name, step)) {
                result_.steps.push_back(std::move(step));
                return finish(true, inQuotes(name) + ": " + *message);
            }
            result_.steps.push_back(std::move(step));
        }
        return finish(false, std::nullopt);
    }

    bool bringIntoView(const std::string& name) {
        const auto known = numbers_.find(name);
        const auto number = known == numbers_.end() ? std::nullopt : std::optional<int>(known->second);
        return BounceInPlace::bringIntoView(name, surface_, number, [this](int n) { noteOpened(n); });
    }

    std::optional<std::string> one(const std::string& name, Step& step) {
        const auto openedBefore = opened_.size();
        if (!bringIntoView(name)) {
            readNumbers();
            if (!bringIntoView(name))
                return "it is not in the track list exactly once, or could not be brought on screen.";
        }
        if (opened_.size() > openedBefore && !point_.hasStep(stackUndoTitle))
            point_.addStep(stackUndoTitle);
        if (!LogicFront::isFrontmost(pid_) && !LogicFront::bringForward(pid_, 2))
            return "Logic could not be brought to the front.";
        const auto header = TrackSelection::tracksHeader(pid_);
        if (!header) return "Logic could not be brought to the front.";
        const auto named = headersNamed(*header, name);
        if (named.size() != 1) return "it is not on screen exactly once any more.";
        const int number = named.front().number;
        if (!TrackSelection::select({number}, *header)) return "the selection did not read back as exactly this track.";

        pause(0.2);
        const auto regionsBefore = mutedFlags(pid_, number);
        const auto structureBefore = ProjectSafety::trackStructure(pid_);
        const auto filesBefore = projectAudioFiles(project_);
        const auto undoBefore = LogicMenu::undoTitle(pid_);
        const auto sheets = LogicDialog::sheets(pid_);

        const LogicMenu::TitlePath path{"File", "Bounce", "Regions in Place"};
        const auto pressed = LogicMenu::press(path, pid_);
        switch (pressed.kind()) {
            case LogicMenu::PressResult::Kind::notFound:
                return LogicMenu::label(path) + " was not found in Logic's menus.";
            case LogicMenu::PressResult::Kind::disabled:
                return "Logic has Bounce \u203A Regions in Place greyed out: the track has no regions to bounce.";
            case LogicMenu::PressResult::Kind::failed: return pressed.text();
            case LogicMenu::PressResult::Kind::pressed: break;
        }
        const auto dialog = LogicDialog::waitForSheet(pid_, sheets, 6);
        if (!dialog) return "the Bounce Regions in Place dialog did not open.";
        const auto set = options_.setDialog(*dialog);
        if (set.problem) {
            (void)LogicDialog::cancel(*dialog);
            return *set.problem + " Nothing was bounced.";
        }
        step.notOffered = set.notOffered;
        std::optional<std::string> proposed;
        for (const auto& c : LogicDialog::controls(*dialog)) {
            if (c.control.role == "AXTextField" && c.control.valueSettable) {
                proposed = c.control.value;
                break;
            }
        }
        const auto ok = LogicDialog::find("OK", "AXButton", *dialog);
        if (!ok) {
            (void)LogicDialog::cancel(*dialog);
            return "the dialog has no OK. Nothing was bounced.";
        }
        (void)AXSafe::perform(*ok, "AXPress", LogicDialog::closingPressTimeoutSeconds);
        (void)LogicDialog::waitUntilGone(*dialog, 10);

        const auto waited = BounceWait::wait(pid_, project_, filesBefore, {limit_, true}, &answerer_, answered_);
        switch (waited.end) {
            case BounceWait::End::settled: break;
            case BounceWait::End::stuck: return *waited.stuckText + ".";
            case BounceWait::End::stopPressed: return std::string(DriveStop::message);
            case BounceWait::End::stoppedItself:
                return "Logic stopped the bounce itself: no audio file is left. Nothing was changed.";
            case BounceWait::End::timedOut: return BounceWait::timedOutSentence(waited);
        }
        step.bounced = true;

        // The track under way is finished and checked; Esc counts between tracks.
        DriveStop::PuttingBack finishing;
        const auto title = confirmedUndo(pid_, undoBefore);
        if (!title) return "Logic did not register the bounce as a step that can be undone.";
        if (!point_.hasStep(*title)) point_.addStep(*title);

        pause(0.4);
        step.newFiles = BounceWait::newFiles(project_, filesBefore);
        result_.filesWritten.insert(result_.filesWritten.end(), step.newFiles.begin(), step.newFiles.end());
        if (std::none_of(step.newFiles.begin(), step.newFiles.end(),
                         [this](const std::string& file) { return BounceWait::hasSound(project_, file); }))
            return "the bounce produced no audio with sound in it. Stopped before the next track.";

        const auto structureAfter = ProjectSafety::trackStructure(pid_);
        if (options_.destination == BounceOptions::Destination::selectedTrack) {
            if (structureAfter != structureBefore)
                return "the track list changed, and the bounce was to go onto the track itself.";
        } else {
            const auto added = newTrackCheck(structureBefore, structureAfter);
            if (const auto* wrong = std::get_if<Wrong>(&added)) return "after the bounce " + wrong->text + ".";
            const auto& newName = std::get<Added>(added).name;
            step.newTrack = newName;
            numbers_ = renumbered(numbers_, number);
            opened_ = renumbered(opened_, number);
            if (proposed && *proposed != newName)
                step.note = "Logic named the new track " + inQuotes(newName) + ", not " + inQuotes(*proposed) + ".";
            // The new row may sit just below the screen; it is read before
            // asking Logic for its audio tracks, which may scroll elsewhere.
            (void)BounceInPlace::bringIntoView(newName, surface_, number + 1, [this](int n) { opened_.push_back(n); });
            const auto headerNow = TrackSelection::tracksHeader(pid_);
            const auto rows = headerNow ? headersNamed(*headerNow, newName) : std::vector<TrackSelection::HeaderRow>{};
            const auto audio =
                TrackSelection::selectTracks("Audio", pid_, &surface_).answer().value_or(TrackSelection::Selection{});
            if (rows.empty() || !audio.contains(rows.front().number))
                return "the new track " + inQuotes(newName) + " is not an audio track.";
            // Its regions are read where they are shown.
            (void)BounceInPlace::bringIntoView(name, surface_, number, [this](int n) { opened_.push_back(n); });
        }

        const auto regionsAfter = mutedFlags(pid_, number);
        if (auto wrong = sourceRegionsCheck(regionsBefore, regionsAfter, options_.source))
            return "bounced, but " + *wrong + ".";
        if (regionsBefore.empty()) {
            const std::string notInView = "No region of it was in view, so what became of them was not checked.";
            step.note = step.note ? *step.note + " " + notInView : notInView;
        }
        return std::nullopt;
    }

    Result finish(bool halted, std::optional<std::string> reason) {
        result_.halted = halted;
        result_.haltReason = std::move(reason);
        result_.returnPoint = point_;
        result_.elapsedSeconds = elapsedSeconds();
        result_.answered = answered_;
        for (auto& line : answerer_.takeLines()) result_.answered.push_back(std::move(line));
        return result_;
    }

    BounceOptions options_;
    std::vector<std::string> answered_;
    Result result_;
};

}  // namespace

std::string Result::summary() const {
    const auto n = std::count_if(steps.begin(), steps.end(), [](const Step& s) { return s.bounced; });
    if (halted) return fmt::format("Stopped after {} track(s). {}", n, haltReason.value_or(""));
    return fmt::format(
        "Bounced {} track(s) in place, each checked: new audio with sound in it, and the source regions as chosen.", n);
}

Result run(const std::vector<std::string>& tracks, const BounceOptions& options, int32_t pid,
           const std::optional<ProjectSafety::ReturnPoint>& passPoint, double limitSeconds) {
    DriveStop::Drive drive;
    LogicCleanTracks::clearCaches();
    Run run(options, pid, limitSeconds, tracks.size());
    return run.go(tracks, passPoint);
}

NewTrack newTrackCheck(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    if (after.size() != before.size() + 1)
        return Wrong{fmt::format("{} track(s) were added instead of one",
                                 static_cast<long long>(after.size()) - static_cast<long long>(before.size()))};
    for (std::size_t p = 0; p < after.size(); ++p) {
        auto without = after;
        without.erase(without.begin() + static_cast<std::ptrdiff_t>(p));
        if (without == before) return Added{after[p], p};
    }
    return Wrong{"the other tracks did not stay as they were"};
}

std::optional<std::string> sourceRegionsCheck(const std::vector<bool>& before, const std::vector<bool>& after,
                                              BounceOptions::Source source) {
    if (before.empty()) return std::nullopt;
    const auto muted = [](const std::vector<bool>& flags) { return std::count(flags.begin(), flags.end(), true); };
    switch (source) {
        case BounceOptions::Source::leave:
            if (before.size() == after.size() && muted(before) == muted(after)) return std::nullopt;
            return fmt::format(
                "the regions should have been left as they were: {} before, {} after, {} muted before, {} after",
                before.size(), after.size(), muted(before), muted(after));
        case BounceOptions::Source::mute:
            if (before.size() != after.size())
                return fmt::format("{} region(s) before, {} after, instead of the same, muted", before.size(),
                                   after.size());
            if (muted(after) == static_cast<std::ptrdiff_t>(after.size())) return std::nullopt;
            return fmt::format("{} of {} region(s) are not muted", after.size() - static_cast<std::size_t>(muted(after)),
                               after.size());
        case BounceOptions::Source::remove:
            if (after.empty()) return std::nullopt;
            return fmt::format("{} region(s) are still there", after.size());
    }
    return std::nullopt;
}

std::map<std::string, int> renumbered(const std::map<std::string, int>& numbers, int after) {
    auto out = numbers;
    for (auto& [name, number] : out)
        if (number > after) ++number;
    return out;
}

std::vector<int> renumbered(const std::vector<int>& numbers, int after) {
    auto out = numbers;
    for (auto& number : out)
        if (number > after) ++number;
    return out;
}

}  // namespace tavrel::TrackRegionsBouncer
