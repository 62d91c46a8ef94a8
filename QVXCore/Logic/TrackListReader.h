#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/ListRow.h"
#include "QVXCore/Logic/TrackListSurface.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {

// Reads a DAW's whole track list through a surface that shows one screenful
// at a time: pages from the top to the bottom, merges the pages by track
// number, opens shut stacks when asked, looks again for numbers it missed,
// and puts the list back as it found it. Nothing here throws: shortfalls are
// sentences in the result.
namespace TrackListReader {

// The title of Logic's Undo item right after a stack was opened or shut.
inline constexpr std::string_view stackUndoTitle = "Undo Close/Disclose Track Stack";

// The bounds of one read; every caller passes these values.
struct Limits {
    double budgetSeconds = 120;  // from the read's start, for paging, seeking and clicking
    int maxPages = 1000;         // page moves while reading
    int maxFolderClicks = 150;   // opening clicks on stacks
    bool operator==(const Limits&) const = default;
};

struct Result {
    std::vector<ListRow> rows;                    // list order; empty when aborted
    std::vector<int> collapsedFolders;            // still shut at the end, not recalled
    int hiddenTrackCount = 0;                     // numbers hidden inside those stacks
    std::vector<int> opened;                      // stacks this read clicked open, in order
    std::map<int, std::vector<int>> folderContents;  // stack → members, opened or recalled
    std::optional<bool> foldersRestored;          // none when nothing was opened
    bool scrollRestored = false;
    bool reachedEnd = false;
    int pages = 0;                                // page moves while reading, not restoring
    std::vector<std::string> problems;            // finished sentences, in order
    bool aborted = false;                         // Esc, or a track changed its name
    std::vector<int> recalled;                    // stacks filled from the folder memory
    std::vector<int> missingNumbers;              // ascending
    std::vector<int> hiddenNumbers;               // read only while hidden tracks were shown
    std::optional<bool> hiddenViewRestored;       // none when hidden tracks were not shown

    bool isComplete() const {
        return reachedEnd && !aborted && collapsedFolders.empty() && missingNumbers.empty();
    }
};

// Runs once after reading, before anything is put back, with every row.
using WhileOpen = std::function<void(TrackListSurface&, const std::vector<ListRow>&)>;
// The read's clock; the injected platform clock when not given.
using Now = std::function<platform::MonoTime()>;

// The working state of one read. Exposed so the steps can be used and
// tested one at a time; a read owns its own.
struct Work {
    Work(TrackListSurface& surface, bool openFolders, Limits limits, Now now);

    TrackListSurface& surface;
    bool openFolders;
    Limits limits;
    Now now;
    platform::MonoTime start;

    std::map<int, ListRow> seen;  // latest row read for each number
    std::vector<int> order;       // numbers in list order
    std::vector<std::string> problems;
    bool aborted = false;
    int pages = 0;
    int offset = 0;  // net page moves: +1 down, -1 up
    std::vector<int> opened;
    std::map<int, std::vector<int>> folderContents;
    std::vector<int> recalled;
    std::set<int> failed;
    int clicks = 0;
    std::vector<ListRow> current;
    std::optional<int> anchor;
    std::optional<FolderMemory::Book> remembered;

    bool isHandled(int number) const;
    bool timeUp() const;
    bool pageLimitReached() const { return pages >= limits.maxPages; }
};

Result read(TrackListSurface& surface, bool openFolders, bool revealHidden, Limits limits = {},
            const std::optional<std::string>& memoryKey = std::nullopt, const WhileOpen& whileOpen = {},
            Now now = {});

// A plain read (no stacks opened, no hidden tracks shown); empty when the
// read was stopped.
std::vector<ListRow> readAll(TrackListSurface& surface);

// Merges one read of held rows into the work. False (and the work aborted)
// when a number already read comes back with another name.
bool merge(Work& work, const std::vector<ListRow>& rows);

// Pages toward one missing number; true when its row was read.
bool seekTrack(Work& work, int number);

// Opens (or fills from the folder memory) the shut stacks on the screen.
void openShutStacks(Work& work);

// Inclusive runs of numbers the list should hold and did not show. A gap
// behind a shut stack is explained by the stack; numbers after the last one
// read are never missing.
std::vector<std::pair<int, int>> missingRanges(const std::vector<int>& order, const std::map<int, ListRow>& seen);

// "3, 5–7, 12".
std::string rangeText(std::vector<int> numbers);

// How many pages to move down before the next read.
int pageStride(const std::vector<ListRow>& rows, bool openFolders, const std::function<bool(int)>& isHandled = {});

// Both non-empty and sharing no track number.
bool hasGap(const std::vector<ListRow>& before, const std::vector<ListRow>& after);

// Stacks

bool isShutStack(const ListRow& row, const std::vector<ListRow>& rows);
std::optional<int> nextNumber(int after, const std::vector<ListRow>& rows);
// Polls (without colours) until the stack reads open or shut, then returns
// one full read.
std::vector<ListRow> waitForStackState(int number, bool wantOpen, double timeoutSeconds, TrackListSurface& surface);
// Shuts the stacks, last first; returns those that did not read as shut.
std::vector<int> shutStacks(const std::vector<int>& numbers, TrackListSurface& surface);
// The Undo item's title once it names the stack click, or none after 10 reads.
std::optional<std::string> waitForUndoTitle(TrackListSurface& surface);

// Bringing tracks into view

using OnOpened = std::function<void(int)>;

// Pages until the track's row is on screen. With onOpened, shut stacks that
// hide the track may be opened (at most 8), each one reported.
bool scrollToTrack(int number, TrackListSurface& surface, const OnOpened& onOpened = {}, int maxSteps = 400);
bool scrollToNamedTrack(const std::string& name, int number, TrackListSurface& surface, bool ignoreNumber = false,
                        const OnOpened& onOpened = {});
// Pages until every number is among the held rows (not necessarily on screen).
bool bringIntoView(const std::set<int>& numbers, TrackListSurface& surface);
bool allHeld(const std::set<int>& numbers, TrackListSurface& surface);
// Each name that occurs once among the rows, to its number.
std::map<std::string, int> numbersByUniqueName(const std::vector<ListRow>& rows);

}  // namespace TrackListReader
}  // namespace tavrel
