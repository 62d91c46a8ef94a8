#pragma once

#include "QVXCore/Logic/RenameExecutor.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// What a run of renames did: each attempted rename's outcome, how many were
// made, whether and why the run stopped early, and what it never tried. The
// application builds these for Pro Tools and Live renames too, so nothing
// here is Logic's own.
struct RenameRun {
    // Failure lines shown before the rest is cut to " …and N more.".
    static constexpr std::size_t shownFailures = 6;

    std::vector<RenameOutcome> outcomes;      // one per attempted rename, in order
    int64_t applied = 0;                      // renames counted as made
    // The steps the run left in the DAW's undo history, each one its own:
    // every name the DAW took in (a retried or rewritten rename counts each
    // time) and every click that opened or shut a track stack. A caller's
    // return point records them (renameSteps under the rename's Undo title,
    // stackSteps under the stack's), so that Undo after the run takes back
    // all of it and nothing before it.
    int64_t renameSteps = 0;
    int64_t stackSteps = 0;
    bool halted = false;                      // stopped before the end of its list
    std::optional<std::string> haltReason;    // why it stopped
    std::vector<RenameRequest> notAttempted;  // never tried because it stopped
    double elapsedSeconds = 0;
    std::vector<std::string> notes;           // callers' extra sentences
    bool triedTwice = true;                   // failed renames were tried a second time

    RenameRun() = default;
    RenameRun(std::vector<RenameOutcome> outcomes, int64_t applied, bool halted, std::optional<std::string> haltReason,
              std::vector<RenameRequest> notAttempted, double elapsedSeconds);

    // Every outcome that is not renamed, in order.
    std::vector<RenameOutcome> failures() const;
    // The failures that concern their own track only.
    std::vector<RenameOutcome> skipped() const;
    // Track number → the name the track has after the run; a later outcome
    // for the same track wins.
    std::map<int, std::string> namesNow() const;
    // The one paragraph for the user. It says "read back and matched" only in
    // verification mode and only when every counted rename was seen in the
    // DAW afterwards; renames that were only written are said to be
    // "written (not read back)".
    std::string summary() const;
    // "track 7 — asked "Kick", it reads "Kik"." and the like.
    static std::string failureLine(const RenameOutcome& outcome);

    bool operator==(const RenameRun&) const = default;
};

}  // namespace tavrel
