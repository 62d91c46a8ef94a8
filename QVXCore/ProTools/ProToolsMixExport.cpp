#include "QVXCore/ProTools/ProToolsMixExport.h"

#include "Platform/Audio/AudioFile.h"
#include "QVXCore/DAW/ArrangementPicture.h"
#include "QVXCore/DAW/DAWNames.h"
#include "QVXCore/ProTools/ProTools.h"
#include "QVXCore/ProTools/ProToolsAudioFit.h"
#include "QVXCore/ProTools/ProToolsFileNames.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <system_error>

namespace tavrel {

namespace fs = std::filesystem;

namespace ProToolsMixExport {

const std::vector<std::string>& sourceTypes() {
    static const std::vector<std::string> types{"Output", "PhysicalOut", "Bus"};
    return types;
}

const std::vector<std::string>& commonOutputNames() {
    static const std::vector<std::string> names{
        "Output 1-2",   "Stereo Out", "Main Mix",   "Mix",         "Monitor",
        "Line 1-2",     "Built-In Output 1-2",      "MacBook Pro Speakers 1-2",
        "A 1-2",        "Speakers",   "Out 1-2",    "Main Out",    "Main",
        "Analog 1-2",   "Main Out L/R", "Main L/R", "Output L/R",  "Line Output L/R",
        "Monitor L/R",  "MON L/R",
    };
    return names;
}

const std::vector<ProToolsMixSource>& commonOutputs() {
    static const std::vector<ProToolsMixSource> outputs = [] {
        const auto& known = ProToolsMixSource::knownMainOutputs();
        std::vector<ProToolsMixSource> out;
        for (const auto& name : commonOutputNames())
            for (const auto& type : sourceTypes()) {
                ProToolsMixSource source{type, name};
                if (std::ranges::find(known, source) == known.end()) out.push_back(std::move(source));
            }
        return out;
    }();
    return outputs;
}

int sessionNameRank(std::string_view name) {
    static const std::vector<std::string_view> mainWords{"main", "mix",     "stereo", "master", "out 1-2",
                                                         "output 1-2", "mon", "speaker", "monitor"};
    static const std::vector<std::string_view> sideWords{"cue", "phone", "hp",   "click", "talk",
                                                         "aux", "send",  "fx",   "verb",  "delay"};
    const std::string lower = Text::lowercased(name);
    const auto holds = [&](std::string_view word) { return lower.find(word) != std::string::npos; };
    if (std::ranges::any_of(mainWords, holds)) return 0;
    if (std::ranges::any_of(sideWords, holds)) return 3;
    if (lower.starts_with("bus ")) return 2;
    return 1;
}

namespace {

// Names only, each once, at most twelve, "…" when more were left out.
std::string nameList(const std::vector<ProToolsMixSource>& sources) {
    std::vector<std::string> names;
    for (const auto& source : sources)
        if (std::ranges::find(names, source.name) == names.end()) names.push_back(source.name);
    constexpr std::size_t shown = 12;
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < shown; ++i) {
        if (i > 0) text += ", ";
        text += names[i];
    }
    if (names.size() > shown) text += "\u2026";
    return text;
}

}  // namespace

std::string noSourceMessage(const std::vector<ProToolsMixSource>& tried) {
    std::string message =
        "Pro Tools didn't recognise this session's main output. In Pro Tools, look at the Master Fader's output "
        "(or Setup \u203A I/O \u203A Output) and rename that output to \"Out 1-2\", then export again. ";
    if (!tried.empty()) message += "Tried: " + nameList(tried) + ".";
    return message;
}

RateFix rateFix(double fileRate, std::int64_t fileFrames, double requestedRate, double sessionRate,
                std::optional<std::int64_t> expectedSessionFrames) {
    // A file at another rate than asked was not written for the asked rate;
    // its frame count is its own.
    if (!(std::fabs(fileRate - requestedRate) <= 0.5)) return RateFix::keep;
    if (!expectedSessionFrames || *expectedSessionFrames <= 0 || !(sessionRate > 0)) return RateFix::unknown;
    const double unconverted = static_cast<double>(*expectedSessionFrames);
    const double converted = unconverted * requestedRate / sessionRate;
    const double frames = static_cast<double>(fileFrames);
    return std::fabs(frames - unconverted) < std::fabs(frames - converted) ? RateFix::trim : RateFix::keep;
}

}  // namespace ProToolsMixExport

namespace {

using Failure = PTSLClient::Failure;
using MixSource = ProToolsMixSource;

void appendOnce(std::vector<MixSource>& out, const MixSource& source) {
    if (std::ranges::find(out, source) == out.end()) out.push_back(source);
}

void appendAllTypes(std::vector<MixSource>& out, const std::string& name) {
    for (const auto& type : ProToolsMixExport::sourceTypes()) appendOnce(out, {type, name});
}

// The bounce's files: the folder's entries named base + ".", by name.
std::vector<fs::path> bounceFiles(const fs::path& folder, const std::string& base) {
    std::vector<std::string> names;
    for (auto& name : ProToolsAudioFit::folderEntries(folder))
        if (name.starts_with(base + ".")) names.push_back(std::move(name));
    std::ranges::sort(names);
    std::vector<fs::path> files;
    for (const auto& name : names) files.push_back(folder / name);
    return files;
}

void removeFiles(const std::vector<fs::path>& files) {
    for (const auto& file : files) {
        std::error_code ignored;
        fs::remove(file, ignored);
    }
}

Json::Value sampleLocation(std::int64_t samples) {
    return Json::Value{{"location", std::to_string(samples)}, {"time_type", "TLType_Samples"}};
}

std::optional<std::int64_t> wholeNumber(const Json::Value& answer, const char* key) {
    const auto it = answer.find(key);
    if (it == answer.end()) return std::nullopt;
    const auto text = PTTrack::textForm(*it);
    return text ? ProToolsSessionInfo::decimalInteger(*text) : std::nullopt;
}

// How many session frames the bounce covers: the asked stretch, else the
// timeline selection, else the whole session; none when Pro Tools does not
// say.
std::optional<std::int64_t> bouncedFrames(ProTools& pro, std::int64_t start, std::int64_t end, bool whole) {
    if (!whole) return end > start ? std::optional<std::int64_t>(end - start) : std::nullopt;
    auto selection = pro.timelineSelection();
    if (!selection) return std::nullopt;
    if (*selection) return (*selection)->end - (*selection)->start;
    auto length = pro.client()->call(PTSLCommand::getSessionLength, Json::Value::object(), 10.0);
    if (!length) return std::nullopt;
    return wholeNumber(*length, "session_length");
}

}  // namespace

// MARK: Sources

std::vector<ProTools::MixSource> ProTools::exportMixSources() {
    std::vector<MixSource> sources;
    if (client_->serverVersion <= 0 || !client_->release || *client_->release < 202506) return sources;
    for (const auto& type : ProToolsMixExport::sourceTypes()) {
        auto answer = client_->call(PTSLCommand::getExportMixSourceList, Json::Value{{"type", type}});
        if (!answer) continue;
        const auto list = answer->find("source_list");
        if (list == answer->end() || !list->is_array()) continue;
        if (!std::ranges::all_of(*list, [](const Json::Value& v) { return v.is_string(); })) continue;
        for (const auto& name : *list) sources.push_back({type, name.get<std::string>()});
    }
    return sources;
}

std::vector<ProTools::MixSource> ProTools::mixSourceCandidates(const std::vector<MixSource>& listed,
                                                               const std::optional<MixSource>& preferred,
                                                               const std::vector<std::string>& sessionFileNames) {
    std::vector<MixSource> out;
    if (preferred) appendOnce(out, *preferred);

    if (!listed.empty()) {
        std::set<std::string> knownNames;
        for (const auto& known : MixSource::knownMainOutputs()) knownNames.insert(Text::lowercased(known.name));
        static const std::vector<std::string_view> hints{"1-2", "main", "mix", "stereo", "master"};
        for (const auto& source : listed)
            if (knownNames.contains(Text::lowercased(source.name))) appendOnce(out, source);
        for (const auto& source : listed) {
            const std::string lower = Text::lowercased(source.name);
            if (std::ranges::any_of(hints, [&](std::string_view h) { return lower.find(h) != std::string::npos; }))
                appendOnce(out, source);
        }
        for (const auto& source : listed) appendOnce(out, source);
        return out;
    }

    for (const auto& known : MixSource::knownMainOutputs()) appendOnce(out, known);
    std::vector<std::pair<int, std::string>> ranked;
    for (const auto& name : sessionFileNames) ranked.emplace_back(ProToolsMixExport::sessionNameRank(name), name);
    std::ranges::stable_sort(ranked, {}, &std::pair<int, std::string>::first);
    for (const auto& [rank, name] : ranked)
        if (rank != 3) appendAllTypes(out, name);
    for (const auto& name : DAWNamesStore::load().proToolsMainOutputs()) appendAllTypes(out, name);
    for (const auto& source : ProToolsMixExport::commonOutputs()) appendOnce(out, source);
    for (const auto& [rank, name] : ranked)
        if (rank == 3) appendAllTypes(out, name);
    return out;
}

// MARK: Export

PTSLClient::Result<ProTools::Bounce> ProTools::exportMix(const std::string& name, const std::optional<MixSource>& source,
                                                         double timeout, const std::vector<MixSource>& preferred,
                                                         const BounceFormat& format, std::int64_t start,
                                                         std::int64_t end, bool whole) {
    auto path = sessionPath();
    if (!path) return std::unexpected(path.error());
    if (!*path) return std::unexpected(Failure::commandError("PT_NoOpenedSession", "No session is open."));
    const fs::path sessionFile(**path);
    const fs::path folder = sessionFile.parent_path() / "Bounced Files";
    const std::string base = ProToolsFileNames::freeBaseName(ProToolsFileNames::fileSafeName(name), folder);

    std::vector<MixSource> listed;
    std::vector<MixSource> candidates;
    if (source) {
        candidates.push_back(*source);
    } else {
        listed = exportMixSources();
        std::vector<std::string> outputNames;
        if (auto bytes = Files::read(sessionFile)) outputNames = ArrangementPicture::proToolsOutputNames(*bytes);
        for (const auto& p : preferred) appendOnce(candidates, p);
        for (const auto& c : mixSourceCandidates(listed, std::nullopt, outputNames)) appendOnce(candidates, c);
    }

    Json::Value audio{{"compression_type", "CT_PCM"},
                      {"export_format", format.exportFormatWord()},
                      {"bit_depth", format.bitDepth},
                      {"sample_rate", format.sampleRate},
                      {"delivery_format", "EM_DF_SingleFile"}};
    Json::Value body{{"file_name", base},
                     {"file_type", format.fileType},
                     {"audio_info", audio},
                     {"location_info", {{"file_destination", "EM_FD_SessionFolder"}, {"import_after_bounce", "TB_False"}}},
                     {"offline_bounce", "TB_True"}};
    if (!whole) {
        body["start_time"] = sampleLocation(start);
        body["end_time"] = sampleLocation(end);
    }

    // Asked once, and only when a file may need cutting to the asked rate.
    std::optional<std::optional<std::int64_t>> expectedFrames;

    std::optional<MixSource> firstSilent;
    for (const MixSource& candidate : candidates) {
        body["mix_source_list"] = Json::Value::array({{{"source_type", candidate.type}, {"name", candidate.name}}});
        auto answer = client_->call(PTSLCommand::exportMix, body, timeout);
        if (!answer) {
            const Failure& failure = answer.error();
            if (failure.kind == Failure::Kind::command && !source && isProToolsMixSourceFailure(failure.text)) continue;
            return std::unexpected(failure);
        }
        const std::vector<fs::path> files = bounceFiles(folder, base);

        if (const auto requested = format.sampleRateHz()) {
            auto sessionRate = sessionSampleRate();
            if (sessionRate && *sessionRate && *requested < **sessionRate - 0.5) {
                for (const fs::path& file : files) {
                    // Pro Tools may hand back the session's frame count at the
                    // asked rate; a file it already converted must not be cut.
                    auto fix = ProToolsMixExport::RateFix::trim;
                    if (auto audioFile = platform::AudioFile::open(file)) {
                        if (!expectedFrames) expectedFrames = bouncedFrames(*this, start, end, whole);
                        fix = ProToolsMixExport::rateFix(audioFile->sampleRate(), audioFile->length(), *requested,
                                                         **sessionRate, *expectedFrames);
                        if (fix == ProToolsMixExport::RateFix::unknown) {
                            // Without the bounced length, cut only what is silence.
                            const auto kept =
                                static_cast<std::int64_t>(std::round(static_cast<double>(audioFile->length()) *
                                                                     *requested / **sessionRate));
                            fix = ProToolsAudioFit::isSilent(*audioFile, kept, audioFile->length() - kept, 0.0001f)
                                      ? ProToolsMixExport::RateFix::trim
                                      : ProToolsMixExport::RateFix::keep;
                        }
                    }
                    if (fix != ProToolsMixExport::RateFix::trim) continue;
                    // A file that does not open fails here with the audio layer's sentence.
                    if (auto trimmed = trimAudioFile(file, *requested / **sessionRate); !trimmed)
                        return std::unexpected(trimmed.error());
                }
            }
        }

        if (source || MixSource::isListed(candidate.type, candidate.name, listed, std::nullopt) ||
            filesHaveSound(files))
            return Bounce{files, base, candidate, false};

        removeFiles(files);
        if (!firstSilent) firstSilent = candidate;
    }
    // Only silence came back: what is bounced may simply be silent (a track
    // with nothing on it), so the first guess Pro Tools took is the answer,
    // not a missing main output.
    if (firstSilent) return exportMix(name, *firstSilent, timeout, {}, format, start, end, whole);
    return std::unexpected(Failure::commandError("PT_NoMixSource", ProToolsMixExport::noSourceMessage(candidates)));
}

}  // namespace tavrel
