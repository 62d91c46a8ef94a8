#include "QVXCore/Audio/SelectedAudio.h"

#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Live/AbletonBridge.h"
#include "QVXCore/ProTools/ProTools.h"
#include "QVXCore/ProTools/ProToolsMusic.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <system_error>

#include <unistd.h>

namespace tavrel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view logicNotReady = "Logic is not ready yet: its export of the selection is being measured.";
constexpr std::string_view liveSilent =
    "Live did not answer. Turn on Tavrel under Live's Settings \u203A Tempo & MIDI \u203A Control Surface.";
constexpr std::string_view noSession = "Pro Tools has no session open.";
constexpr int64_t chunkFrames = 65536;
constexpr double edge = 0.0005;  // seconds that still count as the file's start or end
constexpr double liveIOTimeout = 5;
constexpr double liveTurnTimeout = 3;
constexpr double exportWait = 120;

std::optional<double> number(const Json::Value& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    const double value = it->get<double>();
    return std::isfinite(value) ? std::optional(value) : std::nullopt;
}

bool isTrue(const Json::Value& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

std::optional<std::string> text(const Json::Value& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    auto value = it->get<std::string>();
    return value.empty() ? std::nullopt : std::optional(std::move(value));
}

[[noreturn]] void audioFailure(const platform::AudioError& error) { throw std::runtime_error(error.message); }

// The part's name in its folder: no "/" or ":" from the clip's name.
std::string partName(std::string name) {
    std::ranges::replace(name, '/', '-');
    std::ranges::replace(name, ':', '-');
    return name + ".wav";
}

// A hidden name beside the output that no other writer picks.
fs::path besideName(const fs::path& output) {
    static std::atomic<unsigned> counter{0};
    return output.parent_path() /
           fmt::format(".{}.{}-{}.part", output.filename().string(), ::getpid(), counter.fetch_add(1));
}

}  // namespace

SelectedAudio::Problem SelectedAudio::Problem::unreadable(std::string reason) {
    std::string message = "Its audio could not be read: " + reason;
    return Problem(Kind::unreadable, std::move(reason), message);
}
SelectedAudio::Problem SelectedAudio::Problem::daw(std::string sentence) {
    const std::string message = sentence;
    return Problem(Kind::daw, std::move(sentence), message);
}
SelectedAudio::Problem SelectedAudio::Problem::nothingSelected() {
    return Problem(Kind::nothingSelected, {}, "Nothing is selected. Click an audio clip or region first.");
}
SelectedAudio::Problem SelectedAudio::Problem::notAudio() {
    return Problem(Kind::notAudio, {}, "The selected clip is MIDI already.");
}
SelectedAudio::Problem SelectedAudio::Problem::noFile() {
    return Problem(Kind::noFile, {}, "The selected clip has no audio file.");
}

std::string_view rawValue(SelectedAudio::DAW daw) {
    switch (daw) {
    case SelectedAudio::DAW::logic: return "Logic";
    case SelectedAudio::DAW::live: return "Live";
    case SelectedAudio::DAW::proTools: return "Pro Tools";
    }
    return "Logic";
}

std::optional<SelectedAudio::DAW> selectedAudioDAWFromRawValue(std::string_view raw) {
    for (const auto daw : {SelectedAudio::DAW::logic, SelectedAudio::DAW::live, SelectedAudio::DAW::proTools})
        if (rawValue(daw) == raw) return daw;
    return std::nullopt;
}

std::vector<SelectedAudio::DAW> SelectedAudio::runningDAWs() {
    std::set<std::string> identifiers;
    for (const auto& application : platform::workspace().runningApplications())
        if (application.bundleIdentifier) identifiers.insert(*application.bundleIdentifier);
    std::vector<DAW> running;
    if (std::ranges::any_of(identifiers, [](const std::string& id) { return id.starts_with("com.ableton.live"); }))
        running.push_back(DAW::live);
    if (identifiers.contains("com.avid.ProTools")) running.push_back(DAW::proTools);
    return running;
}

std::expected<SelectedAudio, SelectedAudio::Problem> SelectedAudio::fromLiveClip(const std::optional<Json::Value>& clip) {
    if (!clip || !clip->is_object()) return std::unexpected(Problem::nothingSelected());
    if (!isTrue(*clip, "is_audio")) return std::unexpected(Problem::notAudio());
    const auto path = text(*clip, "file_path");
    auto start = number(*clip, "start");
    auto end = number(*clip, "end");
    if (!path || !start || !end || !(*end > *start)) return std::unexpected(Problem::noFile());

    const auto rate = number(*clip, "sample_rate");
    const auto length = number(*clip, "sample_length");
    // Markers past the file's own length (with room to spare) are samples.
    if (rate && *rate > 0 && length && *length > 0 && *end > *length / *rate * 1.05) {
        *start /= *rate;
        *end /= *rate;
    }
    std::optional<double> bpm = number(*clip, "tempo");
    if (const auto beats = number(*clip, "beats"); isTrue(*clip, "warping") && beats && *beats > 0)
        bpm = *beats * 60 / (*end - *start);

    SelectedAudio selection;
    selection.daw = DAW::live;
    selection.name = text(*clip, "name").value_or(fs::path(*path).stem().string());
    selection.file = *path;
    selection.start = std::max(0.0, *start);
    selection.end = *end;
    selection.bpm = bpm;
    return selection;
}

fs::path SelectedAudio::writePart(const SelectedAudio& selection, const fs::path& folder) {
    auto source = platform::AudioFile::open(selection.file);
    if (!source) audioFailure(source.error());
    const double rate = source->sampleRate();
    const double duration = rate > 0 ? static_cast<double>(source->length()) / rate : 0;
    const double e = std::min(duration, selection.end.value_or(duration));
    const double s = selection.start;
    if (!(s < e)) throw Problem::unreadable("the part is empty");
    if (s <= edge && e >= duration - edge) return selection.file;

    const auto first = static_cast<int64_t>(std::floor(rate * s));
    int64_t remaining = static_cast<int64_t>(std::floor((e - s) * rate));
    auto buffer = source->makeBuffer(chunkFrames);
    if (!buffer) throw Problem::unreadable("no memory");
    if (auto sought = source->seek(first); !sought) audioFailure(sought.error());

    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw std::system_error(error, "The folder for the part could not be made");
    const fs::path output = folder / partName(selection.name);
    // Written beside the name and moved onto it once whole: a file of that
    // name (the selection's own, even) stays until the part replaces it.
    const fs::path partial = besideName(output);
    const auto discard = [&] {
        std::error_code ignored;
        fs::remove(partial, ignored);
    };

    platform::AudioFormat format;
    format.fileType = platform::AudioFileType::wav;
    format.sampleRate = rate;
    format.channels = source->channels();
    format.bitDepth = 32;
    format.isFloat = true;
    auto writer = platform::AudioFileWriter::create(partial, format);
    if (!writer) {
        discard();
        audioFailure(writer.error());
    }
    while (remaining > 0) {
        const auto read = source->read(*buffer, std::min(remaining, chunkFrames));
        if (!read) {
            discard();
            audioFailure(read.error());
        }
        if (*read == 0) break;
        if (auto written = writer->write(*buffer); !written) {
            discard();
            audioFailure(written.error());
        }
        remaining -= *read;
    }
    if (auto closed = writer->close(); !closed) {
        discard();
        audioFailure(closed.error());
    }
    fs::rename(partial, output, error);
    if (error) {
        discard();
        throw std::system_error(error, "The part could not be put in place");
    }
    return output;
}

namespace SelectionAudioReader {

Result read(SelectedAudio::DAW daw, const fs::path& folder) {
    switch (daw) {
    case SelectedAudio::DAW::logic: return std::unexpected(SelectedAudio::Problem::daw(std::string(logicNotReady)));
    case SelectedAudio::DAW::live: return readLive();
    case SelectedAudio::DAW::proTools: return readProTools(folder);
    }
    return std::unexpected(SelectedAudio::Problem::daw(std::string(logicNotReady)));
}

Result readLive() { return readLive(AbletonBridge::directory()); }

Result readLive(const fs::path& bridgeFolder) {
    const auto failed = [](const AbletonBridge::Failure& failure) -> Result {
        if (failure.kind == AbletonBridge::Failure::Case::live)
            return std::unexpected(SelectedAudio::Problem::daw(failure.text));
        return std::unexpected(SelectedAudio::Problem::daw(std::string(liveSilent)));
    };
    try {
        auto bridge = AbletonBridge::connect(bridgeFolder, liveIOTimeout, liveTurnTimeout);
        if (!bridge) return failed(bridge.error());
        auto clip = (*bridge)->selectedClip();
        if (!clip) return failed(clip.error());
        auto selection = SelectedAudio::fromLiveClip(*clip);
        if (!selection) return std::unexpected(selection.error());
        return std::vector<SelectedAudio>{std::move(*selection)};
    } catch (const std::exception&) {
        return std::unexpected(SelectedAudio::Problem::daw(std::string(liveSilent)));
    }
}

Result readProTools(const fs::path& folder, std::uint16_t port) {
    const auto failed = [](const PTSLClient::Failure& failure) -> Result {
        return std::unexpected(SelectedAudio::Problem::daw(failure.description()));
    };
    try {
        auto made = ProTools::make(std::make_shared<PTSLClient>("127.0.0.1", port));
        if (!made) return failed(made.error());
        auto& session = **made;
        const auto path = session.sessionPath();
        if (!path) return failed(path.error());
        if (!*path) return std::unexpected(SelectedAudio::Problem::daw(std::string(noSession)));
        const auto span = session.timelineSelection();
        if (!span) return failed(span.error());
        if (!*span) return std::unexpected(SelectedAudio::Problem::nothingSelected());
        const auto bpm = ProToolsMusic::tempo(**path);
        const auto files = session.exportClipsAsFiles(folder, exportWait);
        if (!files) return failed(files.error());
        if (files->empty()) return std::unexpected(SelectedAudio::Problem::nothingSelected());
        std::vector<SelectedAudio> selections;
        for (const auto& file : *files) {
            SelectedAudio selection;
            selection.daw = SelectedAudio::DAW::proTools;
            selection.name = file.stem().string();
            selection.file = file;
            selection.bpm = bpm;
            selections.push_back(std::move(selection));
        }
        return selections;
    } catch (const std::exception& error) {
        return std::unexpected(SelectedAudio::Problem::daw(fmt::format("Pro Tools: {}", error.what())));
    }
}

}  // namespace SelectionAudioReader
}  // namespace tavrel
