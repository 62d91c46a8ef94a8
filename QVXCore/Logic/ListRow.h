#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tavrel {

// One row of a DAW's track list as read at one moment.
struct ListRow {
    int number = 0;                        // as the DAW labels the row
    std::string name;                      // empty when the row carries none
    bool isFolder = false;                 // a track stack (has a disclosure triangle)
    std::optional<bool> folderOpen;        // stacks only; absent when unreadable
    bool onScreen = false;                 // vertical middle within the visible area
    std::optional<bool> muted;
    std::optional<bool> soloed;
    std::optional<bool> recordEnabled;
    std::optional<bool> hasFocus;
    std::optional<bool> selected;
    std::optional<int> color;              // 0xRRGGBB, absent until captured

    ListRow() = default;
    // Every field but the colour, which starts absent. A row that is not a
    // stack never carries a disclosure state.
    ListRow(int number, std::string name, bool isFolder, std::optional<bool> folderOpen, bool onScreen,
            std::optional<bool> muted = std::nullopt, std::optional<bool> soloed = std::nullopt,
            std::optional<bool> recordEnabled = std::nullopt, std::optional<bool> hasFocus = std::nullopt,
            std::optional<bool> selected = std::nullopt)
        : number(number),
          name(std::move(name)),
          isFolder(isFolder),
          folderOpen(isFolder ? folderOpen : std::nullopt),
          onScreen(onScreen),
          muted(muted),
          soloed(soloed),
          recordEnabled(recordEnabled),
          hasFocus(hasFocus),
          selected(selected) {}

    bool operator==(const ListRow&) const = default;
};

enum class PageDirection { up, down };

}  // namespace tavrel
