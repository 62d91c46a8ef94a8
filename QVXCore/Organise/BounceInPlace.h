#pragma once

#include "QVXCore/Logic/ReturnPoint.h"
#include "QVXCore/Logic/TrackSelection.h"
#include "QVXCore/Organise/BounceCandidates.h"
#include "QVXCore/Organise/BounceSpec.h"
#include "QVXCore/Organise/BounceStep.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// What one bounce in place run did.
struct BounceResult {
    std::vector<BounceStep> steps;
    bool halted = false;
    std::optional<std::string> haltReason;
    ProjectSafety::ReturnPoint returnPoint;
    double elapsedSeconds = 0;
    std::vector<std::string> filesWritten;
    // Regions only: each bounced track to the new track holding its regions.
    std::map<std::string, std::string> newTracks;
    std::vector<std::string> answered;

    // One sentence for the whole run.
    std::string summary() const;
};

// Bouncing instrument tracks to audio in place through Logic's File › Bounce
// › Tracks in Place, one track at a time, each checked to be an audio track
// with sound in it under its own name; the first track that does not check
// out halts the run. Synchronous; nothing here throws.
namespace BounceInPlace {

inline constexpr double dialogOpenSeconds = 6;
inline constexpr double dialogCloseSeconds = 10;
inline constexpr double nameReadBackSeconds = 0.1;
inline constexpr double undoTitleSeconds = 5;
inline constexpr double undoTitlePollSeconds = 0.2;
inline constexpr double undoTitleStableSeconds = 1;
inline constexpr double beforeListingSeconds = 0.5;
inline constexpr double renamePauseSeconds = 0.25;
inline constexpr double renameUndoSeconds = 3;
inline constexpr double silenceFloorDb = -70;
inline constexpr std::string_view undoTitle = "Undo Bounce Track in Place";

// Bounces the named tracks (regions only when the spec says so) and keeps
// the return point up to date; `passPoint` lets a project that reads as
// edited pass when it was taken on the saved version of the same project.
BounceResult run(const std::vector<std::string>& tracks, const BounceSpec& spec, int32_t pid, double limitSeconds,
                 const std::optional<ProjectSafety::ReturnPoint>& passPoint);

// The header rows whose quoted name is exactly `name`.
std::vector<TrackSelection::HeaderRow> headersNamed(const std::vector<TrackSelection::HeaderRow>& rows,
                                                    const std::string& name);

// `after` is `name` followed by "_" and digits.
bool hasNumberSuffix(const std::string& name, const std::string& after);
// The name itself, or the name Logic gives a printed track ("Lead_1"; for
// "Lead_2" also "Lead_3").
bool isLogicsName(const std::string& name, const std::string& after);

// Where `name` sits in both structures, when it appears once before and
// nothing else changed; none otherwise.
std::optional<std::size_t> bouncedIndex(const std::string& name, const std::vector<std::string>& before,
                                        const std::vector<std::string>& after);

// ["a", "b"].
std::string listText(const std::vector<std::string>& entries);

namespace Sentences {
inline constexpr std::string_view unsaved =
    "The project has unsaved changes. Save it first, so going back to the saved version undoes this completely.";
inline constexpr std::string_view unidentified = "The project could not be identified.";
inline constexpr std::string_view noTrackList = "Track list not found.";
inline constexpr std::string_view stoppedItself =
    ": Logic stopped the bounce itself \u2014 the file it wrote was removed and the track was not replaced. Nothing "
    "was changed. (Seen on projects made on another Mac; bouncing it by hand in Logic shows why.)";
}  // namespace Sentences

}  // namespace BounceInPlace
}  // namespace tavrel
