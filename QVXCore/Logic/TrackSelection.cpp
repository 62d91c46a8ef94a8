#include "QVXCore/Logic/TrackSelection.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Accessibility/AXSearch.h"
#include "QVXCore/Accessibility/TrackRowParser.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Logic/TracksAreaMenus.h"
#include "QVXCore/Organise/Stopwatch.h"

#include <fmt/format.h>

namespace tavrel {

namespace TrackSelection {

namespace {

using platform::AXError;
using platform::AXValue;
using platform::MonoTime;
using platform::Seconds;

constexpr int closeLooks = 15;
constexpr Seconds closeLookPause{0.05};

MonoTime now() { return platform::clock().monotonicNow(); }
void pause(double seconds) { platform::clock().sleep(Seconds(seconds)); }

LogicMenu::TitlePath commandPath(std::string_view kind) { return {"Edit", "Select Tracks", std::string(kind)}; }

// The rows of exactly these numbers, in header order; none when one is missing.
std::optional<std::vector<AXElement>> rowsFor(const Selection& numbers, const AXElement& header) {
    std::vector<AXElement> rows;
    for (const auto& row : trackHeaders(header))
        if (numbers.contains(row.number)) rows.push_back(row.element);
    // Two rows of one number would make the count match a set it does not hold.
    if (rows.size() != numbers.size()) return std::nullopt;
    return rows;
}

bool writeAndCheck(const Selection& numbers, const std::vector<AXElement>& rows, const AXElement& header,
                   double settleSeconds) {
    {
        ActionMarks::Action action;
        // Logic answers the write unreliably; the read-back decides.
        (void)header.setAttribute("AXSelectedChildren", AXValue(rows));
    }
    pause(settleSeconds);
    return selectedNumbers(header) == numbers;
}

void deselectAll(int32_t pid) {
    ActionMarks::Action action;
    (void)LogicMenu::press({"Edit", "Select", "Deselect All"}, pid);
}

}  // namespace

bool putBack(const Selection& earlier, int32_t pid, TrackListSurface* surface) {
    if (earlier.empty()) {
        deselectAll(pid);
        return readSelection(nullptr, pid) == Selection{};
    }
    if (surface && !TrackListReader::bringIntoView(earlier, *surface)) {
        deselectAll(pid);
        return false;
    }
    const auto header = tracksHeader(pid);
    if (!header || !select(earlier, *header)) {
        // Better no selection than Logic's pick left on the user's tracks.
        deselectAll(pid);
        return false;
    }
    return true;
}

namespace {

std::string notAskedSentence(std::string_view reason, const std::string& label, std::string_view what) {
    return fmt::format("{}, so {} was not used. {}", reason, label, what);
}

constexpr std::string_view notPutBackSentence =
    "The tracks selected before could not all be selected again, so Logic's selection was cleared.";

struct PollResult {
    std::optional<Selection> pick;
    bool changing = false;  // a change was seen but did not hold still in time
};

// Logic answers by changing the selection. Only a change that holds still
// for the settle time counts: a slow Logic fills in its pick in steps. When
// nothing changes for the whole wait, Logic picked exactly what was already
// selected, and that unchanged selection is the answer.
PollResult pollPick(const Selection& earlier, int32_t pid, TrackListSurface* surface) {
    const auto start = now();
    const auto answerDeadline = start + std::chrono::duration_cast<MonoTime::duration>(Seconds(pickAnswerSeconds));
    const auto settle = std::chrono::duration_cast<MonoTime::duration>(Seconds(pickSettleSeconds));
    std::optional<Selection> candidate;
    MonoTime candidateSince{};
    bool readUnchanged = false;  // the latest reading was the selection before
    while (true) {
        pause(pickPollSeconds);
        const auto reading = readSelection(surface, pid);
        const auto at = now();
        if (reading) {
            readUnchanged = *reading == earlier;
            if (readUnchanged) {
                candidate.reset();
            } else if (!candidate || *reading != *candidate) {
                candidate = reading;
                candidateSince = at;
            }
        }
        if (candidate && at - candidateSince >= settle) return {candidate, false};
        if (!candidate && at >= answerDeadline) {
            if (readUnchanged) return {earlier, false};
            return {std::nullopt, false};
        }
        if (candidate && at >= answerDeadline + settle) return {std::nullopt, true};
    }
}

}  // namespace

std::optional<AXElement> tracksHeader(int32_t pid) {
    const auto window = AXSafe::mainWindow(AXSafe::application(pid));
    if (!window) return std::nullopt;
    const auto deadline = platform::clock().deadlineAfter(Seconds(headerSearchSeconds));
    return AXSearch::firstMatching(*window, headerSearchNodeCap, deadline, headerSearchDepth,
                                   [](const AXElement& element) {
                                       return AXSafe::string(element, "AXRole") == "AXGroup" &&
                                              AXSafe::string(element, "AXDescription") == "Tracks header";
                                   });
}

std::vector<HeaderRow> trackHeaders(const AXElement& header) {
    std::vector<HeaderRow> rows;
    for (const auto& child : AXSafe::children(header))
        if (auto parsed = TrackRowParser::parse(AXSafe::string(child, "AXDescription")))
            rows.push_back({parsed->number, child});
    return rows;
}

Selection selectedNumbers(const AXElement& header) {
    Selection numbers;
    for (const auto& row : trackHeaders(header))
        if (AXSafe::boolean(row.element, "AXSelected") == true) numbers.insert(row.number);
    return numbers;
}

bool select(const Selection& numbers, const AXElement& header) {
    const auto rows = rowsFor(numbers, header);
    if (!rows) return false;
    return writeAndCheck(numbers, *rows, header, selectSettleSeconds);
}

bool selectFirmly(const Selection& numbers, const AXElement& header) {
    if (select(numbers, header)) return true;
    if (numbers.size() < 2) return false;
    // Logic sometimes takes a set only after one of its tracks was chosen alone.
    if (!select({*numbers.begin()}, header)) return false;
    const auto rows = rowsFor(numbers, header);
    if (!rows) return false;
    return writeAndCheck(numbers, *rows, header, firmSelectSettleSeconds);
}

std::optional<Selection> readSelection(TrackListSurface* surface, int32_t pid) {
    if (surface) {
        auto result = TrackListReader::read(*surface, false, false, TrackListReader::Limits{});
        if (result.aborted || result.rows.empty()) return std::nullopt;
        Selection numbers;
        for (const auto& row : result.rows)
            if (row.selected == true) numbers.insert(row.number);
        return numbers;
    }
    const auto header = tracksHeader(pid);
    if (!header) return std::nullopt;
    return selectedNumbers(*header);
}

Selection currentSelection(TrackListSurface* surface, int32_t pid) {
    return readSelection(surface, pid).value_or(Selection{});
}

PressOutcome pressSelectTracks(std::string_view kind, int32_t pid) {
    const auto path = commandPath(kind);
    {
        ActionMarks::Action action;
        // Pressed from the menu bar, no menu is open for it to close.
        const auto result = LogicMenu::pressInPlace(path, pid);
        if (result.kind() == LogicMenu::PressResult::Kind::pressed) return PressOutcome::pressed;
        if (result.kind() == LogicMenu::PressResult::Kind::disabled) return PressOutcome::greyed;
    }

    // The menu bar did not have it: the tracks area's own Edit menu.
    const auto buttons = TracksAreaMenus::findAnchor(pid);
    const auto edit = buttons.find("Edit");
    if (edit == buttons.end()) return PressOutcome::failed;
    const auto& button = edit->second;
    const auto opened = TracksAreaMenus::openContextMenu(button, pid);
    if (!opened) return PressOutcome::failed;
    const auto item = TracksAreaMenus::itemAtPath(opened->menu, {"Select Tracks", std::string(kind)});
    if (!item) {
        TracksAreaMenus::cancelMenu(opened->menu, button, pid);
        return PressOutcome::failed;
    }
    if (!LogicMenu::isEnabled(*item)) {
        TracksAreaMenus::cancelMenu(opened->menu, button, pid);
        return PressOutcome::greyed;
    }
    AXError error;
    {
        ActionMarks::Action action;
        error = AXSafe::perform(*item, "AXPress", LogicMenu::quickPressTimeoutSeconds);
    }
    // cannotComplete is a press that closed its menu before Logic answered;
    // with the menu still open it is one Logic never took.
    const bool answered = error == AXError::success;
    const bool late = error == AXError::cannotComplete;
    for (int look = 0; look < closeLooks; ++look) {
        platform::clock().sleep(closeLookPause);
        if (!TracksAreaMenus::findOpenMenu(button, pid))
            return answered || late ? PressOutcome::pressed : PressOutcome::failed;
    }
    TracksAreaMenus::cancelMenu(opened->menu, button, pid);
    return answered ? PressOutcome::pressed : PressOutcome::failed;
}

std::optional<Selection> Pick::answer() const {
    if (outcome == Outcome::picked) return numbers;
    if (outcome == Outcome::greyed) return Selection{};
    return std::nullopt;
}

Pick selectTracks(std::string_view kind, int32_t pid, TrackListSurface* surface, std::optional<Selection> before) {
    const auto label = LogicMenu::label(commandPath(kind));
    Pick pick;

    if (!tracksHeader(pid)) {
        pick.outcome = Pick::Outcome::noTracksHeader;
        pick.sentence = notAskedSentence("Logic's tracks area could not be found", label,
                                         "Show Logic's Tracks window, then try again.");
        return pick;
    }

    // What Logic's answer must differ from: the selection as it reads right
    // before the press. A given selection before is what is put back; it
    // is read again here when that is cheap, so that a stale one is never
    // taken for a change Logic made.
    std::optional<Selection> baseline;
    if (!before) {
        const auto start = now();
        before = readSelection(surface, pid);
        Stopwatch::record(readBeforeStep, start);
        if (!before) {
            pick.outcome = Pick::Outcome::selectionUnreadable;
            pick.sentence = notAskedSentence("The tracks selected in Logic could not be read", label,
                                             "Show Logic's Tracks window, then try again.");
            return pick;
        }
        baseline = before;
    } else if (!surface) {
        baseline = readSelection(nullptr, pid);
    }
    const Selection earlier = *before;
    if (!baseline) baseline = earlier;

    PressOutcome pressed;
    {
        const auto start = now();
        pressed = pressSelectTracks(kind, pid);
        Stopwatch::record(pressStep, start);
    }
    if (pressed == PressOutcome::greyed) {
        pick.outcome = Pick::Outcome::greyed;
        return pick;
    }
    if (pressed == PressOutcome::failed) {
        pick.outcome = Pick::Outcome::pressFailed;
        pick.sentence = fmt::format("{} could not be pressed in Logic. Close any open menu or dialog in Logic, then "
                                    "try again.",
                                    label);
        // A press that answered with an error may still have gone through.
        const auto after = readSelection(surface, pid);
        if (after && *after != *baseline) {
            const auto start = now();
            pick.restored = putBack(earlier, pid, surface);
            Stopwatch::record(putBackStep, start);
        }
        if (!pick.restored) pick.sentence += fmt::format(" {}", notPutBackSentence);
        return pick;
    }

    PollResult polled;
    {
        const auto start = now();
        polled = pollPick(*baseline, pid, surface);
        Stopwatch::record(readPickStep, start);
    }
    {
        const auto start = now();
        pick.restored = putBack(earlier, pid, surface);
        Stopwatch::record(putBackStep, start);
    }

    if (polled.pick) {
        pick.outcome = Pick::Outcome::picked;
        pick.numbers = std::move(*polled.pick);
    } else {
        pick.outcome = Pick::Outcome::noAnswer;
        const auto seconds = fmt::format("{:g} seconds", pickAnswerSeconds);
        pick.sentence =
            polled.changing
                ? fmt::format("Logic's track selection was still changing {} after {}, so it is not known which "
                              "tracks it picks. Wait until Logic is idle, then try again.",
                              seconds, label)
                : fmt::format("Logic's track selection could not be read within {} of {}, so it is not known "
                              "which tracks it picks. Wait until Logic is idle, then try again.",
                              seconds, label);
    }
    if (!pick.restored) {
        if (!pick.sentence.empty()) pick.sentence += ' ';
        pick.sentence += notPutBackSentence;
    }
    return pick;
}

}  // namespace TrackSelection

namespace LogicFront {

bool hasTracksArea(int32_t pid) {
    if (TrackSelection::tracksHeader(pid)) return true;
    if (!bringForward(pid, defaultLimitSeconds)) return false;
    return TrackSelection::tracksHeader(pid).has_value();
}

}  // namespace LogicFront

}  // namespace tavrel
