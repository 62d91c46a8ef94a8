#pragma once

#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/Support/Json.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct v2mNote;

namespace tavrel::AudioToMIDI {

// Which kind of transcription: pitched notes or General MIDI drum hits.
// Stored as the raw values "melodic" and "drums".
enum class Mode { melodic, drums };
std::string_view rawValue(Mode mode);
std::optional<Mode> modeFromRawValue(std::string_view raw);
const std::vector<Mode>& allModes();

// One note or drum hit; times in seconds from the start of the file.
struct Note {
    double onset = 0;
    double offset = 0;
    int pitch = 0;
    int velocity = 0;
    bool glide = false;  // reached by a slide from the note before

    bool operator==(const Note&) const = default;
};

// How melodic notes are cleaned for a track role.
struct MelodicPlan {
    std::optional<double> frameThreshold;
    std::optional<int> minNoteFrames;
    std::optional<double> ghostRatio;
    bool monophonic = false;
    bool monoLine = false;
    bool alignChords = false;

    bool operator==(const MelodicPlan&) const = default;
};

// Mono samples and the file's rate (whole Hz).
struct MonoAudio {
    std::vector<float> samples;
    int sampleRate = 0;
};

// QVX_A2M_RESOURCES when set (whether or not it exists), else the
// application's resources folder; none when neither. Nothing is checked.
std::optional<std::filesystem::path> resourcesFolder();

// Up to `limitSeconds` of the file, mixed to mono by the mean of its
// channels; none when it cannot be opened or no frame can be decoded.
std::optional<MonoAudio> readMono(const std::filesystem::path& file, double limitSeconds);

// A finished conversion.
struct Result {
    Mode mode = Mode::melodic;
    std::vector<Note> notes;  // as written (snapped when `snapped`)
    double bpm = 120;
    std::optional<int> bars;
    std::filesystem::path midiURL;
    double seconds = 0;
    std::vector<Note> unsnapped;  // every re-write starts from these
    bool snapped = false;

    bool operator==(const Result&) const = default;
};

// The driver's error; what() is the sentence shown.
class Failure : public std::runtime_error {
public:
    enum class Kind { notInstalled, engine, unreadable };

    static Failure notInstalled(std::string reason);
    static Failure engine(std::string reason);
    static Failure unreadable();

    Kind kind() const { return kind_; }
    const std::string& reason() const { return reason_; }
    std::string message() const { return what(); }
    bool operator==(const Failure& other) const { return kind_ == other.kind_ && reason_ == other.reason_; }

private:
    Failure(Kind kind, std::string reason, const std::string& message)
        : std::runtime_error(message), kind_(kind), reason_(std::move(reason)) {}
    Kind kind_;
    std::string reason_;
};

// The engine's four plain functions. The driver calls the real engine
// unless a test puts a fake in its place.
struct Engine {
    std::function<int32_t(const char* path, char* error, int32_t errorLength)> loadRuntime;
    std::function<int32_t(const char* modelPath, const float* samples, uint64_t count, int32_t sampleRate,
                          int32_t gate, int32_t minNoteFrames, double onsetThreshold, double frameThreshold,
                          v2mNote** notes, uint64_t* noteCount, char* error, int32_t errorLength)>
        transcribeMelodic;
    std::function<int32_t(const char* modelsFolder, const char* modelName, const float* samples, uint64_t count,
                          int32_t sampleRate, int32_t wholeBars, double tempo, int32_t gate, v2mNote** hits,
                          uint64_t* hitCount, double* tempoOut, int32_t* barsOut, char* error, int32_t errorLength)>
        transcribeDrums;
    std::function<void(void* array)> free;

    static Engine real();
};
// Replaces the engine and forgets the runtime's state (tests).
void setEngineForTests(Engine engine);
// The real engine again, its state untried.
void resetForTests();

Mode modeForRole(TrackRole role);

// The runtime at <resources>/Frameworks/libonnxruntime.so.1; none without a
// resources folder.
std::optional<std::filesystem::path> runtimeLibrary();
// QVX_A2M_OUTPUT, else Music/"Tavrel/MIDI"; created when asked for.
std::filesystem::path outputFolder();

// Loads the runtime once per process (a failure is kept until restart) and
// checks that the model the mode needs is installed.
std::optional<Failure> loadEngine(Mode mode);

struct Transcription {
    std::vector<Note> notes;
    std::optional<double> tempo;
    std::optional<int> bars;
};
std::expected<Transcription, Failure> transcribe(const std::vector<float>& samples, int sampleRate, Mode mode,
                                                 std::optional<double> tempo, bool wholeBars, bool gate,
                                                 const std::optional<MelodicPlan>& plan);

std::expected<Result, Failure> convert(const std::filesystem::path& file, std::string_view displayName, Mode mode,
                                       std::optional<int> tempo, TrackRole role, bool snap);
// Writes the result's file again from its unsnapped notes.
std::expected<Result, Failure> writeMIDI(const Result& result, bool snap);

// "<display name> (midi|drums) <hash>.mid", the hash of the file's key
// (path, size, "-", modification seconds).
std::string fileName(std::string_view displayName, Mode mode, std::string_view key);
// "drums_tcn_v3" when installed.
std::optional<std::string> preferredDrumModel();
// The second drum model's hits; none when it is not installed or fails.
std::optional<std::vector<Note>> drumModel(const std::vector<float>& samples, int sampleRate,
                                           std::optional<double> tempo, bool wholeBars, bool gate);
// Kicks from the second model; snares within 30 ms of its claps become claps.
std::vector<Note> mergeDrums(const std::vector<Note>& main, const std::vector<Note>& second);

// Note clean-up, pure.
const std::vector<int>& ghostIntervals();
MelodicPlan planForRole(TrackRole role, std::optional<double> tempo);
std::vector<Note> dropGhosts(const std::vector<Note>& notes, double ratio);
std::vector<Note> makeMonophonic(const std::vector<Note>& notes);
std::vector<Note> alignChordOnsets(const std::vector<Note>& notes, int leastCount, double tempo, double windowBeats,
                                   double tolerance);
std::vector<Note> snapToGrid(const std::vector<Note>& notes, double tempo, int divisions, double strength);

}  // namespace tavrel::AudioToMIDI

namespace tavrel::AudioToMIDI {
// The five keys "onset", "offset", "pitch", "velocity", "glide", all required.
void to_json(Json::Value& json, const Note& note);
void from_json(const Json::Value& json, Note& note);
void to_json(Json::Value& json, Mode mode);
void from_json(const Json::Value& json, Mode& mode);
}  // namespace tavrel::AudioToMIDI
