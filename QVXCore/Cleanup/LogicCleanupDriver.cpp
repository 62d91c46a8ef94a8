#include "QVXCore/Cleanup/LogicCleanupDriver.h"

#include "Platform/Accessibility/AXSystem.h"
#include "Platform/System/Clock.h"
#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/LogicTrackColorCapture.h"
#include "QVXCore/Logic/SaveBeforeChange.h"
#include "QVXCore/Logic/SteppedControl.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Logic/TracksAreaMenus.h"
#include "QVXCore/Logic/UserActivity.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tavrel::LogicCleanupDriver {

using platform::AXError;
using platform::AXValue;

namespace {

const std::vector<std::string> commandTitles{"Remove Silence from Audio Region\u2026",
                                             "Remove Silence from Audio Region...", "Strip Silence\u2026",
                                             "Strip Silence..."};
const std::vector<std::string> sliderLabels{"Threshold", "Minimum Time to accept as Silence", "Pre Attack-Time",
                                            "Post Release-Time"};
const std::vector<std::string> zeroCrossingTitles{"Search Zero Crossing", "Search Zero Crossings"};

constexpr double headerClickStillSeconds = 0.6;
constexpr double afterClickSeconds = 0.3;
constexpr float commandPressTimeout = 0.5f;
constexpr double windowWaitSeconds = 5.0;
constexpr int stepLimit = 300;
constexpr double stepPauseSeconds = 0.04;
constexpr double zeroCrossingPauseSeconds = 0.1;
constexpr double confirmSeconds = 3.0;
constexpr double confirmPollSeconds = 0.25;
constexpr double readBackPauseSeconds = 0.25;
constexpr double readBackTolerance = 0.1;
constexpr double frontLimitSeconds = 4.0;
constexpr double saveLimitSeconds = 20.0;

void pause(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::optional<double> readNumber(const AXElement& element) {
    if (auto number = AXSafe::number(element)) return *number;
    return std::nullopt;
}

}  // namespace

// --- The track list --------------------------------------------------------------

std::vector<ListRow> rowsOnScreen(const std::vector<ListRow>& rows) {
    std::vector<ListRow> shown;
    for (const auto& row : rows)
        if (row.onScreen) shown.push_back(row);
    return shown;
}

bool clickTrackHeader(int number, int32_t pid) {
    const auto header = TrackSelection::tracksHeader(pid);
    if (!header) return false;
    std::optional<AXElement> row;
    for (const auto& entry : TrackSelection::trackHeaders(*header))
        if (entry.number == number) {
            row = entry.element;
            break;
        }
    if (!row) return false;
    const auto frame = AXSafe::frame(*row);
    if (!frame) return false;

    // The click must land on the header itself: its buttons and fields
    // would take it for their own.
    const auto application = AXSafe::application(pid);
    const double y = frame->minY() + frame->size.height / 2;
    std::optional<platform::ScreenPoint> point;
    for (double x = frame->minX() + headerInset; x < frame->maxX() - headerInset; x += headerStep) {
        const auto hit =
            platform::accessibility().elementAtPosition(application, static_cast<float>(x), static_cast<float>(y));
        if (hit && *hit && *hit == *row) {
            point = platform::ScreenPoint{x, y};
            break;
        }
    }
    if (!point) return false;
    if (!UserActivity::waitForStillness(headerClickStillSeconds)) return false;
    if (LogicTrackColor::windowOwner(LogicTrackColor::onScreenWindows(), *point) != pid) return false;
    LogicTrackColor::click(*point);
    pause(afterClickSeconds);
    return true;
}

// --- Regions ---------------------------------------------------------------------

std::vector<LogicRegions::Region> selectedRegions(const std::vector<LogicRegions::Region>& regions) {
    std::vector<LogicRegions::Region> selected;
    for (const auto& region : regions)
        if (region.selected) selected.push_back(region);
    return selected;
}

std::vector<LogicRegions::Region> readSelection(int32_t pid) { return selectedRegions(LogicRegions::read(pid)); }

bool sameSelection(const std::vector<LogicRegions::Region>& a, const std::vector<LogicRegions::Region>& b) {
    auto keys = [](const std::vector<LogicRegions::Region>& regions) {
        std::vector<std::string> out;
        for (const auto& region : regions) out.push_back(fmt::format("{}|{}", region.trackNumber, region.name));
        std::ranges::sort(out);
        return out;
    };
    return keys(a) == keys(b);
}

// --- Remove Silence ----------------------------------------------------------------

std::optional<FoundCommand> findRemoveSilence(int32_t pid) {
    for (const auto& title : commandTitles) {
        const auto bar = LogicMenu::menuBar(pid);
        if (!bar) break;
        if (auto item = LogicMenu::search(*bar, 0, 5, LogicLocale::titles(title, pid)))
            return FoundCommand{*item, "menu bar", [] {}};
    }
    const auto buttons = TracksAreaMenus::findAnchor(pid);
    for (const auto name : TracksAreaMenus::menuTitles) {
        const auto button = buttons.find(std::string(name));
        if (button == buttons.end()) continue;
        const auto opened = TracksAreaMenus::openContextMenu(button->second, pid);
        if (!opened) continue;
        const auto menu = opened->menu;
        const auto anchor = button->second;
        if (auto item = TracksAreaMenus::matchItem(menu, commandTitles))
            return FoundCommand{*item, "Tracks area \u203A " + std::string(name),
                                [menu, anchor, pid] { TracksAreaMenus::cancelMenu(menu, anchor, pid); }};
        TracksAreaMenus::cancelMenu(menu, anchor, pid);
    }
    return std::nullopt;
}

Choice chooseRemoveSilence(int32_t pid, int trackNumber, bool usersSelection) {
    auto found = findRemoveSilence(pid);
    if (!found) {
        std::vector<std::string> names;
        for (const auto& [title, button] : TracksAreaMenus::findAnchor(pid)) names.push_back(title);
        std::ranges::sort(names);
        std::string menus = "menus (none could be found in the window)";
        if (!names.empty()) {
            menus.clear();
            for (const auto& name : names) menus += (menus.empty() ? "" : ", ") + name;
            menus += " menus";
        }
        return {Choice::Kind::notFound,
                "Logic's Remove Silence command was not found \u2014 not in the menu bar, and not in the Tracks "
                "area's " + menus + "."};
    }
    if (!LogicMenu::isEnabled(found->item) && !usersSelection) {
        // Clicking the header selects the track and its regions.
        found->close();
        found.reset();
        if (clickTrackHeader(trackNumber, pid)) found = findRemoveSilence(pid);
        if (!found)
            return {Choice::Kind::greyedOut,
                    "Remove Silence is greyed out \u2014 no audio region of this track is selected."};
    }
    if (!LogicMenu::isEnabled(found->item)) {
        found->close();
        return {Choice::Kind::greyedOut, "Remove Silence is greyed out \u2014 no audio region is selected."};
    }
    const auto error = AXSafe::perform(found->item, "AXPress", commandPressTimeout);
    // Logic answers the press only once its window is up: a late answer is no refusal.
    if (error == AXError::success || error == AXError::cannotComplete) return {Choice::Kind::chosen, {}};
    return {Choice::Kind::failed, "Remove Silence could not be chosen (" + AXSafe::errorName(error) + ")."};
}

double thresholdInDb(double percent) {
    const double db = 20 * std::log10(std::max(percent, 0.000001) / 100);
    return std::trunc(db + std::copysign(0.5, db));
}

namespace {

StripResult stripFailure(std::string sentence) { return {std::nullopt, std::move(sentence)}; }

StripResult cancelled(const AXElement& window, std::string sentence) {
    LogicDialog::cancel(window);
    return stripFailure(std::move(sentence));
}

std::string missingLabel(const std::string& label) {
    return "The Remove Silence window has no " + quoted(label) + " \u2014 not the window this was built for. Cancelled.";
}

std::string readingText(const std::optional<double>& value) { return value ? decimalText(*value) : "nothing"; }

}  // namespace

StripResult removeSilence(const Cleanup::StripSilence& settings, int32_t pid, int trackNumber, bool usersSelection,
                          const std::set<int>& tracks) {
    const auto sheetsBefore = LogicDialog::sheets(pid);
    const auto undoBefore = LogicMenu::undoTitle(pid);
    const auto countsBefore = LogicRegions::regionCounts(tracks, pid);

    const auto choice = chooseRemoveSilence(pid, trackNumber, usersSelection);
    if (choice.kind != Choice::Kind::chosen) return stripFailure(choice.sentence);

    const auto window = LogicDialog::waitForSheet(pid, sheetsBefore, windowWaitSeconds);
    if (!window) return stripFailure("The Remove Silence window did not open.");

    // A window whose threshold reads negative works in dB.
    const auto thresholdSliders = LogicDialog::controlsBesideLabel("Threshold", "AXSlider", *window);
    if (thresholdSliders.empty()) return cancelled(*window, missingLabel("Threshold"));
    const auto thresholdNow = readNumber(thresholdSliders.front());
    if (!thresholdNow) return cancelled(*window, missingLabel("Threshold"));
    const double threshold = *thresholdNow < 0 ? thresholdInDb(settings.thresholdPercent) : settings.thresholdPercent;

    const std::vector<double> targets{threshold, settings.minimumSilenceSeconds, settings.preAttackSeconds,
                                      settings.postReleaseSeconds};
    for (std::size_t i = 0; i < sliderLabels.size(); ++i) {
        const auto& label = sliderLabels[i];
        const auto sliders = LogicDialog::controlsBesideLabel(label, "AXSlider", *window);
        if (sliders.empty()) return cancelled(*window, missingLabel(label));
        const auto reached = DigitWalker::walk(
            static_cast<int64_t>(sliders.size()), stepLimit, [&] { return readNumber(sliders.front()); },
            [&](int64_t part, DigitWalker::Direction direction) {
                sliders[static_cast<std::size_t>(part)].performAction(
                    direction == DigitWalker::Direction::up ? "AXIncrement" : "AXDecrement");
                pause(stepPauseSeconds);
            },
            targets[i]);
        if (!reached) {
            const auto reading = readNumber(sliders.front());
            return cancelled(*window, quoted(label) + " did not reach " + decimalText(targets[i]) + " (it reads " +
                                          readingText(reading) + "). Cancelled.");
        }
    }

    std::optional<AXElement> box;
    for (const auto& title : zeroCrossingTitles)
        if ((box = LogicDialog::find(title, std::string_view("AXCheckBox"), *window))) break;
    if (box) {
        const double wanted = settings.searchZeroCrossings ? 1 : 0;
        const auto state = readNumber(*box);
        if ((state && *state != wanted) || (!state && settings.searchZeroCrossings)) {
            box->performAction("AXPress");
            pause(zeroCrossingPauseSeconds);
        }
        const auto after = readNumber(*box);
        if (!after || *after != wanted)
            return cancelled(*window, "\"Search Zero Crossing\" did not read back as set. Cancelled.");
    }

    const auto ok = LogicDialog::find("OK", std::string_view("AXButton"), *window);
    if (!ok) return cancelled(*window, "The Remove Silence window has no OK button. Cancelled.");
    ok->performAction("AXPress");

    const auto deadline = platform::clock().deadlineAfter(platform::Seconds(confirmSeconds));
    for (;;) {
        pause(confirmPollSeconds);
        const auto title = LogicMenu::undoTitle(pid);
        if (title && !title->empty() && title != undoBefore && Text::lowercased(*title).find("silence") != std::string::npos)
            return {*title, std::nullopt};
        if (!tracks.empty() && LogicRegions::regionCounts(tracks, pid) != countsBefore) {
            // The regions show the strip. An Undo title that still reads as
            // before and names no silence belongs to an earlier step:
            // recording it would let a take-back undo that step instead.
            const auto current = LogicMenu::undoTitle(pid);
            if (current && !current->empty() &&
                (current != undoBefore || Text::lowercased(*current).find("silence") != std::string::npos))
                return {*current, std::nullopt};
            return {"Remove Silence", std::nullopt};
        }
        if (platform::clock().monotonicNow() >= deadline)
            return stripFailure(
                "After OK, neither Edit \u203A Undo nor the regions show that silence was removed \u2014 it may not "
                "have happened. Stopped.");
    }
}

// --- Gain and fades ------------------------------------------------------------------

std::string decimalText(double value) {
    std::string text = fmt::format("{}", value);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

std::optional<double> readNumberText(std::string text) {
    for (const std::string unit : {"dB", "ms"})
        for (auto at = text.find(unit); at != std::string::npos; at = text.find(unit)) text.erase(at, unit.size());
    for (auto at = text.find("\u2212"); at != std::string::npos; at = text.find("\u2212")) text.replace(at, 3, "-");
    const auto first = text.find_first_not_of(" \t\n\r\u00A0");
    if (first == std::string::npos) return std::nullopt;
    const auto last = text.find_last_not_of(" \t\n\r");
    text = text.substr(first, last - first + 1);
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || ptr != end) return std::nullopt;
    return value;
}

namespace {

// A number as it stands, or the number in a text.
std::optional<double> controlValue(const AXElement& control) {
    const auto value = AXSafe::attribute(control, "AXValue");
    if (!value) return std::nullopt;
    if (const auto* number = value->as<double>()) return *number;
    if (const auto* text = value->as<std::string>()) return readNumberText(*text);
    return std::nullopt;
}

bool reachable(const AXElement& control) {
    const auto value = AXSafe::attribute(control, "AXValue");
    if (!value) return false;
    if (value->is<double>()) return true;
    const auto* text = value->as<std::string>();
    return text && !text->empty();
}

}  // namespace

GainAndFades setGainAndFades(std::optional<double> gainDb, std::optional<double> fadeInMs,
                             std::optional<double> fadeOutMs, int32_t pid) {
    const auto window = AXSafe::mainWindow(AXSafe::application(pid));
    if (!window) return {GainAndFades::Kind::failed, {}, "Logic's window was not found."};
    GainAndFades result;
    const std::vector<std::pair<std::string, std::optional<double>>> steps{
        {"Gain", gainDb}, {"Fade In", fadeInMs}, {"Fade Out", fadeOutMs}};
    for (const auto& [name, value] : steps) {
        if (!value) continue;
        const auto undoBefore = LogicMenu::undoTitle(pid);
        const auto control = LogicDialog::find(name, std::nullopt, *window);
        if (!control || !reachable(*control))
            return {GainAndFades::Kind::skipped, {},
                    "The Region inspector's " + quoted(name) +
                        " could not be reached, so gain and fades were left as they are. Show the inspector (I) to "
                        "have them set."};
        const auto valueBefore = controlValue(*control);
        bool done = false;
        const auto settable = control->isAttributeSettable("AXValue");
        if (settable && *settable) done = control->setAttribute("AXValue", AXValue(*value)) == AXError::success;
        if (!done) done = control->setAttribute("AXValue", AXValue(decimalText(*value))) == AXError::success;
        pause(readBackPauseSeconds);
        const auto reading = controlValue(*control);
        if (!done || !reading || std::fabs(*reading - *value) > readBackTolerance)
            return {GainAndFades::Kind::failed, {},
                    "The Region inspector's " + quoted(name) + " did not take " + decimalText(*value) +
                        " (it reads " + readingText(reading) + "). Stopped."};
        // A new title is a new step; so is a value that changed under a title
        // that reads as before (Fade In, then Fade Out, name the same step),
        // or a take-back would stop one step short.
        const auto undoAfter = LogicMenu::undoTitle(pid);
        const bool changed = !valueBefore || std::fabs(*valueBefore - *reading) > 1e-9;
        if (undoAfter && (undoAfter != undoBefore || changed)) result.undoTitles.push_back(*undoAfter);
    }
    return result;
}

// --- Runs ---------------------------------------------------------------------------------

namespace {

bool isRunning(int32_t pid) {
    for (const auto& application : platform::workspace().runningApplications())
        if (application.pid == pid) return true;
    return false;
}

// The checks before anything changes; the halt sentence when one fails.
std::optional<std::string> openingChecks(int32_t pid, Result& result,
                                         const std::function<std::optional<std::string>()>& beforeSaving = {},
                                         const std::function<std::optional<std::string>()>& afterSaving = {}) {
    if (!isRunning(pid)) return "Logic is not running.";
    if (!LogicFront::bringForward(pid, frontLimitSeconds)) return LogicFront::unreachableMessage();
    if (beforeSaving)
        if (auto why = beforeSaving()) return why;
    if (ProjectSafety::isSaved(pid) != true && !ProjectSafety::save(pid, saveLimitSeconds))
        return "The project could not be saved first. Nothing was changed.";
    result.savedBefore = true;
    if (afterSaving)
        if (auto why = afterSaving()) return why;
    return std::nullopt;
}

Result halt(Result result, std::string why) {
    result.halted = true;
    result.haltReason = std::move(why);
    return result;
}

std::optional<double> someIf(bool on, double value) { return on ? std::optional<double>(value) : std::nullopt; }

// The gain and fades of a plan after its strip (or without one); appends the
// titles and fills the outcome. The failure sentence when the run must stop.
std::optional<std::string> gainAndFadesStep(const Cleanup::LogicPlan& plan, int32_t pid, TrackOutcome& outcome,
                                            std::string& note, Result& result) {
    if (!outcome.stripped && !plan.regionGainDb) return std::nullopt;
    const bool fades = outcome.stripped;
    auto set = setGainAndFades(plan.regionGainDb, someIf(fades, plan.fadeInMs), someIf(fades, plan.fadeOutMs), pid);
    switch (set.kind) {
        case GainAndFades::Kind::set:
            outcome.gainSet = plan.regionGainDb.has_value();
            outcome.fadesSet = fades;
            for (auto& title : set.undoTitles) result.undoSteps.push_back(std::move(title));
            return std::nullopt;
        case GainAndFades::Kind::skipped:
            note = set.sentence;
            return std::nullopt;
        case GainAndFades::Kind::failed:
            return set.sentence;
    }
    return std::nullopt;
}

std::string detailOf(const Cleanup::LogicPlan& plan, const std::string& note) {
    auto detail = Cleanup::LogicPlan::summary(plan);
    if (!note.empty()) detail += " \u2014 " + note;
    return detail;
}

}  // namespace

Result cleanTracks(const std::vector<Cleanup::LogicPlan>& plans, int32_t pid, const Progress& progress) {
    Result result;
    if (auto why = openingChecks(pid, result)) return halt(std::move(result), *why);

    AXTrackListSurface surface(pid);
    std::vector<int> opened;
    auto report = [&](std::size_t index, TrackOutcome outcome) {
        result.outcomes.push_back(std::move(outcome));
        if (progress) progress(index, result.outcomes.back());
    };
    auto stop = [&](std::string why) {
        shutStacks(opened, surface);
        return halt(std::move(result), std::move(why));
    };

    for (std::size_t index = 0; index < plans.size(); ++index) {
        const auto& plan = plans[index];
        TrackOutcome outcome{plan.trackNumber, plan.trackName, false, false, false, {}};
        bool found = scrollToTrack(plan.trackNumber, surface, [&](int stack) { opened.push_back(stack); });
        if (found) {
            const auto rows = surface.readRows();
            const auto row = std::ranges::find(rows, plan.trackNumber, &ListRow::number);
            found = row != rows.end() && row->name == plan.trackName;
        }
        if (!found) {
            outcome.detail = "not found where it was \u2014 the session changed";
            report(index, std::move(outcome));
            return stop(fmt::format("{} is no longer track {}. Stopped before touching it.", quoted(plan.trackName),
                                    plan.trackNumber));
        }

        const auto header = TrackSelection::tracksHeader(pid);
        if (!header || !TrackSelection::select({plan.trackNumber}, *header))
            return stop(quoted(plan.trackName) + " could not be selected.");
        pause(selectPauseSeconds);

        if (plan.stripSilence) {
            auto strip = removeSilence(*plan.stripSilence, pid, plan.trackNumber, false, {plan.trackNumber});
            if (!strip.ok()) {
                outcome.detail = *strip.failure;
                report(index, std::move(outcome));
                return stop(quoted(plan.trackName) + ": " + *strip.failure);
            }
            outcome.stripped = true;
            result.undoSteps.push_back(*strip.undoTitle);
        }

        std::string note;
        if (auto failure = gainAndFadesStep(plan, pid, outcome, note, result)) {
            outcome.gainSet = outcome.fadesSet = false;
            outcome.detail = *failure;
            report(index, std::move(outcome));
            return stop(quoted(plan.trackName) + ": " + *failure);
        }
        outcome.detail = detailOf(plan, note);
        report(index, std::move(outcome));
    }
    shutStacks(opened, surface);
    return result;
}

Result cleanSelectedRegions(const Cleanup::LogicPlan& plan, const std::vector<LogicRegions::Region>& selection,
                            int32_t pid) {
    Result result;
    const auto beforeSaving = [&]() -> std::optional<std::string> {
        if (!sameSelection(readSelection(pid), selection))
            return "The regions selected in Logic are not the ones that were read. Nothing was changed \u2014 read "
                   "the selection again.";
        return std::nullopt;
    };
    const auto afterSaving = [&]() -> std::optional<std::string> {
        if (!sameSelection(readSelection(pid), selection))
            return "The selection changed while saving. Nothing was changed.";
        return std::nullopt;
    };
    if (auto why = openingChecks(pid, result, beforeSaving, afterSaving)) return halt(std::move(result), *why);

    std::set<int> tracks;
    for (const auto& region : selection) tracks.insert(static_cast<int>(region.trackNumber));
    TrackOutcome outcome{plan.trackNumber, plan.trackName, false, false, false, {}};
    if (plan.stripSilence) {
        auto strip = removeSilence(*plan.stripSilence, pid, 0, true, tracks);
        if (!strip.ok()) {
            outcome.detail = *strip.failure;
            result.outcomes.push_back(std::move(outcome));
            return halt(std::move(result), *strip.failure);
        }
        outcome.stripped = true;
        result.undoSteps = {*strip.undoTitle};
    }
    std::string note;
    if (auto failure = gainAndFadesStep(plan, pid, outcome, note, result)) {
        outcome.gainSet = outcome.fadesSet = false;
        outcome.detail = *failure;
        result.outcomes.push_back(std::move(outcome));
        return halt(std::move(result), *failure);
    }
    outcome.detail = detailOf(plan, note);
    result.outcomes.push_back(std::move(outcome));
    return result;
}

UndoReport undoSteps(const std::vector<std::string>& steps, int32_t pid) {
    UndoReport report;
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        const auto title = LogicMenu::undoTitle(pid);
        if (!title || *title != *step) {
            report.stopped = "Edit \u203A Undo reads " + quoted(LogicMenu::undoTitle(pid).value_or("nothing")) +
                             ", not " + quoted(*step) + ". Stopped.";
            return report;
        }
        if (!LogicMenu::pressUndo(pid).wasPressed()) {
            report.stopped = "Undo was refused.";
            return report;
        }
        pause(undoPauseSeconds);
        ++report.taken;
    }
    return report;
}

}  // namespace tavrel::LogicCleanupDriver
