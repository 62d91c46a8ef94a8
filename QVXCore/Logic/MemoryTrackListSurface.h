#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Logic/TrackListSurface.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrel {

// One track of an in-memory session, numbered as Logic numbers its tracks:
// a stack's members follow it, hidden tracks keep their numbers.
struct MemoryTrack {
    int number = 0;
    std::string name;
    bool isFolder = false;
    bool open = false;               // stacks only
    std::optional<int> parent;       // the stack it sits in directly
    bool hidden = false;             // Track › Hide
    std::optional<int> color;        // what a capture would find
    bool folderStateReadable = true; // false: the triangle reads as unknown
    std::optional<bool> muted;
    std::optional<bool> soloed;
    std::optional<bool> recordEnabled;
    std::optional<bool> hasFocus;
    std::optional<bool> selected;
};

// A track list held in memory that behaves as Logic's does: a window of
// `pageSize` rows on screen with a few rows held above and below, pages that
// stop at the ends, stacks that hide their members' numbers, hidden tracks
// that leave gaps. Waits and the time its calls cost go to the injected
// clock, so a test never waits for real. Knobs for faults are public.
class MemoryTrackListSurface final : public TrackListSurface {
public:
    struct Options {
        int pageSize = 10;               // rows on screen
        int heldAbove = 5;               // rows held above the screen
        int heldBelow = 15;              // rows held below the screen
        std::optional<int> pageJump;     // rows one page moves; pageSize when absent
        double clickSettleSeconds = 0;   // a click shows after this long
    };
    // Seconds each call costs on the clock.
    struct Costs {
        double read = 0;
        double page = 0;
        double click = 0;
    };

    explicit MemoryTrackListSurface(std::vector<MemoryTrack> tracks);
    MemoryTrackListSurface(std::vector<MemoryTrack> tracks, Options options);

    std::vector<ListRow> readRows() override;
    bool page(PageDirection direction) override;
    bool toggleFolder(int number) override;
    bool toggleFolderWithOption(int number) override;
    std::optional<std::string> undoTitle() override;
    bool undo() override;
    void pause(double seconds) override;
    std::optional<int> firstRowNumber() override;
    std::optional<bool> toggleHiddenTracks(bool shown) override;
    std::vector<ListRow> readRowsWithoutColours() override;

    // The scenario.
    // Scrolls so that the track's row is the first on screen (as far as the
    // end of the list allows); false when the track is not listed.
    bool showFromTrack(int number);
    int topIndex() const { return top_; }
    // The whole list as the DAW lists it now, and the part on screen.
    std::vector<int> listedNumbers() const;
    std::vector<int> screenNumbers() const;
    // Every stack's open state.
    std::map<int, bool> stackStates() const;
    bool hiddenShown() const { return hiddenShown_; }
    void setHiddenShown(bool shown);
    void rename(int number, std::string name);
    void setUndoTitle(std::optional<std::string> title) { undoTitle_ = std::move(title); }
    const MemoryTrack* track(int number) const;

    // Faults.
    bool listFound = true;
    bool canPage = true;
    std::set<int> unclickable;       // the click does not go through
    std::set<int> stuck;             // the click goes through, nothing changes
    bool hiddenToggleWorks = true;
    bool hiddenStateReadable = true;
    Costs costs;
    // Called after every page move that moved and after every click that
    // went through; tests rename tracks or press Esc from here.
    std::function<void(PageDirection)> onPage;
    std::function<void(int)> onToggle;

    // What was done.
    int pageMoves = 0;
    int reads = 0;
    std::vector<int> clicks;
    int hiddenPresses = 0;

private:
    struct Pending {
        std::vector<int> stacks;
        bool open = false;
        platform::MonoTime due;
    };
    struct UndoStep {
        std::vector<std::pair<int, bool>> before;  // stack → open state before
        std::optional<std::string> title;
    };

    void settle();
    void charge(double seconds);
    std::vector<int> listed() const;
    bool shutAncestor(const MemoryTrack& track) const;
    void clampTop(std::size_t count);
    std::vector<ListRow> held(bool captureColours);
    std::vector<ListRow> window(bool captureColours);
    bool toggle(int number, bool withOption);
    MemoryTrack* find(int number);

    std::vector<MemoryTrack> tracks_;
    Options options_;
    int top_ = 0;
    bool hiddenShown_ = false;
    std::optional<std::string> undoTitle_;
    std::vector<UndoStep> undoSteps_;
    std::vector<Pending> pending_;
    std::set<int> captured_;
};

}  // namespace tavrel
