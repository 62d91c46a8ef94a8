#pragma once

// A simulated Pro Tools scripting service for tests: an in-memory session that
// answers PTSL requests at the JSON level, as the real service answers them.
// PTSLTestServer (Server/) puts it behind a real gRPC server on a loopback
// port so that our client can talk to it over the wire.
//
//   ScopedManualClock clock;
//   auto workspace = std::make_shared<MemoryWorkspace>();
//   setWorkspace(workspace);
//   SimulatedProTools pt;                       // release 2024.10, no session
//   pt.setRelease("2025.10");
//   workspace->add(pt.application());           // "com.avid.ProTools" 2025.10
//   pt.openNewSession({.name = "Song", .folder = dir / "Song"});
//   pt.addTrack({.name = "Kick", .format = "TF_Mono"});
//   pt.addClip({.track = "Kick", .start = 48'000, .end = 96'000});
//   PTSLTestServer server(pt);
//   PTSLClient client("127.0.0.1", server.port());
//
// Requests: every command other than hostReadyCheck (13) and
// registerConnection (70) needs a session id handed out by 70. A command the
// simulated release does not have, or an unknown id, fails. Commands that
// work on the session fail with PT_NoOpenedSession while none is open. Errors
// come back as Pro Tools writes them: status 4 and
//   {"errors":[{"command_error_type":"PT_NoOpenedSession",
//               "command_error_message":"No session is open."}]}
//
// Sound: bounces write real WAV or AIFF files. What they hold follows the
// tracks: a track sounds as a sine tone of its `level` (peak) and `toneHz`
// over its unmuted clips (or over the whole session with `wholeSession`),
// and is heard in a mix when it and its folders are active and unmuted and,
// while any track is soloed, when it or a folder of it is soloed or it is
// solo safe. Only the main mix source carries the mix; every other listed
// source bounces silence and an unlisted one fails with "The mix source was
// not found.". Like Pro Tools, an export at a lower rate than the session's
// keeps the session's frame count (the exporter trims it afterwards).
//
// Thread-safe: the scenario API may be used while the server answers. A
// handler given to setHandler runs without the simulator's lock held and may
// use the scenario API.

#include "Platform/Workspace/Workspace.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::platform {

class SimulatedProTools {
public:
    // PTSL command ids the simulator knows (the values on the wire).
    enum Command : int64_t {
        createSession = 0,
        openSession = 1,
        importAudio = 2,
        getTrackList = 3,
        renameTargetTrack = 8,
        exportClipsAsFiles = 10,
        hostReadyCheck = 13,
        closeSession = 17,
        saveSession = 18,
        exportMix = 28,
        exportSessionInfoAsText = 30,
        getSessionSampleRate = 35,
        getSessionName = 42,
        getSessionPath = 43,
        getSessionLength = 45,
        getPTSLVersion = 55,
        registerConnection = 70,
        createNewTracks = 72,
        selectTracksByName = 73,
        getTimelineSelection = 82,
        setTrackMuteState = 85,
        setTrackSoloState = 86,
        setTrackSoloSafeState = 87,
        setTrackHiddenState = 92,
        setTrackInactiveState = 93,
        setTrackOpenState = 96,
        undo = 104,
        getTimeAsType = 118,
        importAudioToClipList = 123,
        spotClipsByID = 124,
        getExportMixSourceList = 128,
        bounceTrack = 134,
        getTrackControlInfo = 148,
        setTrackControlBreakpoints = 150,
        setTrackColor = 153,
        getColorPalette = 156,
    };

    // How an import onto new tracks names each track after its file. Every
    // style numbers a name already taken, as "Kick.1".
    enum class TrackNaming {
        asFile,     // the file's name
        shortened,  // the file's name cut to 12 characters
        replaced,   // every character but ASCII letters, digits, blank, "-" and "_" becomes "_"
        numbered,   // the file's name, a blank and the file's place in the import from 1
    };

    // The task status of an answer's header.
    enum Status : int64_t { queued = 0, pending = 1, inProgress = 2, completed = 3, failed = 4 };

    struct Request {
        int64_t command = 0;
        std::string sessionId{};
        std::string body{};  // JSON text, empty when none was sent
        bool operator==(const Request&) const = default;
    };

    struct Answer {
        int64_t command = 0;
        int64_t status = completed;
        int64_t progress = 0;
        int64_t version = 0;
        std::string body{};   // JSON text, empty for none
        std::string error{};  // error JSON, empty for none

        static Answer done(std::string bodyJson = {});
        static Answer failure(std::string_view type, std::string_view message);
        static Answer busy(int64_t status = inProgress);
    };

    using Handler = std::function<Answer(const Request&)>;

    // Error types the simulator answers with, besides those a test gives.
    static constexpr std::string_view noSessionType = "PT_NoOpenedSession";
    static constexpr std::string_view noSessionMessage = "No session is open.";
    static constexpr std::string_view notRegisteredType = "PT_NotRegistered";
    static constexpr std::string_view unknownCommandType = "PT_UnknownCommand";
    static constexpr std::string_view invalidParameterType = "PT_InvalidParameter";
    static constexpr std::string_view fileErrorType = "PT_FileError";
    static constexpr std::string_view mixSourceNotFoundMessage = "The mix source was not found.";

    struct Sound {
        double level = 0.5;   // peak of the tone; 0 is silence
        double toneHz = 440;
        bool wholeSession = false;  // sounds without clips (a click, an instrument)
        bool operator==(const Sound&) const = default;
    };

    struct Track {
        std::string name{};
        std::string type = "TT_Audio";
        std::string format = "TF_Stereo";
        std::string id{};  // made by the simulator when empty
        int index = 0;   // 1-based place in the list; kept by the simulator
        // "#" and eight hex digits (alpha first); absent lists no colour.
        std::optional<std::string> color = "#ff2a2a2a";
        std::optional<std::string> parentFolder{};
        // The aux track its output feeds; none: the main output. A muted or
        // inactive bus silences it in every mix, and the bus's Track Bounce
        // carries it.
        std::optional<std::string> output{};
        bool muted = false;
        bool soloed = false;
        bool soloSafe = false;
        bool hidden = false;
        bool inactive = false;
        bool open = true;
        bool selected = false;
        Sound sound{};
        bool operator==(const Track&) const = default;
    };

    struct Clip {
        std::string id{};     // made by the simulator when empty
        std::string name{};   // the track's name when empty
        std::string track{};  // empty: in the clip list only
        int64_t start = 0;  // samples on the timeline
        int64_t end = 0;
        bool muted = false;
        std::optional<double> level{};  // its tone's peak; the track's level when absent
        std::string file{};   // the audio file it came from, if any
        bool operator==(const Clip&) const = default;
    };

    struct MixSource {
        std::string type{};  // "Output", "PhysicalOut" or "Bus"
        std::string name{};
        bool operator==(const MixSource&) const = default;
    };

    struct Breakpoint {
        int64_t location = 0;  // samples
        double value = 0;
        bool operator==(const Breakpoint&) const = default;
    };

    // One file a command wrote, in writing order.
    struct WrittenFile {
        int64_t command = 0;
        std::filesystem::path path{};
        int64_t frames = 0;
        int sampleRate = 0;
        int channels = 0;
        bool operator==(const WrittenFile&) const = default;
    };

    struct NewSession {
        std::string name{};
        std::filesystem::path folder{};  // holds <name>.ptx, "Audio Files", "Bounced Files"
        int sampleRate = 48'000;
        std::string bitDepth = "Bit24";
        int64_t length = 0;  // samples; bounces cover at least the last clip's end
    };

    // A session kept on "disk" until openSession opens it.
    struct SavedSession {
        NewSession session{};
        std::vector<Track> tracks{};
        std::vector<Clip> clips{};
        std::map<std::string, std::vector<Breakpoint>> pan{};
    };

    // Everything the simulator holds; `state()` copies it, `edit` changes it.
    struct State {
        std::string release = "2024.10";
        int ptslVersion = 0;  // 0: the release's year
        std::vector<std::string> sessionIds{};  // handed out by registerConnection

        bool open = false;
        std::string name{};
        std::filesystem::path folder{};
        int sampleRate = 48'000;
        std::string bitDepth = "Bit24";
        int64_t length = 0;
        std::optional<std::pair<std::string, std::string>> templateUsed{};  // group, name
        std::vector<Track> tracks{};  // in list order
        std::vector<Clip> clips{};    // on tracks and in the clip list
        std::map<std::string, std::vector<Breakpoint>> pan{};  // by track name
        int64_t selectionIn = 0, selectionOut = 0;  // samples; equal means none
        double tempo = 120;  // beats per minute, 4/4

        std::vector<uint32_t> palette{};  // 0xRRGGBB, index 1 first
        std::vector<MixSource> mixSources{};
        MixSource mainOutput{};

        // Quirks for the exporters' fallbacks.
        bool bounceIgnoresRange = false;     // exportMix bounces the whole session
        bool bounceTrackListsFiles = true;   // bounceTrack answers "file_paths"
        int openDelay = 0;  // getSessionName answers this many times before an opened session shows
        TrackNaming importedTrackNames = TrackNaming::asFile;
        bool listsTrackIds = true;  // false: the track list leaves out "id"
        // The edition's limit on audio tracks: importAudio and createNewTracks
        // make audio tracks only while the session holds fewer "TT_Audio"
        // tracks than this, leaving the rest out without a word (an import's
        // files past it bring nothing in). None: no limit.
        std::optional<int> audioTrackLimit{};

        // Sessions saved on "disk", by the path of their .ptx.
        std::map<std::string, SavedSession> savedSessions{};
        std::vector<WrittenFile> written{};
        std::vector<Request> requests{};

        std::filesystem::path sessionPath() const { return folder / (name + ".ptx"); }
        const Track* track(std::string_view trackName) const;
        Track* track(std::string_view trackName);
    };

    SimulatedProTools();
    ~SimulatedProTools();
    SimulatedProTools(const SimulatedProTools&) = delete;
    SimulatedProTools& operator=(const SimulatedProTools&) = delete;

    // Answers one request. Never blocks; safe from any thread.
    Answer handle(int64_t command, const std::string& sessionId, const std::string& bodyJson);

    // MARK: Scenario
    void setRelease(std::string release);  // "2024.10"
    // The running application to list in a MemoryWorkspace.
    RunningApplication application(int32_t pid = 4242) const;
    // Opens a fresh session (no tracks) and creates its folders and .ptx file.
    // The .ptx holds a line of text unless a test writes its own bytes there;
    // saving keeps what it holds.
    void openNewSession(const NewSession& session);
    // Keeps a session file on "disk": openSession of its path opens it.
    void addSessionFile(const NewSession& session, std::vector<Track> tracks = {}, std::vector<Clip> clips = {});
    void closeSessionNow();
    Track addTrack(Track track);  // appended; returns it with its id and index
    // Puts the track (a folder with the tracks inside it) before the track
    // named `before`, or at the end; as a strip dragged in the Mix window
    // does. False when either name is unknown or `before` lies inside it.
    bool moveTrack(const std::string& name, const std::optional<std::string>& before);
    Clip addClip(Clip clip);       // returns it with its id
    void setSelection(int64_t in, int64_t out);
    void setPalette(std::vector<uint32_t> palette);
    void setMixSources(std::vector<MixSource> sources, MixSource main);

    // The next `times` requests of `command` fail with this error (queued).
    void failNext(int64_t command, std::string type, std::string message, int times = 1);
    // The next `times` requests of `command` answer with a busy status.
    void busyFor(int64_t command, int times, int64_t status = inProgress);
    // Replaces the simulator's own answer to `command`; nullptr restores it.
    void setHandler(int64_t command, Handler handler);
    // Runs before the answer to every request of `command`, without the
    // simulator's lock: what holds Pro Tools up (a dialog, a plug-in
    // loading) while the request waits. nullptr removes it.
    using Hold = std::function<void(const Request&)>;
    void setHold(int64_t command, Hold hold);

    State state() const;
    void edit(const std::function<void(State&)>& change);
    std::vector<Request> requests() const;
    // The command ids of the requests, in order.
    std::vector<int64_t> commandLog() const;
    void clearRequests();

    // MARK: Rules the handlers share
    static std::optional<int> releaseNumber(std::string_view text);  // "2024.10" → 202410
    static int minimumRelease(int64_t command);                      // 0 for an unknown id
    static std::string colourText(uint32_t rgb);                     // "#ff" + six digits
    static std::vector<uint32_t> defaultPalette();

    struct Engine;

private:
    std::unique_ptr<Engine> engine_;
};

}  // namespace tavrel::platform
