#pragma once

#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/Logic/EmptyTracks.h"
#include "QVXCore/Logic/LiveTrack.h"
#include "QVXCore/Logic/RenameExecutor.h"
#include "QVXCore/Naming/NamingProfile.h"
#include "QVXCore/Naming/Suggestion.h"
#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/Support/Json.h"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The plain values the scan model holds and hands to its pages.
namespace tavrel::app {

// One track under review: the track as read and what is suggested for it.
// Identified by the track number.
struct ReviewRow {
    LiveTrack track;
    Suggestion suggestion;

    int id() const { return track.trackNumber; }
    bool operator==(const ReviewRow&) const = default;
};

// One row of the project library's folder tree, identified by its path.
struct FolderEntry {
    std::filesystem::path url;
    std::string name;
    int depth = 0;
    int count = 0;
    bool isLibraryFolder = false;
    bool hasChildren = false;

    std::string id() const { return url.string(); }
    bool operator==(const FolderEntry&) const = default;
};

// The short-lived reveal of new names in the review.
struct NameReveal {
    double start = 0;  // seconds since 2001-01-01
    bool suggestions = false;
    std::set<int> changed;
    std::optional<std::set<int>> only;  // absent and empty differ

    // A start that is not a number equals nothing (plain double comparison).
    bool operator==(const NameReveal&) const = default;
};

// A plan to delete the session's empty tracks. Each plan has its own id;
// plans have no equality.
struct EmptyPlan {
    std::string id;  // a fresh UUID
    DAWKind daw = DAWKind::logic;
    std::vector<EmptyTracks::Candidate> candidates;
    std::map<int, std::string> details;
    std::optional<std::string> blocker;

    static EmptyPlan make(DAWKind daw, std::vector<EmptyTracks::Candidate> candidates,
                          std::map<int, std::string> details, std::optional<std::string> blocker);
};

// How the session shown relates to Pro Tools.
struct ProToolsState {
    enum class Kind { differentSession, unknown, notRunning, matching };
    Kind kind = Kind::unknown;
    std::string text;  // differentSession only

    static ProToolsState differentSession(std::string text) { return {Kind::differentSession, std::move(text)}; }
    static constexpr Kind unknown = Kind::unknown;
    bool operator==(const ProToolsState&) const = default;
};

// How the session shown relates to Live and its control-surface script.
struct LiveBridgeState {
    enum class Kind { differentSet, unknown, notInstalled, notRunning, needsRestart, matching };
    Kind kind = Kind::unknown;
    std::string text;  // differentSet only: the whole sentence of the link line

    // "The set open in Live is not the saved file on this page (…)."
    static LiveBridgeState differentSet(int liveTracks, int pageTracks);
    bool operator==(const LiveBridgeState&) const = default;
};

// Which part of the session page shows. Coded as the JSON string of its
// raw value; any other text fails to decode.
enum class SessionPart { tracks, keyTempo };
std::string_view rawValue(SessionPart part);
std::optional<SessionPart> sessionPartFromRawValue(std::string_view raw);
void to_json(Json::Value& json, SessionPart part);
void from_json(const Json::Value& json, SessionPart& part);

// The result line of a session action.
struct ActionReport {
    std::string text;
    bool ok = false;
    bool operator==(const ActionReport&) const = default;
};

// ORVI's note on its naming.
struct OrviNote {
    std::set<int> placed;
    std::string text;
    bool operator==(const OrviNote&) const = default;
};

// A naming rule learned from one of the user's renames, waiting to be confirmed.
struct LikeThis {
    struct Change {
        int track = 0;
        std::string from;
        std::string to;
        bool operator==(const Change&) const = default;
    };
    std::string typed;
    std::string from;
    TrackRole role = TrackRole::unknown;
    std::vector<Change> changes;
    NamingProfile profile;
    bool operator==(const LikeThis&) const = default;
};

// Writing the session key into Logic.
struct KeyWrite {
    enum class Kind { done, failed, working };
    Kind kind = Kind::working;
    std::string text;  // done and failed
    bool operator==(const KeyWrite&) const = default;
};

// The project a colouring changed, so that its colours go back there only.
struct ColourProject {
    DAWKind daw = DAWKind::logic;
    std::string name;
    bool operator==(const ColourProject&) const = default;
};

// One part of tidy run alone.
enum class TidyPart { names, colours, groups, bounce };

// The kind of stack tidy makes in Logic. Stored as "folder" or "bus".
enum class StackKind { folder, bus };
// How much of a track bounce in place takes. Stored as "wholeTrack" or "regionsOnly".
enum class BounceLength { wholeTrack, regionsOnly };

// A text in double quotes, with quotes, backslashes and control characters
// escaped by a backslash.
std::string quotedPlain(std::string_view text);
// A rename's result as the audit notes write it: refused("why"),
// failedVerification(expected: "B", actual: "A"), renamed.
std::string plainForm(const RenameOutcome::Result& result);

}  // namespace tavrel::app
