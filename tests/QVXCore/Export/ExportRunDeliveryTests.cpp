#include "MemoryExportEnvironment.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Delivery/DeliveryNotes.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Export/ExportRun.h"
#include "QVXCore/StemExport/StemVerifier.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using namespace ExportRun;
using test::MemoryExportEnvironment;
using Audio = MemoryExportEnvironment::Audio;

bool has(const std::vector<std::string>& lines, std::string_view part) {
    return std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.find(part) != std::string::npos; });
}

class ExportRunDeliveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        DriveStop::resetForTests();
        StemVerifier::resetCacheForTests();
    }
    void TearDown() override { DriveStop::resetForTests(); }

    Plan plan(Output output = Output::both) {
        Plan p;
        p.projects = {dir / "A.logicx"};
        p.output = output;
        p.destinationParent = dir / "Exports";
        return p;
    }
    SessionOutcome runOne(const Plan& p) {
        auto outcome = ExportRun::run(p, env, nullptr, {}, {});
        summary = outcome.summary();
        return outcome.sessions.at(0);
    }
    static std::string report(const SessionOutcome& s) {
        const auto folder = s.stemsFolder ? s.stemsFolder : s.masterFolder;
        const auto file = DeliveryNotes::reportsFolder(DeliveryNotes::reportName, *folder);
        return file ? Files::read(*file).value_or("") : "";
    }

    platform::ScopedManualClock clock;
    test::TempDir dir;
    MemoryExportEnvironment env;
    std::string summary;
};

TEST_F(ExportRunDeliveryTest, StemsDoneTextUsesSoftWords) {
    env.stemsSummary = "12 stem(s) exported \u2014 2 check(s) did not pass.";
    const auto s = runOne(plan(Output::stems));
    EXPECT_EQ(s.statuses.at(Step::stems), Status::done("12 stem(s) exported \u2014 2 note(s), in the report."));
    EXPECT_EQ(s.statuses.at(Step::master), Status::skipped("Not chosen."));
    EXPECT_TRUE(s.sheet.has_value());
}

TEST_F(ExportRunDeliveryTest, AFailedStemsExportGoesOnOnlyWithAudioOnDisk) {
    struct Row {
        std::string name;
        MemoryExportEnvironment::Stems stems;
        Status status;
    };
    const std::vector<Row> rows{
        {"failed, audio on disk", MemoryExportEnvironment::Stems::failWithAudio,
         Status::done("Logic stopped exporting part-way.")},
        {"failed, empty folder", MemoryExportEnvironment::Stems::failEmpty,
         Status::stopped("Logic stopped exporting part-way.")},
        // The DAW's word alone is not enough: the folder must hold a stem.
        {"ok, empty folder", MemoryExportEnvironment::Stems::okButEmpty,
         Status::stopped("Logic reported the stems as exported, but no readable audio file is in the stems folder.")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        env = MemoryExportEnvironment{};
        env.stems = row.stems;
        env.stemsDetails = {"Bass took longer than expected."};
        auto p = plan();
        p.projects = {dir / (row.name + ".logicx")};
        const auto s = runOne(p);
        EXPECT_EQ(s.statuses.at(Step::stems), row.status);
        if (row.status.kind == Status::Case::done) {
            EXPECT_EQ(s.warnings, (std::vector<std::string>{"Warning \u2014 Bass took longer than expected."}));
            EXPECT_NE(report(s).find("Bass took longer than expected."), std::string::npos) << report(s);
            EXPECT_EQ(s.statuses.at(Step::master).kind, Status::Case::done);
        } else {
            EXPECT_EQ(s.statuses.at(Step::master), Status::skipped(std::string(notRun)));
            EXPECT_EQ(s.statuses.at(Step::close).kind, Status::Case::done);  // opened here, closed unsaved
        }
    }
}

TEST_F(ExportRunDeliveryTest, AudioLostToMissingFilesIsSaidOnlyWhenTheOpenSaidSo) {
    env.stems = MemoryExportEnvironment::Stems::failWithAudio;
    env.stemsDetails = {"Bass has a file missing: bass take 3.wav"};
    const std::string sentence =
        "Logic said audio was missing when the project opened, and it was skipped: the tracks that played it have no "
        "file. Find the audio and open the project again to deliver them.";
    auto s = runOne(plan());
    EXPECT_FALSE(has(s.warnings, sentence));
    env = MemoryExportEnvironment{};
    env.stems = MemoryExportEnvironment::Stems::failWithAudio;
    env.stemsDetails = {"Bass has a file missing: bass take 3.wav"};
    env.openDetails = {"AUDIO FILE NOT FOUND for 1 region."};
    auto p = plan();
    p.projects = {dir / "B.logicx"};
    s = runOne(p);
    EXPECT_TRUE(has(s.warnings, sentence));
    EXPECT_NE(report(s).find(sentence), std::string::npos);
}

TEST_F(ExportRunDeliveryTest, RateConversionNotesClippedStems) {
    env.stemFiles = {Audio{.name = "Kick.wav", .amplitude = 0.98f, .square = true}, Audio{.name = "Bass.wav"}};
    auto p = plan(Output::stems);
    p.stems.convertToRate = 44100;
    const auto s = runOne(p);
    EXPECT_EQ(s.statuses.at(Step::stems), Status::done("2 stem(s) exported. Converted 2 to 44.1 kHz, 1 clipped."));
    ASSERT_EQ(s.warnings.size(), 1u);
    EXPECT_TRUE(s.warnings[0].starts_with("Warning \u2014 The rate conversion clipped: Kick.wav went ")) << s.warnings[0];
    EXPECT_NE(report(s).find("The rate conversion clipped: Kick.wav"), std::string::npos);
    const auto bass = StemVerifier::measureFile(*s.stemsFolder / "Bass.wav", -70);
    ASSERT_TRUE(bass);
    EXPECT_EQ(bass->sampleRate, 44100);
}

TEST_F(ExportRunDeliveryTest, CutAtTheMusicsEndKeepsCompressedMastersWhole) {
    const Audio shortMusic{.name = "", .seconds = 6, .soundSeconds = 1};
    env.stemFiles = {Audio{shortMusic}, Audio{shortMusic}};
    env.stemFiles[0].name = "Kick.wav";
    env.stemFiles[1].name = "Bass.wav";
    env.masterFiles = {Audio{shortMusic}, Audio{shortMusic}};
    env.masterFiles[0].name = "Mix.wav";
    env.masterFiles[1].name = "Mix.mp3";
    env.masterFiles[1].rate = 44100;
    auto p = plan();
    p.stems.endAtMusic = true;
    p.stems.tailSeconds = 2.7;
    const auto s = runOne(p);
    EXPECT_EQ(s.lengthLine, "Cut to 0:04 \u2014 where the music ends, plus 2 s. MP3/AAC kept to the project end.");
    const auto kick = StemVerifier::measureFile(*s.stemsFolder / "Kick.wav", -70);
    const auto mp3 = StemVerifier::measureFile(*s.masterFolder / "Mix.mp3", -70);
    ASSERT_TRUE(kick && mp3);
    EXPECT_LT(kick->seconds, 4.0);
    EXPECT_GT(mp3->seconds, 5.5);
    EXPECT_NE(report(s).find("## Length"), std::string::npos);
}

TEST_F(ExportRunDeliveryTest, StemsThatDoNotAddUpAreAWarningAndAReportSection) {
    env.stemFiles = {Audio{.name = "Kick.wav", .seconds = 6, .amplitude = 0.25f},
                     Audio{.name = "Bass.wav", .seconds = 6, .amplitude = 0.25f}};
    env.masterFiles = {Audio{.name = "Mix.wav", .seconds = 6, .amplitude = 0.25f}};  // half the stems' sum
    const auto s = runOne(plan());
    ASSERT_EQ(s.details.count(Step::close), 1u);
    EXPECT_TRUE(has(s.details.at(Step::close), "Warning \u2014 The stems add up to the mix: "));
    EXPECT_NE(report(s).find("## Do the stems add up to the mix?\n\n- \u26A0\uFE0F "), std::string::npos) << report(s);

    // Printed in place, the stems are not compared.
    env = MemoryExportEnvironment{};
    env.stemFiles = {Audio{.name = "Kick.wav", .seconds = 6}};
    auto p = plan();
    p.projects = {dir / "B.logicx"};
    p.stemMethod = StemMethod::bounceInPlace;
    const auto printed = runOne(p);
    EXPECT_EQ(report(printed).find("add up"), std::string::npos);
}

TEST_F(ExportRunDeliveryTest, AMasterReportedButNotOnDiskIsNeverJustExported) {
    struct Row {
        std::string name;
        std::vector<Audio> files;
        Status::Case master;
        std::string summary;
    };
    const std::vector<Row> rows{
        {"good", {Audio{.name = "Mix.wav"}}, Status::Case::done, "Exported. Every file was checked."},
        {"one missing",
         {Audio{.name = "Mix.wav"}, Audio{.name = "Mix.mp3", .write = false}},
         Status::Case::done,
         "Exported. Missing or silent on disk: Mix.mp3. 1 note \u2014 in the report, and below."},
        {"silent", {Audio{.name = "Mix.wav", .amplitude = 0}}, Status::Case::stopped,
         "Stopped at silent, master: Logic reported the master, but no master file is there to deliver."},
        {"none there", {Audio{.name = "Mix.wav", .write = false}}, Status::Case::stopped,
         "Stopped at none there, master: Logic reported the master, but no master file is there to deliver."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        env = MemoryExportEnvironment{};
        env.masterFiles = row.files;
        auto p = plan(Output::master);
        p.projects = {dir / (row.name + ".logicx")};
        const auto s = runOne(p);
        EXPECT_EQ(s.statuses.at(Step::master).kind, row.master);
        EXPECT_EQ(summary, row.summary);
    }
}

TEST_F(ExportRunDeliveryTest, OtherMixesOutsideLogicStillGetVersions) {
    struct Row {
        std::string name;
        int bitDepth;
        double rate;
        std::string done;
        std::size_t mixFiles;
    };
    const std::vector<Row> rows{
        {"from 24-48", 24, 48000, "1 version written. Left out: Other mixes are made in Logic only, for now.", 1},
        {"already 16-44.1", 16, 44100,
         "Left out: Other mixes are made in Logic only, for now.; 16-44.1: the mix is already that, or below it.", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        env = MemoryExportEnvironment{};
        env.daw = "Live";
        env.word = "set";
        env.masterFiles = {Audio{.name = "Mix.wav", .rate = row.rate, .bitDepth = row.bitDepth}};
        auto p = plan(Output::master);
        p.projects = {dir / (row.name + ".als")};
        p.alternates = {AlternateMix::instrumental};
        p.mixVersions = {MixVersion{16, 44100}};
        const auto s = runOne(p);
        EXPECT_EQ(s.statuses.at(Step::mixes), Status::done(row.done));
        EXPECT_EQ(s.leftOutLines.front(), "Other mixes are made in Logic only, for now.");
        ASSERT_EQ(s.mixFiles.size(), row.mixFiles);
        for (const auto& file : s.mixFiles) EXPECT_TRUE(std::filesystem::exists(file));
        EXPECT_NE(report(s).find("Left out \u2014 Other mixes are made in Logic only, for now."), std::string::npos);
    }
}

TEST_F(ExportRunDeliveryTest, VersionsWithoutAPCMMixAreLeftOut) {
    auto p = plan(Output::stems);
    p.mixVersions = {MixVersion{16, 44100}};
    const auto s = runOne(p);
    EXPECT_EQ(s.statuses.at(Step::mixes), Status::done("Left out: No WAV or AIFF mix to make versions from."));
}

TEST_F(ExportRunDeliveryTest, EscBetweenAlternateMixesStopsAtMixes) {
    env.otherMixes = true;
    env.tracks = std::vector<AlternateMix::Track>{{"Kick", TrackRole::kick, false, true, false},
                                                  {"Lead Vox", TrackRole::vocalLead, false, true, false},
                                                  {"Bass", TrackRole::bass, false, true, false}};
    env.before = [](const std::string& call, const std::string&) {
        if (call == "mix") DriveStop::press();
    };
    auto p = plan(Output::master);
    p.alternates = {AlternateMix::instrumental, AlternateMix::aCappella};
    const auto s = runOne(p);
    EXPECT_EQ(s.statuses.at(Step::mixes), Status::stopped("Stopped: you pressed Esc."));
    EXPECT_EQ(s.statuses.at(Step::close), Status::skipped(std::string(notRun)));
    EXPECT_EQ(s.mixFiles.size(), 1u);
    EXPECT_EQ(std::count_if(env.calls.begin(), env.calls.end(), [](auto& c) { return c.starts_with("mix "); }), 1);
}

}  // namespace
}  // namespace tavrel

namespace tavrel {
namespace {

TEST_F(ExportRunDeliveryTest, TheReceiversAsksAndVocalPreparationAreRecorded) {
    auto p = plan();
    p.target = DeliveryTarget::mixEngineer;
    p.prepareVocals = true;
    const auto s = runOne(p);
    EXPECT_FALSE(s.asks.empty());
    EXPECT_NE(report(s).find("ask for"), std::string::npos) << report(s);
    EXPECT_EQ(s.statuses.at(Step::stems),
              Status::done("2 stem(s) exported. No vocal stem among them (named vocal, vox, lead\u2026): nothing "
                           "prepared."));
}

}  // namespace
}  // namespace tavrel
