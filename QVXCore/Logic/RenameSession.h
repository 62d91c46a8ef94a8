#pragma once

#include "QVXCore/Logic/FolderKeeper.h"
#include "QVXCore/Logic/RenameExecutor.h"
#include "QVXCore/Logic/RenameRun.h"
#include "QVXCore/Logic/TrackListSurface.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

class AuditLog;

// Carries out a planned list of track renames in Logic, one track at a time,
// through one executor: brings each track on screen (opening shut stacks and,
// if need be, showing hidden tracks), tries a failed rename once more, writes
// one audit line per rename and decides whether to go on. It stops on Esc, on
// a rename that changed something else, when Logic or the permission is gone,
// and when the list has plainly changed since the scan. Afterwards it puts
// the track list back as it found it, unless a session tidy keeps that state
// for later. In verification mode it also reads every rename back: one by one
// for short runs, else with one read of the whole list at the end; outside it
// renames are written and said to be "written (not read back)".
struct RenameSession {
    // Per-rename read-back only for runs of at most this many renames.
    static constexpr std::size_t maxReadBackEach = 3;
    static constexpr double hiddenTracksPauseSeconds = 0.3;
    static constexpr double retryPauseSeconds = 0.4;
    static constexpr int scrollSteps = 400;
    // The run stops at this many "changed since the scan" refusals in a row.
    static constexpr int changedSinceScanLimit = 3;

    // The refusals after which nothing more can be renamed.
    static constexpr std::array<std::string_view, 5> haltingRefusals{
        "Accessibility permission is not granted.",
        "Logic is not running.",
        "Logic could not be brought to the front, so nothing was typed into it.",
        "Logic has no project window.",
        "Track list not found.",
    };

    // Called with the index of the rename about to start and the count; at a
    // normal end once more with (count, count).
    using Progress = std::function<void(std::size_t index, std::size_t count)>;

    // How a run reaches Logic's track list as a whole.
    struct TrackList {
        // One surface for every scroll, show, hide and read of a run; Logic's
        // own when not set.
        std::function<std::shared_ptr<TrackListSurface>(int32_t pid)> surface;
        // Offered the stacks the run opened (in the order opened) and whether
        // it showed hidden tracks. A session tidy that caches the track list
        // takes them, puts them back itself when its caching ends and answers
        // true; unset or false: the run puts them back. The folder keeper's
        // note unless set, so that a tidy's keeping period is honoured.
        std::function<bool(const std::vector<int>& openedStacks, bool hiddenShown)> deferToCaching =
            FolderKeeper::note;
    };

    // One rename; the executor's own unless set (the developer self-tests
    // and tests script it).
    using Renamer = std::function<RenameOutcome(const RenameExecutor&, const RenameRequest&, int32_t pid)>;

    RenameExecutor executor;
    TrackList trackList;
    Renamer renamer;

    // Synchronous and long: it drives Logic, sleeps and waits on the audit
    // log, so it runs on a background thread. Never raises. Without an audit
    // log nothing is logged.
    RenameRun run(const std::vector<RenameRequest>& requests, int32_t pid,
                  const std::optional<std::string>& projectName, const AuditLog* auditLog,
                  const Progress& progress = {}) const;

    // True for a collateral change and for a refusal that is one of the
    // halting refusals, word for word.
    static bool shouldHalt(const RenameOutcome& outcome);
    // "Track 4 was not renamed: <reason>" or "Renaming track 4 changed
    // something else as well — <text> Everything after this was left alone."
    static std::string haltMessage(const RenameOutcome& outcome);
    // The note of the outcome's audit line. A rename that was only written
    // says so; none for a rename read back on the spot.
    static std::optional<std::string> auditNote(const RenameOutcome& outcome, bool deferred);
};

}  // namespace tavrel
