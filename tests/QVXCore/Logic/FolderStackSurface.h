#pragma once

// A small Logic track list for stack tests: every visible row fits on one
// screen, stacks open and shut on clicks, and each click leaves Logic's stack
// title on the Undo item.

#include "QVXCore/Logic/TrackListSurface.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrel::test {

class StackListSurface final : public TrackListSurface {
public:
    struct Track {
        int number = 0;
        std::string name;
        bool isFolder = false;
        std::optional<int> parent;
        bool open = true;
        bool listed = true;  // false: Logic leaves the row out (a hidden track)
    };

    static constexpr const char* stackTitle = "Undo Close/Disclose Track Stack";

    std::vector<Track> tracks;
    std::optional<std::string> title = "Undo Paste";
    bool reportsOpenState = true;  // false: folderOpen reads as unknown
    std::set<int> refusesClick;    // triangles that cannot be clicked
    std::set<int> staysShut;       // clicks on these do not open them
    std::vector<int> clicks;       // plain clicks, in order
    std::vector<int> optionClicks;
    std::vector<bool> hiddenCalls;
    double paused = 0;

    // Adds a track; a stack starts open.
    StackListSurface& add(std::string name, bool isFolder = false, std::optional<int> parent = std::nullopt,
                          bool open = true) {
        tracks.push_back({static_cast<int>(tracks.size()) + 1, std::move(name), isFolder, parent, open});
        return *this;
    }
    Track& track(int number) { return tracks.at(static_cast<std::size_t>(number - 1)); }

    // The user's own actions in Logic.
    void userToggle(int number) {
        track(number).open = !track(number).open;
        title = stackTitle;
    }
    void userRename(int number, std::string name) {
        track(number).name = std::move(name);
        title = "Undo Track Name Change";
    }

    std::vector<ListRow> readRows() override {
        std::vector<ListRow> rows;
        for (const auto& t : tracks)
            if (t.listed && isVisible(t))
                rows.emplace_back(t.number, t.name, t.isFolder,
                                  reportsOpenState ? std::optional<bool>(t.open) : std::nullopt, true);
        return rows;
    }
    bool page(PageDirection) override { return false; }
    bool toggleFolder(int number) override {
        if (!clickable(number)) return false;
        clicks.push_back(number);
        auto& t = track(number);
        t.open = t.open ? false : !staysShut.contains(number);
        title = stackTitle;
        return true;
    }
    // Logic sets every stack to the clicked one's new state.
    bool toggleFolderWithOption(int number) override {
        if (!clickable(number)) return false;
        optionClicks.push_back(number);
        const bool open = !track(number).open;
        for (auto& t : tracks)
            if (t.isFolder) t.open = open && !staysShut.contains(t.number);
        title = stackTitle;
        return true;
    }
    std::optional<std::string> undoTitle() override { return title; }
    bool undo() override { return false; }
    void pause(double seconds) override { paused += seconds; }
    std::optional<int> firstRowNumber() override {
        const auto rows = readRows();
        if (rows.empty()) return std::nullopt;
        return rows.front().number;
    }
    std::optional<bool> toggleHiddenTracks(bool shown) override {
        hiddenCalls.push_back(shown);
        return shown;
    }
    std::vector<ListRow> readRowsWithoutColours() override { return readRows(); }

private:
    bool isVisible(const Track& t) {
        for (auto parent = t.parent; parent; parent = track(*parent).parent)
            if (!track(*parent).open) return false;
        return true;
    }
    bool clickable(int number) {
        if (number < 1 || number > static_cast<int>(tracks.size()) || refusesClick.contains(number)) return false;
        return track(number).isFolder && isVisible(track(number));
    }
};

}  // namespace tavrel::test
