#pragma once

#include "QVXCore/Logic/ListRow.h"

#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// A DAW's track list, shown one screenful at a time. The reader decides how
// to page, open stacks and put things back; a surface only knows how to get
// one screenful and make one move. Used by one operation on one thread at a
// time; implementations keep caches for the life of that operation.
class TrackListSurface {
public:
    virtual ~TrackListSurface() = default;

    // The rows the DAW holds around the visible part, in list order; empty
    // when the list cannot be found.
    virtual std::vector<ListRow> readRows() = 0;
    // One page up or down, waiting until the move shows. False at that end,
    // when the list cannot be scrolled, or when nothing moved in time.
    virtual bool page(PageDirection direction) = 0;
    // One click on the stack's disclosure triangle; true when delivered. The
    // new state is not checked here.
    virtual bool toggleFolder(int number) = 0;
    virtual bool toggleFolderWithOption(int number) = 0;
    // The title of the DAW's undo command; absent when unreadable.
    virtual std::optional<std::string> undoTitle() = 0;
    // True only when the undo command was enabled and invoked.
    virtual bool undo() = 0;
    // Waits on the calling thread, accounted as fixed waiting.
    virtual void pause(double seconds) = 0;
    // The number of the first held row without reading the whole list.
    virtual std::optional<int> firstRowNumber() = 0;
    // Shows (true) or hides (false) hidden tracks; returns the state read
    // afterwards, absent when unreadable. Presses nothing when already so.
    virtual std::optional<bool> toggleHiddenTracks(bool shown) = 0;
    // As readRows, but captures no new colours for this call.
    virtual std::vector<ListRow> readRowsWithoutColours() = 0;

protected:
    TrackListSurface() = default;
    TrackListSurface(const TrackListSurface&) = default;
    TrackListSurface& operator=(const TrackListSurface&) = default;
};

}  // namespace tavrel
