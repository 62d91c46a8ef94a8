#include "Platform/System/Clock.h"
#include "QVXCore/Cloud/KeychainSecretStore.h"
#include "QVXCore/Delivery/DeliveryNotes.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/LogicTrackColor.h"
#include "QVXCore/Logic/Verify.h"
#include "QVXCore/Projects/Product.h"
#include "QVXCore/Support/Places.h"
#include "Sources/HarrowdeskDiagnostics/Harness/DispatchChain.h"
#include "Sources/HarrowdeskDiagnostics/Harness/EntryPoint.h"
#include "Sources/HarrowdeskDiagnostics/Shell/DriveOverlay.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"
#include "TestSupport/AppState.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>

namespace tavrel::app {
namespace {

// Counts the writes that reach the stream, to see a refusal leave in one.
class CountingBuffer : public std::stringbuf {
public:
    int writes = 0;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        ++writes;
        return std::stringbuf::xsputn(s, n);
    }
};

class EntryPointTest : public test::AppStateTest {
protected:
    void TearDown() override {
        DeliveryNotes::setFolder(Places::productSupport() / "Delivery Reports");
        KeychainSecretStore::setPrefixRewrite(std::nullopt);
        Verify::resetForTests();
        LogicTrackColor::resetEachColourForTests();
        test::AppStateTest::TearDown();
    }
};

TEST_F(EntryPointTest, TheReleaseGateAdmitsOnlyRenderIcon) {
    struct Case {
        Arguments arguments;
        std::optional<int> status;
        std::string err;
    };
    const Case cases[] = {
        {{"tavrel", "--render-icon", "/tmp/x", "--verify"}, 64, "--verify is not available in this build.\n"},
        {{"tavrel", "--edition", "pro-tools"}, 64, "--edition is not available in this build.\n"},
        {{"tavrel", "--scan-stats"}, 64, "--scan-stats is not available in this build.\n"},
        {{"tavrel", "--render-ui", "/tmp/x"}, 64, "--render-ui is not available in this build.\n"},
        {{"tavrel", "--render-icon", "/tmp/x"}, std::nullopt, ""},
        {{"tavrel", "-platform", "offscreen", "/a/song.logicx"}, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        CountingBuffer buffer;
        std::ostream err(&buffer);
        EXPECT_EQ(EntryPoint::gate(c.arguments, true, err), c.status) << c.arguments[1];
        EXPECT_EQ(buffer.str(), c.err);
        EXPECT_EQ(buffer.writes, c.err.empty() ? 0 : 1) << c.arguments[1];
        // Without the release option every flag passes.
        std::ostringstream quiet;
        EXPECT_EQ(EntryPoint::gate(c.arguments, false, quiet), std::nullopt);
    }
}

TEST_F(EntryPointTest, ARefusedLineRunsNothingElse) {
    bool ran = false;
    DispatchChain chain(DispatchChain::table());
    chain.step("--scan-stats")->command = [&](const Arguments&, const std::string&) { return ran = true, 0; };
    std::ostringstream err;
    EXPECT_EQ(EntryPoint::run({"tavrel", "--scan-stats", "--verify"}, chain, true, err), 64);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(Verify::isOn());
    EXPECT_FALSE(isCheckRun());
}

TEST_F(EntryPointTest, OptionsAndPathsPassTheGateWithoutCheckMode) {
    std::ostringstream err;
    EXPECT_EQ(EntryPoint::run({"tavrel", "-platform", "offscreen", "/a/song.logicx"}, DispatchChain::standard(), true,
                              err),
              std::nullopt);
    EXPECT_FALSE(isCheckRun());
    EXPECT_EQ(DeliveryNotes::folder(), Places::productSupport() / "Delivery Reports");
}

TEST_F(EntryPointTest, AnUnknownFlagStartsTheApplicationInCheckModeWhenTheGateIsOff) {
    std::ostringstream err;
    EXPECT_EQ(EntryPoint::run({"tavrel", "--no-such-flag"}, DispatchChain::standard(), false, err), std::nullopt);
    EXPECT_TRUE(err.str().empty());
    EXPECT_TRUE(isCheckRun());
    EXPECT_EQ(DeliveryNotes::folder(), Places::temporaryFolder() / "tavrel-delivery-notes");
}

TEST_F(EntryPointTest, SwitchesAreSetAnywhereAndTheRunGoesOn) {
    std::ostringstream err;
    EXPECT_EQ(EntryPoint::run({"tavrel", "/a", "--verify", "--each-colour"}, DispatchChain::standard(), false, err),
              std::nullopt);
    EXPECT_TRUE(Verify::isOn());
    EXPECT_TRUE(LogicTrackColor::eachColour());
}

TEST_F(EntryPointTest, TheProToolsEditionTakesItsNameAndSecretPrefix) {
    Edition::setCurrentForTests(Edition::Case::proTools);
    std::ostringstream err;
    EntryPoint::run({"tavrel", "--nothing-here"}, DispatchChain::standard(), false, err);
    EXPECT_EQ(Product::name(), "Brisolt");
    EXPECT_EQ(KeychainSecretStore::serviceName("com.oskiva.tavrel.session"), "com.oskiva.brisolt.session");
    EXPECT_EQ(KeychainSecretStore::serviceName("other.com.oskiva.tavrel."), "other.com.oskiva.tavrel.");
    // A check run keeps the product's folder name for its notes.
    EXPECT_EQ(DeliveryNotes::folder().filename(), "tavrel-delivery-notes");
}

TEST_F(EntryPointTest, TheFullEditionLeavesNameAndSecretsAlone) {
    std::ostringstream err;
    EntryPoint::run({"tavrel", "--nothing-here"}, DispatchChain::standard(), false, err);
    EXPECT_EQ(Product::name(), "Tavrel");
    EXPECT_EQ(KeychainSecretStore::prefixRewrite(), std::nullopt);
}

// --- The chain -----------------------------------------------------------

class ChainTest : public EntryPointTest {
protected:
    // The real table with a few commands that say they ran.
    DispatchChain chain{DispatchChain::table()};
    std::vector<std::string> ran;

    void SetUp() override {
        EntryPointTest::SetUp();
        for (auto flag : {"--list-projects", "--open-project", "--hear-folder", "--orvi-decide", "--scan-stats"})
            chain.step(flag)->command = [this, flag](const Arguments&, const std::string& value) {
                ran.push_back(std::string(flag) + (value.empty() ? "" : " " + value));
                return 0;
            };
    }
};

TEST_F(ChainTest, TheEarlierStepRunsWhateverTheOrderOnTheLine) {
    for (const Arguments& line : {Arguments{"tavrel", "--open-project", "a.logicx", "--list-projects"},
                                  Arguments{"tavrel", "--list-projects", "--open-project", "a.logicx"}}) {
        ran.clear();
        EXPECT_EQ(chain.dispatch(line), 0);
        EXPECT_EQ(ran, std::vector<std::string>{"--list-projects"});
    }
}

TEST_F(ChainTest, ValueStepsNeedAFollowingElementAndTakeItUnchanged) {
    struct Case {
        Arguments line;
        std::optional<int> status;
        std::vector<std::string> ran;
    };
    const Case cases[] = {
        {{"tavrel", "--open-project"}, std::nullopt, {}},  // the application starts
        {{"tavrel", "--hear-folder"}, std::nullopt, {}},
        {{"tavrel", "--orvi-decide", "--json"}, 0, {"--orvi-decide --json"}},
        {{"tavrel", "--open-project", "x", "--hear-folder"}, 0, {"--open-project x"}},
        {{"tavrel", "--Scan-Stats", "--scan-statsx"}, std::nullopt, {}},  // exact elements only
        {{"--scan-stats"}, std::nullopt, {}},                            // the program path is not a flag
    };
    for (const auto& c : cases) {
        ran.clear();
        EXPECT_EQ(chain.dispatch(c.line), c.status) << c.line.back();
        EXPECT_EQ(ran, c.ran) << c.line.back();
    }
}

TEST_F(ChainTest, DelegatedStepsThatDeclineLetTheChainGoOn) {
    int asked = 0;
    chain.step("--menu-why-selftest")->check = [&](const Arguments&) { return ++asked, false; };
    EXPECT_EQ(chain.dispatch({"tavrel", "--scan-stats", "--menu-why-selftest"}), 0);
    EXPECT_EQ(asked, 0);  // step 9 comes before step 154
    EXPECT_EQ(chain.dispatch({"tavrel", "--menu-why-selftest", "--orvi-decide", "x"}), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ran.back(), "--orvi-decide x");
}

TEST_F(ChainTest, AVerdictStepEndsWithZeroOrOne) {
    for (bool passes : {true, false}) {
        chain.step("--tour-check")->check = [passes](const Arguments&) { return passes; };
        EXPECT_EQ(chain.dispatch({"tavrel", "--tour-check"}), passes ? 0 : 1);
    }
}

TEST_F(ChainTest, StepsNotBuiltDeclineAndSwitchesNeverAnswer) {
    EXPECT_EQ(chain.dispatch({"tavrel", "--live-connect", "--verify", "--each-colour", "--write-report", "r.md"}),
              std::nullopt);
    EXPECT_FALSE(chain.mayAnswer({"tavrel", "--live-connect"}));
    EXPECT_TRUE(chain.mayAnswer({"tavrel", "--scan-stats"}));
}

TEST_F(ChainTest, RenderIconLastIsNotAnswered) {
    EXPECT_EQ(DispatchChain::standard().dispatch({"tavrel", "--render-icon"}), std::nullopt);
}

TEST_F(ChainTest, TheDriveOverlayTestRunsFromTheStandardChain) {
    platform::ScopedManualClock clock;
    DriveStop::resetForTests();
    DriveOverlay::shared().resetForTests();
    std::ostringstream out;
    auto* kept = std::cout.rdbuf(out.rdbuf());
    const auto status = DispatchChain::standard().dispatch({"tavrel", "--drive-overlay-test", "0.5"});
    std::cout.rdbuf(kept);
    EXPECT_EQ(status, 0);
    const std::string printed = out.str();
    EXPECT_TRUE(printed.starts_with("ok   one window per screen (1 for 1)\n")) << printed;
    EXPECT_TRUE(printed.ends_with("\nall passed\n")) << printed;
    EXPECT_NE(printed.find("over 0.5 s"), std::string::npos) << printed;
    // The waits ran on the injected clock.
    EXPECT_GE(clock->slept(), platform::Seconds(2.85));
    EXPECT_FALSE(DriveOverlay::shared().isShowing());
    DriveOverlay::shared().resetForTests();
    DriveStop::resetForTests();
}

TEST(DispatchTable, EveryFlagHasOneStepAndTheHarnessOrder) {
    const auto table = DispatchChain::table();
    EXPECT_EQ(table.size(), 325u);
    std::set<std::string> seen;
    for (const auto& step : table)
        for (const auto& flag : step.flags) {
            EXPECT_TRUE(flag.starts_with("--")) << flag;
            EXPECT_TRUE(seen.insert(flag).second) << flag << " is in two steps";
        }
    auto position = [&](std::string_view flag) {
        for (std::size_t i = 0; i < table.size(); ++i)
            if (std::ranges::find(table[i].flags, flag) != table[i].flags.end()) return i + 1;
        return std::size_t(0);
    };
    EXPECT_EQ(position("--render-icon"), 287u);
    EXPECT_EQ(position("--action-catalog-check"), 307u);
    EXPECT_EQ(position("--render-candidates"), 325u);
    // "--audio-start-probe" is asked before "--play-latency-probe" by the same step.
    EXPECT_EQ(table[227].flags, (std::vector<std::string>{"--audio-start-probe", "--play-latency-probe"}));
}

}  // namespace
}  // namespace tavrel::app
