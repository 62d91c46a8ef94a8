#pragma once

// The inside of the simulated Pro Tools: its state under one lock and the
// handlers of the commands, split by area over several files.

#include "Platform/SimulatedProTools/SimulatedProTools.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <mutex>
#include <stdexcept>

namespace tavrel::platform {

namespace simpt {

using Json = nlohmann::json;

// Thrown by a handler; becomes an error answer.
struct CommandError {
    std::string type;
    std::string message;
};

[[noreturn]] void invalid(std::string message);

// Members of a request body; a missing or mistyped member fails the command.
std::string text(const Json& body, const char* key);
std::optional<std::string> optionalText(const Json& body, const char* key);
bool flag(const Json& body, const char* key);
int64_t integer(const Json& body, const char* key);
std::vector<std::string> texts(const Json& body, const char* key);
const Json& object(const Json& body, const char* key);
// A decimal text or a whole JSON number.
std::optional<int64_t> wholeNumber(const Json& value);

// "SR_48000" → 48000; none for "SR_None" and anything unreadable.
std::optional<int> rateOfWord(std::string_view word);

}  // namespace simpt

struct SimulatedProTools::Engine {
    using Json = simpt::Json;

    mutable std::mutex mutex;
    State state;
    std::map<int64_t, std::deque<Answer>> queued;
    std::map<int64_t, Handler> handlers;
    std::map<int64_t, Hold> holds;
    int64_t nextId = 1;
    int nameQueriesLeft = 0;  // an opened session shows after these getSessionName answers

    struct Snapshot {
        std::vector<Track> tracks;
        std::vector<Clip> clips;
        std::map<std::string, std::vector<Breakpoint>> pan;
    };
    std::vector<Snapshot> undoSteps;

    Engine();

    // Under the lock: the simulator's own answer to a request.
    Answer answer(const Request& request);
    Json run(int64_t command, const Json& body);

    // Shared rules.
    void requireSession() const;
    Track& trackNamed(std::string_view name);
    std::vector<Track*> tracksNamed(const std::vector<std::string>& names);
    std::string newId(std::string_view prefix);
    std::string uniqueTrackName(const std::string& wanted, const Track* except = nullptr) const;
    // The name the chosen naming style gives the track of the file `stem`,
    // the `number`th file (from 1) of its import, before clashes are numbered.
    std::string importedTrackName(const std::string& stem, std::size_t number) const;
    void renumber();
    void rememberForUndo();
    // How many more audio tracks the edition's limit lets in.
    int64_t audioTracksLeft() const;
    int64_t sessionLength() const;
    void openSaved(const SavedSession& saved);
    void saveCurrent();
    void openFresh(const NewSession& session);

    // Session (SimulatedProTools.cpp).
    Json onCreateSession(const Json& body);
    Json onOpenSession(const Json& body);
    Json onCloseSession(const Json& body);
    Json onSaveSession(const Json& body);
    Json onSessionName(const Json& body);
    Json onSessionPath(const Json& body);
    Json onSessionSampleRate(const Json& body);
    Json onSessionLength(const Json& body);
    Json onUndo(const Json& body);

    // Tracks (SimulatedProToolsTracks.cpp).
    Json onTrackList(const Json& body);
    Json onRenameTrack(const Json& body);
    Json onSelectTracks(const Json& body);
    Json onTrackState(int64_t command, const Json& body);
    Json onCreateTracks(const Json& body);
    Json onColourPalette(const Json& body);
    Json onSetTrackColour(const Json& body);
    Json onSetBreakpoints(const Json& body);
    Json onTrackControlInfo(const Json& body);

    // Audio in and out (SimulatedProToolsAudio.cpp).
    Json onImportAudio(const Json& body);
    Json onImportToClipList(const Json& body);
    Json onSpotClips(const Json& body);
    Json onMixSourceList(const Json& body);
    Json onExportMix(const Json& body);
    Json onBounceTrack(const Json& body);
    Json onExportClips(const Json& body);

    // Text and time (SimulatedProToolsText.cpp).
    Json onSessionInfoText(const Json& body);
    Json onTimelineSelection(const Json& body);
    Json onTimeAsType(const Json& body);
    std::string sessionInfoText(bool samples) const;
};

}  // namespace tavrel::platform
