#include "ProToolsSimFixture.h"

#include <fstream>

namespace tavrel {
namespace {

using Failure = PTSLClient::Failure;
using Sim = platform::SimulatedProTools;
using Spans = ProTools::ClipSpans;
using Paths = std::vector<std::filesystem::path>;

class ProToolsSessionTextTest : public test::ProToolsSimTest {
protected:
    Sim::Clip clip(const std::string& track, int64_t start, int64_t end, bool muted = false) {
        Sim::Clip c;
        c.track = track;
        c.start = start;
        c.end = end;
        c.muted = muted;
        return pt_.addClip(c);
    }
    void answerWith(int64_t command, std::string body) {
        pt_.setHandler(command, [body](const Sim::Request&) { return Sim::Answer::done(body); });
    }
};

TEST_F(ProToolsSessionTextTest, TextIsAskedWithTrackListsInSamples) {
    auto pro = connect();
    addTrack("Kick", "TF_Mono");
    clip("Kick", 1000, 5000);
    const auto text = pro->sessionInfoText();
    ASSERT_TRUE(text) << text.error().description();
    EXPECT_NE(text->find("TRACK NAME:\tKick"), std::string::npos);
    EXPECT_EQ(lastBody(Sim::exportSessionInfoAsText), (Json::Value{{"include_file_list", false},
                                                                   {"include_clip_list", false},
                                                                   {"include_markers", false},
                                                                   {"include_plugin_list", false},
                                                                   {"include_track_edls", true},
                                                                   {"show_sub_frames", false},
                                                                   {"include_user_timestamps", false},
                                                                   {"track_list_type", "AllTracks"},
                                                                   {"fade_handling_type", "ShowCrossfades"},
                                                                   {"track_offset_options", "Samples"},
                                                                   {"text_as_file_format", "UTF8"},
                                                                   {"output_type", "ESI_String"}}));
}

TEST_F(ProToolsSessionTextTest, ClipSpansOfTheSession) {
    auto pro = connect();
    addTrack("Bass");
    addTrack("Vox", "TF_Mono");
    addTrack("Pad");
    addTrack("Empty");
    clip("Bass", 1000, 5000);
    clip("Bass", 6000, 20000, true);
    clip("Bass", 9000, 12000);
    clip("Vox", 48000, 96000);
    clip("Pad", 0, 100, true);

    const auto spans = pro->sessionClipSpans();
    ASSERT_TRUE(spans) << spans.error().description();
    EXPECT_EQ(*spans, (Spans{{"Bass", {1000, 12000}}, {"Vox", {48000, 96000}}}));
}

TEST_F(ProToolsSessionTextTest, ChannelEndingsAndMutedClipsInProToolsText) {
    auto pro = connect();
    answerWith(Sim::exportSessionInfoAsText, Json::dump(Json::Value{
        {"session_info",
         "SESSION NAME:\tSong\n"
         "T R A C K  L I S T I N G\n"
         "TRACK NAME:\t\tBass (Stereo)\n"
         "CHANNEL \tEVENT   \tCLIP NAME   \tSTART TIME    \tEND TIME      \tDURATION      \tSTATE\n"
         "1       \t1       \tBass_01     \t1000          \t5000          \t4000          \tUnmuted\n"
         "1       \t2       \tBass_02     \t6000          \t20000         \t14000         \tMuted\n"
         "1       \t3       \tBass_03     \t9000          \t12000         \t3000          \tUnmuted\n"
         "TRACK NAME:\tVox (Mono)\n"
         "1\t1\tVox_01\t00:00:01:00\t00:00:02:00\t00:00:01:00\tUnmuted\n"
         "TRACK NAME:\tGtr (Mono)\n"
         "1\t1\tGtr_01\t480\t960\t480\tUnmuted\n"}}));
    EXPECT_EQ(pro->sessionClipSpans().value(), (Spans{{"Bass", {1000, 12000}}, {"Gtr", {480, 960}}}));
}

TEST_F(ProToolsSessionTextTest, AnAnswerWithoutTextGivesNoSpans) {
    auto pro = connect();
    for (const char* answer : {"{}", R"({"session_info": 12})", R"({"session_info": null})"}) {
        SCOPED_TRACE(answer);
        answerWith(Sim::exportSessionInfoAsText, answer);
        EXPECT_EQ(pro->sessionInfoText().value(), "");
        EXPECT_EQ(pro->sessionClipSpans().value(), Spans{});
    }
}

TEST_F(ProToolsSessionTextTest, TextFailuresArePassedOnAndBusyIsAskedAgain) {
    auto pro = connect();
    addTrack("Kick");
    clip("Kick", 0, 10);
    pt_.failNext(Sim::exportSessionInfoAsText, "PT_UnknownError", "No text.");
    EXPECT_EQ(pro->sessionClipSpans().error(), Failure::commandError("PT_UnknownError", "No text."));

    pt_.busyFor(Sim::exportSessionInfoAsText, 2);
    pt_.clearRequests();
    EXPECT_EQ(pro->sessionClipSpans().value(), (Spans{{"Kick", {0, 10}}}));
    EXPECT_EQ(pt_.commandLog().size(), 3u);
}

TEST_F(ProToolsSessionTextTest, SelectionOfTheSession) {
    auto pro = connect();
    pt_.setSelection(48000, 96000);
    EXPECT_EQ(pro->timelineSelection().value(), (ProToolsSpan{48000, 96000}));
    EXPECT_EQ(lastBody(Sim::getTimelineSelection),
              (Json::Value{{"time_scale", "Samples"}, {"location_type", "TLType_Samples"}}));
    pt_.setSelection(0, 0);
    EXPECT_EQ(pro->timelineSelection().value(), std::nullopt);
}

TEST_F(ProToolsSessionTextTest, SelectionPositionsAreWholeNumbersInTextOrNumbers) {
    auto pro = connect();
    const std::pair<const char*, std::optional<ProToolsSpan>> cases[] = {
        {R"({"in_time": "48000 ", "out_time": 96000})", ProToolsSpan{48000, 96000}},
        {R"({"in_time": "\t+10", "out_time": " 20\t"})", ProToolsSpan{10, 20}},
        {R"({"in_time": -5, "out_time": 100.0})", ProToolsSpan{-5, 100}},
        {R"({"in_time": "-5", "out_time": "0"})", ProToolsSpan{-5, 0}},
        {R"({"in_time": 500, "out_time": 500})", std::nullopt},
        {R"({"in_time": 600, "out_time": 500})", std::nullopt},
        {R"({"in_time": 12.5, "out_time": 500})", std::nullopt},
        {R"({"in_time": "12.5", "out_time": 500})", std::nullopt},
        {R"({"in_time": "00:00:01:00", "out_time": "00:00:02:00"})", std::nullopt},
        {R"({"in_time": "", "out_time": 500})", std::nullopt},
        {R"({"in_time": true, "out_time": 500})", std::nullopt},
        {R"({"in_time": 1e30, "out_time": 2e30})", std::nullopt},
        {R"({"out_time": 500})", std::nullopt},
    };
    for (const auto& [answer, selection] : cases) {
        SCOPED_TRACE(answer);
        answerWith(Sim::getTimelineSelection, answer);
        const auto read = pro->timelineSelection();
        ASSERT_TRUE(read) << read.error().description();
        EXPECT_EQ(*read, selection);
    }
}

TEST_F(ProToolsSessionTextTest, SelectionNeedsItsRelease) {
    auto pro = connect("2023.6");
    const auto read = pro->timelineSelection();
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().description(), "getTimelineSelection needs Pro Tools 2023.9 or newer (this is 2023.6).");
    EXPECT_TRUE(pt_.requests().empty());
}

TEST_F(ProToolsSessionTextTest, ClipExportGivesOnlyTheNewFiles) {
    auto pro = connect();
    addTrack("Kick", "TF_Mono");
    clip("Kick", 0, 48000);
    pt_.edit([](Sim::State& s) { s.track("Kick")->selected = true; });
    pt_.setSelection(0, 48000);

    const auto folder = dir_ / "Clips" / "Deep";
    const auto files = pro->exportClipsAsFiles(folder, 300);
    ASSERT_TRUE(files) << files.error().description();
    EXPECT_EQ(*files, (Paths{folder / "Kick.wav"}));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "Kick.wav"));
    EXPECT_EQ(lastBody(Sim::exportClipsAsFiles), (Json::Value{{"file_path", folder.string() + "/"},
                                                              {"format", "EF_Interleaved"},
                                                              {"file_type", "EFType_WAV"},
                                                              {"bit_depth", "BDepth_24"},
                                                              {"duplicate_names", "RDNBy_AutoRenaming"},
                                                              {"enforce_avid_compatibility", false}}));

    // A second export beside the first: only its own file, and hidden files never.
    pt_.setHandler(Sim::exportClipsAsFiles, [](const Sim::Request& request) {
        const std::filesystem::path into = Json::parse(request.body)->at("file_path").get<std::string>();
        for (const char* name : {"b.wav", "a.wav", ".a.wav.tmp"}) std::ofstream(into / name) << "x";
        return Sim::Answer::done();
    });
    const std::string withSlash = folder.string() + "/";
    const auto again = pro->exportClipsAsFiles(withSlash, 300);
    ASSERT_TRUE(again) << again.error().description();
    EXPECT_EQ(lastBody(Sim::exportClipsAsFiles)["file_path"], withSlash);
    EXPECT_EQ(*again, (Paths{folder / "a.wav", folder / "b.wav"}));
}

TEST_F(ProToolsSessionTextTest, ClipExportFailures) {
    auto pro = connect();
    // Something in the folder's way: nothing is sent.
    const auto blocked = dir_ / "File";
    std::ofstream(blocked) << "x";
    const auto notMade = pro->exportClipsAsFiles(blocked / "Clips", 60);
    ASSERT_FALSE(notMade);
    EXPECT_EQ(notMade.error().kind, Failure::Kind::local);
    EXPECT_NE(notMade.error().description().find((blocked / "Clips").string()), std::string::npos);
    EXPECT_TRUE(pt_.requests().empty());

    pt_.failNext(Sim::exportClipsAsFiles, "PT_NoClipsSelected", "No clips are selected.");
    EXPECT_EQ(pro->exportClipsAsFiles(dir_ / "Clips", 60).error(),
              Failure::commandError("PT_NoClipsSelected", "No clips are selected."));
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "Clips"));
}

}  // namespace
}  // namespace tavrel
