#include "ShellTestSupport.h"

#include "Sources/HarrowdeskDiagnostics/Shell/AppDelegate.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MotionTime.h"
#include "Sources/HarrowdeskDiagnostics/Shell/ReturnToApp.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"
#include "TestSupport/TestSupport.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

class DelegateTest : public ShellTest {};

TEST_F(DelegateTest, QuittingWithNothingRunningIsAtOnce) {
    AppDelegate delegate;
    EXPECT_EQ(delegate.shouldTerminate(), AppDelegate::TerminateReply::now);
}

TEST_F(DelegateTest, ClosingTheLastWindowQuitsUnlessTheTrayKeepsTheProcess) {
    EXPECT_FALSE(AppDelegate::shouldTerminateAfterLastWindowClosed(true));
    EXPECT_TRUE(AppDelegate::shouldTerminateAfterLastWindowClosed(false)) << "no tray: the window is all there is";
    MenuBarSettings::shared().setKeepInMenuBar(false);
    EXPECT_TRUE(AppDelegate::shouldTerminateAfterLastWindowClosed(true));
}

TEST_F(DelegateTest, WindowsAreNotRestored) {
    AppDelegate().willFinishLaunching();
    EXPECT_EQ(settingBool("NSQuitAlwaysKeepsWindows"), false);
}

TEST_F(DelegateTest, OnlyEditionsWithThePrepPageTakeFoldersAndOnlyFolders) {
    test::TempDir root;
    std::filesystem::create_directories(root / "Stems A");
    std::filesystem::create_directories(root / "Stems B");
    Files::writeAtomically(root / "mix.wav", "RIFF");
    const std::vector<std::string> opened{(root / "Stems B").string(), (root / "mix.wav").string(),
                                          (root / "missing").string(), (root / "Stems A").string()};
    {
        AppDelegate delegate;
        int calls = 0;
        delegate.setOpenFoldersHandler([&](auto) { ++calls; });
        delegate.openFolders(opened);
        EXPECT_EQ(calls, 0) << "the full edition ignores folders";
        EXPECT_TRUE(delegate.pendingFolders().empty());
    }
    useEdition(Edition::Case::proTools);
    AppDelegate delegate;
    delegate.openFolders(opened);
    delegate.openFolders({(root / "mix.wav").string()});
    std::vector<std::vector<std::filesystem::path>> deliveries;
    delegate.setOpenFoldersHandler([&](auto folders) { deliveries.push_back(folders); });
    ASSERT_EQ(deliveries.size(), 1u) << "folders that came early arrive together once the handler is set";
    EXPECT_EQ(deliveries[0], (std::vector{root / "Stems B", root / "Stems A"}));
    EXPECT_TRUE(delegate.pendingFolders().empty());
}

TEST_F(DelegateTest, CloseAfterTakesOnlyAWholeNumberArgument) {
    using A = std::vector<std::string>;
    const std::pair<A, std::optional<double>> cases[] = {
        {{"--close-after", "2"}, 2.0}, {{"--close-after", "1.5"}, 1.5}, {{"--close-after", " 2"}, std::nullopt},
        {{"--close-after", "2s"}, std::nullopt}, {{"--close-after"}, std::nullopt}, {{}, std::nullopt},
    };
    for (const auto& [arguments, seconds] : cases)
        EXPECT_EQ(AppDelegate::closeAfterSeconds(arguments), seconds) << (arguments.empty() ? "" : arguments.back());
}

TEST_F(DelegateTest, TheCloseTestClosesTheLargestVisibleWindow) {
    QWidget small, large, hidden;
    small.resize(400, 300);
    large.resize(1260, 800);
    hidden.resize(2000, 2000);
    small.show();
    large.show();
    EXPECT_EQ(AppDelegate::closeTest({&small, &large, &hidden}), "closing (1260.0, 800.0)");
    EXPECT_FALSE(large.isVisible());
    EXPECT_TRUE(small.isVisible());
    small.hide();
    EXPECT_EQ(AppDelegate::closeTest({&small}), "closing nothing");
}

TEST_F(DelegateTest, CloseAfterRunsOnTheSchedulerAtItsTime) {
    platform::ScopedManualClock clock;
    RunConditions::setArguments({"--close-after", "2"});
    QWidget window;
    window.resize(1260, 800);
    window.show();
    AppDelegate().didFinishLaunching([&] { return std::vector<QWidget*>{&window}; });
    clock->advance(platform::Seconds(1.9));
    MainScheduler::runDue();
    EXPECT_TRUE(window.isVisible());
    clock->advance(platform::Seconds(0.1));
    EXPECT_EQ(MainScheduler::runDue(), 1u);
    EXPECT_FALSE(window.isVisible());
}

// An application that comes to the front only when asked the stronger way.
class FakeActivation final : public Activation {
public:
    bool active = false;
    bool comesOnOpen = true;
    int activations = 0, opens = 0;
    bool isActive() const override { return active; }
    void activate() override { ++activations; }
    void openSelf(std::function<void()> done) override {
        ++opens;
        active = comesOnOpen;
        done();
    }
};

TEST_F(DelegateTest, ReturnToAppTriesAgainAfterThreeTenthsOfASecond) {
    platform::ScopedManualClock clock;
    struct Case {
        bool activeAtOnce;
        bool comesOnOpen;
        int opens;
        std::optional<bool> answer;
        double answeredAt;
    };
    for (auto c : {Case{true, true, 0, true, 0.3}, Case{false, true, 1, true, 0.6}, Case{false, false, 1, false, 0.6}}) {
        auto fake = std::make_shared<FakeActivation>();
        fake->active = c.activeAtOnce;
        fake->comesOnOpen = c.comesOnOpen;
        setActivation(fake);
        std::optional<bool> answer;
        const auto start = clock->elapsed();
        double at = 0;
        returnToApp([&](bool active) {
            answer = active;
            at = (clock->elapsed() - start).count();
        });
        EXPECT_EQ(fake->activations, 1);
        for (int i = 0; i < 10; ++i) {
            clock->advance(platform::Seconds(0.1));
            MainScheduler::runDue();
        }
        EXPECT_EQ(fake->opens, c.opens);
        EXPECT_EQ(answer, c.answer);
        EXPECT_NEAR(at, c.answeredAt, 1e-6);
    }
    setActivation(nullptr);
    returnToApp();  // no completion: nothing to call
    clock->advance(platform::Seconds(1));
    MainScheduler::runDue();
}

TEST_F(DelegateTest, TheSchedulerRunsJobsInDueOrder) {
    platform::ScopedManualClock clock;
    std::vector<int> ran;
    MainScheduler::after(platform::Seconds(2.2), [&] { ran.push_back(3); });
    MainScheduler::after(platform::Seconds(0.3), [&] { ran.push_back(1); });
    auto dropped = MainScheduler::after(platform::Seconds(1), [&] { ran.push_back(99); });
    MainScheduler::after(platform::Seconds(0.3), [&] { ran.push_back(2); });
    EXPECT_TRUE(MainScheduler::cancel(dropped));
    clock->advance(platform::Seconds(0.3));
    EXPECT_EQ(MainScheduler::runDue(), 2u);
    clock->advance(platform::Seconds(2));
    MainScheduler::runDue();
    EXPECT_EQ(ran, (std::vector{1, 2, 3}));
}

TEST_F(DelegateTest, MotionTimeIsInheritedUntilSetAgain) {
    QObject top, middle(&top), inner(&middle), leaf(&inner);
    EXPECT_EQ(motionTime(&leaf), std::nullopt);
    setMotionTime(&top, 1.25);
    EXPECT_EQ(motionTime(&leaf), 1.25);
    setMotionTime(&inner, std::nullopt);
    EXPECT_EQ(motionTime(&leaf), std::nullopt) << "none below a time hides it";
    EXPECT_EQ(motionTime(&middle), 1.25);
}

}  // namespace
}  // namespace tavrel::app
