#include "Platform/SimulatedProTools/SimulatedProToolsEngine.h"

#include <fmt/format.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>

namespace tavrel::platform {

namespace fs = std::filesystem;
using simpt::CommandError;
using Json = simpt::Json;

namespace {

constexpr int64_t blockFrames = 16'384;

struct FileFormat {
    int container = SF_FORMAT_WAV;
    int sample = SF_FORMAT_PCM_24;
    std::string extension = ".wav";
};

FileFormat fileFormat(std::string_view fileType, std::string_view bitDepth) {
    FileFormat f;
    if (fileType.ends_with("AIFF")) f.container = SF_FORMAT_AIFF, f.extension = ".aif";
    else if (!fileType.ends_with("WAV")) simpt::invalid(fmt::format("\"{}\" is not a file type.", fileType));
    if (bitDepth.ends_with("16")) f.sample = SF_FORMAT_PCM_16;
    else if (bitDepth.ends_with("24")) f.sample = SF_FORMAT_PCM_24;
    else if (bitDepth.ends_with("32Float")) f.sample = SF_FORMAT_FLOAT;
    else simpt::invalid(fmt::format("\"{}\" is not a bit depth.", bitDepth));
    return f;
}

[[noreturn]] void fileError(std::string message) {
    throw CommandError{std::string(SimulatedProTools::fileErrorType), std::move(message)};
}

// A tone sounding over stretches of the timeline.
struct Voice {
    double level = 0;
    double hz = 440;
    std::vector<std::pair<int64_t, int64_t>> spans;  // [start, end) in samples
};

// Fills interleaved frames for timeline positions from..from+count.
void render(const std::vector<Voice>& voices, int rate, int channels, int64_t from, int64_t count, float* out) {
    for (int64_t i = 0; i < count; ++i) {
        const int64_t t = from + i;
        double sum = 0;
        for (const Voice& v : voices) {
            for (const auto& [start, end] : v.spans) {
                if (t >= start && t < end) {
                    sum += v.level * std::sin(2 * std::numbers::pi * v.hz * static_cast<double>(t) / rate);
                    break;
                }
            }
        }
        const float sample = static_cast<float>(std::clamp(sum, -1.0, 1.0));
        for (int c = 0; c < channels; ++c) out[i * channels + c] = sample;
    }
}

// Writes a file beside its final name and moves it there when complete.
void writeAudio(const fs::path& path, const FileFormat& format, int fileRate, int channels, int64_t from,
                int64_t frames, int timelineRate, const std::vector<Voice>& voices) {
    fs::create_directories(path.parent_path());
    const fs::path temporary = path.parent_path() / ("." + path.filename().string() + ".simpt");
    SF_INFO info{};
    info.samplerate = fileRate;
    info.channels = channels;
    info.format = format.container | format.sample;
    SNDFILE* file = sf_open(temporary.c_str(), SFM_WRITE, &info);
    if (!file) fileError(fmt::format("Could not write {}.", path.string()));
    std::vector<float> block(static_cast<std::size_t>(blockFrames * channels));
    bool ok = true;
    for (int64_t done = 0; done < frames && ok; done += blockFrames) {
        const int64_t n = std::min(blockFrames, frames - done);
        render(voices, timelineRate, channels, from + done, n, block.data());
        ok = sf_writef_float(file, block.data(), n) == n;
    }
    sf_close(file);
    if (!ok) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        fileError(fmt::format("Could not write {}.", path.string()));
    }
    fs::rename(temporary, path);
}

struct AudioFacts {
    int64_t frames = 0;
    int rate = 0;
    int channels = 0;
    double peak = 0;
};

AudioFacts readFacts(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) fileError(fmt::format("Could not read the audio file {}.", path));
    AudioFacts facts{info.frames, info.samplerate, info.channels, 0};
    std::vector<float> block(static_cast<std::size_t>(blockFrames * std::max(1, info.channels)));
    while (true) {
        const sf_count_t n = sf_readf_float(file, block.data(), blockFrames);
        if (n <= 0) break;
        for (sf_count_t i = 0; i < n * info.channels; ++i)
            facts.peak = std::max(facts.peak, static_cast<double>(std::fabs(block[static_cast<std::size_t>(i)])));
    }
    sf_close(file);
    return facts;
}

// Copies the file into the destination folder unless it is already there.
std::string place(const std::string& source, const std::optional<std::string>& destination) {
    if (!destination || destination->empty()) return source;
    const fs::path target = fs::path(*destination) / fs::path(source).filename();
    fs::create_directories(target.parent_path());
    if (!fs::exists(target)) fs::copy_file(source, target);
    return target.string();
}

int64_t sampleLocation(const Json& location) {
    const auto value = location.contains("location") ? simpt::wholeNumber(location["location"]) : std::nullopt;
    if (!value) simpt::invalid("A location is not a sample position.");
    return *value;
}

}  // namespace

// MARK: Imports and clips

Json SimulatedProTools::Engine::onImportAudio(const Json& body) {
    requireSession();
    const std::string type = simpt::text(body, "import_type");
    if (type == "Session" || type == "IType_Session") {
        // Importing session data brings nothing the simulator models.
        simpt::text(body, "session_path");
        return nullptr;
    }
    if (type != "Audio" && type != "IType_Audio") simpt::invalid(fmt::format("\"{}\" is not an import type.", type));
    const Json& data = simpt::object(body, "audio_data");
    const auto files = simpt::texts(data, "file_list");
    const auto destinationPath = simpt::optionalText(data, "destination_path");
    const std::string destination = simpt::optionalText(data, "destination").value_or("MD_NewTrack");
    const std::string location = simpt::optionalText(data, "location").value_or("ML_SessionStart");
    int64_t position = 0;
    if (location == "ML_Spot") {
        const Json& where = simpt::object(data, "location_data");
        const auto value = simpt::wholeNumber(where.value("location_value", Json()));
        if (!value) simpt::invalid("\"location_value\" is not a sample position.");
        position = *value;
    } else if (location != "ML_SessionStart") {
        simpt::invalid(fmt::format("\"{}\" is not an import location.", location));
    }
    if (destination != "MD_NewTrack" && destination != "MD_ClipList")
        simpt::invalid(fmt::format("\"{}\" is not an import destination.", destination));

    // Every file is read before the session changes.
    std::vector<AudioFacts> facts;
    for (const std::string& file : files) facts.push_back(readFacts(file));
    // New tracks go after the selected track (the last one selected) and
    // into its folder; a selected open folder takes them as its first
    // tracks, a closed one has them after its contents. Nothing selected:
    // at the end.
    std::size_t at = state.tracks.size();
    std::optional<std::string> parent;
    const auto selected =
        std::find_if(state.tracks.rbegin(), state.tracks.rend(), [](const Track& t) { return t.selected; });
    if (selected != state.tracks.rend()) {
        const Track& s = *selected;
        at = static_cast<std::size_t>(&s - state.tracks.data()) + 1;
        parent = s.parentFolder;
        const bool folder = s.type.find("Folder") != std::string::npos;
        if (folder && s.open) parent = s.name;
        const auto inside = [&](const Track& t) {
            const Track* up = &t;
            for (int depth = 0; up && up->parentFolder && depth < 64; ++depth) {
                if (*up->parentFolder == s.name) return true;
                up = state.track(*up->parentFolder);
            }
            return false;
        };
        if (folder && !s.open)
            while (at < state.tracks.size() && inside(state.tracks[at])) ++at;
    }

    rememberForUndo();
    int64_t room = destination == "MD_NewTrack" ? audioTracksLeft() : std::numeric_limits<int64_t>::max();
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Past the edition's limit a file brings nothing in, silently.
        if (room-- <= 0) continue;
        const std::string stored = place(files[i], destinationPath);
        const std::string stem = fs::path(files[i]).stem().string();
        const int64_t length = facts[i].rate > 0 ? std::llround(static_cast<double>(facts[i].frames) * state.sampleRate / facts[i].rate) : 0;
        Clip clip{newId("clip"), stem, "", position, position + length, false, facts[i].peak, stored};
        if (destination == "MD_NewTrack") {
            Track track;
            track.name = uniqueTrackName(importedTrackName(stem, i + 1));
            track.format = facts[i].channels == 1 ? "TF_Mono" : "TF_Stereo";
            track.id = newId("track");
            track.parentFolder = parent;
            clip.track = track.name;
            state.tracks.insert(state.tracks.begin() + static_cast<std::ptrdiff_t>(at++), std::move(track));
        }
        state.clips.push_back(std::move(clip));
    }
    renumber();
    return nullptr;
}

Json SimulatedProTools::Engine::onImportToClipList(const Json& body) {
    requireSession();
    const auto files = simpt::texts(body, "file_list");
    const auto destinationPath = simpt::optionalText(body, "destination_path");
    std::vector<AudioFacts> facts;
    for (const std::string& file : files) facts.push_back(readFacts(file));
    Json list = Json::array();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string stored = place(files[i], destinationPath);
        const int64_t length = facts[i].rate > 0 ? std::llround(static_cast<double>(facts[i].frames) * state.sampleRate / facts[i].rate) : 0;
        Clip clip{newId("clip"), fs::path(files[i]).stem().string(), "", 0, length, false, facts[i].peak, stored};
        list.push_back({{"original_input_path", files[i]},
                        {"destination_file_list", Json::array({{{"file_path", stored}, {"clip_id_list", {clip.id}}}})}});
        state.clips.push_back(std::move(clip));
    }
    return Json{{"file_list", std::move(list)}};
}

Json SimulatedProTools::Engine::onSpotClips(const Json& body) {
    requireSession();
    const auto ids = simpt::texts(body, "src_clips");
    const std::string trackName = simpt::text(body, "dst_track_name");
    const Json& where = simpt::object(body, "dst_location_data");
    int64_t position = 0;
    if (where.contains("location") && where["location"].is_object()) position = sampleLocation(where["location"]);
    else if (const auto value = simpt::wholeNumber(where.value("location_value", Json()))) position = *value;
    else simpt::invalid("\"dst_location_data\" holds no sample position.");
    trackNamed(trackName);

    std::vector<Clip> sources;
    for (const std::string& id : ids) {
        const auto it = std::find_if(state.clips.begin(), state.clips.end(), [&](const Clip& c) { return c.id == id; });
        if (it == state.clips.end()) simpt::invalid(fmt::format("No clip has the id {}.", id));
        sources.push_back(*it);
    }
    rememberForUndo();
    for (Clip clip : sources) {
        const int64_t length = clip.end - clip.start;
        clip.id = newId("clip");
        clip.track = trackName;
        clip.start = position;
        clip.end = position + length;
        position = clip.end;
        state.clips.push_back(std::move(clip));
    }
    return nullptr;
}

// MARK: Exports

Json SimulatedProTools::Engine::onMixSourceList(const Json& body) {
    requireSession();
    const std::string type = simpt::text(body, "type");
    if (type != "Output" && type != "PhysicalOut" && type != "Bus")
        simpt::invalid(fmt::format("\"{}\" is not a mix source type.", type));
    Json names = Json::array();
    std::vector<MixSource> all = state.mixSources;
    if (std::find(all.begin(), all.end(), state.mainOutput) == all.end()) all.insert(all.begin(), state.mainOutput);
    for (const MixSource& s : all)
        if (s.type == type) names.push_back(s.name);
    return Json{{"source_list", std::move(names)}};
}

namespace {

struct Render {
    FileFormat format;
    int fileRate = 0;
    bool multipleMono = false;
};

Render renderSettings(const Json& body, const std::string& fileType, int sessionRate) {
    const Json& audio = simpt::object(body, "audio_info");
    Render r;
    r.format = fileFormat(fileType, simpt::text(audio, "bit_depth"));
    const std::string rate = simpt::text(audio, "sample_rate");
    if (rate == "SR_None") r.fileRate = sessionRate;
    else if (const auto hz = simpt::rateOfWord(rate)) r.fileRate = *hz;
    else simpt::invalid(fmt::format("\"{}\" is not a sample rate.", rate));
    const std::string layout = simpt::optionalText(audio, "export_format").value_or("EF_Interleaved");
    if (layout != "EF_Interleaved" && layout != "EF_MultipleMono")
        simpt::invalid(fmt::format("\"{}\" is not an export format.", layout));
    r.multipleMono = layout == "EF_MultipleMono";
    if (body.contains("location_info")) {
        const std::string destination =
            simpt::optionalText(simpt::object(body, "location_info"), "file_destination").value_or("EM_FD_SessionFolder");
        if (destination != "EM_FD_SessionFolder") simpt::invalid("Only the session folder is simulated as a destination.");
    }
    return r;
}

}  // namespace

Json SimulatedProTools::Engine::onExportMix(const Json& body) {
    requireSession();
    const std::string name = simpt::text(body, "file_name");
    if (name.empty() || name.find('/') != std::string::npos) simpt::invalid("The file name cannot be used.");
    const Render settings = renderSettings(body, simpt::text(body, "file_type"), state.sampleRate);
    if (!body.contains("mix_source_list") || !body["mix_source_list"].is_array() || body["mix_source_list"].empty())
        simpt::invalid("\"mix_source_list\" names no source.");
    bool main = false;
    for (const Json& entry : body["mix_source_list"]) {
        const MixSource source{simpt::text(entry, "source_type"), simpt::text(entry, "name")};
        const bool known = source == state.mainOutput ||
                           std::find(state.mixSources.begin(), state.mixSources.end(), source) != state.mixSources.end();
        if (!known) simpt::invalid(std::string(mixSourceNotFoundMessage));
        main = main || source == state.mainOutput;
    }

    int64_t from = 0, to = sessionLength();
    if (state.selectionIn < state.selectionOut) from = state.selectionIn, to = state.selectionOut;
    if (body.contains("start_time") || body.contains("end_time")) {
        const int64_t start = sampleLocation(simpt::object(body, "start_time"));
        const int64_t end = sampleLocation(simpt::object(body, "end_time"));
        if (start < 0 || end <= start) simpt::invalid("The bounce range is empty.");
        if (!state.bounceIgnoresRange) from = start, to = end;
    }

    // Who is heard: folders pass their mute, solo and inactive state down;
    // a bus passes its mute and inactive state to what feeds it.
    const auto chain = [&](const Track& t, auto test) {
        for (const Track* at = &t; at; at = at->parentFolder ? state.track(*at->parentFolder) : nullptr)
            if (test(*at)) return true;
        return false;
    };
    const auto silencedOnTheWay = [&](const Track& t) {
        std::vector<const Track*> seen;
        for (const Track* at = &t; at && std::find(seen.begin(), seen.end(), at) == seen.end();
             at = at->output ? state.track(*at->output) : nullptr) {
            seen.push_back(at);
            if (chain(*at, [](const Track& x) { return x.muted || x.inactive; })) return true;
        }
        return false;
    };
    const bool anySolo = std::any_of(state.tracks.begin(), state.tracks.end(), [](const Track& t) { return t.soloed; });
    std::vector<Voice> voices;
    if (main) {
        for (const Track& t : state.tracks) {
            if (silencedOnTheWay(t)) continue;
            if (anySolo && !t.soloSafe && !chain(t, [](const Track& x) { return x.soloed; })) continue;
            if (t.sound.wholeSession) {
                voices.push_back({t.sound.level, t.sound.toneHz, {{0, sessionLength()}}});
                continue;
            }
            for (const Clip& c : state.clips)
                if (c.track == t.name && !c.muted)
                    voices.push_back({c.level.value_or(t.sound.level), t.sound.toneHz, {{c.start, c.end}}});
        }
    }

    const fs::path folder = state.folder / "Bounced Files";
    const int64_t frames = to - from;
    const auto write = [&](const std::string& fileName, int channels) {
        const fs::path path = folder / (fileName + settings.format.extension);
        writeAudio(path, settings.format, settings.fileRate, channels, from, frames, state.sampleRate, voices);
        state.written.push_back({exportMix, path, frames, settings.fileRate, channels});
    };
    if (settings.multipleMono) {
        write(name + ".L", 1);
        write(name + ".R", 1);
    } else {
        write(name, 2);
    }
    return nullptr;
}

Json SimulatedProTools::Engine::onBounceTrack(const Json& body) {
    requireSession();
    const std::string id = simpt::text(body, "src_track_id");
    const std::string prefix = simpt::optionalText(body, "file_name_prefix").value_or("");
    const Render settings = renderSettings(body, simpt::text(body, "file_type"), state.sampleRate);
    const auto it = std::find_if(state.tracks.begin(), state.tracks.end(), [&](const Track& t) { return t.id == id; });
    if (it == state.tracks.end()) simpt::invalid(fmt::format("No track has the id {}.", id));
    const Track& track = *it;
    if (track.inactive) simpt::invalid(fmt::format("Track \"{}\" is inactive.", track.name));

    std::vector<Voice> voices;
    if (track.sound.wholeSession) voices.push_back({track.sound.level, track.sound.toneHz, {{0, sessionLength()}}});
    for (const Clip& c : state.clips)
        if (c.track == track.name && !c.muted)
            voices.push_back({c.level.value_or(track.sound.level), track.sound.toneHz, {{c.start, c.end}}});
    // A bus carries the unmuted, active tracks that feed it.
    for (const Track& feeder : state.tracks) {
        if (feeder.output != track.name || feeder.muted || feeder.inactive) continue;
        for (const Clip& c : state.clips)
            if (c.track == feeder.name && !c.muted)
                voices.push_back({c.level.value_or(feeder.sound.level), feeder.sound.toneHz, {{c.start, c.end}}});
    }
    int64_t from = 0, to = sessionLength();
    if (state.selectionIn < state.selectionOut) from = state.selectionIn, to = state.selectionOut;

    const fs::path folder = state.folder / "Bounced Files";
    const int channels = track.format == "TF_Mono" ? 1 : 2;
    Json paths = Json::array();
    const auto write = [&](const std::string& fileName, int fileChannels) {
        const fs::path path = folder / (fileName + settings.format.extension);
        writeAudio(path, settings.format, settings.fileRate, fileChannels, from, to - from, state.sampleRate, voices);
        state.written.push_back({bounceTrack, path, to - from, settings.fileRate, fileChannels});
        paths.push_back(path.string());
    };
    if (settings.multipleMono && channels == 2) {
        write(prefix + track.name + ".L", 1);
        write(prefix + track.name + ".R", 1);
    } else {
        write(prefix + track.name, channels);
    }
    if (!state.bounceTrackListsFiles) return Json::object();
    return Json{{"file_paths", std::move(paths)}};
}

Json SimulatedProTools::Engine::onExportClips(const Json& body) {
    requireSession();
    const std::string folder = simpt::text(body, "file_path");
    const FileFormat format = fileFormat(simpt::optionalText(body, "file_type").value_or("EFType_WAV"),
                                         simpt::optionalText(body, "bit_depth").value_or("BDepth_24"));
    // Selected clips: those of selected tracks that meet the timeline selection.
    std::set<std::string> used;
    for (const auto& entry : fs::directory_iterator(folder)) used.insert(entry.path().stem().string());
    for (const Clip& c : state.clips) {
        const Track* t = c.track.empty() ? nullptr : state.track(c.track);
        if (!t || !t->selected || c.muted) continue;
        const int64_t from = std::max(c.start, state.selectionIn), to = std::min(c.end, state.selectionOut);
        if (from >= to) continue;
        std::string name = c.name;
        for (int n = 2; used.contains(name); ++n) name = fmt::format("{} {}", c.name, n);
        used.insert(name);
        const fs::path path = fs::path(folder) / (name + format.extension);
        const std::vector<Voice> voices{{c.level.value_or(t->sound.level), t->sound.toneHz, {{c.start, c.end}}}};
        const int channels = t->format == "TF_Mono" ? 1 : 2;
        writeAudio(path, format, state.sampleRate, channels, from, to - from, state.sampleRate, voices);
        state.written.push_back({exportClipsAsFiles, path, to - from, state.sampleRate, channels});
    }
    return nullptr;
}

}  // namespace tavrel::platform
