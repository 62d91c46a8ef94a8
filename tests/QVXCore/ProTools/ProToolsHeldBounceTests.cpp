// The environment against a Pro Tools that holds its bounces behind a
// question, loads plug-ins into its own log and routes tracks through buses.

#include "Platform/SimulatedProTools/SimulatedProToolsLog.h"
#include "Platform/SimulatedProTools/Windows/SimulatedProToolsHeldBounce.h"
#include "ProToolsExportFixture.h"
#include "QVXCore/ProTools/ProToolsLog.h"
#include "QVXCore/StemExport/StemVerifier.h"

namespace tavrel::test {
namespace {

using platform::SimulatedProToolsHeldBounce;
using platform::SimulatedProToolsLog;

class ProToolsHeldBounceTest : public ProToolsExportEnvironmentTest {
protected:
    // The environment with Pro Tools' own answerer, reading the simulated
    // window tree.
    std::unique_ptr<Env> watchingEnvironment() {
        auto pt = connect();
        auto env = std::make_unique<Env>(pt, false);
        env->setRoutingReader([](auto&&...) { return ProToolsRouting::Reading{}; });
        return env;
    }

    // Pro Tools' log lives in the test home, shared by the tests after this one.
    void TearDown() override {
        fs::remove_all(ProToolsLog::folder());
        ProToolsExportEnvironmentTest::TearDown();
    }

    platform::ScopedMemoryAccessibility ax_;
};

TEST_F(ProToolsHeldBounceTest, AQuestionNobodyAnswersEndsTheStemsAndTheLogNamesThePlugIn) {
    auto env = watchingEnvironment();
    for (const auto* name : {"Kick", "Vox"}) clipTrack(name);
    platform::SimulatedProToolsWindows windows(pt_, *ax_);
    SimulatedProToolsLog log(ProToolsLog::folder());
    log.write("session opened");
    SimulatedProToolsHeldBounce held(pt_, windows,
                                     {.dialog = {.title = "", .texts = {"Authorize Comp X?"},
                                                 .buttons = {"Later", "Authorize"}},
                                      .plugIn = {{"Comp X", "Vox"}},
                                      .log = &log});
    EXPECT_EQ(ProToolsLog::pluginStallProblem(), std::nullopt);

    const auto report = env->exportStems(request());
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.summary,
              "Pro Tools is asking \"Authorize Comp X?\" and no answer to it is safe to choose for you \u2014 answer "
              "it in Pro Tools (it is in front now), then run again.");
    EXPECT_GE(held.held(), 1);
    EXPECT_TRUE(held.showing());
    // Nothing pressed a button nobody may choose.
    EXPECT_TRUE(windows.answers().empty());
    EXPECT_EQ(env->watching(), 0);
    EXPECT_FALSE(PTSLClient::swapWaitCheck(nullptr));
    // The log went quiet on the plug-in while the question stood.
    EXPECT_EQ(ProToolsLog::pluginStallProblem(),
              "Pro Tools stopped while loading the plug-in Comp X on \"Vox\" \u2014 it may be waiting in a window of "
              "its own. Answer it in Pro Tools, or remove the plug-in, then run again.");
}

TEST_F(ProToolsHeldBounceTest, ABounceWaitsUntilAButtonAnswersTheQuestion) {
    auto env = watchingEnvironment();
    for (const auto* name : {"Kick", "Bass"}) clipTrack(name);
    platform::SimulatedProToolsWindows windows(pt_, *ax_);
    SimulatedProToolsHeldBounce held(pt_, windows,
                                     {.dialog = {.title = "", .texts = {"Authorize Comp X?"}, .buttons = {"Later"}}});
    // The user answers it after 20 s, well before it counts as stuck.
    clock_->schedule(platform::Seconds(20), [&] { EXPECT_TRUE(held.press("Later")); });
    const auto report = env->exportStems(request());
    EXPECT_TRUE(report.ok) << report.summary;
    EXPECT_EQ(names(report.files), (std::vector<std::string>{"01 Kick.wav", "02 Bass.wav"}));
    EXPECT_EQ(windows.answers(), std::vector<std::string>{"Later"});
    EXPECT_FALSE(held.showing());
    EXPECT_EQ(held.shown(), 1);
}

TEST_F(ProToolsHeldBounceTest, ABusCarriesWhatFeedsItAndSilencesItWhenMuted) {
    for (const bool busMuted : {false, true}) {
        SCOPED_TRACE(busMuted);
        workspace_ = std::make_shared<platform::MemoryWorkspace>();
        platform::setWorkspace(workspace_);
        clock_->advance(platform::Seconds(2));  // a new stems folder each time
        auto env = environment();
        pt_.addTrack({.name = "Drum Bus", .type = "TT_Aux", .muted = busMuted});
        for (const auto* name : {"Kick", "Snare"}) clipTrack(name, {.output = "Drum Bus"});
        const auto report = env->exportStems(request());
        if (busMuted) {
            // Soloing a track through a muted bus is silence, every time.
            EXPECT_EQ(report.summary,
                      "Every stem came out silent \u2014 nothing was delivered. A bus or output the tracks play "
                      "through was muted while soloing.");
        } else {
            EXPECT_TRUE(report.ok) << report.summary;
            ASSERT_EQ(names(report.files),
                      (std::vector<std::string>{"01 Kick.wav", "02 Snare.wav", "03 Drum Bus.wav"}));
            const auto bus = StemVerifier::measureFile(report.files[2], -70);
            ASSERT_TRUE(bus);
            EXPECT_FALSE(bus->silent);
        }
        pt_.closeSessionNow();
    }
}

}  // namespace
}  // namespace tavrel::test
