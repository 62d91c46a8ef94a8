#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "QVXCore/ProTools/PTSLClient.h"
#include "QVXCore/ProTools/PTTrack.h"
#include "QVXCore/ProTools/ProToolsRenameOrder.h"
#include "QVXCore/ProTools/ProToolsTier.h"
#include "QVXCore/ProTools/StemPrepItem.h"

namespace tavrel {

class ProTools;

// Printed stems going into the open Pro Tools session, and the small track
// services around that: a settled track list, checked batch renames and the
// edition's track limit.
namespace ProToolsStemPrep {

// Where a stem goes when it does not simply start a new track at the
// session start.
struct Placement {
    // A further stretch of the stem (silence was left out between them).
    struct Piece {
        std::filesystem::path file;
        std::int64_t at = 0;  // samples
        bool operator==(const Piece&) const = default;
    };

    std::optional<std::int64_t> at;  // samples; none: the session start
    std::vector<Piece> pieces;
    std::optional<std::string> onto;             // an existing track to take the stem instead of a new one
    std::optional<std::filesystem::path> whole;  // the uncut file, should the pieces fail

    Placement() = default;
    Placement(std::optional<std::int64_t> at, std::vector<Piece> pieces, std::optional<std::string> onto)
        : at(at), pieces(std::move(pieces)), onto(std::move(onto)) {}
    bool operator==(const Placement&) const = default;
};

// The progress of one stem.
struct Event {
    enum class Kind { inTrack, goingIn, failed, overLimit };
    Kind kind = Kind::goingIn;
    std::optional<std::string> folder;  // inTrack: the folder track holding the stem's track

    static Event inTrack(std::optional<std::string> folder) { return {Kind::inTrack, std::move(folder)}; }
    static Event goingIn() { return {Kind::goingIn, std::nullopt}; }
    static Event failed() { return {Kind::failed, std::nullopt}; }
    static Event overLimit() { return {Kind::overLimit, std::nullopt}; }
    bool operator==(const Event&) const = default;
};

struct Result {
    std::vector<std::string> made;      // names of the tracks that took stems, in going-in order
    std::vector<std::string> problems;  // finished sentences, in the order met
    bool stopped = false;               // the stop test ended the run early
    int leftOut = 0;                    // stems Pro Tools made no track for

    bool operator==(const Result&) const = default;
};

using EventHandler = std::function<void(const StemPrep::Item& stem, const Event& event)>;
using StopTest = std::function<bool()>;
using Placements = std::map<std::filesystem::path, Placement>;

// Places the stems in the open session, each on a new track named and
// foldered as the stem says (or on its placement's existing track).
// Runs of plain stems of one folder share one import unless `oneByOne`.
// Pro Tools only ever sees copies, made in a fresh temporary folder that is
// removed at the end, as are the open states of folders the run opened.
// Fails with the client's failure (or a local one for a copy) when the track
// list, the selection, the import or a copy fails on the new-track route;
// the work of earlier batches stays in the session.
PTSLClient::Result<Result> run(const std::vector<StemPrep::Item>& stems, ProTools& proTools,
                               const EventHandler& onEvent, const StopTest& shouldStop, bool oneByOne,
                               const Placements& placements);

// Copies the files' data (no attributes or permissions) into `folder`, made
// when missing, and gives the copies in order. A file whose name is already
// taken there by an earlier copy gets a numbered name ("Kick 2.wav"), so
// same-named stems never overwrite each other.
PTSLClient::Result<std::vector<std::filesystem::path>> copyForImport(const std::vector<std::filesystem::path>& files,
                                                                     const std::filesystem::path& folder);

// Whether the file is one side of a left/right pair: a word of its name
// (runs of letters and digits) is l, r, left or right.
bool isPairSide(const std::filesystem::path& file);

// MARK: Track list, renames and the track limit

// The track list once two reads a second apart agree, or the last one read
// when `timeLimit` seconds pass first; empty when nothing could be read.
std::vector<PTTrack> sessionTracks(ProTools& proTools, double timeLimit);

struct RenameOutcome {
    int done = 0;                        // requests completed
    std::optional<std::string> problem;  // none when all went well
    bool operator==(const RenameOutcome&) const = default;
};

// Carries out the batch in the order ProToolsRenameOrder plans, checking
// each step against the track list. The problem tells every step that did
// not take, every request the plan refused, and any track left on its
// temporary name.
RenameOutcome renameTracks(const std::vector<ProToolsRenameOrder::Request>& requests, ProTools& proTools);

// Audio tracks the edition still allows (never below 0); none without a tier.
std::optional<int> tracksLeft(std::optional<ProToolsTier> tier, const std::vector<PTTrack>& tracks);

// "Pro Tools Intro takes 8 audio tracks: 5 of 12 stems went in."
std::string trackLimitProblem(std::optional<ProToolsTier> tier, int leftOut, int wanted);

// Whether a stem of `channels` channels may go on a track of `format`
// (stereo only on "TF_Stereo", mono on anything else) that is not taken.
bool formatFits(const std::optional<std::string>& format, int channels, bool taken);

}  // namespace ProToolsStemPrep
}  // namespace tavrel
