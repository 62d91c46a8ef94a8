// The instrumental and a cappella with every state put back, and a whole
// export run over Pro Tools.

#include "ProToolsExportFixture.h"
#include "QVXCore/Delivery/DeliveryNotes.h"
#include "QVXCore/Export/ExportRun.h"
#include "QVXCore/Support/Files.h"

namespace tavrel::test {
namespace {

class ProToolsMasterVersionsTest : public ProToolsExportEnvironmentTest {
protected:
    // Lead Vox and Bass with clips, an aux Verb and a Click 2 muted or not.
    void mixSession(bool clickMuted) {
        clipTrack("Lead Vox");
        clipTrack("Bass");
        pt_.addTrack({.name = "Verb", .type = "TT_Aux", .sound = {.wholeSession = true}});
        pt_.addTrack({.name = "Click 2", .type = "TT_Aux", .muted = clickMuted, .sound = {.wholeSession = true}});
    }
    static MasterSpec versions() {
        auto spec = MasterSpec::standard();
        spec.formats = {MasterSpec::Format::pcm};
        spec.alsoVersions = true;
        return spec;
    }
    // Names whose state `command` turned on, in order.
    std::vector<std::string> turnedOn(int64_t command) const {
        std::vector<std::string> out;
        for (const auto& body : bodies(command))
            if (body["enabled"] == true)
                for (const auto& name : body["track_names"]) out.push_back(name.get<std::string>());
        return out;
    }
};

TEST_F(ProToolsMasterVersionsTest, VersionsPutEveryStateBack) {
    struct Row {
        std::string release;
        bool clickMuted;
        std::vector<std::string> files;
        std::string note;
        std::vector<std::string> soloSafe;
        std::vector<std::string> muted;  // turned on, in order
    };
    const std::string made = "instrumental and a cappella made: 1 vocal track(s) \u2014 Lead Vox";
    const std::vector<Row> rows{
        {"2025.10", false, {"Song.wav", "Song Instrumental.wav", "Song A Cappella.wav"}, made, {"Verb"},
         {"Lead Vox", "Click 2"}},
        // An already muted click is left as it was.
        {"2025.10", true, {"Song.wav", "Song Instrumental.wav", "Song A Cappella.wav"}, made, {"Verb"}, {"Lead Vox"}},
        // No solo safe before 2024.3.
        {"2024.1", false, {"Song.wav", "Song Instrumental.wav", "Song A Cappella.wav"}, made, {},
         {"Lead Vox", "Click 2"}},
        {"2023.9", false, {"Song.wav"}, "the instrumental and a cappella need Pro Tools 2023.12 or newer", {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.release + (row.clickMuted ? " click muted" : ""));
        workspace_ = std::make_shared<platform::MemoryWorkspace>();
        platform::setWorkspace(workspace_);
        clock_->advance(platform::Seconds(2));
        auto env = environment(row.release);
        mixSession(row.clickMuted);
        const auto before = pt_.state().tracks;
        pt_.clearRequests();
        const auto report = env->exportMaster(versions(), dir_ / "Out", "Song", std::nullopt);
        EXPECT_EQ(names(report.files), row.files) << report.summary;
        EXPECT_TRUE(hasLine(report.details, row.note)) << ::testing::PrintToString(report.details);
        EXPECT_EQ(turnedOn(Sim::setTrackSoloSafeState), row.soloSafe);
        EXPECT_EQ(turnedOn(Sim::setTrackMuteState), row.muted);
        EXPECT_EQ(pt_.state().tracks, before);
        pt_.closeSessionNow();
    }
}

TEST_F(ProToolsMasterVersionsTest, AFailingACappellaPutsEveryStateBackAndKeepsTheInstrumental) {
    auto env = environment();
    mixSession(false);
    const auto before = pt_.state().tracks;
    int exports = 0;
    // The master, the instrumental, then the a cappella fails.
    pt_.setHold(Sim::exportMix, [&](const Sim::Request&) {
        if (++exports == 3) pt_.failNext(Sim::exportMix, "PT_UnknownError", "The disk is full.");
    });
    const auto report = env->exportMaster(versions(), dir_ / "Out", "Song", std::nullopt);
    pt_.setHold(Sim::exportMix, nullptr);
    EXPECT_FALSE(report.ok);
    EXPECT_TRUE(report.summary.starts_with("Pro Tools stopped the bounce: ")) << report.summary;
    EXPECT_EQ(names(report.files), (std::vector<std::string>{"Song.wav", "Song Instrumental.wav"}));
    EXPECT_EQ(pt_.state().tracks, before);
}

TEST_F(ProToolsMasterVersionsTest, AWholeRunAddsTheMasterToTheDeliveryReport) {
    auto env = environment();
    for (const auto* name : {"Kick", "Bass"}) clipTrack(name);
    ExportRun::Plan plan;
    plan.output = ExportRun::Output::both;
    plan.stems = request().spec;
    plan.master = MasterSpec::standard();
    plan.master.formats = {MasterSpec::Format::pcm};
    plan.destinationParent = dir_ / "Out";
    const auto outcome = ExportRun::run(plan, *env, nullptr, {}, {});
    ASSERT_EQ(outcome.sessions.size(), 1u);
    const auto& session = outcome.sessions[0];
    EXPECT_EQ(session.statuses.at(ExportRun::Step::stems).kind, ExportRun::Status::Case::done)
        << session.statuses.at(ExportRun::Step::stems).text;
    EXPECT_EQ(session.statuses.at(ExportRun::Step::master).kind, ExportRun::Status::Case::done)
        << session.statuses.at(ExportRun::Step::master).text;
    ASSERT_TRUE(session.stemsFolder);
    EXPECT_EQ(session.masterFolder, *session.stemsFolder / "Master");
    // Every file the outcome names is on disk.
    ASSERT_FALSE(session.masterFiles.empty());
    for (const auto& file : session.masterFiles) EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_TRUE(session.notOnDisk.empty()) << ::testing::PrintToString(session.notOnDisk);
    const auto reportFile = DeliveryNotes::reportsFolder(DeliveryNotes::reportName, *session.stemsFolder);
    ASSERT_TRUE(reportFile);
    const auto text = Files::read(*reportFile).value_or("");
    EXPECT_NE(text.find("01 Kick"), std::string::npos) << text;
    const auto master = text.find("\n## Master\n");
    EXPECT_NE(master, std::string::npos) << text;
    EXPECT_EQ(text.find("\n## Master\n", master + 1), std::string::npos) << "the master section twice";
    EXPECT_NE(text.find("Song.wav", master), std::string::npos) << text;
}

}  // namespace
}  // namespace tavrel::test
