#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Logic/TrackListSurface.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace tavrel {

// One rename asked for: the track's number as its header row shows it, the
// name the user was shown when the session was scanned, and the new name.
struct RenameRequest {
    int trackNumber = 0;
    std::string expectedCurrentName;
    std::string newName;

    // Names compare by canonical equivalence.
    bool operator==(const RenameRequest& other) const;
};

// What one rename did. Nothing here raises: every problem is a result with a
// finished sentence.
struct RenameOutcome {
    struct Result {
        enum class Kind {
            refused,             // nothing written, or Logic refused the name: `text`
            failedVerification,  // written, but the row reads `actual`, not `expected`
            collateralChange,    // the row reads the new name, another track changed: `text`
            renamed,             // the row reads the new name (or was only written: see readBack)
        };
        Kind kind = Kind::renamed;
        std::string text;
        std::string expected;
        std::string actual;

        static Result refused(std::string reason) { return {Kind::refused, std::move(reason), {}, {}}; }
        static Result failedVerification(std::string expected, std::string actual) {
            return {Kind::failedVerification, {}, std::move(expected), std::move(actual)};
        }
        static Result collateralChange(std::string text) { return {Kind::collateralChange, std::move(text), {}, {}}; }
        static Result renamed() { return {Kind::renamed, {}, {}, {}}; }

        bool is(Kind k) const { return kind == k; }
        bool operator==(const Result&) const = default;
    };

    // The actual name of a read-back whose row was never seen again.
    static constexpr std::string_view rowDisappeared = "(row disappeared)";
    // How a rename written without read-back is described, never "verified".
    static constexpr std::string_view writtenNotReadBack = "written (not read back)";

    RenameRequest request;
    Result result;
    // The name the row showed before writing; none when the rename stopped
    // before the row was read.
    std::optional<std::string> nameBefore;
    // The name read back, or the written name when nothing was read back;
    // none when nothing was written or the row disappeared.
    std::optional<std::string> nameAfter;
    double elapsedSeconds = 0;
    // The failure concerns this track only: a session may go on.
    bool skippable = false;
    // The row was read and showed the new name. False for a rename written
    // without read-back, so that nothing claims it was checked.
    bool readBack = false;
    // Logic took a new name in (the editor was confirmed with a name other
    // than the row's), which leaves one "Undo Renaming" step in its history
    // whatever the read-back finds.
    bool committed = false;

    bool succeeded() const { return result.kind == Result::Kind::renamed; }
    // Succeeded and seen in Logic afterwards.
    bool verified() const { return succeeded() && readBack; }
    // One line for reports, saying truthfully how far the rename is known:
    //   Track 3 is now "Kick" (read back).
    //   Track 3: "Kick" written (not read back).
    //   Track 3 was not renamed: <reason>
    //   Track 3: wrote "Kick" but it reads "Kik".
    //   Track 3: <collateral sentence>
    std::string describe() const;

    bool operator==(const RenameOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const RenameOutcome::Result& result);
std::ostream& operator<<(std::ostream& out, const RenameOutcome& outcome);

// Renames one Logic track through its header row's name field and proves the
// result: checks the name, makes sure the row is the track the user saw,
// opens the row's editor through the accessibility interface, writes and
// confirms the value, reads the row back and compares every name on screen
// before and after. The only key it sends is Escape, to close an editor it
// will not write into. Every call blocks its (background) thread.
class RenameExecutor {
public:
    struct Options {
        double settleSeconds = 0.25;        // after Escape, before focusing again
        bool requireLogicFrontmost = true;  // bring Logic forward first, refuse when it won't come
        bool readBackEach = true;           // read back and compare the names on screen
    };

    // The names on screen after the last verified rename, so the next rename
    // need not read them again while the list has not moved. Shared by every
    // copy of one executor; read and written only briefly under its lock,
    // never across a call into Logic.
    class SnapshotMemory {
    public:
        struct Snapshot {
            platform::AXElement header;     // the tracks header they were read from
            std::optional<int> first;       // the number of its first row then
            std::map<int, std::string> names;
        };
        std::optional<Snapshot> copy() const;
        void clear();
        void store(Snapshot snapshot);

    private:
        mutable std::mutex lock_;
        std::optional<Snapshot> last_;
    };

    // How the executor reaches Logic's track list as a whole: a surface to
    // scroll an off-screen row into view, and the process-wide track-list
    // caches it empties first (they may describe the list before the rename).
    struct TrackListAccess {
        std::function<std::unique_ptr<TrackListSurface>(int32_t pid)> surface;
        std::function<void()> clearCaches;
    };

    struct Row {
        platform::AXElement row;
        platform::AXElement nameField;
    };

    // The title of Logic's Undo item after one rename; callers that record a
    // return point add it to the point's steps.
    static constexpr std::string_view undoTitle = "Undo Renaming";
    // The end of the refusal for a name that fails the check.
    static constexpr std::string_view notANameSuffix = " is not a name this will type.";
    // Virtual key code of Escape.
    static constexpr uint16_t escapeKeyCode = 53;

    RenameExecutor();
    explicit RenameExecutor(Options options);

    Options options;
    std::shared_ptr<SnapshotMemory> memory;
    // Logic's own track list unless replaced (tests hand in memory surfaces).
    TrackListAccess trackList;

    // Renames one track of the Logic process. Never raises.
    RenameOutcome rename(const RenameRequest& request, int32_t pid) const;

    // The header row of the track (the first child of `header` with that
    // number) and the first text field inside it; none when there is no such
    // row or the row has no text field.
    static std::optional<Row> findRow(int number, const platform::AXElement& header);
    // Track number → quoted name (empty without one) of every numbered row
    // under the header; a later row with the same number wins.
    static std::map<int, std::string> namesOnScreen(const platform::AXElement& header);
    // The name a row shows: its quoted name, else its name field's
    // description, else the empty text.
    static std::string shownName(const Row& row);
    // Posts Escape (down and up) with the own-event mark, as one action.
    static void pressEscape();

    // The default track-list access for new executors (Logic's surface).
    // Tests may replace it; reset restores Logic's.
    static void setDefaultTrackList(TrackListAccess access);
    static void resetDefaultTrackListForTests();
};

}  // namespace tavrel
