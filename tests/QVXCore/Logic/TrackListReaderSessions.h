#pragma once

// Sessions and a scripted surface for the reader's tests.

#include "QVXCore/Logic/MemoryTrackListSurface.h"
#include "QVXCore/Logic/TrackListSurface.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::test {

// Tracks 1...count named "T1", "T2", ... each with its own colour.
inline std::vector<MemoryTrack> plainSession(int count) {
    std::vector<MemoryTrack> tracks;
    for (int n = 1; n <= count; ++n) {
        MemoryTrack t;
        t.number = n;
        t.name = "T" + std::to_string(n);
        t.color = 0x400000 + n;
        tracks.push_back(std::move(t));
    }
    return tracks;
}

inline MemoryTrack& at(std::vector<MemoryTrack>& tracks, int number) {
    return tracks.at(static_cast<std::size_t>(number - 1));
}

// Makes `stack` a stack holding first...last; call outer stacks first.
inline void makeStack(std::vector<MemoryTrack>& tracks, int stack, int first, int last, bool open) {
    auto& s = at(tracks, stack);
    s.isFolder = true;
    s.open = open;
    s.name = "Stack " + std::to_string(stack);
    for (int n = first; n <= last; ++n) at(tracks, n).parent = stack;
}

// 500 tracks: shut stacks (some nested three deep, one whose triangle reads
// as unknown, one at the very end), an open stack, and hidden tracks at the
// top level and inside a nested stack.
struct BigSession {
    static constexpr int count = 500;
    static std::vector<int> shutStacks() { return {10, 14, 120, 250, 400, 402, 404, 495}; }
    static std::vector<int> hiddenTracks() { return {16, 42, 43, 300}; }

    static std::vector<MemoryTrack> tracks(bool withHidden = true) {
        auto t = plainSession(count);
        makeStack(t, 10, 11, 19, false);
        makeStack(t, 14, 15, 17, false);
        makeStack(t, 60, 61, 64, true);
        makeStack(t, 120, 121, 125, false);
        at(t, 120).folderStateReadable = false;
        makeStack(t, 123, 124, 124, true);
        makeStack(t, 250, 251, 258, false);
        makeStack(t, 400, 401, 409, false);
        makeStack(t, 402, 403, 405, false);
        makeStack(t, 404, 405, 405, false);
        makeStack(t, 495, 496, 500, false);
        if (withHidden)
            for (int n : hiddenTracks()) at(t, n).hidden = true;
        return t;
    }

    static MemoryTrackListSurface::Options options() {
        MemoryTrackListSurface::Options o;
        o.pageSize = 12;
        o.heldAbove = 6;
        o.heldBelow = 30;
        return o;
    }
};

// A surface whose every answer a test writes itself.
class ScriptedSurface final : public TrackListSurface {
public:
    std::function<std::vector<ListRow>()> rows = [] { return std::vector<ListRow>{}; };
    std::function<bool(PageDirection)> onPage = [](PageDirection) { return false; };
    std::function<bool(int)> onToggle = [](int) { return false; };
    std::optional<std::string> title;
    int reads = 0;
    int pages = 0;
    int calls = 0;

    std::vector<ListRow> readRows() override {
        ++calls;
        ++reads;
        return rows();
    }
    bool page(PageDirection direction) override {
        ++calls;
        const bool moved = onPage(direction);
        if (moved) ++pages;
        return moved;
    }
    bool toggleFolder(int number) override {
        ++calls;
        return onToggle(number);
    }
    bool toggleFolderWithOption(int number) override { return toggleFolder(number); }
    std::optional<std::string> undoTitle() override {
        ++calls;
        return title;
    }
    bool undo() override { return false; }
    void pause(double seconds) override {
        ++calls;
        platform::clock().sleep(platform::Seconds(seconds));
    }
    std::optional<int> firstRowNumber() override {
        auto r = readRows();
        if (r.empty()) return std::nullopt;
        return r.front().number;
    }
    std::optional<bool> toggleHiddenTracks(bool shown) override {
        ++calls;
        return shown;
    }
    std::vector<ListRow> readRowsWithoutColours() override { return readRows(); }
};

// Rows numbered as given, all on screen; `stacks` are shut stacks.
inline std::vector<ListRow> rowsOf(const std::vector<int>& numbers, const std::vector<int>& shut = {},
                                   const std::vector<int>& open = {}) {
    std::vector<ListRow> rows;
    for (int n : numbers) {
        const bool isShut = std::find(shut.begin(), shut.end(), n) != shut.end();
        const bool isOpen = std::find(open.begin(), open.end(), n) != open.end();
        rows.emplace_back(n, "T" + std::to_string(n), isShut || isOpen,
                          isShut || isOpen ? std::optional<bool>(isOpen) : std::nullopt, true);
    }
    return rows;
}

}  // namespace tavrel::test
