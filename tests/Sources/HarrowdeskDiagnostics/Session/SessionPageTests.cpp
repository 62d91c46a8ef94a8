// The session page over the staged "daduvoru" demo: header, rows, typed
// names and the inspector, and its pictures in dark and light.
#include "Sources/HarrowdeskDiagnostics/Harness/DemoSession.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Session/SessionPage.h"
#include "Sources/HarrowdeskDiagnostics/Shell/RootView.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Toggles.h"
#include "TestSupport/AppState.h"
#include "TestSupport/Pictures.h"

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

class SessionPageTest : public test::AppStateTest {
protected:
    platform::ScopedManualClock clock;
    ScanViewModel model;

    TrackRowView* rowFor(SessionPage& page, int track) {
        for (auto* row : page.rows())
            if (row->track() == track) return row;
        return nullptr;
    }
};

TEST_F(SessionPageTest, ShowsTheDemoSessionTrackByTrack) {
    SessionPage empty(model);
    EXPECT_EQ(empty.title()->text(), "no session");

    stageDemoSession(model);
    SessionPage page(model);
    page.resize(1200, 800);
    EXPECT_EQ(page.title()->text(), "daduvoru");
    EXPECT_EQ(page.details()->text(), "16 tracks  ·  113 bpm");
    ASSERT_EQ(page.rows().size(), 16);
    ASSERT_NE(rowFor(page, 6), nullptr);
    EXPECT_EQ(rowFor(page, 6)->facts().depth, 1);
    int unsure = 0;
    for (auto* row : page.rows()) {
        if (!row->facts().unsure) continue;
        ++unsure;
        EXPECT_EQ(row->tick()->mark(), CheckBox::Mark::none) << row->track();
    }
    EXPECT_GT(unsure, 0);

    model.learnLikeThis(6, "  Hats Ride ", true);
    EXPECT_TRUE(rowFor(page, 6)->facts().edited);
    EXPECT_EQ(rowFor(page, 6)->facts().name, "Hats Ride");
    EXPECT_TRUE(model->included.contains(6));
    EXPECT_EQ(page.question()->isVisibleTo(&page), model->pendingLike.has_value());
    EXPECT_TRUE(model.profileStore().savedProfiles().empty()) << "staged data stores nothing";

    EXPECT_EQ(page.inspectorPlace().kind, SessionRules::InspectorPlace::Kind::hidden);
    model.setShowInspector(true);
    EXPECT_TRUE(page.inspector()->lines().contains("Select a track to see why."));
    model.update([](auto& s) { s.selectedTrack = 6; });
    EXPECT_TRUE(page.inspector()->lines().contains("track 6"));
    EXPECT_EQ(page.inspectorPlace().width, 300);
}

// The page loads the naming styles while it is built, which changes the
// model: the window still holds one session page, and its rows are shown at
// once, not on a later turn of the event loop.
TEST_F(SessionPageTest, TheWindowBuildsOnePageWhoseRowsShowAtOnce) {
    ASSERT_TRUE(model->profiles.empty());
    stageDemoSession(model);
    RootView root(model);
    root.resize(1260, 800);
    root.show();
    const auto pages = root.findChildren<SessionPage*>();
    ASSERT_EQ(pages.size(), 1);
    ASSERT_EQ(pages.front()->rows().size(), 16);
    for (auto* row : pages.front()->rows()) EXPECT_TRUE(row->isVisible()) << row->track();
}

TEST_F(SessionPageTest, ScreenshotTestPage) {
    stageDemoSession(model);
    model.update([](auto& s) { s.selectedTrack = 3; });
    for (const auto& [appearance, suffix] : {std::pair{AppAppearance::Case::dark, "dark"}, std::pair{AppAppearance::Case::light, "light"}}) {
        for (const auto& [width, inspector, name] : {std::tuple{1200, false, "rows"}, std::tuple{1200, true, "inspector"},
                                                      std::tuple{900, true, "narrow"}}) {
            useAppearance(appearance);
            model.setShowInspector(inspector);
            SessionPage page(model);
            page.resize(width, 760);
            page.show();
            const QImage picture = test::grab(page);
            test::keepPicture(picture, QString("session-%1-%2").arg(name, suffix));
            EXPECT_EQ(picture.size(), QSize(width, 760) * 2);
            EXPECT_FALSE(test::isBlank(picture));
            EXPECT_EQ(picture.pixelColor(20, 1500).rgb(), Theme::ground.color().rgb()) << suffix;
            if (inspector) {
                EXPECT_EQ(picture.pixelColor(2 * width - 10, 1500).rgb(), Theme::inset.color().rgb()) << suffix;
            }
        }
    }
}

}  // namespace
}  // namespace tavrel::app
