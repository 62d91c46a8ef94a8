#pragma once

// The state of a simulated Logic session: tracks in list order, track stacks
// and their members, hidden tracks and the undo history. It knows nothing of
// accessibility, input or pictures; the view turns it into those.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::platform::simlogic {

// What a track plays: Edit › Select Tracks picks by it.
enum class TrackKind { audio, instrument, midi, aux };

// One region on a track's lane.
struct Region {
    std::string name{};                // the track's name when added empty
    double start = 0;                  // points from the lane's left edge
    double length = 80;                // points
    std::optional<uint32_t> colour{};  // 0xRRGGBB; the track's colour when added without one
    bool muted = false;
    bool selected = false;
    int id = 0;                        // given by the session
    // The Region inspector's values.
    double gainDb = 0;
    double fadeInMs = 0;
    double fadeOutMs = 0;
    // Selecting it through "AXSelected" selects the region after it too.
    bool selectsNext = false;
};

// A channel strip of the mixer that belongs to no track (an aux, an output).
struct Channel {
    std::string name;
    std::vector<std::string> inserts;  // plug-in names, slot 1 first
};

struct Track {
    int id = 0;  // stable identity; numbers change when tracks come and go
    std::string name;
    uint32_t colour = 0;  // 0xRRGGBB
    bool isStack = false;
    bool open = false;  // stacks only
    TrackKind kind = TrackKind::audio;
    std::vector<Region> regions;  // left to right as added; none makes the track unused
    std::vector<std::string> inserts;  // the plug-ins of its channel strip, slot 1 first
    bool hidden = false;
    bool muted = false;
    bool soloed = false;
    // Logic takes its solo off again at once after each press.
    bool soloWillNotStay = false;
    bool recordEnabled = false;
    bool hasFocus = false;
    bool selected = false;
    // A stack whose triangle takes clicks and presses without opening.
    bool refusesToggle = false;
    // Its header's name field spans the whole row: no spot of the row
    // itself is left to click.
    bool headerCovered = false;
    // Replaces the row's usual "Track N “Name”" description.
    std::optional<std::string> description;
    int parent = 0;  // the enclosing stack's id; 0 at the top level
    std::vector<int> members;
};

// One row the list shows now.
struct ShownRow {
    int id = 0;
    int number = 0;
    int depth = 0;  // 0 at the top level, 1 inside one stack ...
};

// The tracks of a session without its history, to put back on undo.
struct TrackTable {
    std::map<int, Track> tracks;
    std::vector<int> top;
};

struct UndoEntry {
    std::string action;  // "Close/Disclose Track Stack" gives the title "Undo Close/Disclose Track Stack"
    std::function<void()> undo;
    std::function<void()> redo;
};

class LogicModel {
public:
    inline static const std::string stackToggleAction = "Close/Disclose Track Stack";
    inline static const std::string renameAction = "Renaming";
    inline static const std::string colourAction = "Track Color";
    inline static const std::string regionColourAction = "Color Regions by Track Color";
    inline static const std::string regionNameAction = "Name Regions by Track Name";
    inline static const std::string deleteAction = "Delete Track";
    inline static const std::string pluginAction = "Change Channel Strip Setting";
    inline static const std::string keyAction = "Key Signature Change";
    inline static const std::string moveAction = "Move Track";
    inline static const std::string removeSilenceAction = "Remove Silence";
    inline static const std::string splitAction = "Split Regions";
    inline static const std::string regionGainAction = "Region Gain Change";
    inline static const std::string regionFadeAction = "Region Fade Change";

    // Adds a track or stack inside `parent` (0: top level), before the
    // member `before` when given, else at the end. Gives its id.
    int add(std::string name, bool isStack, int parent = 0, std::optional<int> before = std::nullopt);
    // Removes the track (a stack with its members); false when unknown.
    bool remove(int id);
    // Puts the track (a stack with its members) inside `parent` (0: top
    // level), before the member `before` when given, else at the end. False
    // for an unknown track, a parent that is no stack, or a stack put inside
    // itself.
    bool move(int id, int parent, std::optional<int> before = std::nullopt);

    Track* find(int id);
    const Track* find(int id) const;

    // Every track id in list order (members right after their stack).
    std::vector<int> order() const;
    // The track number of an id (1-based, counting every track); 0 when unknown.
    int number(int id) const;
    std::optional<int> idOfNumber(int number) const;
    std::optional<int> idOfName(const std::string& name) const;
    // The rows Logic lists: no members of a shut stack, no hidden track
    // unless hidden tracks are shown.
    std::vector<ShownRow> shown() const;
    // Every stack nested below the stack, depth first.
    std::vector<int> nestedStacks(int id) const;

    // A region on the track, its colour the track's unless given; its id.
    int addRegion(int trackId, Region region);
    // The tracks as they are, and putting them back (regions and strips too).
    TrackTable table() const { return {tracks_, top_}; }
    void restore(TrackTable table);

    // Strips that belong to no track, after the tracks' strips.
    std::vector<Channel> channels;

    // Opens a shut stack or shuts an open one (with `allNested`, every stack
    // inside it takes the same state) and records it for undo.
    void toggle(int id, bool allNested);

    bool hiddenShown = false;

    // --- Undo -----------------------------------------------------------------
    void pushUndo(UndoEntry entry);
    // Reverts the latest entry; false when there is none.
    bool undo();
    bool redo();
    // "Undo <action>", or "Undo" when there is nothing to undo.
    std::string undoTitle() const;
    std::string redoTitle() const;
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // Empties both stacks: a project just opened has no history (and a copy
    // must not keep steps that act on the model it was copied from).
    void forgetHistory();
    // Changes whenever the history does (a step, an undo, a redo, forgetting
    // it); unique across models, so a session read from a file never
    // carries the stamp of the one it replaces.
    uint64_t historyStamp() const { return historyStamp_; }

    // Stack toggles made by the user (clicks and presses), undo not counted.
    int toggles = 0;
    int undos = 0;

private:
    void collect(const std::vector<int>& ids, std::vector<int>& out) const;
    std::vector<int>& siblings(int parent);

    std::map<int, Track> tracks_;
    std::vector<int> top_;
    int nextId_ = 1;
    int nextRegionId_ = 1;
    std::vector<UndoEntry> undo_, redo_;
    uint64_t historyStamp_ = 0;
    void touchHistory();
};

}  // namespace tavrel::platform::simlogic
