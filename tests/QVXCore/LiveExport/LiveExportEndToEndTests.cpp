// The export run over Live: a set opened from disk, its stems and its
// master rendered by the simulated Live and read back.
#include "LiveExportDriveSupport.h"

#include "Platform/Audio/AudioFile.h"
#include "QVXCore/Export/ExportRun.h"

namespace tavrel {
namespace {

using test::LiveExportDrive;
namespace fs = std::filesystem;

TEST_F(LiveExportDrive, ARunOpensASetFromDiskThenExportsItsStemsAndMaster) {
    const auto set = writeSet("Night Drive", {{"Kick", 36}, {"Bass", 40}, {"Pad", 0}});
    LiveExportEnvironment environment(live->pid(), std::nullopt);
    ExportRun::Plan plan;
    plan.projects = {set};
    plan.destinationParent = out.path();
    plan.master.formats = {MasterSpec::Format::pcm};
    plan.master.sampleRate = MasterSpec::SampleRate::r44100;
    const auto outcome = ExportRun::run(plan, environment, nullptr, {}, {});
    ASSERT_EQ(outcome.sessions.size(), 1u);
    const auto& session = outcome.sessions.front();
    for (const auto& [step, status] : session.statuses) SCOPED_TRACE(std::string(ExportRun::title(step)) + ": " + status.text);
    EXPECT_EQ(session.statuses.at(ExportRun::Step::open), ExportRun::Status::done("Opened in Live."));
    EXPECT_EQ(environment.openedHere(), std::vector<std::string>{"Night Drive"});
    ASSERT_TRUE(session.stemsFolder);
    EXPECT_TRUE(fs::exists(*session.stemsFolder / "Kick.wav"));
    EXPECT_TRUE(fs::exists(*session.stemsFolder / "Bass.wav"));
    EXPECT_TRUE(fs::exists(*session.stemsFolder / "_not delivered (do not import)"));
    EXPECT_EQ(session.statuses.at(ExportRun::Step::stems).kind, ExportRun::Status::Case::done)
        << session.statuses.at(ExportRun::Step::stems).text;
    ASSERT_TRUE(session.masterFolder);
    EXPECT_EQ(session.masterFolder->filename(), "Master");
    auto master = platform::AudioFile::open(*session.masterFolder / "Night Drive.wav");
    ASSERT_TRUE(master);
    EXPECT_EQ(master->format().sampleRate, 44100);
    // 40 beats end on bar 10; one bar more: 11 bars at 120 BPM.
    EXPECT_NEAR(static_cast<double>(master->length()) / 44100, 22.0, 0.01);
    EXPECT_EQ(session.statuses.at(ExportRun::Step::close).text,
              "Left open in Live: the next set takes its place, and the last stays open.");
}

TEST_F(LiveExportDrive, ASilentRenderIsReportedNeverExported) {
    const auto set = writeSet("Quiet", {{"Kick", 16}, {"Bass", 16}});
    platform::SimulatedLiveExport::Options silent;
    silent.silent = true;
    exporting->setOptions(silent);
    LiveExportEnvironment environment(live->pid(), std::nullopt);
    ExportRun::Plan plan;
    plan.projects = {set};
    plan.destinationParent = out.path();
    plan.output = ExportRun::Output::stems;
    const auto outcome = ExportRun::run(plan, environment, nullptr, {}, {});
    ASSERT_EQ(outcome.sessions.size(), 1u);
    const auto& stems = outcome.sessions.front().statuses.at(ExportRun::Step::stems);
    EXPECT_NE(stems.kind, ExportRun::Status::Case::done) << stems.text;
    EXPECT_FALSE(stems.text.starts_with("Exported 2")) << stems.text;
    EXPECT_TRUE(outcome.sessions.front().stoppedAt.has_value());
    EXPECT_FALSE(outcome.summary().contains("Exported.")) << outcome.summary();
}

}  // namespace
}  // namespace tavrel
