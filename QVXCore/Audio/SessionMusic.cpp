#include "QVXCore/Audio/SessionMusic.h"

#include "QVXCore/Audio/KeyModel.h"
#include "QVXCore/Audio/MusicAnalysisChroma.h"
#include "QVXCore/Audio/MusicAnalysisTuning.h"
#include "QVXCore/Support/Files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace tavrel {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 11> tunerTable{
    "Auto-Tune", "AutoTune", "Melodyne", "Pitch Correction", "Waves Tune", "Nectar",
    "Graillon",  "MAutoPitch", "Little AlterBoy", "LittleAlterBoy", "RePitch",
};

// -1 until the environment has been read.
std::atomic<int> keyModelSwitch{-1};
std::atomic<bool> plainChromaSwitch{false};

enum class Encoding { utf8, utf16le, utf16be };

// The names are ASCII, so each UTF-16 unit is the byte and a zero.
std::string encoded(std::string_view text, Encoding encoding) {
    if (encoding == Encoding::utf8) return std::string(text);
    std::string out;
    for (char c : text) {
        if (encoding == Encoding::utf16le) {
            out += c;
            out += '\0';
        } else {
            out += '\0';
            out += c;
        }
    }
    return out;
}

}  // namespace

bool SessionMusic::useKeyModel() {
    int state = keyModelSwitch.load();
    if (state < 0) {
        const char* method = std::getenv("QVX_KEY_METHOD");
        const int fromEnvironment = method != nullptr && std::string_view(method) == "chroma" ? 0 : 1;
        // A concurrent setUseKeyModel wins over the environment.
        keyModelSwitch.compare_exchange_strong(state, fromEnvironment);
        state = keyModelSwitch.load();
    }
    return state == 1;
}

void SessionMusic::setUseKeyModel(bool on) { keyModelSwitch.store(on ? 1 : 0); }
bool SessionMusic::plainChroma() { return plainChromaSwitch.load(); }
void SessionMusic::setPlainChroma(bool on) { plainChromaSwitch.store(on); }

void SessionMusic::resetSwitchesForTests() {
    keyModelSwitch.store(-1);
    plainChromaSwitch.store(false);
}

bool SessionMusic::isClear(const MusicAnalysis::Key& key) {
    return key.margin >= (key.fromModel ? modelMarginFloor : chromaMarginFloor);
}

std::vector<std::string> SessionMusic::findTuners(std::string_view data) {
    std::vector<std::string> found;
    for (std::string_view name : tunerTable) {
        const std::string_view exclusion = name == "Auto-Tune" ? " Vocal" : "";
        for (Encoding encoding : {Encoding::utf8, Encoding::utf16le, Encoding::utf16be}) {
            const std::string needle = encoded(name, encoding);
            const std::string excluded = encoded(exclusion, encoding);
            bool counts = false;
            for (std::size_t at = data.find(needle); at != std::string_view::npos;
                 at = data.find(needle, at + needle.size())) {
                const std::string_view after = data.substr(at + needle.size(), excluded.size());
                if (excluded.empty() || after != excluded) {
                    counts = true;
                    break;
                }
            }
            if (counts) {
                found.emplace_back(name);
                break;
            }
        }
    }
    return found;
}

std::vector<std::string> SessionMusic::projectTuners(const fs::path& project) {
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(project / "Alternatives", ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!name.starts_with(".")) names.push_back(std::move(name));
    }
    if (ec || names.empty()) return {};
    std::ranges::sort(names);
    auto data = Files::read(project / "Alternatives" / names.front() / "ProjectData");
    if (!data) return {};
    return findTuners(*data);
}

std::optional<MusicAnalysis::Tempo> SessionMusic::sessionTempo(
    const std::vector<std::pair<MusicAnalysis::Tempo, TrackRole::Family>>& heard) {
    if (heard.empty()) return std::nullopt;
    std::vector<std::pair<double, double>> candidates;
    for (const auto& [tempo, family] : heard)
        candidates.emplace_back(tempo.bpm, family == TrackRole::Family::drums ? 2 * tempo.strength : tempo.strength);
    auto bpm = MusicAnalysis::combineTempos(candidates);
    if (!bpm) return std::nullopt;
    double strongest = candidates.front().second;
    for (const auto& candidate : candidates) strongest = std::max(strongest, candidate.second);
    return MusicAnalysis::Tempo{*bpm, strongest};
}

SessionMusic SessionMusic::analyze(const std::vector<Track>& tracks, const std::optional<fs::path>& project,
                                   bool estimateTempo) {
    SessionMusic result;
    MusicAnalysis::Profile chromaSum{}, tunedNotes{};
    std::vector<std::pair<MusicAnalysis::Tempo, TrackRole::Family>> heardTempos;
    std::vector<float> mix;
    const bool withModel = useKeyModel() && KeyModel::isAvailable();
    const bool plain = plainChroma();

    for (const Track& track : tracks) {
        auto signal = MusicAnalysis::loadSignal(track.file, 120);
        if (!signal) continue;
        const TrackRole::Family family = track.role.family();
        if (estimateTempo) {
            if (auto heard = MusicAnalysis::tempo(*signal)) heardTempos.emplace_back(*heard, family);
        }
        if (family != TrackRole::Family::drums && family != TrackRole::Family::fx) {
            if (withModel) KeyModel::accumulate(mix, track.file, 120);
            if (auto chroma = MusicAnalysis::chroma(signal->samples, signal->rate)) {
                const double clarity = std::max(0.0, MusicAnalysis::keyClarity(*chroma));
                const double weight = plain ? 1.0 : clarity * clarity;
                for (std::size_t i = 0; i < 12; ++i) chromaSum[i] += weight * (*chroma)[i];
                if (auto own = MusicAnalysis::keyOfProfile(*chroma);
                    own && (!result.clearest || own->strength > result.clearest->key.strength))
                    result.clearest = Clearest{track.number, *own};
            }
        }
        if (family == TrackRole::Family::vocals) {
            const auto minute = static_cast<std::size_t>(std::max(0.0, std::trunc(signal->rate * 60)));
            std::vector<float> first(signal->samples.begin(),
                                     signal->samples.begin() +
                                         static_cast<std::ptrdiff_t>(std::min(minute, signal->samples.size())));
            if (auto tuning = MusicAnalysis::tuning(first, signal->rate); tuning && tuning->isTuned()) {
                result.tuned.push_back(track.number);
                for (std::size_t i = 0; i < 12; ++i) tunedNotes[i] += tuning->notes[i];
            }
        }
    }

    result.tempo = sessionTempo(heardTempos);
    result.key = MusicAnalysis::keyOfProfile(chromaSum);
    if (withModel) {
        if (auto scores = KeyModel::probabilities(KeyModel::trimTrailingZeros(std::move(mix))))
            if (auto heard = KeyModel::key(*scores)) {
                heard->fromModel = true;
                result.key = heard;
            }
    }
    if (!result.tuned.empty()) result.tunedKey = MusicAnalysis::keyOfProfile(tunedNotes);
    if (project) result.tuners = projectTuners(*project);
    return result;
}

}  // namespace tavrel
