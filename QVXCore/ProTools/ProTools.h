#pragma once

#include "QVXCore/Logic/LiveTrack.h"
#include "QVXCore/ProTools/PTSLClient.h"
#include "QVXCore/ProTools/PTTrack.h"
#include "QVXCore/ProTools/ProToolsBounce.h"
#include "QVXCore/ProTools/ProToolsBounceFormat.h"
#include "QVXCore/ProTools/ProToolsColouring.h"
#include "QVXCore/ProTools/ProToolsSessionInfo.h"
#include "QVXCore/ProTools/ProToolsTemplate.h"
#include "QVXCore/Support/Json.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Where ProTools::createTracks puts new tracks: the first name given wins, in
// the order before, after, last; none puts them where Pro Tools likes.
struct ProToolsTrackInsertion {
    std::optional<std::string> before{};
    std::optional<std::string> after{};
    std::optional<std::string> last{};
};

// The session open in Pro Tools, seen through a registered scripting client.
// Holds no session state: every operation asks Pro Tools afresh, and blocks
// for the time of its calls.
class ProTools {
public:
    template <class T>
    using Result = PTSLClient::Result<T>;
    using Failure = PTSLClient::Failure;
    using ClipSpans = std::map<std::string, ProToolsSpan>;

    using TrackInsertion = ProToolsTrackInsertion;

    // Registers `client`; without a registration there is no object.
    static Result<std::shared_ptr<ProTools>> make(std::shared_ptr<PTSLClient> client);

    const std::shared_ptr<PTSLClient>& client() const { return client_; }

    // The one track whose bounce the self-check makes fail; none normally.
    static std::optional<std::string> failingBounceTrack();
    static void setFailingBounceTrack(std::optional<std::string> name);
    // Puts every process-wide setting of this class back; tests only.
    static void resetForTests();

    // MARK: Session

    // None when no session is open (that is no failure).
    Result<std::optional<std::string>> sessionName();
    Result<std::optional<std::string>> sessionPath();
    // Opens the session file and waits until Pro Tools names it, at most `wait` seconds.
    Result<void> openSession(const std::string& path, double wait);
    Result<void> createSession(const std::string& name, const std::string& folder, int sampleRate,
                               const std::string& bitDepth, const std::optional<ProToolsTemplate>& templ);
    Result<void> closeSession(bool saveFirst);
    Result<void> saveSession();
    Result<std::optional<double>> sessionSampleRate();

    // MARK: Tracks

    // The first 5,000 entries of the track list, as Pro Tools gives them.
    Result<std::vector<Json::Value>> trackListPage();
    // Every listed track, in index order.
    Result<std::vector<PTTrack>> tracks();
    // Stable, by index.
    static void sortTracks(std::vector<PTTrack>& tracks);
    // Whether the track list shows the renamed track (by id) under the new name
    // and no track under the old one.
    Result<bool> renameTrack(const std::string& currentName, const std::string& newName);
    Result<void> selectTracks(const std::vector<std::string>& names);
    Result<void> setTrackState(const std::vector<std::string>& names, bool enabled, PTSLCommand command);
    Result<void> setTrackMute(const std::vector<std::string>& names, bool enabled);
    Result<void> setTrackSolo(const std::vector<std::string>& names, bool enabled);
    Result<void> setTrackSoloSafe(const std::vector<std::string>& names, bool enabled);
    Result<void> setTrackHidden(const std::vector<std::string>& names, bool enabled);
    Result<void> setTrackInactive(const std::vector<std::string>& names, bool enabled);
    Result<void> setTrackOpen(const std::vector<std::string>& names, bool enabled);
    // The names Pro Tools gave the new tracks.
    Result<std::vector<std::string>> createTracks(int count, const std::string& name, const std::string& type,
                                                  const std::string& format, const TrackInsertion& insertion = {});
    // Whether any of the files peaks at about -66 dBFS or louder; unreadable
    // files count as silent.
    static bool filesHaveSound(const std::vector<std::filesystem::path>& files);

    // MARK: Audio import, clips and pan

    // Imports onto new tracks, at the session start or at `position` samples.
    Result<void> importAudio(const std::vector<std::string>& paths, std::int64_t position, bool atSessionStart);
    // Imports into the clip list only: file name (with extension) to clip ids.
    Result<std::map<std::string, std::vector<std::string>>> importToClipList(const std::vector<std::string>& paths);
    Result<void> spotClips(const std::vector<std::string>& clipIds, const std::string& trackName,
                           std::int64_t position);
    // One pan breakpoint at sample 0 on the track's main output.
    Result<void> setPan(const std::string& trackName, double pan);

    // MARK: Session text, selection and clip files

    // Empty when the answer holds no text.
    Result<std::string> sessionInfoText();
    Result<ClipSpans> sessionClipSpans();
    static ClipSpans clipSpans(std::string_view sessionInfoText);
    // (in, out) in samples; none for an empty selection.
    Result<std::optional<ProToolsSpan>> timelineSelection();
    // Exports the selected clips into `folder` (made when missing) and gives
    // the files that are new there, sorted by name.
    Result<std::vector<std::filesystem::path>> exportClipsAsFiles(const std::filesystem::path& folder,
                                                                  double timeout);

    // MARK: Click tracks, aux tracks, scan rows and colours (ProToolsTrackRows.cpp, ProToolsColouring.cpp)

    // See ProToolsTrackRows.h.
    static bool isClickTrackName(std::string_view name);
    static std::vector<PTTrack> clickTracksToMute(const std::vector<PTTrack>& tracks,
                                                  const std::vector<std::string>& chosen);
    static std::vector<std::string> auxTracksToKeep(const std::vector<PTTrack>& tracks,
                                                    const std::vector<std::string>& chosen);
    static std::vector<PTTrack> tracksOfKnownKind(const std::vector<PTTrack>& tracks);
    static std::vector<LiveTrack> liveTrackRows(const std::vector<PTTrack>& tracks,
                                                const std::map<std::string, int>& indexByName);
    static std::vector<LiveTrack> trackRows(const std::vector<PTTrack>& tracks);

    // Pro Tools' track palette, the entries with a readable colour.
    Result<std::vector<int>> trackColourPalette();
    // One command per palette entry used, then a read-back. Needs Pro Tools
    // 2025.10; a failed command ends the run with its failure (colours set
    // stay), a stop gives the result so far.
    Result<ProToolsColouring::Result> setTrackColours(const std::vector<ProToolsColouring::Wanted>& wanted);
    // Gives the tracks of earlier changes their `before` colours again.
    Result<ProToolsColouring::Result> putBackTrackColours(const std::vector<LogicTrackColor::Change>& changes);
    // One track, one palette index; not read back.
    Result<void> setTrackColour(const std::string& name, int index);

    // MARK: Audio-file fitting (ProToolsAudioFit.cpp; the shared pieces are in ProToolsAudioFit.h)

    // Each rewrites the file in its own format through a hidden temporary
    // file beside it (".qvx-trim-" or ".qvx-place-" and the name), which then
    // replaces it in one step; on failure the file is unchanged.
    // Keeps the first length × fraction frames (rounded); nothing happens
    // when that is not above 0 or not below the length.
    static Result<void> trimAudioFile(const std::filesystem::path& file, double fraction);
    // `offset` frames of silence, the audio, then silence up to `total`
    // frames; longer audio is cut at `total`. Refused when total is not
    // above offset or offset is negative.
    static Result<void> placeAudioFile(const std::filesystem::path& file, std::int64_t offset, std::int64_t total);
    // Pads every shorter file with silence to the duration of the longest
    // (each in its own rate); gives the names of the padded files. Files that
    // do not open or cannot be padded are left alone.
    static std::vector<std::string> padToLongest(const std::vector<std::filesystem::path>& files);
    // Whether the first `head` and the last `tail` frames are silent; false
    // for a file that does not open.
    static bool hasSilentEnds(const std::filesystem::path& file, std::int64_t head, std::int64_t tail,
                              float threshold);
    // Whether a bounce of a track spanning start...end in a session of
    // `total` frames has the silent ends it should: a quarter second before
    // a start above 0 and a second (4 × quarter) after an end before total.
    static bool bounceEndsAreSilent(const std::filesystem::path& file, std::int64_t start, std::int64_t end,
                                    std::int64_t quarter, std::int64_t total);

    // MARK: Mix export and track bounces (ProToolsMixExport.cpp, ProToolsTrackBounce.cpp)

    using MixSource = ProToolsMixSource;
    using BounceFormat = ProToolsBounceFormat;
    using Bounce = ProToolsBounce;
    using TrackBounces = std::vector<std::pair<std::string, Bounce>>;
    using BounceProgress = std::function<void(const std::string& track)>;
    using BounceNote = std::function<void(const std::string& track, const std::string& failureText)>;

    // What Pro Tools offers as mix sources, types "Output", "PhysicalOut" and
    // "Bus" in that order; nothing before Pro Tools 2025.6. Never fails.
    std::vector<MixSource> exportMixSources();
    // The sources a mix export tries, in order and without repeats. The
    // built-in guesses come in only when Pro Tools listed nothing.
    static std::vector<MixSource> mixSourceCandidates(const std::vector<MixSource>& listed,
                                                      const std::optional<MixSource>& preferred,
                                                      const std::vector<std::string>& sessionFileNames);
    // Bounces the mix into the session's "Bounced Files". Without a source
    // every candidate is tried in turn and a guessed one must give sound.
    // `whole` false bounces start...end (samples) only.
    Result<Bounce> exportMix(const std::string& name, const std::optional<MixSource>& source, double timeout,
                             const std::vector<MixSource>& preferred, const BounceFormat& format,
                             std::int64_t start, std::int64_t end, bool whole);

    // Each track soloed in turn and bounced through exportMix; every solo,
    // mute and solo-safe state changed is put back on every path. Results in
    // the order of `names`. Without `note` the first failure ends the run;
    // with it a track is tried twice and then reported and left out.
    Result<TrackBounces> bounceTracks(const std::vector<std::string>& names, const std::optional<MixSource>& source,
                                      const std::vector<MixSource>& preferred, double timeout,
                                      const BounceFormat& format, const BounceProgress& progress,
                                      const BounceNote& note);
    // A bounce of window start...end placed on the full timeline; none when
    // Pro Tools' files do not fit the window (they are deleted).
    Result<std::optional<Bounce>> spanBounce(const std::string& name, std::int64_t start, std::int64_t end,
                                             std::int64_t fullLength, const std::optional<MixSource>& source,
                                             double rate, double timeout, const std::vector<MixSource>& preferred,
                                             const BounceFormat& format);
    // The stretch worth bouncing for clips at start...end: half a second
    // before, ten seconds after, within the session; none when it would
    // cover 80% of the session or more.
    static std::optional<ProToolsSpan> spanWindow(std::int64_t start, std::int64_t end, std::int64_t fullLength,
                                                  double rate);
    // Pro Tools' own bounce of one track; the files it wrote.
    Result<std::vector<std::filesystem::path>> trackBounce(const PTTrack& track, const BounceFormat& format,
                                                           double timeout);
    // A folder track before `insertBefore` (or where Pro Tools likes); its
    // name, none when Pro Tools names no new track.
    Result<std::optional<std::string>> createRoutingFolder(const std::string& name, bool routing,
                                                           const std::optional<std::string>& insertBefore);

    // Whether bounceTracks bounces short tracks over their clips only; on by
    // default, the self-check turns it off.
    static bool useClipSpans();
    static void setUseClipSpans(bool enabled);

private:
    explicit ProTools(std::shared_ptr<PTSLClient> client) : client_(std::move(client)) {}
    // The session's "Audio Files" folder; a command failure when no session is open.
    Result<std::string> audioFolder();

    std::shared_ptr<PTSLClient> client_;
};

}  // namespace tavrel
