#include "QVXCore/Organise/StackMembers.h"

#include "QVXCore/Logic/TrackListReader.h"
#include "QVXCore/Logic/TrackListSurface.h"

#include <algorithm>
#include <fmt/format.h>

namespace tavrel::StackMembers {
namespace {

constexpr double optionClickPause = 0.6;
constexpr double clickPause = 0.45;
constexpr int viewSteps = 400;
constexpr std::string_view notOpenAgain = "the stacks did not all open again as they were";

// Brings the row on screen without opening any stack.
bool bringIntoView(TrackListSurface& surface, int number) {
    return TrackListReader::scrollToTrack(number, surface, {}, viewSteps);
}

std::optional<std::size_t> indexOf(const std::vector<ListRow>& rows, int number) {
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const ListRow& row) { return row.number == number; });
    if (it == rows.end()) return std::nullopt;
    return static_cast<std::size_t>(it - rows.begin());
}

std::set<int> stackNumbers(const std::vector<ListRow>& rows) {
    std::set<int> result;
    for (const auto& row : rows)
        if (row.isFolder) result.insert(row.number);
    return result;
}

std::string stackProblem(int number, std::string_view what) { return fmt::format("stack {}{}", number, what); }

}  // namespace

Map fromTracks(const std::vector<LiveTrack>& tracks) {
    std::map<int, int> parent;
    for (const auto& track : tracks)
        if (track.parentFolder) parent[track.trackNumber] = *track.parentFolder;
    Map result;
    for (const auto& track : tracks) {
        std::set<int> visited;
        for (auto it = parent.find(track.trackNumber); it != parent.end(); it = parent.find(it->second)) {
            const int stack = it->second;
            if (!visited.insert(stack).second) break;
            // A track that names itself as its parent is not its own member.
            if (stack != track.trackNumber) result[stack].push_back(track.trackNumber);
        }
    }
    for (const auto& track : tracks)
        if (track.isFolder) result.try_emplace(track.trackNumber);
    for (auto& [stack, members] : result) std::sort(members.begin(), members.end());
    return result;
}

std::vector<ListRow> stackRows(const std::vector<ListRow>& rows) {
    std::vector<ListRow> result;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(result), [](const ListRow& row) { return row.isFolder; });
    return result;
}

bool readsShut(const ListRow& row, const std::vector<ListRow>& list) {
    if (!row.isFolder) return false;
    if (row.folderOpen) return !*row.folderOpen;
    const auto index = indexOf(list, row.number);
    if (!index || *index + 1 >= list.size()) return true;
    return list[*index + 1].number > row.number + 1;
}

std::vector<ListRow> shutStacks(const std::vector<ListRow>& rows, const std::vector<ListRow>& list) {
    std::vector<ListRow> result;
    for (const auto& row : rows)
        if (readsShut(row, list)) result.push_back(row);
    return result;
}

std::vector<int> numbers(const std::vector<ListRow>& rows) {
    std::vector<int> result;
    for (const auto& row : rows) result.push_back(row.number);
    return result;
}

std::vector<int> numbers(const std::vector<LiveTrack>& tracks) {
    std::vector<int> result;
    for (const auto& track : tracks) result.push_back(track.trackNumber);
    return result;
}

std::vector<int> gapMembers(const std::vector<ListRow>& list, std::size_t index, int lastTrackNumber) {
    const int number = list[index].number;
    const int end = index + 1 < list.size() ? list[index + 1].number : lastTrackNumber + 1;
    std::vector<int> result;
    for (int member = number + 1; member < end; ++member) result.push_back(member);
    return result;
}

ShutRead readShut(TrackListSurface& surface) {
    ShutRead result{TrackListReader::readAll(surface), {}};
    for (const auto& row : shutStacks(stackRows(result.rows), result.rows)) result.shut.insert(row.number);
    return result;
}

std::optional<Result> readAllAtOnce(TrackListSurface& surface, int lastTrackNumber) {
    const auto first = TrackListReader::readAll(surface);
    const auto stacks = stackRows(first);
    if (stacks.empty() || !shutStacks(stacks, first).empty()) return std::nullopt;
    const int anchor = stacks.front().number;
    const auto stacksBefore = stackNumbers(first);

    auto now = readShut(surface);
    for (int attempt = 0; attempt < 2 && now.shut.empty(); ++attempt) {
        if (!bringIntoView(surface, anchor) || !surface.toggleFolderWithOption(anchor)) return std::nullopt;
        surface.pause(optionClickPause);
        now = readShut(surface);
    }
    if (now.shut.empty()) return std::nullopt;

    // A nested stack disappears inside its shut parent, so the gaps then no
    // longer tell the members apart: only the same stacks, all shut, count.
    const auto nowStacks = stackRows(now.rows);
    const bool allShut = std::all_of(nowStacks.begin(), nowStacks.end(),
                                     [&](const ListRow& row) { return readsShut(row, now.rows); });
    const bool sameStacks = stackNumbers(now.rows) == stacksBefore;

    std::optional<Map> members;
    if (allShut && sameStacks) {
        members.emplace();
        for (std::size_t i = 0; i < now.rows.size(); ++i)
            if (now.rows[i].isFolder) (*members)[now.rows[i].number] = gapMembers(now.rows, i, lastTrackNumber);
        if (bringIntoView(surface, anchor) && surface.toggleFolderWithOption(anchor)) surface.pause(optionClickPause);
    }

    for (int round = 0; round < 3; ++round) {
        const auto shut = readShut(surface).shut;
        if (shut.empty()) break;
        const int lowest = *shut.begin();
        for (int number : shut) {
            if (!sameStacks && number != lowest) continue;
            if (bringIntoView(surface, number) && surface.toggleFolder(number)) surface.pause(clickPause);
        }
    }

    if (!readShut(surface).shut.empty()) return Result{members.value_or(Map{}), std::string(notOpenAgain)};
    if (!members) return std::nullopt;
    return Result{std::move(*members), std::nullopt};
}

Result readOneByOne(TrackListSurface& surface, int lastTrackNumber) {
    const auto list = TrackListReader::readAll(surface);
    Result result;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const ListRow& row = list[i];
        if (!row.isFolder) continue;
        const int n = row.number;
        if (readsShut(row, list)) {
            result.members[n] = gapMembers(list, i, lastTrackNumber);
            continue;
        }
        if (!bringIntoView(surface, n) || !surface.toggleFolder(n)) {
            result.problem = stackProblem(n, " could not be shut to see what is inside it");
            break;
        }
        surface.pause(clickPause);
        auto screen = surface.readRows();
        auto at = indexOf(screen, n);
        if (!at || !readsShut(screen[*at], screen)) {
            result.problem = stackProblem(n, " did not shut");
            break;
        }
        result.members[n] = gapMembers(screen, *at, lastTrackNumber);
        if (!surface.toggleFolder(n)) {
            result.problem = stackProblem(n, " could not be opened again");
            break;
        }
        surface.pause(clickPause);
        screen = surface.readRows();
        at = indexOf(screen, n);
        if (!at || readsShut(screen[*at], screen)) {
            result.problem = stackProblem(n, " did not open again");
            break;
        }
    }
    return result;
}

Result read(TrackListSurface& surface, int lastTrackNumber) {
    if (auto atOnce = readAllAtOnce(surface, lastTrackNumber)) return std::move(*atOnce);
    return readOneByOne(surface, lastTrackNumber);
}

}  // namespace tavrel::StackMembers
