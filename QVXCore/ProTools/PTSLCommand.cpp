#include "QVXCore/ProTools/PTSLCommand.h"

#include <algorithm>
#include <utility>

namespace tavrel {
namespace {

using W = PTSLCommand::Wait;

struct Row {
    PTSLCommand::Case command;
    std::string_view name;
    int release;
    W wait;
    bool resends;
};

constexpr std::array<Row, PTSLCommand::count> rows{{
    {PTSLCommand::createSession, "createSession", 202212, W::slow, false},
    {PTSLCommand::openSession, "openSession", 202212, W::slow, false},
    {PTSLCommand::importAudio, "importAudio", 202212, W::slow, false},
    {PTSLCommand::getTrackList, "getTrackList", 202212, W::quick, true},
    {PTSLCommand::renameTargetTrack, "renameTargetTrack", 202212, W::quick, false},
    {PTSLCommand::exportClipsAsFiles, "exportClipsAsFiles", 202212, W::render, false},
    {PTSLCommand::hostReadyCheck, "hostReadyCheck", 202212, W::quick, true},
    {PTSLCommand::closeSession, "closeSession", 202212, W::slow, false},
    {PTSLCommand::saveSession, "saveSession", 202212, W::slow, false},
    {PTSLCommand::exportMix, "exportMix", 202212, W::render, false},
    {PTSLCommand::exportSessionInfoAsText, "exportSessionInfoAsText", 202212, W::quick, true},
    {PTSLCommand::getSessionSampleRate, "getSessionSampleRate", 202212, W::quick, true},
    {PTSLCommand::getSessionName, "getSessionName", 202212, W::quick, true},
    {PTSLCommand::getSessionLength, "getSessionLength", 202212, W::quick, true},
    {PTSLCommand::getSessionPath, "getSessionPath", 202212, W::quick, true},
    {PTSLCommand::getPTSLVersion, "getPTSLVersion", 202212, W::quick, true},
    {PTSLCommand::getTimelineSelection, "getTimelineSelection", 202309, W::quick, true},
    {PTSLCommand::registerConnection, "registerConnection", 202303, W::quick, false},
    {PTSLCommand::createNewTracks, "createNewTracks", 202309, W::slow, false},
    {PTSLCommand::selectTracksByName, "selectTracksByName", 202309, W::quick, false},
    {PTSLCommand::setTrackMuteState, "setTrackMuteState", 202312, W::quick, false},
    {PTSLCommand::setTrackSoloState, "setTrackSoloState", 202312, W::quick, false},
    {PTSLCommand::setTrackSoloSafeState, "setTrackSoloSafeState", 202403, W::quick, false},
    {PTSLCommand::setTrackHiddenState, "setTrackHiddenState", 202403, W::quick, false},
    {PTSLCommand::setTrackInactiveState, "setTrackInactiveState", 202403, W::quick, false},
    {PTSLCommand::setTrackOpenState, "setTrackOpenState", 202406, W::quick, false},
    {PTSLCommand::undo, "undo", 202406, W::quick, false},
    {PTSLCommand::getTimeAsType, "getTimeAsType", 202506, W::quick, false},
    {PTSLCommand::importAudioToClipList, "importAudioToClipList", 202506, W::slow, false},
    {PTSLCommand::spotClipsByID, "spotClipsByID", 202506, W::quick, false},
    {PTSLCommand::getTrackControlInfo, "getTrackControlInfo", 202510, W::quick, false},
    {PTSLCommand::setTrackControlBreakpoints, "setTrackControlBreakpoints", 202510, W::quick, false},
    {PTSLCommand::getExportMixSourceList, "getExportMixSourceList", 202506, W::quick, true},
    {PTSLCommand::bounceTrack, "bounceTrack", 202506, W::render, false},
    {PTSLCommand::setTrackColor, "setTrackColor", 202510, W::quick, false},
    {PTSLCommand::getColorPalette, "getColorPalette", 202510, W::quick, true},
}};

const Row& row(PTSLCommand::Case c) {
    for (const Row& r : rows)
        if (r.command == c) return r;
    return rows.front();  // unreachable: every case has a row
}

}  // namespace

std::optional<PTSLCommand> PTSLCommand::fromRawValue(int64_t id) {
    for (const Row& r : rows)
        if (r.command == id) return PTSLCommand(r.command);
    return std::nullopt;
}

std::string_view PTSLCommand::name() const { return row(case_).name; }
PTSLCommand::Wait PTSLCommand::wait() const { return row(case_).wait; }
bool PTSLCommand::resends() const { return row(case_).resends; }
int PTSLCommand::minimumRelease() const { return row(case_).release; }

double PTSLCommand::timeout(std::optional<double> requested) const {
    const double limit = requested.value_or(30.0);
    switch (wait()) {
    case Wait::quick: return std::min(limit, 30.0);
    case Wait::slow: return std::min(limit, 120.0);
    case Wait::render: return limit;
    }
    return limit;
}

const std::array<PTSLCommand, PTSLCommand::count>& PTSLCommand::allCases() {
    static const std::array<PTSLCommand, count> all = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<PTSLCommand, count>{PTSLCommand(rows[I].command)...};
    }(std::make_index_sequence<count>{});
    return all;
}

}  // namespace tavrel
