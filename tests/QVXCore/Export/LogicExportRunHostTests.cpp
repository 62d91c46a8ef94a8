// A whole export run of two projects over Logic's environment on the
// simulated Logic: opened, stems (a scripted File › Export writing real
// files), the master and an instrumental through the simulated Bounce window,
// whose files sound the tracks that are not muted; what the run says, the
// delivery report and the history match what is on disk.
#include "Platform/Pasteboard/Pasteboard.h"
#include "Platform/SimulatedLogic/SimulatedBounces.h"
#include "Platform/SimulatedLogic/SimulatedMasterBounce.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Export/ExportHistory.h"
#include "QVXCore/Export/LogicExportEnvironment.h"
#include "QVXCore/StemExport/StemRequest.h"
#include "QVXCore/StemExport/StemVerifier.h"

#include "QVXCore/Logic/SimulatedLogicTest.h"
#include "TestSupport/AudioFixtures.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using platform::Seconds;

class LogicExportRunTest : public test::SimulatedLogicTest {
protected:
    LogicExportRunTest() {
        platform::setPasteboard(std::make_shared<platform::MemoryPasteboard>());
        platform::setWorkspace(workspace);
        logic.attach(*workspace);
        fs::create_directories(song);
        fs::create_directories(other);
        // Quiet enough that the sum of all three never clips.
        for (const auto& [name, hz, peak] : std::vector<std::tuple<std::string, double, double>>{
                 {"Kick", 110, 0.3}, {"Bass", 55, 0.2}, {"Lead Vox", 440, 0.3}}) {
            auto track = logic.addTrack(name);
            track.regions(1);
            logic.bounces().setSignal(track, {.frequency = hz, .peak = peak, .seconds = 2});
        }
        master = logic.masterBounce();
        logic.setProjectTiming({.openDelay = Seconds{0}});
        logic.setProjectName("Other");
        logic.setProjectPath(other.string());
        logic.setEdited(false);
        logic.install();
        // The second project holds the same session; Logic starts with none open.
        logic.setProjectName("Song");
        logic.setProjectPath(song.string());
        logic.setEdited(false);
        EXPECT_TRUE(LogicExportEnvironment(logic.pid()).close(false).ok);

        env.startTask = [](std::function<void()> task) { task(); };
        env.launch = [this](const fs::path& path) {
            logic.openProject(path.string());
            return ProjectLibrary::OpenResult::opened();
        };
        env.waitUntilOpen = [this](double) { return logic.projectOpen(); };
        env.stemExporter = [this](const StemExporter&, const LogicExportEnvironment::StemCall& request) {
            StemExportResult result;
            const auto folder = request.parent / ("Stems " + std::to_string(++exports));
            fs::create_directories(folder);
            for (const auto& name : request.playing) {
                const auto path = folder / (name + ".wav");
                test::writeAudio(path, test::audioFormat(), 48000 * 2, test::sine(0.2, 220, 48000));
                auto file = StemFile::measure(path, -70);
                file->matchedTrack = name;
                result.files.push_back(*file);
            }
            result.folder = folder;
            result.checks.push_back(StemCheck("Every track", true, "all written"));
            return result;
        };
    }
    ~LogicExportRunTest() override {
        logic.quit();
        platform::resetWorkspace();
        platform::resetPasteboard();
    }

    std::shared_ptr<platform::MemoryWorkspace> workspace = std::make_shared<platform::MemoryWorkspace>();
    test::TempDir folder;
    fs::path song = folder / "Song.logicx";
    fs::path other = folder / "Other.logicx";
    platform::SimulatedMasterBounce master;
    LogicExportEnvironment env{logic.pid()};
    int exports = 0;
};

TEST_F(LogicExportRunTest, twoProjectsWithStemsMasterAndInstrumentalMatchTheDisk) {
    ExportRun::Plan plan;
    plan.projects = {song, other};
    plan.output = ExportRun::Output::both;
    plan.destinationParent = folder / "Exports";
    plan.alternates = {AlternateMix::instrumental};
    std::vector<std::pair<ExportRun::Step, ExportRun::Status>> statuses;
    const auto outcome = ExportRun::run(plan, env, nullptr, {}, [&](int, ExportRun::Step step, const auto& status) {
        statuses.emplace_back(step, status);
    });

    ASSERT_EQ(outcome.sessions.size(), 2u);
    EXPECT_FALSE(outcome.stopped());
    for (const auto& session : outcome.sessions) {
        SCOPED_TRACE(session.name);
        EXPECT_FALSE(session.stoppedAt) << outcome.summary();
        for (const auto& [step, status] : session.statuses)
            EXPECT_NE(status.kind, ExportRun::Status::Case::stopped) << ExportRun::title(step) << ": " << status.text;
        ASSERT_TRUE(session.stemsFolder);
        EXPECT_EQ(StemVerifier::audioFiles(*session.stemsFolder).size(), 3u);
        ASSERT_FALSE(session.masterFiles.empty());
        ASSERT_EQ(session.mixFiles.size(), 1u);
        for (const auto& file : session.masterFiles) EXPECT_TRUE(fs::exists(file)) << file;
        ASSERT_TRUE(fs::exists(session.mixFiles[0])) << session.mixFiles[0];
        // The instrumental sounds without the vocal, the master with it.
        const auto mix = StemFile::measure(session.mixFiles[0], -70);
        const auto full = StemFile::measure(session.masterFiles[0], -70);
        ASSERT_TRUE(mix && full);
        EXPECT_LT(mix->peakDb, full->peakDb - 1);
        EXPECT_FALSE(mix->silent);
        for (const auto& entry : fs::directory_iterator(session.mixFiles[0].parent_path()))
            EXPECT_FALSE(entry.path().filename().string().starts_with("_bouncing ")) << entry.path();
    }
    EXPECT_FALSE(logic.trackMuted(logic.trackNamed("Lead Vox").number())) << "the vocal's Mute is put back";

    const auto entry = ExportHistory::Entry::fromRun(outcome.sessions, outcome.notAttempted, "Logic",
                                                     platform::clock().now());
    ASSERT_EQ(entry.projects.size(), 2u);
    EXPECT_EQ(entry.projects[0].name, "Song");
    EXPECT_EQ(entry.projects[1].name, "Other");
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& project = entry.projects[i];
        EXPECT_TRUE(project.exported);
        ASSERT_TRUE(project.folder);
        EXPECT_TRUE(fs::is_directory(*project.folder));
        const auto report = project.deliveryReport();
        ASSERT_TRUE(report) << "a delivery report beside the stems";
        EXPECT_TRUE(fs::exists(*report));
        EXPECT_EQ(project.files, 3 + static_cast<long long>(outcome.sessions[i].masterFiles.size()) + 1);
    }
}

}  // namespace
}  // namespace tavrel
