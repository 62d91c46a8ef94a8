#include "Sources/HarrowdeskDiagnostics/Diagnostics/FeedbackCommands.h"
#include "Sources/HarrowdeskDiagnostics/Diagnostics/FeedbackView.h"
#include "Sources/HarrowdeskDiagnostics/Onboarding/Onboarding.h"
#include "Sources/HarrowdeskDiagnostics/Shell/HarrowdeskDiagnosticsApp.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainWindow.h"
#include "QVXCore/Support/Settings.h"
#include "TestSupport/AppState.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

class HelpMenuTest : public test::AppStateTest {
protected:
    void SetUp() override {
        AppStateTest::SetUp();
        Onboarding::shared().resetForTests();
    }
    void TearDown() override {
        Onboarding::shared().resetForTests();
        AppStateTest::TearDown();
    }
    // The menu's items as text, "—" for a divider.
    static std::vector<std::string> titles(const QMenu& menu) {
        std::vector<std::string> out;
        for (const auto* action : menu.actions()) {
            out.push_back(action->isSeparator() ? "—" : action->text().toStdString());
            EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
        }
        return out;
    }
    static QAction* item(const QMenu& menu, const QString& title) {
        for (auto* action : menu.actions())
            if (action->text() == title) return action;
        ADD_FAILURE() << title.toStdString();
        return nullptr;
    }
};

TEST_F(HelpMenuTest, EachEditionHasItsOwnMenu) {
    struct Case {
        Edition::Case edition;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {Edition::Case::full,
         {"Tavrel Tour", "More About Auto Export", "More About Tidy Sessions", "More About Find Sounds", "—",
          "Send Feedback\u2026"}},
        {Edition::Case::stemExporter,
         {"Tavrel Tour", "More About Auto Export", "More About Tidy Sessions", "—", "Send Feedback\u2026"}},
        {Edition::Case::proTools, {"Learn Brisolt", "—", "Send Feedback\u2026"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Edition(c.edition).rawValue()));
        Edition::setCurrentForTests(c.edition);
        QMenu help("Help");
        help.addAction("Search");  // what the standard menu held
        FeedbackCommands commands(help, [] {});
        EXPECT_EQ(titles(help), c.titles);
    }
}

TEST_F(HelpMenuTest, TopicItemsPendAShortTourAndTheTourItemRestartsIt) {
    int opened = 0;
    QMenu help("Help");
    FeedbackCommands commands(help, [&] { ++opened; });
    auto& tour = Onboarding::shared();
    tour.setStep(3);

    item(help, "More About Tidy Sessions")->trigger();
    EXPECT_EQ(tour.topic(), Onboarding::Use::session);
    EXPECT_TRUE(tour.moreOnly());
    EXPECT_EQ(tour.step(), 6);
    EXPECT_TRUE(tour.pending());
    EXPECT_EQ(SettingsStore::shared().get<bool>("tourPending"), true);

    item(help, "Tavrel Tour")->trigger();
    EXPECT_EQ(tour.topic(), std::nullopt);
    EXPECT_FALSE(tour.moreOnly());
    EXPECT_EQ(tour.step(), 0);
    EXPECT_TRUE(tour.pending());

    EXPECT_EQ(opened, 0);
    item(help, "Send Feedback\u2026")->trigger();
    EXPECT_EQ(opened, 1);
}

TEST_F(HelpMenuTest, LearnBrisoltStartsTheLessonsNotTheTour) {
    Edition::setCurrentForTests(Edition::Case::proTools);
    int lessons = 0;
    auto& tour = Onboarding::shared();
    tour.setLessonsStarter([&] { ++lessons; });
    QMenu help("Help");
    FeedbackCommands commands(help, [] {});
    item(help, "Learn Brisolt")->trigger();
    EXPECT_EQ(lessons, 1);
    EXPECT_FALSE(tour.pending());
    EXPECT_EQ(SettingsStore::shared().get<bool>("tourPending"), std::nullopt);
}

TEST_F(HelpMenuTest, TheMainWindowsHelpMenuOpensOneFeedbackWindow) {
    HarrowdeskDiagnosticsApp app({});
    const auto menus = app.mainWindow().menuBar()->actions();
    ASSERT_FALSE(menus.isEmpty());
    QMenu* help = menus.last()->menu();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->title(), "Help");
    EXPECT_EQ(titles(*help).back(), "Send Feedback\u2026");

    EXPECT_EQ(app.feedbackWindow(), nullptr);
    item(*help, "Send Feedback\u2026")->trigger();
    FeedbackWindow* window = app.feedbackWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->objectName(), "feedback");
    EXPECT_EQ(window->windowTitle(), "Send Feedback");
    window->close();
    item(*help, "Send Feedback\u2026")->trigger();
    EXPECT_EQ(app.feedbackWindow(), window);
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
}  // namespace tavrel::app
