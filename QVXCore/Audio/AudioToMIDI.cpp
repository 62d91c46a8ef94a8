#include "QVXCore/Audio/AudioToMIDI.h"

#include "Engine/v2m.h"
#include "Platform/Audio/AudioFile.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Audio/MIDIFileWriter.h"
#include "QVXCore/Audio/MonoLine.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"

#include <sys/stat.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include <fmt/format.h>

namespace tavrel::AudioToMIDI {

namespace fs = std::filesystem;

namespace {

constexpr int32_t errorLength = 512;
constexpr double readLimitSeconds = 300;

struct EngineState {
    std::mutex lock;
    enum class Runtime { untried, loaded, failed } runtime = Runtime::untried;
    std::string reason;
    Engine engine = Engine::real();
};

EngineState& state() {
    static EngineState shared;
    return shared;
}

// The engine's functions, copied so a call never holds the lock.
Engine currentEngine() {
    std::lock_guard guard(state().lock);
    return state().engine;
}

// The buffer up to its first zero byte, invalid UTF-8 replaced.
std::string bufferText(const char* buffer, std::size_t size) {
    const std::size_t length = strnlen(buffer, size);
    std::string text;
    icu::UnicodeString::fromUTF8(icu::StringPiece(buffer, static_cast<int32_t>(length))).toUTF8String(text);
    return text;
}

bool fileExists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::vector<Note> notesOf(const v2mNote* array, uint64_t count) {
    std::vector<Note> notes;
    notes.reserve(static_cast<std::size_t>(count));
    for (uint64_t i = 0; i < count; ++i)
        notes.push_back({array[i].start, array[i].end, array[i].pitch, array[i].velocity, false});
    return notes;
}

struct EngineRun {
    int32_t status = 0;
    v2mNote* notes = nullptr;
    uint64_t count = 0;
    double tempo = 0;
    int32_t bars = 0;
    char error[errorLength] = {};
};

void runDrums(const Engine& engine, const fs::path& resources, const std::optional<std::string>& model,
              const std::vector<float>& samples, int sampleRate, std::optional<double> tempo, bool wholeBars,
              bool gate, EngineRun& run) {
    const std::string folder = (resources / "Models" / "drums").string();
    run.status = engine.transcribeDrums(folder.c_str(), model ? model->c_str() : nullptr, samples.data(),
                                        samples.size(), sampleRate, wholeBars ? 1 : 0, tempo.value_or(0.0),
                                        gate ? 1 : 0, &run.notes, &run.count, &run.tempo, &run.bars, run.error,
                                        errorLength);
}

// One engine call; the engine was loaded, so there is a resources folder.
void runEngine(const Engine& engine, const std::vector<float>& samples, int sampleRate, Mode mode,
               std::optional<double> tempo, bool wholeBars, bool gate, const std::optional<MelodicPlan>& plan,
               EngineRun& run) {
    const fs::path resources = resourcesFolder().value_or(fs::path());
    if (mode == Mode::drums) {
        runDrums(engine, resources, preferredDrumModel(), samples, sampleRate, tempo, wholeBars, gate, run);
        return;
    }
    const std::string model = (resources / "Models" / "basic_pitch" / "nmp.onnx").string();
    const int32_t minFrames = plan && plan->minNoteFrames ? *plan->minNoteFrames : 0;
    const double frameThreshold = plan && plan->frameThreshold ? *plan->frameThreshold : 0.0;
    run.status = engine.transcribeMelodic(model.c_str(), samples.data(), samples.size(), sampleRate, gate ? 1 : 0,
                                          minFrames, 0.0, frameThreshold, &run.notes, &run.count, run.error,
                                          errorLength);
}

// Seconds since 1970 of the file's content change, and its size; 0 for
// what cannot be read.
std::string fileKey(const fs::path& file) {
    struct stat info{};
    int64_t size = 0, seconds = 0;
    if (::stat(file.c_str(), &info) == 0) {
        size = static_cast<int64_t>(info.st_size);
        seconds = static_cast<int64_t>(info.st_mtim.tv_sec);
    }
    return fmt::format("{}{}-{}", file.string(), size, seconds);
}

}  // namespace

std::string_view rawValue(Mode mode) { return mode == Mode::drums ? "drums" : "melodic"; }

std::optional<Mode> modeFromRawValue(std::string_view raw) {
    if (raw == "melodic") return Mode::melodic;
    if (raw == "drums") return Mode::drums;
    return std::nullopt;
}

const std::vector<Mode>& allModes() {
    static const std::vector<Mode> modes = {Mode::melodic, Mode::drums};
    return modes;
}

void to_json(Json::Value& json, Mode mode) { json = std::string(rawValue(mode)); }

void from_json(const Json::Value& json, Mode& mode) {
    auto found = modeFromRawValue(json.get<std::string>());
    if (!found) throw Json::Value::type_error::create(302, "not a transcription mode", &json);
    mode = *found;
}

void to_json(Json::Value& json, const Note& note) {
    json = Json::Value::object();
    json["onset"] = note.onset;
    json["offset"] = note.offset;
    json["pitch"] = note.pitch;
    json["velocity"] = note.velocity;
    json["glide"] = note.glide;
}

void from_json(const Json::Value& json, Note& note) {
    note.onset = json.at("onset").get<double>();
    note.offset = json.at("offset").get<double>();
    note.pitch = json.at("pitch").get<int>();
    note.velocity = json.at("velocity").get<int>();
    note.glide = json.at("glide").get<bool>();
}

Failure Failure::notInstalled(std::string reason) {
    const std::string message = "MIDI detection is not installed in this build (" + reason + ").";
    return Failure(Kind::notInstalled, std::move(reason), message);
}

Failure Failure::engine(std::string reason) {
    const std::string message = "The MIDI could not be made: " + reason;
    return Failure(Kind::engine, std::move(reason), message);
}

Failure Failure::unreadable() { return Failure(Kind::unreadable, "", "The sound could not be read."); }

Engine Engine::real() {
    Engine engine;
    engine.loadRuntime = v2mLoadRuntime;
    engine.transcribeMelodic = v2mTranscribeMelodic;
    engine.transcribeDrums = v2mTranscribeDrums;
    engine.free = v2mFree;
    return engine;
}

void setEngineForTests(Engine engine) {
    std::lock_guard guard(state().lock);
    state().engine = std::move(engine);
    state().runtime = EngineState::Runtime::untried;
    state().reason.clear();
}

void resetForTests() { setEngineForTests(Engine::real()); }

std::optional<fs::path> resourcesFolder() {
    if (const char* value = std::getenv("QVX_A2M_RESOURCES")) return fs::path(value);
    return Places::resources();
}

std::optional<MonoAudio> readMono(const fs::path& file, double limitSeconds) {
    auto audio = platform::AudioFile::open(file);
    if (!audio) return std::nullopt;
    const double rate = audio->sampleRate();
    const double wanted = std::min(rate * limitSeconds, static_cast<double>(audio->length()));
    if (!(wanted >= 1) || wanted > static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::nullopt;
    const auto frames = static_cast<int64_t>(wanted);
    auto buffer = audio->makeBuffer(frames);
    if (!buffer) return std::nullopt;
    // Decoders may hand over less than asked; read until the count or the end.
    auto chunk = audio->makeBuffer(std::min<int64_t>(frames, 1 << 16));
    if (!chunk) return std::nullopt;
    const int channels = audio->channels();
    int64_t done = 0;
    while (done < frames) {
        auto got = audio->read(*chunk, std::min<int64_t>(chunk->capacity(), frames - done));
        if (!got || *got == 0) break;
        for (int c = 0; c < channels; ++c) std::copy_n(chunk->channel(c), *got, buffer->channel(c) + done);
        done += *got;
    }
    if (done == 0) return std::nullopt;
    MonoAudio mono;
    mono.samples.assign(static_cast<std::size_t>(done), 0.0f);
    for (int c = 0; c < channels; ++c)
        for (int64_t i = 0; i < done; ++i) mono.samples[static_cast<std::size_t>(i)] += buffer->channel(c)[i];
    if (channels > 1) {
        const float scale = 1.0f / static_cast<float>(channels);
        for (float& sample : mono.samples) sample *= scale;
    }
    mono.sampleRate = static_cast<int>(std::lround(rate));
    return mono;
}

Mode modeForRole(TrackRole role) { return role.family() == TrackRole::Family::drums ? Mode::drums : Mode::melodic; }

std::optional<fs::path> runtimeLibrary() {
    auto resources = resourcesFolder();
    if (!resources) return std::nullopt;
    return *resources / "Frameworks" / "libonnxruntime.so.1";
}

fs::path outputFolder() {
    fs::path folder;
    if (const char* value = std::getenv("QVX_A2M_OUTPUT"))
        folder = fs::path(value);
    else
        folder = Places::music() / "Tavrel" / "MIDI";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

std::optional<Failure> loadEngine(Mode mode) {
    EngineState& shared = state();
    std::lock_guard guard(shared.lock);
    if (shared.runtime == EngineState::Runtime::untried) {
        auto library = runtimeLibrary();
        if (!library || !fileExists(*library)) {
            shared.runtime = EngineState::Runtime::failed;
            shared.reason = "no ONNX Runtime";
        } else {
            char error[errorLength] = {};
            if (shared.engine.loadRuntime(library->c_str(), error, errorLength) == 1) {
                shared.runtime = EngineState::Runtime::loaded;
            } else {
                shared.runtime = EngineState::Runtime::failed;
                shared.reason = bufferText(error, sizeof error);
            }
        }
    }
    if (shared.runtime == EngineState::Runtime::failed) return Failure::notInstalled(shared.reason);
    // Only the model of the mode asked for must be there, so melodic works
    // in a build that ships no drum model.
    auto resources = resourcesFolder();
    const fs::path model = mode == Mode::melodic ? fs::path("Models/basic_pitch/nmp.onnx")
                                                 : fs::path("Models/drums/drums_tcn_v1.onnx");
    if (!resources || !fileExists(*resources / model)) return Failure::notInstalled("a model is missing");
    return std::nullopt;
}

std::optional<std::string> preferredDrumModel() {
    auto resources = resourcesFolder();
    if (!resources || !fileExists(*resources / "Models" / "drums" / "drums_tcn_v3.onnx")) return std::nullopt;
    return std::string("drums_tcn_v3");
}

std::optional<std::vector<Note>> drumModel(const std::vector<float>& samples, int sampleRate,
                                           std::optional<double> tempo, bool wholeBars, bool gate) {
    auto resources = resourcesFolder();
    if (!resources || !fileExists(*resources / "Models" / "drums" / "drums_tcn_v2b.onnx")) return std::nullopt;
    const Engine engine = currentEngine();
    EngineRun run;
    runDrums(engine, *resources, std::string("drums_tcn_v2b"), samples, sampleRate, tempo, wholeBars, gate, run);
    std::optional<std::vector<Note>> hits;
    if (run.status == 1 && run.notes != nullptr) hits = notesOf(run.notes, run.count);
    engine.free(run.notes);
    return hits;
}

std::vector<Note> mergeDrums(const std::vector<Note>& main, const std::vector<Note>& second) {
    std::vector<double> claps;
    for (const Note& hit : second)
        if (hit.pitch == 39) claps.push_back(hit.onset);
    std::vector<Note> merged;
    for (const Note& hit : main)
        if (hit.pitch != 36) merged.push_back(hit);
    for (const Note& hit : second)
        if (hit.pitch == 36) merged.push_back(hit);
    for (Note& hit : merged) {
        if (hit.pitch != 38) continue;
        for (double clap : claps)
            if (std::abs(hit.onset - clap) <= 0.03) {
                hit.pitch = 39;
                break;
            }
    }
    std::stable_sort(merged.begin(), merged.end(), [](const Note& a, const Note& b) {
        return a.onset != b.onset ? a.onset < b.onset : a.pitch < b.pitch;
    });
    return merged;
}

std::expected<Transcription, Failure> transcribe(const std::vector<float>& samples, int sampleRate, Mode mode,
                                                 std::optional<double> tempo, bool wholeBars, bool gate,
                                                 const std::optional<MelodicPlan>& plan) {
    if (auto failure = loadEngine(mode)) return std::unexpected(*failure);
    const Engine engine = currentEngine();
    EngineRun run;
    runEngine(engine, samples, sampleRate, mode, tempo, wholeBars, gate, plan, run);
    if (run.status != 1 || run.notes == nullptr) {
        engine.free(run.notes);
        return std::unexpected(Failure::engine(bufferText(run.error, sizeof run.error)));
    }
    Transcription result;
    result.notes = notesOf(run.notes, run.count);
    engine.free(run.notes);
    if (run.tempo > 0) result.tempo = run.tempo;
    if (run.bars > 0) result.bars = run.bars;

    if (mode == Mode::drums) {
        if (!preferredDrumModel())
            if (auto second = drumModel(samples, sampleRate, tempo, wholeBars, gate); second && !second->empty())
                result.notes = mergeDrums(result.notes, *second);
        return result;
    }
    if (!plan) return result;
    if (plan->ghostRatio) result.notes = dropGhosts(result.notes, *plan->ghostRatio);
    if (plan->monophonic) result.notes = makeMonophonic(result.notes);
    if (plan->alignChords && tempo) result.notes = alignChordOnsets(result.notes, 2, *tempo, 0.3, 0.03);
    if (plan->monoLine) {
        if (auto track = MonoLine::pitches(samples, sampleRate)) {
            const auto levels = MonoLine::levels(samples, sampleRate);
            const auto lineNotes = MonoLine::line(track->pitches, track->confidences, levels, result.notes);
            result.notes = MonoLine::glides(lineNotes, track->pitches, levels);
        }
    }
    return result;
}

std::string fileName(std::string_view displayName, Mode mode, std::string_view key) {
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char byte : key) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    }
    hash %= 16777215ULL;
    std::string name(displayName);
    std::replace(name.begin(), name.end(), '/', '-');
    std::replace(name.begin(), name.end(), ':', '-');
    return fmt::format("{} ({}) {:X}.mid", name, mode == Mode::drums ? "drums" : "midi", hash);
}

std::expected<Result, Failure> convert(const fs::path& file, std::string_view displayName, Mode mode,
                                       std::optional<int> tempo, TrackRole role, bool snap) {
    const std::string key = fileKey(file);
    const fs::path output = outputFolder() / fileName(displayName, mode, key);

    const auto started = platform::clock().monotonicNow();
    auto audio = readMono(file, readLimitSeconds);
    if (!audio) return std::unexpected(Failure::unreadable());

    const std::optional<double> givenTempo = tempo ? std::optional<double>(*tempo) : std::nullopt;
    std::optional<MelodicPlan> plan;
    if (mode == Mode::melodic) plan = planForRole(role, givenTempo);

    auto transcription = transcribe(audio->samples, audio->sampleRate, mode, givenTempo, true, true, plan);
    if (!transcription) return std::unexpected(transcription.error());

    Result result;
    result.mode = mode;
    result.bpm = givenTempo ? *givenTempo : transcription->tempo.value_or(120.0);
    result.bars = transcription->bars;
    result.midiURL = output;
    result.seconds = std::chrono::duration<double>(platform::clock().monotonicNow() - started).count();
    result.notes = transcription->notes;
    result.unsnapped = transcription->notes;
    result.snapped = false;
    return writeMIDI(result, snap && tempo.has_value());
}

std::expected<Result, Failure> writeMIDI(const Result& result, bool snap) {
    Result written = result;
    written.snapped = snap;
    written.notes = snap ? snapToGrid(result.unsnapped, result.bpm, result.mode == Mode::drums ? 48 : 4, 1.0)
                         : result.unsnapped;
    const std::string bytes = MIDIFileWriter::write(written.notes, result.mode == Mode::drums, result.bpm);
    if (!Files::writeAtomically(written.midiURL, bytes))
        return std::unexpected(Failure::engine("could not write the MIDI file"));
    return written;
}

}  // namespace tavrel::AudioToMIDI
