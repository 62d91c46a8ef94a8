#pragma once

#include "QVXCore/Logic/AXTrackListSurface.h"
#include "QVXCore/Logic/ListRow.h"
#include "QVXCore/Organise/TrackMoveSurface.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Logic's track header rows as a move surface. Shut every open stack first
// (shutFolders) so each stack is one row that moves with its members, and
// open them again by name afterwards (reopenFolders), whatever the run did.
class LogicTrackMover final : public TrackMoveSurface {
public:
    // The title Logic's Undo item shows after a track was dragged to a new place.
    static constexpr std::string_view moveUndoTitle = "Undo Move Track";
    static constexpr int scrollAttempts = 400;
    static constexpr double reopenWaitSeconds = 2;
    // Lets the list show where its scroll bar was put back.
    static constexpr double pageSettleSeconds = 0.15;

    explicit LogicTrackMover(int32_t pid);

    std::string dawName() const override { return "Logic"; }
    std::expected<std::vector<std::string>, std::string> readNames() override;
    std::vector<std::optional<platform::ScreenRect>> rowFrames() override;
    bool reveal(int index) override;
    bool bringToFront() override;
    platform::ScreenPoint dragPoint(bool horizontal, const platform::ScreenRect& frame) override;
    // Presses Edit › Undo only when it names a track move, so a change of
    // the user's made meanwhile is never taken back.
    bool undoLast() override;
    int32_t pid() const override { return pid_; }

    // None when every open stack shut, else "<n> folder(s) wouldn't shut in Logic.".
    std::optional<std::string> shutFolders();
    void reopenFolders();
    const std::vector<std::string>& shutHere() const { return shutHere_; }

    // Waits until the stack's row reads open (or shut), then reads the rows.
    static std::vector<ListRow> waitForFolder(int number, bool wantOpen, TrackListSurface& list, double limitSeconds);

private:
    std::vector<ListRow> read();
    // Brings a row that shows at the edge of the visible rows to their middle.
    void centre(int number);

    const int32_t pid_;
    AXTrackListSurface list_;
    std::vector<int> numbers_;
    std::vector<std::string> shutHere_;
};

}  // namespace tavrel
