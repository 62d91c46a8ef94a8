#pragma once

#include "QVXCore/Audio/MusicAnalysis.h"
#include "QVXCore/Audio/MusicAnalysisTempo.h"
#include "QVXCore/Naming/TrackRole.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {

// A whole session's tempo, key and tuning, heard from its tracks' audio.
struct SessionMusic {
    // One track to listen to.
    struct Track {
        int number = 0;
        std::filesystem::path file;
        TrackRole role = TrackRole::unknown;
    };
    // The track whose own key is clearest.
    struct Clearest {
        int number = 0;
        MusicAnalysis::Key key;
        bool operator==(const Clearest&) const = default;
    };

    std::optional<MusicAnalysis::Tempo> tempo;  // strength: the heaviest track's weight
    std::optional<MusicAnalysis::Key> key;      // fromModel when the key model gave it
    std::vector<int> tuned;                     // pitch-corrected vocal tracks, in track order
    std::optional<MusicAnalysis::Key> tunedKey;  // of the notes the tuned tracks sing
    bool keyFromMIDI = false;                   // set by callers that read the key from MIDI notes
    std::vector<std::string> tuners;            // tuner plug-ins named in the project data
    std::optional<Clearest> clearest;

    bool operator==(const SessionMusic&) const = default;

    // Listens to every track once: drums vote hardest for the tempo, tonal
    // tracks make the key, vocals are tested for pitch correction and the
    // project's data is searched for tuners. Slow; never raises.
    static SessionMusic analyze(const std::vector<Track>& tracks, const std::optional<std::filesystem::path>& project,
                                bool estimateTempo);

    // The session's tempo from each track's tempo and family: drum tracks
    // weigh double, the heaviest group of tempos within 1.5 bpm wins and the
    // strength is the heaviest single weight. None without a group of weight.
    static std::optional<MusicAnalysis::Tempo> sessionTempo(
        const std::vector<std::pair<MusicAnalysis::Tempo, TrackRole::Family>>& heard);

    // The tuners named in the first alternative's "ProjectData"; empty on
    // any failure.
    static std::vector<std::string> projectTuners(const std::filesystem::path& project);
    // The tuner names found in the bytes as UTF-8, UTF-16LE or UTF-16BE, in
    // table order, each once. "Auto-Tune" followed by " Vocal" does not count.
    static std::vector<std::string> findTuners(std::string_view data);

    static constexpr double chromaMarginFloor = 0.1;
    static constexpr double modelMarginFloor = 0.5;
    static bool isClear(const MusicAnalysis::Key& key);

    // Whether the key model takes part: read from QVX_KEY_METHOD ("chroma"
    // turns it off) on first use, changeable at any time. Atomic, since
    // analyses read it on their own threads.
    static bool useKeyModel();
    static void setUseKeyModel(bool on);
    // Every tonal track's chroma counts with weight 1 instead of its clarity.
    static bool plainChroma();
    static void setPlainChroma(bool on);
    // Forgets both switches, so the environment is read again (tests).
    static void resetSwitchesForTests();
};

}  // namespace tavrel
