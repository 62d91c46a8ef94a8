#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrel {

// The scripting commands we send. The raw value is the command id on the
// wire; the case order is that of allCases, not of the ids.
class PTSLCommand {
public:
    enum Case : int32_t {
        createSession = 0,
        openSession = 1,
        importAudio = 2,
        getTrackList = 3,
        renameTargetTrack = 8,
        exportClipsAsFiles = 10,
        hostReadyCheck = 13,
        closeSession = 17,
        saveSession = 18,
        exportMix = 28,
        exportSessionInfoAsText = 30,
        getSessionSampleRate = 35,
        getSessionName = 42,
        getSessionLength = 45,
        getSessionPath = 43,
        getPTSLVersion = 55,
        getTimelineSelection = 82,
        registerConnection = 70,
        createNewTracks = 72,
        selectTracksByName = 73,
        setTrackMuteState = 85,
        setTrackSoloState = 86,
        setTrackSoloSafeState = 87,
        setTrackHiddenState = 92,
        setTrackInactiveState = 93,
        setTrackOpenState = 96,
        undo = 104,
        getTimeAsType = 118,
        importAudioToClipList = 123,
        spotClipsByID = 124,
        getTrackControlInfo = 148,
        setTrackControlBreakpoints = 150,
        getExportMixSourceList = 128,
        bounceTrack = 134,
        setTrackColor = 153,
        getColorPalette = 156,
    };
    static constexpr std::size_t count = 36;

    // How long a call may take: quick at most 30 s, slow at most 120 s,
    // render as long as the caller allows.
    enum class Wait { quick, slow, render };

    constexpr PTSLCommand(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }

    int32_t rawValue() const { return case_; }
    static std::optional<PTSLCommand> fromRawValue(int64_t id);
    // The case name, as failure sentences show it.
    std::string_view name() const;
    Wait wait() const;
    // The requested limit (30 s when none), capped by the wait class.
    double timeout(std::optional<double> requested) const;
    // Only read-only questions are asked again while Pro Tools is busy.
    bool resends() const;
    // Oldest Pro Tools release (YYYYMM) that has the command.
    int minimumRelease() const;
    static const std::array<PTSLCommand, count>& allCases();

private:
    Case case_;
};

}  // namespace tavrel
