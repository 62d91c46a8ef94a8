#include "Platform/SimulatedProTools/SimulatedProTools.h"

#include "Platform/SimulatedProTools/SimulatedProToolsEngine.h"
#include "Platform/System/FileWriting.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace tavrel::platform {

namespace fs = std::filesystem;

namespace simpt {

void invalid(std::string message) {
    throw CommandError{std::string(SimulatedProTools::invalidParameterType), std::move(message)};
}

namespace {

const Json& member(const Json& body, const char* key) {
    static const Json none;
    if (!body.is_object()) return none;
    const auto it = body.find(key);
    return it == body.end() ? none : *it;
}

[[noreturn]] void wrongMember(const char* key, const char* kind) {
    invalid(fmt::format("\"{}\" is missing or is not {}.", key, kind));
}

}  // namespace

std::string text(const Json& body, const char* key) {
    const Json& value = member(body, key);
    if (!value.is_string()) wrongMember(key, "a text");
    return value.get<std::string>();
}

std::optional<std::string> optionalText(const Json& body, const char* key) {
    const Json& value = member(body, key);
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) wrongMember(key, "a text");
    return value.get<std::string>();
}

bool flag(const Json& body, const char* key) {
    const Json& value = member(body, key);
    if (!value.is_boolean()) wrongMember(key, "true or false");
    return value.get<bool>();
}

int64_t integer(const Json& body, const char* key) {
    const Json& value = member(body, key);
    if (!value.is_number_integer()) wrongMember(key, "a whole number");
    return value.get<int64_t>();
}

std::vector<std::string> texts(const Json& body, const char* key) {
    const Json& value = member(body, key);
    if (!value.is_array()) wrongMember(key, "a list of texts");
    std::vector<std::string> out;
    for (const Json& entry : value) {
        if (!entry.is_string()) wrongMember(key, "a list of texts");
        out.push_back(entry.get<std::string>());
    }
    return out;
}

const Json& object(const Json& body, const char* key) {
    const Json& value = member(body, key);
    if (!value.is_object()) wrongMember(key, "an object");
    return value;
}

std::optional<int64_t> wholeNumber(const Json& value) {
    if (value.is_number_integer()) return value.get<int64_t>();
    if (!value.is_string()) return std::nullopt;
    const std::string& s = value.get_ref<const std::string&>();
    int64_t out = 0;
    const char* begin = s.data() + (s.starts_with('+') ? 1 : 0);
    const auto [end, ec] = std::from_chars(begin, s.data() + s.size(), out);
    if (ec != std::errc{} || end != s.data() + s.size() || begin == end) return std::nullopt;
    return out;
}

std::optional<int> rateOfWord(std::string_view word) {
    if (!word.starts_with("SR_")) return std::nullopt;
    word.remove_prefix(3);
    int rate = 0;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), rate);
    if (ec != std::errc{} || end != word.data() + word.size() || rate <= 0) return std::nullopt;
    return rate;
}

}  // namespace simpt

using simpt::CommandError;
using Json = simpt::Json;

namespace {

struct CommandInfo {
    int64_t id;
    int release;
};

// The release that brought each command.
constexpr CommandInfo commandTable[] = {
    {SimulatedProTools::createSession, 202212},
    {SimulatedProTools::openSession, 202212},
    {SimulatedProTools::importAudio, 202212},
    {SimulatedProTools::getTrackList, 202212},
    {SimulatedProTools::renameTargetTrack, 202212},
    {SimulatedProTools::exportClipsAsFiles, 202212},
    {SimulatedProTools::hostReadyCheck, 202212},
    {SimulatedProTools::closeSession, 202212},
    {SimulatedProTools::saveSession, 202212},
    {SimulatedProTools::exportMix, 202212},
    {SimulatedProTools::exportSessionInfoAsText, 202212},
    {SimulatedProTools::getSessionSampleRate, 202212},
    {SimulatedProTools::getSessionName, 202212},
    {SimulatedProTools::getSessionLength, 202212},
    {SimulatedProTools::getSessionPath, 202212},
    {SimulatedProTools::getPTSLVersion, 202212},
    {SimulatedProTools::getTimelineSelection, 202309},
    {SimulatedProTools::registerConnection, 202303},
    {SimulatedProTools::createNewTracks, 202309},
    {SimulatedProTools::selectTracksByName, 202309},
    {SimulatedProTools::setTrackMuteState, 202312},
    {SimulatedProTools::setTrackSoloState, 202312},
    {SimulatedProTools::setTrackSoloSafeState, 202403},
    {SimulatedProTools::setTrackHiddenState, 202403},
    {SimulatedProTools::setTrackInactiveState, 202403},
    {SimulatedProTools::setTrackOpenState, 202406},
    {SimulatedProTools::undo, 202406},
    {SimulatedProTools::getTimeAsType, 202506},
    {SimulatedProTools::importAudioToClipList, 202506},
    {SimulatedProTools::spotClipsByID, 202506},
    {SimulatedProTools::getTrackControlInfo, 202510},
    {SimulatedProTools::setTrackControlBreakpoints, 202510},
    {SimulatedProTools::getExportMixSourceList, 202506},
    {SimulatedProTools::bounceTrack, 202506},
    {SimulatedProTools::setTrackColor, 202510},
    {SimulatedProTools::getColorPalette, 202510},
};

// Written where the real session file would be; only its presence matters.
void writeSessionFile(const fs::path& path, std::string_view name) {
    if (!replaceFile(path, fmt::format("Simulated Pro Tools session\n{}\n", name)))
        throw CommandError{std::string(SimulatedProTools::fileErrorType),
                           fmt::format("Could not write {}.", path.string())};
}

}  // namespace

// MARK: Answers

SimulatedProTools::Answer SimulatedProTools::Answer::done(std::string bodyJson) {
    Answer a;
    a.status = completed;
    a.body = std::move(bodyJson);
    return a;
}

SimulatedProTools::Answer SimulatedProTools::Answer::failure(std::string_view type, std::string_view message) {
    Answer a;
    a.status = failed;
    Json errors = Json::object();
    errors["errors"] = Json::array({Json{{"command_error_type", type}, {"command_error_message", message}}});
    a.error = errors.dump();
    return a;
}

SimulatedProTools::Answer SimulatedProTools::Answer::busy(int64_t status) {
    Answer a;
    a.status = status;
    return a;
}

// MARK: Rules

std::optional<int> SimulatedProTools::releaseNumber(std::string_view text) {
    int year = 0, month = 0;
    const char* p = text.data();
    const char* end = text.data() + text.size();
    auto [afterYear, ec] = std::from_chars(p, end, year);
    if (ec != std::errc{} || year < 2000 || year > 2099) return std::nullopt;
    if (afterYear != end && *afterYear == '.') {
        auto [afterMonth, ec2] = std::from_chars(afterYear + 1, end, month);
        if (ec2 != std::errc{} || month < 0 || month > 12) return std::nullopt;
        (void)afterMonth;
    }
    return year * 100 + month;
}

int SimulatedProTools::minimumRelease(int64_t command) {
    for (const CommandInfo& info : commandTable)
        if (info.id == command) return info.release;
    return 0;
}

std::string SimulatedProTools::colourText(uint32_t rgb) { return fmt::format("#ff{:06x}", rgb & 0xFFFFFF); }

std::vector<uint32_t> SimulatedProTools::defaultPalette() {
    // Eight hues in three shades, then greys: enough for nearest-colour work.
    std::vector<uint32_t> out;
    const uint32_t hues[] = {0xE02020, 0xE08020, 0xE0E020, 0x20E020, 0x20E0E0, 0x2020E0, 0x8020E0, 0xE020E0};
    for (double shade : {1.0, 0.7, 0.45}) {
        for (uint32_t hue : hues) {
            const auto channel = [&](int shift) {
                return static_cast<uint32_t>(std::lround(((hue >> shift) & 0xFF) * shade)) << shift;
            };
            out.push_back(channel(16) | channel(8) | channel(0));
        }
    }
    for (uint32_t grey : {0x404040u, 0x808080u, 0xC0C0C0u}) out.push_back(grey);
    return out;
}

const SimulatedProTools::Track* SimulatedProTools::State::track(std::string_view trackName) const {
    for (const Track& t : tracks)
        if (t.name == trackName) return &t;
    return nullptr;
}

SimulatedProTools::Track* SimulatedProTools::State::track(std::string_view trackName) {
    for (Track& t : tracks)
        if (t.name == trackName) return &t;
    return nullptr;
}

// MARK: Engine

SimulatedProTools::Engine::Engine() {
    state.palette = defaultPalette();
    state.mixSources = {{"PhysicalOut", "Out 1-2"}, {"Bus", "Reverb"}};
    state.mainOutput = {"PhysicalOut", "Out 1-2"};
}

void SimulatedProTools::Engine::requireSession() const {
    if (!state.open) throw CommandError{std::string(noSessionType), std::string(noSessionMessage)};
}

SimulatedProTools::Track& SimulatedProTools::Engine::trackNamed(std::string_view name) {
    if (Track* t = state.track(name)) return *t;
    simpt::invalid(fmt::format("No track is named \"{}\".", name));
}

std::vector<SimulatedProTools::Track*> SimulatedProTools::Engine::tracksNamed(const std::vector<std::string>& names) {
    std::vector<Track*> out;
    for (const std::string& name : names) out.push_back(&trackNamed(name));
    return out;
}

std::string SimulatedProTools::Engine::newId(std::string_view prefix) {
    const int64_t n = nextId++;
    return fmt::format("{}-{:08x}-0000-4000-8000-{:012x}", prefix, 0x5EED0000u + n, n);
}

std::string SimulatedProTools::Engine::uniqueTrackName(const std::string& wanted, const Track* except) const {
    const auto taken = [&](const std::string& name) {
        return std::any_of(state.tracks.begin(), state.tracks.end(),
                           [&](const Track& t) { return &t != except && t.name == name; });
    };
    if (!taken(wanted)) return wanted;
    for (int n = 1;; ++n) {
        std::string candidate = fmt::format("{}.{}", wanted, n);
        if (!taken(candidate)) return candidate;
    }
}

std::string SimulatedProTools::Engine::importedTrackName(const std::string& stem, std::size_t number) const {
    switch (state.importedTrackNames) {
    case TrackNaming::asFile: break;
    case TrackNaming::shortened: {
        // By characters: a UTF-8 sequence is never split.
        std::size_t end = 0;
        for (int kept = 0; end < stem.size() && kept < 12; ++kept) {
            ++end;
            while (end < stem.size() && (static_cast<unsigned char>(stem[end]) & 0xC0) == 0x80) ++end;
        }
        return stem.substr(0, end);
    }
    case TrackNaming::replaced: {
        std::string out;
        for (std::size_t i = 0; i < stem.size(); ++i) {
            const auto c = static_cast<unsigned char>(stem[i]);
            const bool plain = std::isalnum(c) || c == ' ' || c == '-' || c == '_';
            out += plain && c < 0x80 ? static_cast<char>(c) : '_';
            while (c >= 0xC0 && i + 1 < stem.size() && (static_cast<unsigned char>(stem[i + 1]) & 0xC0) == 0x80) ++i;
        }
        return out;
    }
    case TrackNaming::numbered: return fmt::format("{} {}", stem, number);
    }
    return stem;
}

void SimulatedProTools::Engine::renumber() {
    for (std::size_t i = 0; i < state.tracks.size(); ++i) state.tracks[i].index = static_cast<int>(i + 1);
}

void SimulatedProTools::Engine::rememberForUndo() {
    undoSteps.push_back({state.tracks, state.clips, state.pan});
    if (undoSteps.size() > 64) undoSteps.erase(undoSteps.begin());
}

int64_t SimulatedProTools::Engine::audioTracksLeft() const {
    if (!state.audioTrackLimit) return std::numeric_limits<int64_t>::max();
    const auto held = std::count_if(state.tracks.begin(), state.tracks.end(),
                                    [](const Track& t) { return t.type == "TT_Audio"; });
    return std::max<int64_t>(0, *state.audioTrackLimit - held);
}

int64_t SimulatedProTools::Engine::sessionLength() const {
    int64_t length = state.length;
    for (const Clip& clip : state.clips)
        if (!clip.track.empty()) length = std::max(length, clip.end);
    return length;
}

void SimulatedProTools::Engine::openFresh(const NewSession& session) {
    if (session.name.empty()) simpt::invalid("A session needs a name.");
    fs::create_directories(session.folder / "Audio Files");
    fs::create_directories(session.folder / "Bounced Files");
    const fs::path file = session.folder / (session.name + ".ptx");
    if (!fs::exists(file)) writeSessionFile(file, session.name);
    state.open = true;
    state.name = session.name;
    state.folder = session.folder;
    state.sampleRate = session.sampleRate;
    state.bitDepth = session.bitDepth;
    state.length = session.length;
    state.templateUsed.reset();
    state.tracks.clear();
    state.clips.clear();
    state.pan.clear();
    state.selectionIn = state.selectionOut = 0;
    undoSteps.clear();
}

void SimulatedProTools::Engine::openSaved(const SavedSession& saved) {
    openFresh(saved.session);
    state.tracks = saved.tracks;
    state.clips = saved.clips;
    state.pan = saved.pan;
    for (Track& t : state.tracks)
        if (t.id.empty()) t.id = newId("track");
    for (Clip& c : state.clips)
        if (c.id.empty()) c.id = newId("clip");
    renumber();
}

void SimulatedProTools::Engine::saveCurrent() {
    SavedSession saved;
    saved.session = {state.name, state.folder, state.sampleRate, state.bitDepth, state.length};
    saved.tracks = state.tracks;
    saved.clips = state.clips;
    saved.pan = state.pan;
    state.savedSessions[state.sessionPath().string()] = std::move(saved);
    // Bytes a test put in the session file stay for readers of the file.
    if (!fs::exists(state.sessionPath())) writeSessionFile(state.sessionPath(), state.name);
}

SimulatedProTools::Answer SimulatedProTools::Engine::answer(const Request& request) {
    const int needed = minimumRelease(request.command);
    const int release = releaseNumber(state.release).value_or(0);
    if (needed == 0)
        return Answer::failure(unknownCommandType, fmt::format("Unknown command id {}.", request.command));
    if (release < needed)
        return Answer::failure(unknownCommandType,
                             fmt::format("Command {} is not available in Pro Tools {}.", request.command, state.release));
    if (request.command != hostReadyCheck && request.command != registerConnection &&
        std::find(state.sessionIds.begin(), state.sessionIds.end(), request.sessionId) == state.sessionIds.end())
        return Answer::failure(notRegisteredType, "The connection is not registered.");

    Json body = Json::object();
    if (!request.body.empty()) {
        body = Json::parse(request.body, nullptr, false);
        if (body.is_discarded() || !body.is_object())
            return Answer::failure(invalidParameterType, "The request body is not a JSON object.");
    }
    try {
        const Json result = run(request.command, body);
        return Answer::done(result.is_null() ? std::string() : result.dump());
    } catch (const CommandError& e) {
        return Answer::failure(e.type, e.message);
    } catch (const fs::filesystem_error& e) {
        return Answer::failure(fileErrorType, e.what());
    }
}

Json SimulatedProTools::Engine::run(int64_t command, const Json& body) {
    switch (command) {
    case hostReadyCheck: return nullptr;
    case registerConnection: {
        simpt::text(body, "company_name");
        simpt::text(body, "application_name");
        const std::string id = fmt::format("{:08x}-7a1e-4c0d-9e5b-{:012x}", 0x51A10000u + state.sessionIds.size(),
                                           state.sessionIds.size() + 1);
        state.sessionIds.push_back(id);
        return Json{{"session_id", id}};
    }
    case getPTSLVersion: {
        const int release = releaseNumber(state.release).value_or(0);
        return Json{{"version", state.ptslVersion > 0 ? state.ptslVersion : release / 100},
                    {"version_minor", release % 100},
                    {"version_revision", 0}};
    }
    case createSession: return onCreateSession(body);
    case openSession: return onOpenSession(body);
    case closeSession: return onCloseSession(body);
    case saveSession: return onSaveSession(body);
    case getSessionName: return onSessionName(body);
    case getSessionPath: return onSessionPath(body);
    case getSessionSampleRate: return onSessionSampleRate(body);
    case getSessionLength: return onSessionLength(body);
    case undo: return onUndo(body);
    case getTrackList: return onTrackList(body);
    case renameTargetTrack: return onRenameTrack(body);
    case selectTracksByName: return onSelectTracks(body);
    case setTrackMuteState:
    case setTrackSoloState:
    case setTrackSoloSafeState:
    case setTrackHiddenState:
    case setTrackInactiveState:
    case setTrackOpenState: return onTrackState(command, body);
    case createNewTracks: return onCreateTracks(body);
    case getColorPalette: return onColourPalette(body);
    case setTrackColor: return onSetTrackColour(body);
    case setTrackControlBreakpoints: return onSetBreakpoints(body);
    case getTrackControlInfo: return onTrackControlInfo(body);
    case importAudio: return onImportAudio(body);
    case importAudioToClipList: return onImportToClipList(body);
    case spotClipsByID: return onSpotClips(body);
    case getExportMixSourceList: return onMixSourceList(body);
    case exportMix: return onExportMix(body);
    case bounceTrack: return onBounceTrack(body);
    case exportClipsAsFiles: return onExportClips(body);
    case exportSessionInfoAsText: return onSessionInfoText(body);
    case getTimelineSelection: return onTimelineSelection(body);
    case getTimeAsType: return onTimeAsType(body);
    default: break;
    }
    throw CommandError{std::string(unknownCommandType), fmt::format("Unknown command id {}.", command)};
}

// MARK: Session commands

Json SimulatedProTools::Engine::onCreateSession(const Json& body) {
    const std::string name = simpt::text(body, "session_name");
    const std::string location = simpt::text(body, "session_location");
    const std::string rateWord = simpt::text(body, "sample_rate");
    const auto rate = simpt::rateOfWord(rateWord);
    if (!rate) simpt::invalid(fmt::format("\"{}\" is not a sample rate.", rateWord));
    const std::string bitDepth = simpt::optionalText(body, "bit_depth").value_or("Bit24");
    const bool fromTemplate = body.contains("create_from_template") && simpt::flag(body, "create_from_template");
    std::optional<std::pair<std::string, std::string>> templateUsed;
    if (fromTemplate) templateUsed.emplace(simpt::text(body, "template_group"), simpt::text(body, "template_name"));
    if (name.empty() || location.empty()) simpt::invalid("A session needs a name and a location.");

    const fs::path folder = fs::path(location) / name;
    if (fs::exists(folder / (name + ".ptx")))
        throw CommandError{std::string(fileErrorType), fmt::format("A session named {} already exists there.", name)};
    // Creating replaces the open session without saving it.
    openFresh({name, folder, *rate, bitDepth, 0});
    state.templateUsed = templateUsed;
    return nullptr;
}

Json SimulatedProTools::Engine::onOpenSession(const Json& body) {
    const std::string path = simpt::text(body, "session_path");
    if (const auto it = state.savedSessions.find(path); it != state.savedSessions.end()) {
        const SavedSession saved = it->second;
        openSaved(saved);
    } else if (fs::is_regular_file(path)) {
        openFresh({fs::path(path).stem().string(), fs::path(path).parent_path()});
    } else {
        throw CommandError{std::string(fileErrorType), fmt::format("Could not find the session file {}.", path)};
    }
    nameQueriesLeft = state.openDelay;
    return nullptr;
}

Json SimulatedProTools::Engine::onCloseSession(const Json& body) {
    requireSession();
    const bool save = body.contains("save_on_close") && simpt::flag(body, "save_on_close");
    if (save) saveCurrent();
    state.open = false;
    state.name.clear();
    state.folder.clear();
    state.tracks.clear();
    state.clips.clear();
    state.pan.clear();
    state.selectionIn = state.selectionOut = 0;
    undoSteps.clear();
    return nullptr;
}

Json SimulatedProTools::Engine::onSaveSession(const Json&) {
    requireSession();
    saveCurrent();
    return nullptr;
}

Json SimulatedProTools::Engine::onSessionName(const Json&) {
    requireSession();
    if (nameQueriesLeft > 0) {
        // Still opening: Pro Tools has no session to name yet.
        --nameQueriesLeft;
        throw CommandError{std::string(noSessionType), std::string(noSessionMessage)};
    }
    return Json{{"session_name", state.name}};
}

Json SimulatedProTools::Engine::onSessionPath(const Json&) {
    requireSession();
    return Json{{"session_path",
                 {{"info", {{"is_online", true}, {"is_offline", false}}}, {"path", state.sessionPath().string()}}}};
}

Json SimulatedProTools::Engine::onSessionSampleRate(const Json&) {
    requireSession();
    return Json{{"sample_rate", fmt::format("SR_{}", state.sampleRate)}};
}

Json SimulatedProTools::Engine::onSessionLength(const Json&) {
    requireSession();
    return Json{{"session_length", fmt::format("{}", sessionLength())}, {"time_type", "TLType_Samples"}};
}

Json SimulatedProTools::Engine::onUndo(const Json&) {
    requireSession();
    if (undoSteps.empty()) return nullptr;
    Snapshot last = std::move(undoSteps.back());
    undoSteps.pop_back();
    state.tracks = std::move(last.tracks);
    state.clips = std::move(last.clips);
    state.pan = std::move(last.pan);
    renumber();
    return nullptr;
}

// MARK: SimulatedProTools

SimulatedProTools::SimulatedProTools() : engine_(std::make_unique<Engine>()) {}

SimulatedProTools::~SimulatedProTools() = default;

SimulatedProTools::Answer SimulatedProTools::handle(int64_t command, const std::string& sessionId,
                                                    const std::string& bodyJson) {
    const Request request{command, sessionId, bodyJson};
    Hold hold;
    {
        std::lock_guard lock(engine_->mutex);
        if (auto it = engine_->holds.find(command); it != engine_->holds.end()) hold = it->second;
    }
    if (hold) hold(request);
    Handler handler;
    int64_t version = 0;
    {
        std::lock_guard lock(engine_->mutex);
        engine_->state.requests.push_back(request);
        const int release = releaseNumber(engine_->state.release).value_or(0);
        version = engine_->state.ptslVersion > 0 ? engine_->state.ptslVersion : release / 100;
        if (auto it = engine_->queued.find(command); it != engine_->queued.end() && !it->second.empty()) {
            Answer a = std::move(it->second.front());
            it->second.pop_front();
            a.command = command;
            a.version = version;
            return a;
        }
        if (auto it = engine_->handlers.find(command); it != engine_->handlers.end()) handler = it->second;
        if (!handler) {
            Answer a = engine_->answer(request);
            a.command = command;
            a.version = version;
            return a;
        }
    }
    Answer a = handler(request);
    a.command = command;
    if (a.version == 0) a.version = version;
    return a;
}

void SimulatedProTools::setRelease(std::string release) {
    std::lock_guard lock(engine_->mutex);
    engine_->state.release = std::move(release);
}

RunningApplication SimulatedProTools::application(int32_t pid) const {
    std::lock_guard lock(engine_->mutex);
    RunningApplication app;
    app.pid = pid;
    app.bundleIdentifier = "com.avid.ProTools";
    app.bundlePath = "/Applications/Pro Tools.app";
    app.version = engine_->state.release;
    app.localizedName = "Pro Tools";
    return app;
}

void SimulatedProTools::openNewSession(const NewSession& session) {
    std::lock_guard lock(engine_->mutex);
    engine_->openFresh(session);
}

void SimulatedProTools::addSessionFile(const NewSession& session, std::vector<Track> tracks, std::vector<Clip> clips) {
    std::lock_guard lock(engine_->mutex);
    const fs::path file = session.folder / (session.name + ".ptx");
    if (!fs::exists(file)) writeSessionFile(file, session.name);
    engine_->state.savedSessions[file.string()] = {session, std::move(tracks), std::move(clips), {}};
}

void SimulatedProTools::closeSessionNow() {
    std::lock_guard lock(engine_->mutex);
    if (engine_->state.open) engine_->onCloseSession(Json::object());
}

SimulatedProTools::Track SimulatedProTools::addTrack(Track track) {
    std::lock_guard lock(engine_->mutex);
    Engine& e = *engine_;
    if (track.id.empty()) track.id = e.newId("track");
    e.state.tracks.push_back(std::move(track));
    e.renumber();
    return e.state.tracks.back();
}

bool SimulatedProTools::moveTrack(const std::string& name, const std::optional<std::string>& before) {
    std::lock_guard lock(engine_->mutex);
    auto& tracks = engine_->state.tracks;
    const auto at = std::ranges::find(tracks, name, &Track::name);
    if (at == tracks.end()) return false;
    // The track and everything inside it, which follows it in the list.
    std::vector<std::string> inside{name};
    auto end = at + 1;
    while (end != tracks.end() && end->parentFolder && std::ranges::find(inside, *end->parentFolder) != inside.end())
        inside.push_back((end++)->name);
    if (before && std::ranges::find(inside, *before) != inside.end()) return false;
    if (before && std::ranges::find(tracks, *before, &Track::name) == tracks.end()) return false;
    std::vector<Track> moving(at, end);
    tracks.erase(at, end);
    const auto to = before ? std::ranges::find(tracks, *before, &Track::name) : tracks.end();
    tracks.insert(to, moving.begin(), moving.end());
    engine_->renumber();
    return true;
}

SimulatedProTools::Clip SimulatedProTools::addClip(Clip clip) {
    std::lock_guard lock(engine_->mutex);
    Engine& e = *engine_;
    if (clip.id.empty()) clip.id = e.newId("clip");
    if (clip.name.empty()) clip.name = clip.track.empty() ? clip.id : clip.track;
    e.state.clips.push_back(clip);
    return clip;
}

void SimulatedProTools::setSelection(int64_t in, int64_t out) {
    std::lock_guard lock(engine_->mutex);
    engine_->state.selectionIn = in;
    engine_->state.selectionOut = out;
}

void SimulatedProTools::setPalette(std::vector<uint32_t> palette) {
    std::lock_guard lock(engine_->mutex);
    engine_->state.palette = std::move(palette);
}

void SimulatedProTools::setMixSources(std::vector<MixSource> sources, MixSource main) {
    std::lock_guard lock(engine_->mutex);
    engine_->state.mixSources = std::move(sources);
    engine_->state.mainOutput = std::move(main);
}

void SimulatedProTools::failNext(int64_t command, std::string type, std::string message, int times) {
    std::lock_guard lock(engine_->mutex);
    for (int i = 0; i < times; ++i) engine_->queued[command].push_back(Answer::failure(type, message));
}

void SimulatedProTools::busyFor(int64_t command, int times, int64_t status) {
    std::lock_guard lock(engine_->mutex);
    for (int i = 0; i < times; ++i) engine_->queued[command].push_back(Answer::busy(status));
}

void SimulatedProTools::setHold(int64_t command, Hold hold) {
    std::lock_guard lock(engine_->mutex);
    if (hold) engine_->holds[command] = std::move(hold);
    else engine_->holds.erase(command);
}

void SimulatedProTools::setHandler(int64_t command, Handler handler) {
    std::lock_guard lock(engine_->mutex);
    if (handler) engine_->handlers[command] = std::move(handler);
    else engine_->handlers.erase(command);
}

SimulatedProTools::State SimulatedProTools::state() const {
    std::lock_guard lock(engine_->mutex);
    return engine_->state;
}

void SimulatedProTools::edit(const std::function<void(State&)>& change) {
    std::lock_guard lock(engine_->mutex);
    change(engine_->state);
    for (Track& t : engine_->state.tracks)
        if (t.id.empty()) t.id = engine_->newId("track");
    engine_->renumber();
}

std::vector<SimulatedProTools::Request> SimulatedProTools::requests() const {
    std::lock_guard lock(engine_->mutex);
    return engine_->state.requests;
}

std::vector<int64_t> SimulatedProTools::commandLog() const {
    std::lock_guard lock(engine_->mutex);
    std::vector<int64_t> out;
    for (const Request& r : engine_->state.requests) out.push_back(r.command);
    return out;
}

void SimulatedProTools::clearRequests() {
    std::lock_guard lock(engine_->mutex);
    engine_->state.requests.clear();
}

}  // namespace tavrel::platform
