#pragma once

#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/ReturnPoint.h"
#include "QVXCore/Logic/SaveBeforeChange.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Ways back from a change to an open Logic project. Order of use: save()
// (SaveBeforeChange.h), makeReturnPoint(), the change (the caller adds its
// Undo titles with ReturnPoint::addStep), returnOptions(), then undoSteps()
// or revertToSaved() as the user chose. Every operation blocks the calling
// background thread, works through Logic's accessibility interface and menus,
// and never throws. Run one at a time against one Logic.
namespace tavrel::ProjectSafety {

inline constexpr int64_t defaultMaxUndoSteps = 12;
inline constexpr double undoSettleSeconds = 0.5;       // every caller's settle time
inline constexpr double reopenLimitSeconds = 60.0;     // every caller's reopen limit
inline constexpr double undoTitleLimitSeconds = LogicMenu::settledUndoLimitSeconds;
inline constexpr double beforeUndoPressSeconds = 0.3;
inline constexpr double undoChangeWaitSeconds = 1.5;
inline constexpr double undoChangePollSeconds = 0.15;
inline constexpr double closeDialogWaitSeconds = 5.0;
inline constexpr double closeWaitSeconds = 20.0;
inline constexpr double closePollSeconds = 0.3;
inline constexpr double reopenPollSeconds = 0.6;
inline constexpr double reopenSettleSeconds = 0.8;
// A project not showing after this long is asked to open again (once each).
inline constexpr double secondOpeningAfterSeconds = 10.0;
inline constexpr double thirdOpeningAfterSeconds = 25.0;

// Records the point before a change. withKinds also asks Logic which tracks
// are audio and which instrument tracks (briefly changing and restoring the
// track selection).
ReturnPoint makeReturnPoint(int32_t pid, bool withKinds);

// The ways back still honest, in order: undoOperation when the newest Undo
// entry is one of the point's steps; revertToSaved when, besides, the point
// was made from a saved project; keep always, last.
std::vector<ReturnOption> returnOptions(const ReturnPoint& point, int32_t pid);

// Presses Edit › Undo while the newest Undo entry is exactly one of the
// point's steps, until the track list is as recorded, or as many presses as
// the point recorded changes (at most maxUndoSteps) were made. Never undoes
// a step the operation did not make. Runs as a drive of its own: Esc stops
// it, a stop left over from the operation does not.
ReturnResult undoSteps(const ReturnPoint& point, int32_t pid, double settleSeconds = undoSettleSeconds);

// Closes the project without saving and opens the saved file again. Refuses
// (before touching anything) unless the point was made from a saved project,
// the newest Undo entry can be read and is one of the point's steps, and
// Logic's front window still shows that project.
ReturnResult revertToSaved(const ReturnPoint& point, int32_t pid, double reopenLimitSeconds = ProjectSafety::reopenLimitSeconds);

// Whether the point still applies to that project: a point made from a saved
// project whose file is the same file as `document` (links resolved).
bool canRevert(const std::optional<ReturnPoint>& point, const std::optional<std::filesystem::path>& document);

// One entry per row of the whole track list (paged through and scrolled
// back), in list order: the track's name, in square brackets for a track
// stack; empty without a tracks header.
std::vector<std::string> trackStructure(int32_t pid);

// Track name to "audio" or "instrument", as Logic's Select Tracks commands
// pick them; other tracks are left out.
TrackKinds trackKinds(int32_t pid);

// The first difference between two structures and (when `kindsBefore` is
// given) two kind maps, as a sentence fragment; none when they agree. Kinds
// are only read (through `kindsNow`) when the structures agree.
std::optional<std::string> describeDifference(const std::vector<std::string>& structureNow,
                                              const std::vector<std::string>& structureBefore,
                                              const std::function<TrackKinds()>& kindsNow,
                                              const std::optional<TrackKinds>& kindsBefore);

// The first difference between Logic now and the point; none when none.
std::optional<std::string> difference(int32_t pid, const ReturnPoint& point);
bool isUnchanged(int32_t pid, const ReturnPoint& point);

// The Undo title once Logic has named the newest step
// (LogicMenu::settledUndoTitle).
std::string readUndoTitle(int32_t pid, double limitSeconds = undoTitleLimitSeconds);

}  // namespace tavrel::ProjectSafety
