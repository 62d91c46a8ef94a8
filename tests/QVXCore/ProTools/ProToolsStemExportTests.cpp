// Pro Tools stems end to end on the simulated Pro Tools: what is left out,
// what failed, Esc and warnings, as the report words them.

#include "ProToolsExportFixture.h"

#include <fstream>

namespace tavrel::test {
namespace {

using ProToolsStemExportTest = ProToolsExportEnvironmentTest;

TEST_F(ProToolsStemExportTest, BusesNeedPro_Tools2025_6WhileFoldersStillBounce) {
    auto env = environment("2025.3");
    pt_.addTrack({.name = "Drums", .type = "TT_RoutingFolder"});
    for (const auto* name : {"Kick", "Snare"}) clipTrack(name, {.parentFolder = "Drums"});
    pt_.addTrack({.name = "Verb", .type = "TT_Aux", .sound = {.wholeSession = true}});
    const auto report = env->exportStems(request());
    EXPECT_TRUE(hasLine(report.details, "left out \u2014 Verb (bus): needs Pro Tools 2025.6 or newer"))
        << ::testing::PrintToString(report.details);
    EXPECT_TRUE(hasLine(report.details, "bounced 1 folder stem, each folder soloed"));
    EXPECT_TRUE(bodies(Sim::bounceTrack).empty());
    // The bus keeps its number among the four, unused.
    EXPECT_EQ(names(report.files), (std::vector<std::string>{"01 Kick.wav", "02 Snare.wav", "03 Drums.wav"}));
}

TEST_F(ProToolsStemExportTest, OneSilentStemOfFourIsSetAside) {
    auto env = environment();
    // Each its own tone, so that no two stems sound the same.
    clipTrack("A", {.sound = {.toneHz = 220}});
    clipTrack("B", {.sound = {.toneHz = 330}});
    clipTrack("C", {.sound = {.level = 0}});
    clipTrack("D", {.sound = {.toneHz = 550}});
    const auto report = env->exportStems(request());
    EXPECT_TRUE(report.ok) << report.summary << ::testing::PrintToString(report.details);
    EXPECT_TRUE(report.summary.starts_with("Bounced 4 stems through the whole mix")) << report.summary;
    ASSERT_TRUE(report.folder);
    EXPECT_TRUE(fs::exists(*report.folder / "_blank stems (not delivered)" / "03 C.wav"));
    EXPECT_FALSE(fs::exists(*report.folder / "03 C.wav"));
    EXPECT_TRUE(hasLine(report.details, "left out \u2014 03 C.wav: silent, kept in \"_blank stems (not delivered)\""))
        << ::testing::PrintToString(report.details);
}

TEST_F(ProToolsStemExportTest, ATrackThatFailsTwiceIsCountedInTheSummary) {
    auto env = environment();
    for (const auto* name : {"A", "B", "C"}) clipTrack(name);
    pt_.failNext(Sim::exportMix, "PT_UnknownError", "The disk is full.", 2);
    const auto report = env->exportStems(request());
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.summary, "1 stem could not be bounced after two tries; the rest are in the folder.");
    ASSERT_FALSE(report.details.empty());
    EXPECT_TRUE(std::any_of(report.details.begin(), report.details.end(), [](const std::string& line) {
        return line.starts_with("left out \u2014 A: ") && line.ends_with(" (tried twice)");
    })) << ::testing::PrintToString(report.details);
    EXPECT_EQ(names(report.files), (std::vector<std::string>{"02 B.wav", "03 C.wav"}));
}

TEST_F(ProToolsStemExportTest, EscAfterThreeOfFiveStems) {
    auto env = environment();
    for (const auto* name : {"A", "B", "C", "D", "E"}) clipTrack(name);
    int unsoloed = 0;
    // The user presses Esc as the third track is unsoloed.
    pt_.setHold(Sim::setTrackSoloState, [&](const Sim::Request& request) {
        if (request.body.find("false") != std::string::npos && ++unsoloed == 3) DriveStop::press();
    });
    const auto report = env->exportStems(request());
    pt_.setHold(Sim::setTrackSoloState, nullptr);
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.summary, "Stopped: you pressed Esc. 3 of 5 stem(s) were bounced; they are in the folder.");
    EXPECT_EQ(names(report.files), (std::vector<std::string>{"01 A.wav", "02 B.wav", "03 C.wav"}));
}

TEST_F(ProToolsStemExportTest, AWarningIsCountedInTheSummary) {
    auto env = environment();
    clipTrack("Kick");
    clipTrack("Bass", {.sound = {.level = 1.0}});  // peaks at full scale in 24-bit
    const auto report = env->exportStems(request());
    EXPECT_TRUE(report.ok) << ::testing::PrintToString(report.details);
    EXPECT_EQ(report.summary, "Bounced 2 stems through the whole mix, one solo at a time, 1 warning.");
}

}  // namespace
}  // namespace tavrel::test

namespace tavrel::test {
namespace {

TEST_F(ProToolsStemExportTest, DatedFoldersThatCannotBeMade) {
    auto env = environment();
    clipTrack("Kick");
    std::ofstream(dir_ / "Out") << "a file where the folder should go";
    EXPECT_EQ(env->exportStems(request()).summary, "Could not create the stems folder.");
    auto spec = MasterSpec::standard();
    spec.formats = {MasterSpec::Format::pcm};
    EXPECT_EQ(env->exportMaster(spec, dir_ / "Out", "Song", std::nullopt).summary,
              "Could not create the master's folder: Not a directory");
    fs::remove(dir_ / "Out");
    // The same second again: the folder is taken, never reused.
    const auto first = env->exportStems(request());
    ASSERT_TRUE(first.folder);
    EXPECT_EQ(first.folder->filename().string().rfind("Song stems ", 0), 0u) << *first.folder;
    EXPECT_EQ(env->exportStems(request()).summary, "Could not create the stems folder.");
}

}  // namespace
}  // namespace tavrel::test
