#include "QVXCore/Organise/LogicTrackMover.h"

#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Logic/TrackSelection.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

namespace tavrel {

LogicTrackMover::LogicTrackMover(int32_t pid) : pid_(pid), list_(pid) {}

std::vector<ListRow> LogicTrackMover::read() {
    auto result = TrackListReader::read(list_, false, false);
    if (result.aborted) result.rows.clear();
    numbers_.clear();
    for (const auto& row : result.rows) numbers_.push_back(row.number);
    return std::move(result.rows);
}

std::expected<std::vector<std::string>, std::string> LogicTrackMover::readNames() {
    FolderMemory::forgetAll();
    std::vector<std::string> names;
    for (auto& row : read()) names.push_back(std::move(row.name));
    return names;
}

std::vector<std::optional<platform::ScreenRect>> LogicTrackMover::rowFrames() {
    read();
    // The whole read puts the list back where it was: what is on screen now
    // is what one fresh screenful shows.
    std::set<int> onScreen;
    for (const auto& row : list_.readRowsWithoutColours())
        if (row.onScreen) onScreen.insert(row.number);
    std::vector<std::optional<platform::ScreenRect>> frames(numbers_.size());
    const auto header = TrackSelection::tracksHeader(pid_);
    if (!header) return frames;
    std::map<int, platform::AXElement> byNumber;
    for (const auto& headerRow : TrackSelection::trackHeaders(*header)) byNumber.emplace(headerRow.number, headerRow.element);
    for (std::size_t i = 0; i < numbers_.size(); ++i) {
        const auto element = byNumber.find(numbers_[i]);
        if (!onScreen.contains(numbers_[i]) || element == byNumber.end()) continue;
        frames[i] = AXSafe::frame(element->second);
    }
    return frames;
}

bool LogicTrackMover::reveal(int index) {
    read();
    if (index < 0 || index >= static_cast<int>(numbers_.size())) return false;
    return TrackListReader::scrollToTrack(numbers_[static_cast<std::size_t>(index)], list_, {}, scrollAttempts);
}

bool LogicTrackMover::bringToFront() { return LogicFront::bringForward(pid_, LogicFront::defaultLimitSeconds); }

platform::ScreenPoint LogicTrackMover::dragPoint(bool, const platform::ScreenRect& frame) {
    return {frame.minX() + frame.size.width / 2 + 40, frame.minY() + 5};
}

bool LogicTrackMover::undoLast() {
    if (LogicMenu::settledUndoTitle(pid_) != moveUndoTitle) return false;
    return LogicMenu::pressUndo(pid_).wasPressed();
}

std::optional<std::string> LogicTrackMover::shutFolders() {
    FolderMemory::forgetAll();
    const auto rows = read();
    std::vector<int> open;
    shutHere_.clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        if (!row.isFolder) continue;
        const bool followed = i + 1 < rows.size() && rows[i + 1].number <= row.number + 1;
        if (row.folderOpen == true || (!row.folderOpen && followed)) {
            open.push_back(row.number);
            shutHere_.push_back(row.name);
        }
    }
    if (open.empty()) return std::nullopt;
    const auto stuck = TrackListReader::shutStacks(open, list_);
    if (stuck.empty()) return std::nullopt;
    return fmt::format("{} folder(s) wouldn't shut in Logic.", stuck.size());
}

void LogicTrackMover::reopenFolders() {
    FolderMemory::forgetAll();
    auto rows = read();
    std::set<int> reopened;
    if (!rows.empty())
        for (const auto& name : shutHere_) {
            // A stack that was open inside another shows only once that one
            // is open again: read afresh after each opening.
            if (!reopened.empty()) {
                FolderMemory::forgetAll();
                rows = read();
            }
            const auto found = std::ranges::find_if(rows, [&](const ListRow& row) {
                return row.isFolder && row.name == name && !reopened.contains(row.number);
            });
            if (found == rows.end()) continue;
            reopened.insert(found->number);
            if (TrackListReader::scrollToTrack(found->number, list_, {}, scrollAttempts) &&
                list_.toggleFolder(found->number))
                waitForFolder(found->number, true, list_, reopenWaitSeconds);
        }
    shutHere_.clear();
}

std::vector<ListRow> LogicTrackMover::waitForFolder(int number, bool wantOpen, TrackListSurface& list,
                                                    double limitSeconds) {
    return TrackListReader::waitForStackState(number, wantOpen, limitSeconds, list);
}

}  // namespace tavrel
