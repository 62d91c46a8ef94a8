#include "QVXCore/ProTools/PTSLCommand.h"

#include <gtest/gtest.h>

#include <set>

namespace tavrel {
namespace {

TEST(PTSLCommand, TableOrderIdsAndRoundTrip) {
    const auto& all = PTSLCommand::allCases();
    EXPECT_EQ(all.front(), PTSLCommand::createSession);
    EXPECT_EQ(all[14], PTSLCommand::getSessionPath);  // listed after getSessionLength
    EXPECT_EQ(all[16], PTSLCommand::getTimelineSelection);
    EXPECT_EQ(all[17], PTSLCommand::registerConnection);
    EXPECT_EQ(all.back(), PTSLCommand::getColorPalette);
    std::set<int32_t> ids;
    for (PTSLCommand c : all) {
        ids.insert(c.rawValue());
        EXPECT_EQ(PTSLCommand::fromRawValue(c.rawValue()), c) << c.name();
    }
    EXPECT_EQ(ids.size(), PTSLCommand::count);
    for (int64_t unknown : {4, 71, 157, -1}) EXPECT_FALSE(PTSLCommand::fromRawValue(unknown)) << unknown;
}

TEST(PTSLCommand, RowsOfEachKind) {
    struct Case { PTSLCommand command; std::string_view name; int id; int release; PTSLCommand::Wait wait; bool resends; };
    using W = PTSLCommand::Wait;
    const Case cases[] = {
        {PTSLCommand::createSession, "createSession", 0, 202212, W::slow, false},
        {PTSLCommand::getTrackList, "getTrackList", 3, 202212, W::quick, true},
        {PTSLCommand::exportClipsAsFiles, "exportClipsAsFiles", 10, 202212, W::render, false},
        {PTSLCommand::getSessionLength, "getSessionLength", 45, 202212, W::quick, true},
        {PTSLCommand::getTimelineSelection, "getTimelineSelection", 82, 202309, W::quick, true},
        {PTSLCommand::registerConnection, "registerConnection", 70, 202303, W::quick, false},
        {PTSLCommand::setTrackSoloSafeState, "setTrackSoloSafeState", 87, 202403, W::quick, false},
        {PTSLCommand::undo, "undo", 104, 202406, W::quick, false},
        {PTSLCommand::importAudioToClipList, "importAudioToClipList", 123, 202506, W::slow, false},
        {PTSLCommand::getExportMixSourceList, "getExportMixSourceList", 128, 202506, W::quick, true},
        {PTSLCommand::bounceTrack, "bounceTrack", 134, 202506, W::render, false},
        {PTSLCommand::setTrackControlBreakpoints, "setTrackControlBreakpoints", 150, 202510, W::quick, false},
        {PTSLCommand::getColorPalette, "getColorPalette", 156, 202510, W::quick, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.command.name(), c.name);
        EXPECT_EQ(c.command.rawValue(), c.id) << c.name;
        EXPECT_EQ(c.command.minimumRelease(), c.release) << c.name;
        EXPECT_EQ(c.command.wait(), c.wait) << c.name;
        EXPECT_EQ(c.command.resends(), c.resends) << c.name;
    }
}

TEST(PTSLCommand, TimeoutsByWaitClass) {
    EXPECT_EQ(PTSLCommand(PTSLCommand::getTrackList).timeout(std::nullopt), 30);
    EXPECT_EQ(PTSLCommand(PTSLCommand::getTrackList).timeout(10), 10);
    EXPECT_EQ(PTSLCommand(PTSLCommand::getTrackList).timeout(90), 30);
    EXPECT_EQ(PTSLCommand(PTSLCommand::createSession).timeout(300), 120);
    EXPECT_EQ(PTSLCommand(PTSLCommand::createSession).timeout(std::nullopt), 30);
    EXPECT_EQ(PTSLCommand(PTSLCommand::exportMix).timeout(600), 600);
}

}  // namespace
}  // namespace tavrel
