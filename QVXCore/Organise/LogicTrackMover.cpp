#include "QVXCore/Organise/LogicTrackMover.h"

#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Logic/TrackSelection.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace tavrel {

LogicTrackMover::LogicTrackMover(int32_t pid) : pid_(pid), list_(pid) {}

namespace {

// The tracks area: the scroll area holding the header rows.
std::optional<platform::AXElement> tracksArea(int32_t pid) {
    const auto header = TrackSelection::tracksHeader(pid);
    if (!header) return std::nullopt;
    const auto parent = AXSafe::attribute(*header, "AXParent");
    const auto* area = parent ? parent->as<platform::AXElement>() : nullptr;
    if (!area || !*area) return std::nullopt;
    return *area;
}

// Its vertical scroll bar.
std::optional<platform::AXElement> scrollBar(int32_t pid) {
    const auto area = tracksArea(pid);
    if (!area) return std::nullopt;
    const auto bar = AXSafe::attribute(*area, "AXVerticalScrollBar");
    const auto* element = bar ? bar->as<platform::AXElement>() : nullptr;
    if (!element || !*element) return std::nullopt;
    return *element;
}

std::optional<double> fraction(const platform::AXElement& bar) {
    const auto value = AXSafe::attribute(bar, "AXValue");
    const auto* number = value ? value->as<double>() : nullptr;
    return number ? std::optional<double>(*number) : std::nullopt;
}

}  // namespace

std::vector<ListRow> LogicTrackMover::read() {
    // A run stopped by Esc still reads where it left the tracks.
    DriveStop::PuttingBack reading;
    // The read pages through the list and puts it back only to a page; a
    // drag needs the rows exactly where the last drag left them, so the
    // scroll bar is put back as it was.
    const auto bar = scrollBar(pid_);
    const auto before = bar ? fraction(*bar) : std::nullopt;
    auto result = TrackListReader::read(list_, false, false);
    if (bar && before) {
        const double was = before.value();
        if (fraction(*bar) != was) {
            bar->setAttribute("AXValue", was);
            list_.pause(pageSettleSeconds);
        }
    }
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
    std::set<int> onScreen;
    for (const auto& row : list_.readRowsWithoutColours())
        if (row.onScreen) onScreen.insert(row.number);
    std::vector<std::optional<platform::ScreenRect>> frames(numbers_.size());
    const auto header = TrackSelection::tracksHeader(pid_);
    if (!header) return frames;
    std::map<int, platform::AXElement> byNumber;
    for (const auto& headerRow : TrackSelection::trackHeaders(*header)) byNumber.emplace(headerRow.number, headerRow.element);
    // A row cut by the edge of the tracks area is not offered: a drag to its
    // far edge would end outside the list.
    const auto area = tracksArea(pid_);
    const auto areaFrame = area ? AXSafe::frame(*area) : std::nullopt;
    const bool bounded = areaFrame.has_value();
    const platform::ScreenRect bounds = areaFrame.value_or(platform::ScreenRect{});
    for (std::size_t i = 0; i < numbers_.size(); ++i) {
        const auto element = byNumber.find(numbers_[i]);
        if (!onScreen.contains(numbers_[i]) || element == byNumber.end()) continue;
        const auto frame = AXSafe::frame(element->second);
        if (frame && bounded && (frame->minY() < bounds.minY() || frame->maxY() > bounds.maxY())) continue;
        frames[i] = frame;
    }
    return frames;
}

bool LogicTrackMover::reveal(int index) {
    read();
    if (index < 0 || index >= static_cast<int>(numbers_.size())) return false;
    const int number = numbers_[static_cast<std::size_t>(index)];
    if (!TrackListReader::scrollToTrack(number, list_, {}, scrollAttempts)) return false;
    centre(number);
    return true;
}

void LogicTrackMover::centre(int number) {
    // Paging leaves a row anywhere on the page, the edge included, where a
    // drag toward that edge could not pass it.
    std::vector<int> shown;
    for (const auto& row : list_.readRowsWithoutColours())
        if (row.onScreen) shown.push_back(row.number);
    if (shown.size() < 3 || (shown.front() != number && shown.back() != number)) return;
    const auto area = tracksArea(pid_);
    const auto bar = scrollBar(pid_);
    const auto header = TrackSelection::tracksHeader(pid_);
    if (!area || !bar || !header) return;
    const auto areaFrame = AXSafe::frame(*area);
    std::optional<platform::ScreenRect> rowFrame;
    for (const auto& headerRow : TrackSelection::trackHeaders(*header))
        if (headerRow.number == number) {
            rowFrame = AXSafe::frame(headerRow.element);
            break;
        }
    const auto now = fraction(*bar);
    if (!areaFrame || !rowFrame || !now || rowFrame->size.height <= 0) return;
    // The bar runs over the list's height less the visible part.
    const double range = static_cast<double>(numbers_.size()) * rowFrame->size.height - areaFrame->size.height;
    if (range <= 0) return;
    const double offset = (rowFrame->minY() + rowFrame->size.height / 2) - (areaFrame->minY() + areaFrame->size.height / 2);
    // Whole rows from the top, so that no row shows cut at the top edge.
    const double rowHeight = rowFrame->size.height;
    const double top = std::round((*now * range + offset) / rowHeight) * rowHeight;
    const double wanted = std::clamp(top / range, 0.0, 1.0);
    if (wanted == *now) return;
    bar->setAttribute("AXValue", wanted);
    list_.pause(pageSettleSeconds);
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
