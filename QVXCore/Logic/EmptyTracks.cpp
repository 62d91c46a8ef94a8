#include "QVXCore/Logic/EmptyTracks.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/LogicRegions.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Logic/UserActivity.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <expected>
#include <map>

namespace tavrel::EmptyTracks {

namespace {

using Selection = TrackSelection::Selection;

constexpr std::string_view nothingDeleted = "Nothing was deleted.";
constexpr std::string_view scanAgain = "Nothing was deleted \u2014 scan again.";
constexpr std::string_view undoAdvice = "Stopped. Edit \u203A Undo in Logic puts the deleted tracks back.";

std::string quote(std::string_view name) { return fmt::format("\"{}\"", name); }

std::string quotedNames(const std::vector<const Candidate*>& candidates) {
    std::string text;
    for (const auto* candidate : candidates) {
        if (!text.empty()) text += ", ";
        text += quote(candidate->name);
    }
    return text;
}

std::string stoppedSentence() { return fmt::format("{} {}", DriveStop::message, nothingDeleted); }

std::vector<ListRow> readWholeList(TrackListSurface& surface) {
    auto result = TrackListReader::read(surface, false, false, TrackListReader::Limits{});
    if (result.aborted) return {};
    return std::move(result.rows);
}

std::set<int> onScreenNumbers(const std::vector<ListRow>& rows) {
    std::set<int> numbers;
    for (const auto& row : rows)
        if (row.onScreen) numbers.insert(row.number);
    return numbers;
}

bool includesAll(const std::set<int>& have, const std::set<int>& wanted) {
    return std::ranges::includes(have, wanted);
}

void deselectAll(int32_t pid) {
    ActionMarks::Action action;
    (void)LogicMenu::press({"Edit", "Select", "Deselect All"}, pid);
}

LogicMenu::PressResult pressDelete(int32_t pid) {
    ActionMarks::Action action;
    auto result = LogicMenu::press({"Track", "Delete Track"}, pid);
    if (result.wasPressed()) return result;
    return LogicMenu::press({"Track", "Delete Tracks"}, pid);
}

// Right before the deletion, once more and from Logic itself: the whole list
// still names every chosen track as it was chosen, the selection is exactly
// the chosen tracks (the user may have clicked a track, or a late answer of
// Logic's Select Tracks may have landed), and no region shows on them.
// Gives the rows read, or why not to delete.
std::expected<std::vector<ListRow>, std::string> confirmBeforeDeleting(const std::vector<Candidate>& chosen, const Selection& deleting,
                                                 TrackListSurface& surface, int32_t pid) {
    auto rows = readWholeList(surface);
    if (DriveStop::isPressed()) return std::unexpected(stoppedSentence());
    if (rows.empty())
        return std::unexpected(
            fmt::format("Logic's track list could not be read right before the deletion. {}", nothingDeleted));

    std::map<int, const ListRow*> byNumber;
    Selection selected;
    for (const auto& row : rows) {
        byNumber.try_emplace(row.number, &row);
        if (row.selected == true) selected.insert(row.number);
    }
    for (const auto& candidate : chosen) {
        const auto found = byNumber.find(candidate.number);
        if (found == byNumber.end() || found->second->name != candidate.name)
            return std::unexpected(
                fmt::format("Track {} changed while it was being selected. {}", candidate.number, scanAgain));
    }
    if (selected != deleting) {
        std::vector<int> extra, missing;
        std::ranges::set_difference(selected, deleting, std::back_inserter(extra));
        std::ranges::set_difference(deleting, selected, std::back_inserter(missing));
        const auto what = !extra.empty()
                              ? fmt::format("track {} was selected as well", extra.front())
                              : fmt::format("track {} was no longer selected", missing.front());
        return std::unexpected(
            fmt::format("Logic's selection changed before the deletion ({}). {}", what, nothingDeleted));
    }

    std::vector<const Candidate*> showingRegions;
    std::set<int64_t> withRegions;
    for (const auto& region : LogicRegions::read(pid)) withRegions.insert(region.trackNumber);
    for (const auto& candidate : chosen)
        if (withRegions.contains(candidate.number)) showingRegions.push_back(&candidate);
    if (!showingRegions.empty())
        return std::unexpected(fmt::format("Logic shows regions on {}. {}", quotedNames(showingRegions), scanAgain));
    return rows;
}

}  // namespace

std::string Outcome::description() const {
    switch (kind_) {
        case Kind::deleted: return fmt::format("deleted({})", count_);
        case Kind::refused: return fmt::format("refused({})", sentence_);
        case Kind::mismatch: return fmt::format("mismatch({})", sentence_);
    }
    return {};
}

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) { return out << outcome.description(); }

std::vector<Candidate> candidates(const std::vector<LiveTrack>& tracks, const std::set<int>& withRegions) {
    std::vector<Candidate> found;
    for (const auto& track : tracks) {
        if (track.isFolder || withRegions.contains(track.trackNumber)) continue;
        found.push_back({track.trackNumber, track.name, mayBeBus(track.name)});
    }
    return found;
}

bool mayBeBus(std::string_view name) {
    static const Text::Regex letters("\\p{L}+");
    const std::string lower = Text::lowercased(name);
    for (const auto& match : letters.searchAll(lower)) {
        const std::string_view run = std::string_view(lower).substr(match.begin, match.end - match.begin);
        if (std::ranges::find(busWords, run) != busWords.end()) return true;
    }
    return false;
}

Outcome deleteTracks(const std::vector<Candidate>& chosen, int32_t pid) {
    DriveStop::Drive drive;
    FolderMemory::forgetAll();
    if (chosen.empty()) return Outcome::refused("No tracks were chosen.");
    if (DriveStop::isPressed()) return Outcome::refused(stoppedSentence());

    AXTrackListSurface surface(pid);
    const auto rows = readWholeList(surface);
    if (DriveStop::isPressed()) return Outcome::refused(stoppedSentence());
    if (rows.empty()) return Outcome::refused(fmt::format("Logic's track list could not be read. {}", nothingDeleted));

    for (const auto& candidate : chosen) {
        const auto row = std::ranges::find(rows, candidate.number, &ListRow::number);
        if (row == rows.end())
            return Outcome::refused(
                fmt::format("Track {} is not in Logic's list any more. {}", candidate.number, scanAgain));
        if (row->name != candidate.name)
            return Outcome::refused(fmt::format("Track {} is now called {}, not {}. {}", candidate.number,
                                                quote(row->name), quote(candidate.name), scanAgain));
    }

    Selection deleting, earlier;
    for (const auto& candidate : chosen) deleting.insert(candidate.number);
    for (const auto& row : rows)
        if (row.selected == true) earlier.insert(row.number);

    // Logic's own word on which tracks are unused. A pick equal to the
    // selection in place reads as no change, which a Logic that never
    // answered looks like too; a deletion must not rest on that, so Logic is
    // asked from an empty selection and an empty answer proves nothing.
    if (auto wait = UserActivity::waitForStillness(UserActivity::stillSeconds); !wait)
        return Outcome::refused(fmt::format("{} {}", wait.sentence, nothingDeleted));
    if (!earlier.empty()) deselectAll(pid);
    // From here on, nothing deleted means the user's selection goes back as it was.
    auto refuse = [&](std::string sentence) {
        DriveStop::PuttingBack puttingBack;
        (void)TrackSelection::putBack(earlier, pid, &surface);
        return Outcome::refused(std::move(sentence));
    };
    const auto pick = TrackSelection::selectTracks("Unused", pid, &surface, Selection{});
    auto unused = pick.answer();
    if (pick.outcome == TrackSelection::Pick::Outcome::picked && unused && unused->empty()) unused.reset();
    if (DriveStop::isPressed()) return refuse(stoppedSentence());
    if (!unused)
        return refuse(
            fmt::format("Logic's Select Tracks \u203A Unused could not be used, so emptiness cannot be checked. {}",
                        nothingDeleted));
    std::vector<const Candidate*> used;
    for (const auto& candidate : chosen)
        if (!unused->contains(candidate.number)) used.push_back(&candidate);
    if (!used.empty())
        return refuse(fmt::format("Logic says {} now {} regions. {}", quotedNames(used),
                                  used.size() == 1 ? "has" : "have", scanAgain));

    if (auto wait = UserActivity::waitForStillness(UserActivity::stillSeconds); !wait)
        return refuse(fmt::format("{} {}", wait.sentence, nothingDeleted));
    const bool onScreen = bringOnScreen(deleting, surface);
    const auto header = onScreen ? TrackSelection::tracksHeader(pid) : std::nullopt;
    if (!onScreen || !header || !TrackSelection::select(deleting, *header)) {
        return refuse(
            fmt::format("Exactly those tracks could not be selected in Logic (they may be too far "
                        "apart, or inside a closed folder). {}",
                        nothingDeleted));
    }

    if (auto wait = UserActivity::waitForStillness(UserActivity::stillSeconds); !wait)
        return refuse(fmt::format("{} {}", wait.sentence, nothingDeleted));
    const auto confirmed = confirmBeforeDeleting(chosen, deleting, surface, pid);
    if (!confirmed) return refuse(confirmed.error());

    if (!pressDelete(pid).wasPressed()) {
        return refuse(
            fmt::format("Logic's Track \u203A Delete Track could not be found or was greyed out. {}", nothingDeleted));
    }

    // What the list must read afterwards, from its latest reading.
    std::vector<std::string> expected;
    for (const auto& row : *confirmed)
        if (!deleting.contains(row.number)) expected.push_back(row.name);

    std::vector<std::string> names;
    for (int read = 0; read < readBackReads; ++read) {
        platform::clock().sleep(platform::Seconds(readBackPauseSeconds));
        names.clear();
        for (const auto& row : readWholeList(surface)) names.push_back(row.name);
        if (names == expected) return Outcome::deleted(static_cast<int64_t>(deleting.size()));
        // The reader gives up on Esc; the deletion stands but is unchecked.
        if (DriveStop::isPressed())
            return Outcome::mismatch(
                "Stopped: you pressed Esc after the tracks were deleted, before Logic's track list was read back. "
                "Edit \u203A Undo in Logic puts the deleted tracks back.");
    }
    if (names.empty())
        return Outcome::mismatch(
            fmt::format("Logic's track list could not be read back after the deletion. {}", undoAdvice));
    return Outcome::mismatch(fmt::format("Logic's track list now has {} tracks where {} were expected. {}", names.size(),
                                         expected.size(), undoAdvice));
}

bool allOnScreen(TrackListSurface& surface, const std::set<int>& numbers) {
    return includesAll(onScreenNumbers(surface.readRows()), numbers);
}

bool bringOnScreen(const std::set<int>& numbers, TrackListSurface& surface) {
    if (numbers.empty() || allOnScreen(surface, numbers)) return true;
    const int smallest = *numbers.begin();
    if (!TrackListReader::scrollToTrack(smallest, surface, {}, scrollSteps)) return false;
    if (allOnScreen(surface, numbers)) return true;
    if (!surface.page(PageDirection::down)) return allOnScreen(surface, numbers);

    int pagesDown = 1;
    auto shown = onScreenNumbers(surface.readRows());
    while (!shown.empty()) {
        if (!shown.contains(smallest)) {
            // The smallest went off the top: they do not fit on one screen.
            (void)surface.page(PageDirection::up);
            return allOnScreen(surface, numbers);
        }
        if (includesAll(onScreenNumbers(surface.readRows()), numbers)) return true;
        if (pagesDown >= maxPagesDown || !surface.page(PageDirection::down)) return allOnScreen(surface, numbers);
        ++pagesDown;
        shown = onScreenNumbers(surface.readRows());
    }
    (void)surface.page(PageDirection::up);
    return allOnScreen(surface, numbers);
}

std::optional<int> numberAfterDeleting(int number, const std::set<int>& deleted) {
    if (deleted.contains(number)) return std::nullopt;
    const auto below = std::distance(deleted.begin(), deleted.lower_bound(number));
    return number - static_cast<int>(below);
}

std::vector<std::string> namesAfterDeleting(const std::vector<std::string>& names,
                                            const std::set<std::size_t>& positions) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (!positions.contains(i)) kept.push_back(names[i]);
    return kept;
}

}  // namespace tavrel::EmptyTracks
