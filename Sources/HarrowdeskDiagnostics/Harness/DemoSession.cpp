#include "Sources/HarrowdeskDiagnostics/Harness/DemoSession.h"

#include "QVXCore/Naming/TrackColors.h"

#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

#include <ctime>

namespace tavrel::app {

namespace {

struct Row {
    const char* name;
    bool folder;
    uint32_t colour;
};

// In list order; track numbers from 1.
constexpr Row demoTracks[] = {
    {"OS_ICE_kick_loaded", false, 0xE8B53C},
    {"Audio 3_bip.12", false, 0x3E7BD9},
    {"DS_S2OT_bass_808_perfect_bip", false, 0x8E5BD6},
    {"MO_TENNY_hihat_tight", false, 0xE8B53C},
    {"Drums", true, 0xE8B53C},
    {"DIRTY_AUDIO_drum_loop_ride_hihat_150", false, 0xE8B53C},
    {"Audio 11", false, 0xD84F8E},
    {"pad_warm_C#m", false, 0x4FB36A},
    {"Vox Lead", false, 0xD84F8E},
    {"BGV stack L", false, 0xD84F8E},
    {"FX riser 01", false, 0x3AB0C4},
    {"Inst 4", false, 0x4FB36A},
    {"snare_crack_v2", false, 0xE8B53C},
    {"perc_shaker_loop", false, 0xE8B53C},
    {"Sampler", false, 0x4FB36A},
    {"clap_909", false, 0xE8B53C},
};
constexpr int folderTrack = 5;
constexpr int folderMember = 6;
bool hasRegions(int number) { return number != 5 && number != 15; }

struct Heard {
    int track;
    const char* role;
    double confidence;
    double centroid;
    double peak;
};

// In the order they are added.
constexpr Heard demoHeard[] = {
    {1, "kick", 0.93, 95, -2.5},          {2, "snare", 0.84, 1900, -6.0},
    {3, "bass_808", 0.90, 68, -3.5},      {4, "hat", 0.88, 7800, -15.0},
    {6, "drums", 0.74, 4300, -9.0},       {7, "vocal_lead", 0.80, 1350, -8.0},
    {9, "vocal_lead", 0.86, 1600, -7.0},  {10, "vocal_backing", 0.70, 1800, -14.0},
    {11, "fx", 0.66, 3100, -11.0},        {12, "keys", 0.71, 880, -11.0},
    {14, "percussion", 0.77, 6100, -16.0}, {13, "clap", 0.62, 2300, -5.0},
    {16, "clap", 0.90, 2600, -8.0},
};

// 21 September 2026, 18:30 in the computer's calendar; the reference date
// when the calendar cannot form it.
platform::WallTime demoNow() {
    std::tm parts{};
    parts.tm_year = 2026 - 1900;
    parts.tm_mon = 8;
    parts.tm_mday = 21;
    parts.tm_hour = 18;
    parts.tm_min = 30;
    parts.tm_isdst = -1;
    const std::time_t time = std::mktime(&parts);
    if (time == static_cast<std::time_t>(-1)) return Json::fromReferenceSeconds(0);
    return std::chrono::system_clock::from_time_t(time);
}

}  // namespace

namespace DemoSession {

SessionScan scan() {
    std::vector<LiveTrack> tracks;
    int number = 0;
    for (const auto& row : demoTracks) {
        ++number;
        LiveTrack track(number, row.name, row.folder, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        track.color = static_cast<int>(row.colour);
        if (number == folderMember) track.parentFolder = folderTrack;
        tracks.push_back(std::move(track));
    }
    SessionScan read(std::move(tracks), 16, std::string(name), std::filesystem::path(projectPath), {}, std::nullopt,
                     true, 1.2, {}, std::nullopt);
    read.foldersOpened = {folderTrack};
    read.foldersRestored = true;
    for (int n = 1; n <= number; ++n)
        if (hasRegions(n)) read.tracksWithRegions.insert(n);
    return read;
}

std::map<int, AudioAnalysis> analyses() {
    std::map<int, AudioAnalysis> heard;
    for (const auto& entry : demoHeard) {
        const auto role = TrackRole::fromRawValue(entry.role);
        if (!role) {
            heard.erase(entry.track);
            continue;
        }
        AudioAnalysis analysis;
        analysis.role = *role;
        analysis.confidence = entry.confidence;
        analysis.evidence = {std::string("heard ") + entry.role};
        analysis.spectralCentroidHz = entry.centroid;
        analysis.peakDb = entry.peak;
        heard.insert_or_assign(entry.track, analysis);
    }
    return heard;
}

ProjectSummary summary() {
    return ProjectSummary(projectPath, name, demoNow(), 16, tempo, std::string(key), std::nullopt, std::nullopt,
                          std::nullopt, DAWKind::logic);
}

platform::StudioSession forSimulator() {
    platform::StudioSession session;
    session.projectName = name;
    session.tempo = tempo;
    session.key = key;
    // Logic's own palette, so the colours a tidy gives read back as given.
    for (int colour : TrackColors::table(DAWKind::logic)) session.colourPalette.push_back(uint32_t(colour));
    int number = 0;
    for (const auto& row : demoTracks) {
        ++number;
        platform::StudioSession::Track track;
        track.name = row.name;
        track.folder = row.folder;
        track.colour = row.colour;
        if (number == folderMember) track.parent = folderTrack;
        track.regions = hasRegions(number);
        session.tracks.push_back(std::move(track));
    }
    return session;
}

platform::StudioSession midnightDriveForSimulator() {
    static const std::pair<const char*, std::vector<const char*>> folders[] = {
        {"DRUMS", {"Kick In", "Kick Out", "Snare Top", "Snare Bottom", "HH", "OH L", "OH R", "Room Mono"}},
        {"PERC", {"Shaker_loop_120bpm_final_v3", "Tamb", "Conga Hi"}},
        {"808 BUS", {"808 main", "Sub layer"}},
        {"KEYS", {"Rhodes DI", "Rhodes Amp", "Juno Pad wide", "Strings 1st violin section"}},
        {"GUITARS", {"Gtr L Clean", "Gtr R Clean", "Gtr Lead Solo take 4"}},
        {"LEAD VOX", {"Lead Vox Verse", "Lead Vox Chorus", "Lead Dbl"}},
        {"BGV", {"BGV Hi 1", "BGV Hi 2", "BGV Lo 1", "BGV Lo 2", "Adlibs"}},
        {"FX", {"Riser 8 bars", "Impact", "Reverse Cymbal"}},
    };
    static const char* const loose[] = {"Audio 14", "Inst 7", "vox_comp_FINAL_FINAL_2_bounced_from_other_session"};
    platform::StudioSession session;
    session.projectName = "midnight drive";
    session.tempo = 92;
    session.key = "F minor";
    auto add = [&](const char* name, bool folder, std::optional<uint32_t> colour, std::optional<int> parent) {
        platform::StudioSession::Track track;
        track.name = name;
        track.folder = folder;
        track.colour = colour;
        track.parent = parent;
        track.regions = !folder;
        session.tracks.push_back(std::move(track));
    };
    for (const auto& [folder, children] : folders) {
        add(folder, true, 0x808080, std::nullopt);
        const int number = static_cast<int>(session.tracks.size());
        for (const auto* child : children) add(child, false, 0x5A8FD8, number);
    }
    for (const auto* name : loose) add(name, false, std::nullopt, std::nullopt);
    return session;
}

platform::StudioSession liveForSimulator() {
    struct Row {
        const char* name;
        bool audio;
        int colour;  // Live's palette index
        std::vector<std::string> clips;
    };
    static const Row drums[] = {
        {"Kick", false, 2, {"Kick 1", "Kick 2"}},
        {"Snare", true, 3, {"snare_tight_04"}},
        {"Clap", true, 3, {"Clap Layer"}},
        {"HH closed", false, 4, {"Hats 16th"}},
        {"Perc Loop", true, 5, {"perc_loop_124bpm"}},
    };
    static const Row rest[] = {
        {"808", false, 14, {"808 Verse", "808 Hook"}},
        {"Sub", false, 15, {"Sub"}},
        {"Rhodes", false, 24, {"Rhodes Chords"}},
        {"Pad wide", false, 26, {"Pad A"}},
        {"Pluck", false, 27, {"pluck arp"}},
        {"Lead Synth", false, 28, {"Lead Hook"}},
        {"Gtr DI", true, 10, {"gtr_take3"}},
        {"Vox Lead", true, 40, {"Vox Verse", "Vox Hook"}},
        {"Vox Dbl", true, 41, {"vox dbl comp"}},
        {"Adlibs", true, 42, {"adlib_03"}},
        {"Vocal Chop", true, 43, {"chop 2"}},
        {"Riser", true, 50, {"Riser 8 bars"}},
        {"Impact", true, 51, {}},
        {"Audio 19", true, 0, {}},
    };
    platform::StudioSession session;
    session.projectName = name;
    session.tempo = tempo;
    session.key = key;
    auto add = [&](const Row& row, std::optional<int> parent) {
        platform::StudioSession::Track track;
        track.name = row.name;
        track.audio = row.audio;
        track.colourIndex = row.colour;
        track.parent = parent;
        track.clips = row.clips;
        track.regions = !row.clips.empty();
        session.tracks.push_back(std::move(track));
    };
    platform::StudioSession::Track group;
    group.name = "Drums";
    group.folder = true;
    group.colourIndex = 2;
    session.tracks.push_back(group);
    for (const auto& row : drums) add(row, 1);
    for (const auto& row : rest) add(row, std::nullopt);
    return session;
}

}  // namespace DemoSession

void stageDemoSession(ScanViewModel& model) {
    model.stage(DemoSession::scan(), DemoSession::analyses(), DemoSession::summary(), {}, DAWKind::logic);
}

}  // namespace tavrel::app
