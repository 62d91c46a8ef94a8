#include "ProToolsSimFixture.h"

namespace tavrel {
namespace {

using Failure = PTSLClient::Failure;
using Sim = platform::SimulatedProTools;
using Ids = std::vector<std::string>;
using ClipMap = std::map<std::string, std::vector<std::string>>;

class ProToolsImportTest : public test::ProToolsSimTest {
protected:
    std::string audioFiles() const { return (sessionFolder() / "Audio Files").string(); }
};

TEST_F(ProToolsImportTest, ImportAtAPositionSpotsNewTracks) {
    auto pro = connect();
    const auto kick = writeWave("Kick.wav", 0.5f);
    const auto imported = pro->importAudio({kick.string()}, 96000, false);
    ASSERT_TRUE(imported) << imported.error().description();

    EXPECT_EQ(pt_.commandLog(), (std::vector<int64_t>{Sim::getSessionPath, Sim::importAudio}));
    EXPECT_EQ(lastBody(Sim::importAudio),
              (Json::Value{{"import_type", "Audio"},
                           {"audio_data",
                            {{"file_list", {kick.string()}},
                             {"audio_operations", "ConvertAudio"},
                             {"destination_path", audioFiles()},
                             {"destination", "MD_NewTrack"},
                             {"location", "ML_Spot"},
                             {"location_data",
                              {{"location_type", "Start"}, {"location_options", "Samples"}, {"location_value", "96000"}}}}}}));
    const auto state = pt_.state();
    ASSERT_NE(state.track("Kick"), nullptr);
    ASSERT_EQ(state.clips.size(), 1u);
    EXPECT_EQ(state.clips[0].track, "Kick");
    EXPECT_EQ(state.clips[0].start, 96000);
}

TEST_F(ProToolsImportTest, ImportAtSessionStartIgnoresThePosition) {
    auto pro = connect();
    const auto a = writeWave("A.wav", 0.5f), b = writeWave("B.wav", 0.5f);
    ASSERT_TRUE(pro->importAudio({b.string(), a.string()}, 12345, true));
    const auto data = lastBody(Sim::importAudio)["audio_data"];
    EXPECT_EQ(data["file_list"], (Json::Value{b.string(), a.string()}));
    EXPECT_EQ(data["location"], "ML_SessionStart");
    EXPECT_EQ(data["location_data"],
              (Json::Value{{"location_type", "Start"}, {"location_options", "TimeCode"}, {"location_value", ""}}));
    const auto tracks = pro->tracks();
    ASSERT_TRUE(tracks);
    ASSERT_EQ(tracks->size(), 2u);
    EXPECT_EQ((*tracks)[0].name, "B");
    EXPECT_EQ((*tracks)[0].format, "TF_Mono");
    EXPECT_EQ(pt_.state().clips.at(0).start, 0);
}

TEST_F(ProToolsImportTest, TheAudioFolderSitsBesideTheSessionFile) {
    auto pro = connect();
    pt_.setHandler(Sim::getSessionPath, [](const Sim::Request&) {
        return Sim::Answer::done(R"({"session_path": {"path": "/Sessions/Song/Song.ptx"}})");
    });
    pt_.setHandler(Sim::importAudio, [](const Sim::Request&) { return Sim::Answer::done(); });
    ASSERT_TRUE(pro->importAudio({"/In/Kick.wav"}, 0, true));
    EXPECT_EQ(lastBody(Sim::importAudio)["audio_data"]["destination_path"], "/Sessions/Song/Audio Files");
}

TEST_F(ProToolsImportTest, ImportsWithoutASessionFailAfterAskingThePath) {
    auto pro = connect("2025.10", false);
    const auto onTracks = pro->importAudio({"/In/Kick.wav"}, 0, true);
    ASSERT_FALSE(onTracks);
    EXPECT_EQ(onTracks.error(), Failure::commandError("PT_NoOpenedSession", "No session is open."));
    const auto toList = pro->importToClipList({"/In/Kick.wav"});
    ASSERT_FALSE(toList);
    EXPECT_EQ(toList.error(), Failure::commandError("PT_NoOpenedSession", "No session is open."));
    EXPECT_EQ(pt_.commandLog(), (std::vector<int64_t>{Sim::getSessionPath, Sim::getSessionPath}));

    // Any other failure of the path question is passed on as it is.
    pt_.failNext(Sim::getSessionPath, "PT_UnknownError", "Broken.");
    EXPECT_EQ(pro->importAudio({}, 0, true).error(), Failure::commandError("PT_UnknownError", "Broken."));
}

TEST_F(ProToolsImportTest, ClipIdsFromTheClipListCanBeSpotted) {
    auto pro = connect();
    addTrack("Drums", "TF_Mono");
    const auto kick = writeWave("Kick.wav", 0.5f), snare = writeWave("Snare.wav", 0.5f, 2400);
    const auto clips = pro->importToClipList({kick.string(), snare.string()});
    ASSERT_TRUE(clips) << clips.error().description();
    EXPECT_EQ(lastBody(Sim::importAudioToClipList), (Json::Value{{"file_list", {kick.string(), snare.string()}},
                                                                 {"audio_operations", "CopyAudio"},
                                                                 {"destination_path", audioFiles()}}));
    ASSERT_EQ(clips->size(), 2u);
    ASSERT_EQ(clips->at("Kick.wav").size(), 1u);
    ASSERT_EQ(clips->at("Snare.wav").size(), 1u);

    const Ids ids{clips->at("Kick.wav")[0], clips->at("Snare.wav")[0]};
    const auto spotted = pro->spotClips(ids, "Drums", 48000);
    ASSERT_TRUE(spotted) << spotted.error().description();
    EXPECT_EQ(lastBody(Sim::spotClipsByID),
              (Json::Value{{"src_clips", ids},
                           {"dst_track_name", "Drums"},
                           {"dst_location_data",
                            {{"location_type", "SLType_Start"},
                             {"location", {{"location", "48000"}, {"time_type", "TLType_Samples"}}},
                             {"location_options", "Samples"},
                             {"location_value", "48000"}}}}));
    std::vector<std::pair<int64_t, int64_t>> onDrums;
    for (const auto& clip : pt_.state().clips)
        if (clip.track == "Drums") onDrums.emplace_back(clip.start, clip.end);
    EXPECT_EQ(onDrums, (std::vector<std::pair<int64_t, int64_t>>{{48000, 52800}, {52800, 55200}}));
}

TEST_F(ProToolsImportTest, ClipListAnswersJoinIdsByFileName) {
    auto pro = connect();
    pt_.setHandler(Sim::importAudioToClipList, [](const Sim::Request&) {
        return Sim::Answer::done(R"({"file_list": [
            {"original_input_path": "/In/Kick.wav",
             "destination_file_list": [{"clip_id_list": ["a"]}, {"clip_id_list": ["b", "c"]}]},
            {"original_input_path": "/In/Snare.wav", "destination_file_list": [{"clip_id_list": "x"}, {}]},
            {"original_input_path": "/In/Hat.wav"},
            {"original_input_path": 7, "destination_file_list": [{"clip_id_list": ["lost"]}]},
            {"destination_file_list": [{"clip_id_list": ["lost"]}]},
            {"original_input_path": "/Other/Bass.wav", "destination_file_list": [{"clip_id_list": ["old"]}]},
            {"original_input_path": "/In/Bass.wav", "destination_file_list": [{"clip_id_list": ["new"]}]}]})");
    });
    const auto clips = pro->importToClipList({"/In/Kick.wav"});
    ASSERT_TRUE(clips) << clips.error().description();
    EXPECT_EQ(*clips, (ClipMap{{"Kick.wav", {"a", "b", "c"}}, {"Snare.wav", {}}, {"Hat.wav", {}}, {"Bass.wav", {"new"}}}));

    for (const char* answer : {"{}", R"({"file_list": {"a": 1}})", R"({"file_list": [{"original_input_path": "/a.wav"}, 1]})"}) {
        SCOPED_TRACE(answer);
        pt_.setHandler(Sim::importAudioToClipList, [&](const Sim::Request&) { return Sim::Answer::done(answer); });
        EXPECT_EQ(pro->importToClipList({}).value(), ClipMap{});
    }
}

TEST_F(ProToolsImportTest, NewerCommandsFailBeforeSendingOnOlderReleases) {
    auto pro = connect("2025.6");
    addTrack("Kick");
    EXPECT_TRUE(pro->spotClips({}, "Kick", 0));
    const auto pan = pro->setPan("Kick", 0.5);
    ASSERT_FALSE(pan);
    EXPECT_EQ(pan.error(), Failure::unsupported(PTSLCommand::setTrackControlBreakpoints, 202506));
    EXPECT_EQ(pt_.commandLog(), (std::vector<int64_t>{Sim::spotClipsByID}));

    auto old = connect("2024.10");
    pt_.clearRequests();
    const auto clips = old->importToClipList({"/In/Kick.wav"});
    ASSERT_FALSE(clips);
    EXPECT_EQ(clips.error().description(), "importAudioToClipList needs Pro Tools 2025.6 or newer (this is 2024.10).");
    EXPECT_EQ(old->spotClips({"a"}, "Kick", 0).error(), Failure::unsupported(PTSLCommand::spotClipsByID, 202410));
    // The path is asked first; the import itself is never sent.
    EXPECT_EQ(pt_.commandLog(), (std::vector<int64_t>{Sim::getSessionPath}));
}

TEST_F(ProToolsImportTest, SpottingNothingIsStillSent) {
    auto pro = connect();
    addTrack("Kick");
    ASSERT_TRUE(pro->spotClips({}, "Kick", 0));
    EXPECT_EQ(lastBody(Sim::spotClipsByID)["src_clips"], Json::Value::array());

    const auto unknown = pro->spotClips({}, "Nobody", 0);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().kind, Failure::Kind::command);
}

TEST_F(ProToolsImportTest, PanIsOneBreakpointAtTheStart) {
    auto pro = connect();
    addTrack("Kick", "TF_Mono");
    const auto panned = pro->setPan("Kick", -1.0);
    ASSERT_TRUE(panned) << panned.error().description();
    EXPECT_EQ(lastBody(Sim::setTrackControlBreakpoints),
              (Json::Value{{"track_name", "Kick"},
                           {"control_id",
                            {{"section", "TSId_MainOut"},
                             {"control_type", "TCType_Pan"},
                             {"pan",
                              {{"pan_space", "PSpace_Stereo"},
                               {"parameter", "PCParameter_Pan"},
                               {"channel", "SChannel_Mono"}}}}},
                           {"breakpoints", {{{"time", {{"location", "0"}, {"time_type", "TLType_Samples"}}}, {"value", -1}}}}}));
    EXPECT_EQ(pt_.state().pan.at("Kick"), (std::vector<Sim::Breakpoint>{{0, -1.0}}));
    EXPECT_EQ(pt_.commandLog(), (std::vector<int64_t>{Sim::setTrackControlBreakpoints}));
}

}  // namespace
}  // namespace tavrel
