#include "Platform/SimulatedProTools/SimulatedProTools.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace tavrel::platform {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Sim = SimulatedProTools;

struct Sound {
    int64_t frames = 0;
    int rate = 0;
    int channels = 0;
    double peak = 0;
    // Peak of each second, to see where the sound is.
    std::vector<double> peaks{};
};

Sound readSound(const fs::path& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return {};
    Sound out{info.frames, info.samplerate, info.channels};
    std::vector<float> block(static_cast<std::size_t>(info.samplerate * info.channels));
    while (true) {
        const sf_count_t n = sf_readf_float(file, block.data(), info.samplerate);
        if (n <= 0) break;
        double peak = 0;
        for (sf_count_t i = 0; i < n * info.channels; ++i) peak = std::max(peak, double(std::fabs(block[i])));
        out.peaks.push_back(peak);
        out.peak = std::max(out.peak, peak);
    }
    sf_close(file);
    return out;
}

void writeTone(const fs::path& path, int rate, int channels, int64_t frames, float level) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    std::vector<float> samples(static_cast<std::size_t>(frames * channels), 0.0f);
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) samples[i * channels + c] = level * std::sin(0.05f * i);
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
}

class SimulatedProToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto answer = pt_.handle(Sim::registerConnection, "",
                                       R"({"company_name":"Oskiva","application_name":"Tavrel"})");
        ASSERT_EQ(answer.status, Sim::completed);
        id_ = Json::parse(answer.body)["session_id"];
        pt_.clearRequests();
    }
    void openSong(int64_t length = 0) {
        pt_.openNewSession({.name = "Song", .folder = dir_ / "Song", .sampleRate = 48'000, .length = length});
    }
    Sim::Answer send(int64_t command, const Json& body = Json::object()) {
        return pt_.handle(command, id_, body.empty() ? std::string() : body.dump());
    }
    // The answer body of a command that must succeed.
    Json ok(int64_t command, const Json& body = Json::object()) {
        const auto answer = send(command, body);
        EXPECT_EQ(answer.status, Sim::completed) << command << ": " << answer.error;
        return answer.body.empty() ? Json::object() : Json::parse(answer.body);
    }
    // The first error's type and message of a command that must fail.
    std::pair<std::string, std::string> error(int64_t command, const Json& body = Json::object()) {
        const auto answer = send(command, body);
        EXPECT_EQ(answer.status, Sim::failed) << command;
        if (answer.error.empty()) return {};
        const Json e = Json::parse(answer.error)["errors"][0];
        return {e["command_error_type"], e["command_error_message"]};
    }
    Json exportBody(const std::string& name, Sim::MixSource source, std::string layout = "EF_Interleaved",
                    std::string rate = "SR_None") {
        return {{"file_name", name},
                {"file_type", "EM_WAV"},
                {"mix_source_list", {{{"source_type", source.type}, {"name", source.name}}}},
                {"audio_info",
                 {{"compression_type", "CT_PCM"}, {"export_format", layout}, {"bit_depth", "Bit24"},
                  {"sample_rate", rate}, {"delivery_format", "EM_DF_SingleFile"}}},
                {"location_info", {{"file_destination", "EM_FD_SessionFolder"}, {"import_after_bounce", "TB_False"}}},
                {"offline_bounce", "TB_True"}};
    }
    fs::path bounced(const std::string& file) const { return dir_ / "Song" / "Bounced Files" / file; }

    test::TempDir dir_;
    Sim pt_;
    std::string id_;
};

TEST_F(SimulatedProToolsTest, RegistrationReleaseAndSessionGates) {
    // Only the ready check and registration go without a session id.
    EXPECT_EQ(pt_.handle(Sim::hostReadyCheck, "", "").status, Sim::completed);
    const auto stranger = pt_.handle(Sim::getTrackList, "nobody", "");
    EXPECT_EQ(stranger.status, Sim::failed);
    EXPECT_NE(stranger.error.find(Sim::notRegisteredType), std::string::npos);
    EXPECT_EQ(error(Sim::registerConnection, {{"company_name", "Oskiva"}}).first, Sim::invalidParameterType);

    // The release decides which commands exist; 2024.10 has no colours.
    EXPECT_EQ(error(Sim::getColorPalette).first, Sim::unknownCommandType);
    EXPECT_EQ(error(999).first, Sim::unknownCommandType);
    pt_.setRelease("2025.10");
    EXPECT_EQ(error(Sim::getColorPalette).first, Sim::noSessionType);
    EXPECT_EQ(ok(Sim::getPTSLVersion)["version"], 2025);

    for (int64_t command : {Sim::getSessionName, Sim::getTrackList, Sim::saveSession, Sim::exportMix})
        EXPECT_EQ(error(command), (std::pair<std::string, std::string>{"PT_NoOpenedSession", "No session is open."}))
            << command;
    openSong();
    EXPECT_EQ(ok(Sim::getSessionName)["session_name"], "Song");
    EXPECT_EQ(ok(Sim::getSessionPath)["session_path"]["path"], (dir_ / "Song" / "Song.ptx").string());
    EXPECT_EQ(ok(Sim::getSessionSampleRate)["sample_rate"], "SR_48000");
    EXPECT_TRUE(fs::is_directory(dir_ / "Song" / "Bounced Files"));
}

TEST_F(SimulatedProToolsTest, ScriptedAnswersComeFirstAndAreLogged) {
    openSong();
    pt_.busyFor(Sim::getSessionName, 1, Sim::pending);
    pt_.failNext(Sim::getSessionName, "PT_Custom", "Nope.");
    pt_.setHandler(Sim::getSessionName, [](const Sim::Request&) { return Sim::Answer::done(R"({"session_name":"X"})"); });
    EXPECT_EQ(send(Sim::getSessionName).status, Sim::pending);
    EXPECT_EQ(error(Sim::getSessionName), (std::pair<std::string, std::string>{"PT_Custom", "Nope."}));
    EXPECT_EQ(ok(Sim::getSessionName)["session_name"], "X");
    pt_.setHandler(Sim::getSessionName, nullptr);
    EXPECT_EQ(ok(Sim::getSessionName)["session_name"], "Song");
    EXPECT_EQ(pt_.commandLog(), (std::vector<int64_t>(4, Sim::getSessionName)));
    EXPECT_EQ(pt_.requests().front().sessionId, id_);
}

TEST_F(SimulatedProToolsTest, TrackListShowsStatesAsProToolsWritesThem) {
    openSong();
    pt_.addTrack({.name = "Drums", .type = "TT_BasicFolder"});
    pt_.addTrack({.name = "Kick", .format = "TF_Mono", .color = std::nullopt, .parentFolder = "Drums", .muted = true});
    pt_.addTrack({.name = "Verb", .type = "TT_Aux", .soloSafe = true, .hidden = true});
    pt_.addClip({.track = "Kick", .start = 0, .end = 100});
    ok(Sim::selectTracksByName, {{"track_names", {"Verb"}}, {"selection_mode", "SM_Replace"}});

    const Json list = ok(Sim::getTrackList, {{"track_filter_list", {{{"filter", "All"}, {"is_inverted", false}}}},
                                             {"pagination_request", {{"limit", 2}, {"offset", 1}}}})["track_list"];
    ASSERT_EQ(list.size(), 2u);
    const Json& kick = list[0];
    EXPECT_EQ(kick["name"], "Kick");
    EXPECT_EQ(kick["index"], 2);
    EXPECT_FALSE(kick.contains("color"));
    EXPECT_EQ(kick["parent_folder_name"], "Drums");
    EXPECT_EQ(kick["track_attributes"]["is_muted"], true);
    EXPECT_EQ(kick["track_attributes"]["contains_clips"], true);
    EXPECT_EQ(kick["track_attributes"]["is_selected"], "TAState_None");
    const Json& verb = list[1];
    EXPECT_EQ(verb["parent_folder_name"], "");
    EXPECT_EQ(verb["color"], "#ff2a2a2a");
    EXPECT_EQ(verb["track_attributes"]["is_soloed_safe"], true);
    EXPECT_EQ(verb["track_attributes"]["is_hidden"], "TAState_SetExplicitly");
    EXPECT_EQ(verb["track_attributes"]["is_selected"], "TAState_SetExplicitly");

    const Json unselected =
        ok(Sim::getTrackList, {{"track_filter_list", {{{"filter", "Selected"}, {"is_inverted", true}}}}})["track_list"];
    EXPECT_EQ(unselected.size(), 2u);
}

TEST_F(SimulatedProToolsTest, RenamingCreatingAndColouring) {
    pt_.setRelease("2025.10");
    openSong();
    pt_.addTrack({.name = "Drums", .type = "TT_BasicFolder"});
    pt_.addTrack({.name = "Kick", .parentFolder = "Drums"});
    pt_.addTrack({.name = "Bass"});
    pt_.addClip({.track = "Kick", .start = 0, .end = 10});

    // A folder's new name follows into its tracks; a taken name gets a number.
    ok(Sim::renameTargetTrack, {{"current_name", "Drums"}, {"new_name", "DRUMS"}});
    ok(Sim::renameTargetTrack, {{"current_name", "Kick"}, {"new_name", "Bass"}});
    auto state = pt_.state();
    EXPECT_EQ(state.track("Bass.1")->parentFolder, "DRUMS");
    EXPECT_EQ(state.clips[0].track, "Bass.1");
    EXPECT_EQ(error(Sim::renameTargetTrack, {{"current_name", "Kick"}, {"new_name", "K"}}).first,
              Sim::invalidParameterType);

    const Json created = ok(Sim::createNewTracks, {{"number_of_tracks", 2},
                                                   {"track_name", "Vox"},
                                                   {"track_format", "TF_Mono"},
                                                   {"track_type", "TT_Audio"},
                                                   {"track_timebase", "TTB_Samples"},
                                                   {"insertion_point_position", "TIPoint_After"},
                                                   {"insertion_point_track_name", "Bass.1"}});
    EXPECT_EQ(created["created_track_names"], Json({"Vox 1", "Vox 2"}));
    state = pt_.state();
    ASSERT_EQ(state.tracks.size(), 5u);
    EXPECT_EQ(state.tracks[2].name, "Vox 1");
    EXPECT_EQ(state.tracks[2].index, 3);
    EXPECT_EQ(state.tracks[2].parentFolder, "DRUMS");
    EXPECT_EQ(state.tracks[4].name, "Bass");

    pt_.setPalette({0x102030, 0xFF0000});
    EXPECT_EQ(ok(Sim::getColorPalette, {{"color_palette_target", "CPTarget_Tracks"}})["color_list"],
              Json({"#ff102030", "#ffff0000"}));
    ok(Sim::setTrackColor, {{"track_names", {"Bass", "Vox 1"}}, {"color_index", 2}});
    ok(Sim::setTrackColor, {{"track_names", {"DRUMS"}}, {"color_index", -1}});
    EXPECT_EQ(error(Sim::setTrackColor, {{"track_names", {"Bass"}}, {"color_index", 3}}).first,
              Sim::invalidParameterType);
    state = pt_.state();
    EXPECT_EQ(state.track("Bass")->color, "#ffff0000");
    EXPECT_EQ(state.track("Vox 1")->color, "#ffff0000");
    EXPECT_EQ(state.track("DRUMS")->color, "#ff2a2a2a");

    // Undo takes back the last change only.
    ok(Sim::setTrackColor, {{"track_names", {"DRUMS"}}, {"color_index", 1}});
    EXPECT_EQ(pt_.state().track("DRUMS")->color, "#ff102030");
    ok(Sim::undo);
    EXPECT_EQ(pt_.state().track("DRUMS")->color, "#ff2a2a2a");
    EXPECT_EQ(pt_.state().track("Bass")->color, "#ffff0000");
}

TEST_F(SimulatedProToolsTest, AudioTrackLimitLeavesLaterTracksOutSilently) {
    openSong();
    pt_.addTrack({.name = "Old"});
    pt_.addTrack({.name = "Verb", .type = "TT_Aux"});
    pt_.edit([](Sim::State& s) { s.audioTrackLimit = 3; });
    const auto create = [&](const char* type, int count) {
        return ok(Sim::createNewTracks, {{"number_of_tracks", count},
                                         {"track_name", "New"},
                                         {"track_format", "TF_Mono"},
                                         {"track_type", type}});
    };
    const auto import = [&](std::vector<std::string> files) {
        Json list = Json::array();
        for (const auto& file : files) list.push_back((dir_ / file).string());
        ok(Sim::importAudio, {{"import_type", "Audio"}, {"audio_data", {{"file_list", list}}}});
    };
    writeTone(dir_ / "A.wav", 48'000, 1, 4'800, 0.5f);
    writeTone(dir_ / "B.wav", 48'000, 1, 4'800, 0.5f);

    // Audio tracks stop at the limit; other kinds do not count or stop.
    const Json created = create("TT_Audio", 3);
    EXPECT_EQ(created["created_track_names"], Json({"New 1", "New 2"}));
    EXPECT_EQ(created["number_of_tracks"], 2);
    EXPECT_EQ(create("TT_Aux", 2)["created_track_names"], Json({"New 1.1", "New 2.1"}));
    EXPECT_EQ(create("TT_Audio", 1)["created_track_names"], Json::array());
    import({"A.wav"});
    EXPECT_EQ(pt_.state().tracks.size(), 6u);
    EXPECT_TRUE(pt_.state().clips.empty());

    // Room for one: the first file comes in, the second brings nothing.
    pt_.edit([](Sim::State& s) { s.audioTrackLimit = 4; });
    import({"A.wav", "B.wav"});
    const auto state = pt_.state();
    ASSERT_EQ(state.tracks.size(), 7u);
    EXPECT_EQ(state.tracks.back().name, "A");
    ASSERT_EQ(state.clips.size(), 1u);
    EXPECT_EQ(state.clips[0].track, "A");
}

TEST_F(SimulatedProToolsTest, ImportedTracksAreNamedInTheChosenStyle) {
    const std::vector<std::string> files{"Backing Vocals High.wav", "Backing Vocals Low.wav", "Vox #1 (dbl).wav",
                                         "Caf\u00e9 Piano.wav", "Kick.wav"};
    for (const auto& file : files) writeTone(dir_ / file, 48'000, 1, 4'800, 0.5f);
    using Naming = Sim::TrackNaming;
    using Names = std::vector<std::string>;
    const std::pair<Naming, Names> cases[] = {
        {Naming::asFile, {"Kick", "Backing Vocals High", "Backing Vocals Low", "Vox #1 (dbl)", "Caf\u00e9 Piano", "Kick.1"}},
        {Naming::shortened, {"Kick", "Backing Voca", "Backing Voca.1", "Vox #1 (dbl)", "Caf\u00e9 Piano", "Kick.1"}},
        {Naming::replaced, {"Kick", "Backing Vocals High", "Backing Vocals Low", "Vox _1 _dbl_", "Caf_ Piano", "Kick.1"}},
        {Naming::numbered,
         {"Kick", "Backing Vocals High 1", "Backing Vocals Low 2", "Vox #1 (dbl) 3", "Caf\u00e9 Piano 4", "Kick 5"}},
    };
    for (const auto& [naming, expected] : cases) {
        openSong();
        pt_.addTrack({.name = "Kick"});
        pt_.edit([&](Sim::State& s) { s.importedTrackNames = naming; });
        Json list = Json::array();
        for (const auto& file : files) list.push_back((dir_ / file).string());
        ok(Sim::importAudio, {{"import_type", "Audio"}, {"audio_data", {{"file_list", list}}}});
        Names names;
        for (const auto& t : pt_.state().tracks) names.push_back(t.name);
        EXPECT_EQ(names, expected) << static_cast<int>(naming);
    }

    // Without ids the track list leaves them out.
    pt_.edit([](Sim::State& s) { s.listsTrackIds = false; });
    const Json listed = ok(Sim::getTrackList, {{"track_filter_list", Json::array()}});
    ASSERT_FALSE(listed["track_list"].empty());
    for (const auto& entry : listed["track_list"]) EXPECT_FALSE(entry.contains("id")) << entry.dump();
}

TEST_F(SimulatedProToolsTest, MixExportFollowsSoloMuteAndSource) {
    openSong(4 * 48'000);
    pt_.addTrack({.name = "Kick", .sound = {.level = 0.5}});
    pt_.addTrack({.name = "Bass", .sound = {.level = 0.25}});
    pt_.addTrack({.name = "Click", .type = "TT_Aux", .sound = {.level = 0.1, .wholeSession = true}});
    pt_.addClip({.track = "Kick", .start = 0, .end = 48'000});
    pt_.addClip({.track = "Bass", .start = 2 * 48'000, .end = 3 * 48'000});
    const Sim::MixSource main{"PhysicalOut", "Out 1-2"};

    ok(Sim::exportMix, exportBody("All", main));
    Sound all = readSound(bounced("All.wav"));
    EXPECT_EQ(all.frames, 4 * 48'000);
    EXPECT_EQ(all.channels, 2);
    EXPECT_NEAR(all.peaks[0], 0.6, 0.01);  // kick and click
    EXPECT_NEAR(all.peaks[1], 0.1, 0.01);  // click alone
    EXPECT_NEAR(all.peaks[2], 0.35, 0.01);

    // Soloing Bass silences the others; a solo-safe click stays; a muted clip goes.
    pt_.edit([](Sim::State& s) {
        s.track("Bass")->soloed = true;
        s.track("Click")->soloSafe = true;
    });
    ok(Sim::exportMix, exportBody("Solo", main, "EF_MultipleMono"));
    const Sound left = readSound(bounced("Solo.L.wav"));
    EXPECT_EQ(left.channels, 1);
    EXPECT_NEAR(left.peaks[0], 0.1, 0.01);
    EXPECT_NEAR(left.peaks[2], 0.35, 0.01);
    EXPECT_TRUE(fs::exists(bounced("Solo.R.wav")));

    // Another listed source bounces silence; an unlisted one fails as Pro Tools says it.
    ok(Sim::exportMix, exportBody("Reverb", {"Bus", "Reverb"}));
    EXPECT_EQ(readSound(bounced("Reverb.wav")).peak, 0);
    const auto unknown = error(Sim::exportMix, exportBody("X", {"Output", "Main Mix"}));
    EXPECT_EQ(unknown.second, Sim::mixSourceNotFoundMessage);
    EXPECT_FALSE(fs::exists(bounced("X.wav")));

    // A range bounces that stretch; a lower rate keeps the session's frame count.
    Json ranged = exportBody("Range", main, "EF_Interleaved", "SR_44100");
    ranged["start_time"] = {{"location", "48000"}, {"time_type", "TLType_Samples"}};
    ranged["end_time"] = {{"location", "144000"}, {"time_type", "TLType_Samples"}};
    ok(Sim::exportMix, ranged);
    const Sound range = readSound(bounced("Range.wav"));
    EXPECT_EQ(range.frames, 96'000);
    EXPECT_EQ(range.rate, 44'100);
    const auto written = pt_.state().written;
    ASSERT_EQ(written.size(), 5u);
    EXPECT_EQ(written.back().frames, 96'000);
}

TEST_F(SimulatedProToolsTest, ImportSpotAndSessionText) {
    pt_.setRelease("2025.10");
    openSong();
    writeTone(dir_ / "Loud.wav", 48'000, 1, 24'000, 0.8f);
    writeTone(dir_ / "Quiet.wav", 48'000, 2, 48'000, 0.0f);
    const std::string audioFiles = (dir_ / "Song" / "Audio Files").string();

    ok(Sim::importAudio, {{"import_type", "Audio"},
                          {"audio_data",
                           {{"file_list", {(dir_ / "Loud.wav").string(), (dir_ / "Quiet.wav").string()}},
                            {"audio_operations", "ConvertAudio"},
                            {"destination_path", audioFiles},
                            {"destination", "MD_NewTrack"},
                            {"location", "ML_Spot"},
                            {"location_data",
                             {{"location_type", "Start"}, {"location_options", "Samples"}, {"location_value", "96000"}}}}}});
    auto state = pt_.state();
    ASSERT_EQ(state.tracks.size(), 2u);
    EXPECT_EQ(state.tracks[0].format, "TF_Mono");
    EXPECT_EQ(state.tracks[1].format, "TF_Stereo");
    ASSERT_EQ(state.clips.size(), 2u);
    EXPECT_EQ(state.clips[0].start, 96'000);
    EXPECT_EQ(state.clips[0].end, 120'000);
    EXPECT_NEAR(*state.clips[0].level, 0.8, 0.01);
    EXPECT_EQ(*state.clips[1].level, 0);
    EXPECT_TRUE(fs::exists(fs::path(audioFiles) / "Loud.wav"));

    // A missing file fails the whole import and changes nothing.
    EXPECT_EQ(error(Sim::importAudioToClipList, {{"file_list", {(dir_ / "Loud.wav").string(), "/no/such.wav"}}}).first,
              Sim::fileErrorType);
    EXPECT_EQ(pt_.state().clips.size(), 2u);

    const Json clipList = ok(Sim::importAudioToClipList, {{"file_list", {(dir_ / "Loud.wav").string()}},
                                                          {"audio_operations", "CopyAudio"},
                                                          {"destination_path", audioFiles}});
    const Json entry = clipList["file_list"][0];
    EXPECT_EQ(entry["original_input_path"], (dir_ / "Loud.wav").string());
    const std::string clipId = entry["destination_file_list"][0]["clip_id_list"][0];
    ok(Sim::spotClipsByID, {{"src_clips", {clipId, clipId}},
                            {"dst_track_name", "Quiet"},
                            {"dst_location_data",
                             {{"location_type", "SLType_Start"},
                              {"location", {{"location", "1000"}, {"time_type", "TLType_Samples"}}},
                              {"location_options", "Samples"},
                              {"location_value", "1000"}}}});
    ok(Sim::setTrackControlBreakpoints,
       {{"track_name", "Quiet"},
        {"control_id", {{"section", "TSId_MainOut"}, {"control_type", "TCType_Pan"}}},
        {"breakpoints", {{{"time", {{"location", "0"}, {"time_type", "TLType_Samples"}}}, {"value", -1.0}}}}});
    EXPECT_EQ(pt_.state().pan.at("Quiet"), (std::vector<Sim::Breakpoint>{{0, -1.0}}));

    const std::string text = ok(Sim::exportSessionInfoAsText, {{"include_track_edls", true},
                                                               {"track_offset_options", "Samples"},
                                                               {"output_type", "ESI_String"}})["session_info"];
    EXPECT_NE(text.find("TRACK NAME:\tLoud\n"), std::string::npos);
    // The spotted clips follow one another on the track: 1000..25000 and 25000..49000.
    EXPECT_NE(text.find("\t1000          \t25000         \t24000         \tUnmuted\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t25000         \t49000         \t24000         \tUnmuted\n"), std::string::npos) << text;
}

TEST_F(SimulatedProToolsTest, SessionsSaveCloseAndOpen) {
    openSong();
    pt_.addTrack({.name = "Kick"});
    ok(Sim::saveSession);
    ok(Sim::closeSession, {{"save_on_close", false}});
    EXPECT_FALSE(pt_.state().open);

    pt_.edit([](Sim::State& s) { s.openDelay = 2; });
    ok(Sim::openSession, {{"session_path", (dir_ / "Song" / "Song.ptx").string()}});
    EXPECT_EQ(error(Sim::getSessionName).first, Sim::noSessionType);
    EXPECT_EQ(error(Sim::getSessionName).first, Sim::noSessionType);
    EXPECT_EQ(ok(Sim::getSessionName)["session_name"], "Song");
    EXPECT_EQ(pt_.state().tracks.size(), 1u);

    EXPECT_EQ(error(Sim::openSession, {{"session_path", (dir_ / "None.ptx").string()}}).first, Sim::fileErrorType);
    ok(Sim::createSession, {{"session_name", "New"},
                            {"session_location", dir_.path().string() + "/"},
                            {"sample_rate", "SR_44100"},
                            {"bit_depth", "Bit32Float"},
                            {"create_from_template", false}});
    EXPECT_TRUE(fs::exists(dir_ / "New" / "New.ptx"));
    EXPECT_EQ(pt_.state().sampleRate, 44'100);
    EXPECT_TRUE(pt_.state().tracks.empty());
}

// A session file that cannot be written whole is a failed command, and
// neither it nor a half-written temporary is left.
TEST_F(SimulatedProToolsTest, ASessionFileThatCannotBeWrittenFailsTheCommand) {
    {
        test::FileSizeLimit full(0);
        EXPECT_EQ(error(Sim::createSession, {{"session_name", "New"},
                                             {"session_location", dir_.path().string() + "/"},
                                             {"sample_rate", "SR_48000"},
                                             {"bit_depth", "Bit24"},
                                             {"create_from_template", false}})
                      .first,
                  Sim::fileErrorType);
    }
    EXPECT_FALSE(fs::exists(dir_ / "New" / "New.ptx"));
    for (const auto& entry : fs::directory_iterator(dir_ / "New"))
        EXPECT_TRUE(entry.is_directory()) << entry.path().filename();
}

}  // namespace
}  // namespace tavrel::platform
