// The session page over the staged "daduvoru" demo: header, rows, typed
// names and the inspector, and its pictures in dark and light.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>

#include "Sources/HarrowdeskDiagnostics/Harness/DemoSession.h"
#include "Sources/HarrowdeskDiagnostics/Scan/BackgroundTasks.h"
#include "Sources/HarrowdeskDiagnostics/Scan/OpenProjectViews.h"
#include "Sources/HarrowdeskDiagnostics/Scan/OpenProjectsWatcher.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Session/SessionPage.h"
#include "Sources/HarrowdeskDiagnostics/Shell/RootView.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Choices.h"
#include "Sources/HarrowdeskDiagnostics/Theme/IconButton.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Menus.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Toggles.h"
#include "Sources/HarrowdeskDiagnostics/Views/EditableName.h"
#include "TestSupport/AppState.h"
#include "TestSupport/Pictures.h"

namespace tavrel::app {
namespace {

class SessionPageTest : public test::AppStateTest {
protected:
    // The watcher's reads of the DAWs are dropped, so the projects a test
    // sets stay as they are.
    void SetUp() override {
        AppStateTest::SetUp();
        OpenProjectsWatcher::resetForTests();
        BackgroundTasks::setRunner([](std::function<void()>) {});
    }
    void TearDown() override {
        BackgroundTasks::setRunner(nullptr);
        OpenProjectsWatcher::resetForTests();
        AppStateTest::TearDown();
    }
    static OpenProject project(std::string name, DAWKind daw) {
        return OpenProject{daw, std::move(name), std::filesystem::path("/m/" + name + ".logicx"), false, false};
    }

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
    EXPECT_EQ(page.titleText(), "daduvoru");
    EXPECT_EQ(page.details()->text(), "16 tracks  ·  113 bpm  ·  c major") << "the key follows the tempo";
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
    for (const auto& [appearance, suffix] :
         {std::pair{AppAppearance::Case::dark, "dark"}, std::pair{AppAppearance::Case::light, "light"}}) {
        for (const auto& [width, inspector, name] :
             {std::tuple{1200, false, "rows"}, std::tuple{1200, true, "inspector"}, std::tuple{900, true, "narrow"}}) {
            useAppearance(appearance);
            model.setShowInspector(inspector);
            SessionPage page(model);
            page.setAccessibilityOn(true);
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

TEST_F(SessionPageTest, TopRowToolbarAndCapsule) {
    stageDemoSession(model);
    SessionPage page(model);
    page.resize(1200, 760);
    EXPECT_EQ(page.scanButton()->toolTip(), "Scan what's open, in the DAW you used last  ⌘R");
    ASSERT_NE(page.libraryButton(), nullptr);
    EXPECT_EQ(page.libraryButton()->toolTip(), "Choose another project  ⌘O");
    EXPECT_EQ(page.inspectorButton()->toolTip(), "Show why each track got its name  ⌥⌘I");
    EXPECT_TRUE(page.capsule()->isAbsent());

    page.inspectorButton()->click();
    EXPECT_TRUE(model->showInspector);
    EXPECT_TRUE(page.inspectorButton()->isActive());
    EXPECT_EQ(page.inspectorButton()->toolTip(), "Hide the inspector  ⌥⌘I");
    page.libraryButton()->click();
    EXPECT_EQ(model->screen, AppScreen::library);

    model.update([](auto& s) { s.isScanning = true; });
    EXPECT_FALSE(page.scanButton()->isEnabled());
    EXPECT_EQ(page.capsule()->text(), "reading the track list");
    model.update([](auto& s) { s.orviReading = {2, 3}; });
    EXPECT_EQ(page.capsule()->text(), "ORVI · identifying 2 tracks") << "the assistant's pill wins";

    Edition::setCurrentForTests(Edition::Case::proTools);
    SessionPage proTools(model);
    EXPECT_EQ(proTools.libraryButton() != nullptr, Edition(Edition::Case::proTools).shows(AppScreen::library));
}

TEST_F(SessionPageTest, PartSwitchShowsKeyAndTempoAsLinesAndNeverInProTools) {
    stageDemoSession(model);
    SessionPage page(model);
    page.setAccessibilityOn(true);
    page.resize(1200, 760);
    ASSERT_NE(page.partSwitch(), nullptr);
    EXPECT_FALSE(page.partSwitch()->isHidden());
    EXPECT_EQ(page.partSwitch()->property("anchor").toString(), "session.parts");
    // Choose "key & tempo": the second segment.
    const auto segments = page.partSwitch()->segmentRects();
    ASSERT_EQ(segments.size(), 2u);
    QTest::mouseClick(page.partSwitch(), Qt::LeftButton, {}, segments[1].center().toPoint());
    EXPECT_EQ(model->sessionPart, SessionPart::keyTempo);
    EXPECT_FALSE(page.keyTempo()->isHidden());
    EXPECT_EQ(page.keyTempoLines(), (QStringList{"tempo  113 bpm", "key  c major"}));
    EXPECT_FALSE(page.rows().front()->isVisibleTo(&page));

    Edition::setCurrentForTests(Edition::Case::proTools);
    SessionPage proTools(model);
    EXPECT_TRUE(!proTools.partSwitch() || proTools.partSwitch()->isHidden());
    EXPECT_TRUE(proTools.keyTempo()->isHidden()) << "a stored key & tempo part cannot hide the tracks there";
}

TEST_F(SessionPageTest, BannersHeaderAndPicture) {
    stageDemoSession(model);
    SessionPage page(model);
    page.setAccessibilityOn(false);
    EXPECT_FALSE(page.banner()->isHidden());
    EXPECT_EQ(page.banner()->text()->text(), "Tavrel needs Accessibility to change Logic.");
    EXPECT_EQ(page.banner()->symbol(), "hand.raised");
    page.setAccessibilityOn(true);
    EXPECT_TRUE(page.banner()->isHidden());
    EXPECT_FALSE(page.picture()->isHidden());
    EXPECT_EQ(page.picture()->placeholder(), "logic");
    EXPECT_EQ(page.picture()->toolTip(), "As last saved.");

    model.update([](auto& s) {
        s.sessionDAW = DAWKind::ableton;
        s.liveBridge = LiveBridgeState{LiveBridgeState::Kind::notInstalled, {}};
    });
    EXPECT_EQ(page.banner()->text()->text(), "Live isn't connected yet. Press set up: Tavrel connects it for you.");
    EXPECT_EQ(page.picture()->placeholder(), "live");
    EXPECT_TRUE(page.details()->text().endsWith("  ·  live"));
    model.update([](auto& s) { s.liveBridge = LiveBridgeState{LiveBridgeState::Kind::matching, {}}; });
    EXPECT_TRUE(page.banner()->isHidden());
}

TEST_F(SessionPageTest, WithoutAReadableScanTheStartCardShows) {
    auto& watcher = OpenProjectsWatcher::shared();
    {
        SessionPage page(model);
        page.resize(1200, 760);
        EXPECT_EQ(page.titleText(), "no session");
        EXPECT_TRUE(page.titleMenu()->isHidden());
        EXPECT_TRUE(page.picture()->isHidden());
        EXPECT_TRUE(watcher.polling()) << "the page uses the watcher while the start card shows";
        EXPECT_FALSE(page.startCard()->tiles()->isHidden());
        EXPECT_TRUE(page.startCard()->projectsList()->isHidden());

        watcher.setProjects({project("daduvoru", DAWKind::logic), project("Beat 4", DAWKind::logic)});
        EXPECT_EQ(page.details()->text(), "2 projects open. Scan one to see its tracks.");
        EXPECT_TRUE(page.startCard()->tiles()->isHidden());
        EXPECT_EQ(page.startCard()->projectsList()->lines(),
                  (QStringList{"daduvoru · Logic Pro", "Beat 4 · Logic Pro"}));
        EXPECT_EQ(page.startCard()->projectsList()->readButtons().size(), 2);

        model.update([](auto& s) {
            s.scan = SessionScan({}, std::nullopt, std::string("x"), std::nullopt, {}, std::nullopt, true, 0, {},
                                 std::string("Logic did not answer."));
        });
        EXPECT_EQ(page.titleText(), "that scan did not work");
        EXPECT_EQ(page.details()->text(), "Logic did not answer.");
        EXPECT_TRUE(!page.partSwitch() || page.partSwitch()->isHidden());
        EXPECT_FALSE(page.startCard()->isHidden());
        EXPECT_TRUE(page.rows().empty() || !page.rows().front()->isVisibleTo(&page));

        stageDemoSession(model);
        EXPECT_FALSE(watcher.polling()) << "a readable scan lets the watcher go";
        EXPECT_TRUE(page.startCard()->isHidden());
        model.clearSession();
        EXPECT_TRUE(watcher.polling());
    }
    EXPECT_FALSE(watcher.polling()) << "a page that goes lets the watcher go";
}

TEST_F(SessionPageTest, TitleMenuOffersOpenProjectsLibraryAndClosing) {
    stageDemoSession(model);
    auto& watcher = OpenProjectsWatcher::shared();
    watcher.setProjects({project("daduvoru", DAWKind::logic)});
    SessionPage page(model);
    ASSERT_FALSE(page.titleMenu()->isHidden());
    EXPECT_EQ(page.titleMenu()->toolTip(), "Switch to another open project  ⌘O");
    QStringList titles;
    for (const auto& entry : page.titleMenu()->entries()) titles << (entry ? entry->title : "—");
    EXPECT_EQ(titles, (QStringList{"daduvoru  ·  Logic Pro", "—", "Choose from Library…", "—", "Close This Session"}));
}

TEST_F(SessionPageTest, RowsShowMarksFoldersAndTheirMenus) {
    stageDemoSession(model);
    SessionPage page(model);
    page.setAccessibilityOn(true);
    page.resize(1200, 900);
    page.show();

    // An unchanged track shows the placeholder; an unsure one its question mark.
    for (auto* row : page.rows()) {
        if (row->facts().changes || row->facts().edited) continue;
        EXPECT_EQ(row->nameField()->fields().original, "") << row->track();
        EXPECT_EQ(row->nameField()->fields().placeholder, "same name");
    }
    TrackRowView* unsure = nullptr;
    for (auto* row : page.rows())
        if (row->facts().unsure) unsure = row;
    ASSERT_NE(unsure, nullptr);
    EXPECT_EQ(unsure->firstMark()->symbol, "questionmark.circle");

    // Heard against the name: the ear says what it heard.
    auto* bass = page.rowFor(3);
    ASSERT_NE(bass->secondMark(), std::nullopt);
    EXPECT_EQ(bass->secondMark()->symbol, "ear");

    // Typing a name ticks the row and shows the pencil.
    model.update([](auto& s) { s.included.erase(2); });
    model.learnLikeThis(2, " Kick 2 ", true);
    EXPECT_TRUE(model->included.contains(2));
    EXPECT_EQ(page.rowFor(2)->firstMark()->symbol, "pencil");
    EXPECT_EQ(page.rowFor(2)->tick()->mark(), CheckBox::Mark::tick);

    // Option-click on an open folder's chevron closes every folder, on a closed one opens them all.
    auto* folder = page.rowFor(5);
    ASSERT_EQ(folder->facts().folderClosed, false);
    const int x = TrackRowView::columnsFor(folder->width(), true, false, false).name + 6;
    EXPECT_EQ(folder->helpAt({x, TrackRowView::height / 2}), "Close — option-click closes every bus");
    QTest::mouseClick(folder, Qt::LeftButton, Qt::AltModifier, {x, TrackRowView::height / 2});
    EXPECT_TRUE(model->closedFolders.contains(5));
    EXPECT_EQ(page.rowFor(6), nullptr) << "the member is hidden";
    folder = page.rowFor(5);
    QTest::mouseClick(folder, Qt::LeftButton, Qt::AltModifier, {x, TrackRowView::height / 2});
    EXPECT_TRUE(model->closedFolders.empty());
    ASSERT_NE(page.rowFor(6), nullptr);

    // A track the plan leaves out cannot be ticked.
    const std::optional<SessionRules::Board> board = SessionRules::Board{{1, SessionRules::BoardRow{1, true}}};
    RowContext planned;
    planned.board = &board;
    auto* left = page.rowFor(2);
    left->setContext(planned);
    EXPECT_EQ(left->tick()->mark(), CheckBox::Mark::dash) << "off and unavailable";
    EXPECT_FALSE(left->tick()->isEnabled());
    left->setContext({});

    // The context menu follows the row's state.
    QStringList shown;
    setChoiceMenuPresenter([&](QMenu& menu) {
        for (auto* action : menu.actions()) shown << (action->isSeparator() ? "—" : action->text());
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, {20, 10}, page.rowFor(2)->mapToGlobal(QPoint(20, 10)));
    QCoreApplication::sendEvent(page.rowFor(2), &menuEvent);
    resetChoiceMenuPresenter();
    EXPECT_EQ(shown, (QStringList{"Use Suggestion", "Keep Current Name", "Leave Out of Tidy", "—", "Copy New Name",
                                  "Show Details"}));
}

TEST_F(SessionPageTest, RowsRevealDownTheListAndShowTheResultAfterATidy) {
    stageDemoSession(model);
    SessionPage page(model);
    model.update([](auto& s) { s.nameReveal = NameReveal{100.0, true, {1}, std::nullopt}; });
    const auto rows = page.rows();
    EXPECT_EQ(page.rowFor(1)->facts().reveal, (SessionRules::RowReveal{100.0, 0, true, true}));
    EXPECT_DOUBLE_EQ(page.rowFor(3)->facts().reveal->delay, 0.07);
    EXPECT_EQ(page.rowFor(3)->nameField()->fields().reveal->delay, 0.07 + 0.12);

    // A run that did exactly what the plan would do now shows as the result;
    // with names the only part, the plan counts renames alone.
    model.setTidyColours(false);
    model.setTidyGroups(false);
    std::vector<RenameOutcome> outcomes;
    for (const auto& r : model->rows) {
        if (!model->included.contains(r.id()) || r.suggestion.suggestedName == r.track.name) continue;
        RenameOutcome o;
        o.request = {r.id(), r.track.name, r.suggestion.suggestedName};
        o.nameBefore = r.track.name;
        o.nameAfter = r.suggestion.suggestedName;
        outcomes.push_back(o);
    }
    ASSERT_FALSE(outcomes.empty());
    const auto applied = std::int64_t(outcomes.size());
    const int first = outcomes.front().request.trackNumber;
    model.update([&](auto& s) { s.lastRun = RenameRun(outcomes, applied, false, std::nullopt, {}, 1.0); });
    auto* row = page.rowFor(first);
    EXPECT_TRUE(row->context().result);
    EXPECT_TRUE(row->context().written.has_value());
    EXPECT_TRUE(row->tick()->isHidden());
    EXPECT_TRUE(row->nameField()->isHidden());
}

TEST_F(SessionPageTest, InspectorExplainsTheSelectedTrack) {
    stageDemoSession(model);
    model.setShowInspector(true);
    SessionPage page(model);
    page.resize(1200, 760);
    auto* inspector = page.inspector();
    EXPECT_EQ(inspector->lines(), QStringList{"Select a track to see why."});
    model.update([](auto& s) { s.selectedTrack = 99; });
    EXPECT_EQ(inspector->lines(), QStringList{"Select a track to see why."}) << "a number no row has";

    model.update([](auto& s) { s.selectedTrack = 5; });
    EXPECT_EQ(inspector->lines().front(), "track 5 · folder");

    // A kick heard on the 808 track: the heard kind, and what the name says.
    const auto& row = *std::ranges::find_if(model->rows, [](const auto& r) { return r.id() == 3; });
    ASSERT_EQ(row.suggestion.role, TrackRole::bass808);
    model.update([](auto& s) { s.selectedTrack = 3; });
    EXPECT_TRUE(inspector->lines().contains("Agrees with the name."));
    model.update([](auto& s) { s.audioAnalyses[3].role = TrackRole::kick; });
    EXPECT_TRUE(inspector->lines().contains("kick"));
    EXPECT_TRUE(inspector->lines().contains("The name says bass 808."));
    EXPECT_EQ(inspector->nameField()->fields().original, QString::fromStdString(row.suggestion.suggestedName));
    EXPECT_FALSE(inspector->nameField()->fields().onRevert) << "nothing typed, nothing to revert";
    ASSERT_EQ(inspector->buttons().size(), 2);
    EXPECT_EQ(inspector->buttons()[0]->text(), "leave out");
    inspector->buttons()[0]->click();
    EXPECT_FALSE(model->included.contains(3));
    EXPECT_EQ(inspector->buttons()[0]->text(), "include");

    // The current name typed again: unchanged, though it still counts as typed.
    model.learnLikeThis(3, row.track.name, false);
    EXPECT_TRUE(inspector->lines().contains("Unchanged."));
    EXPECT_TRUE(inspector->buttons().empty());
    EXPECT_TRUE(inspector->nameField()->fields().onRevert);
}

TEST_F(SessionPageTest, ScreenshotTestStartAndKeyTempo) {
    for (const auto& [appearance, suffix] :
         {std::pair{AppAppearance::Case::dark, "dark"}, std::pair{AppAppearance::Case::light, "light"}}) {
        useAppearance(appearance);
        SessionPage page(model);
        page.setAccessibilityOn(true);
        page.resize(1200, 760);
        page.show();
        QImage picture = test::grab(page);
        test::keepPicture(picture, QString("session-start-%1").arg(suffix));
        EXPECT_FALSE(test::isBlank(picture));
        EXPECT_EQ(picture.pixelColor(20, 1400).rgb(), Theme::ground.color().rgb()) << suffix;

        OpenProjectsWatcher::shared().setProjects(
            {project("daduvoru", DAWKind::logic), project("Beat 4", DAWKind::logic)});
        picture = test::grab(page);
        test::keepPicture(picture, QString("session-open-projects-%1").arg(suffix));
        EXPECT_FALSE(test::isBlank(picture));
        OpenProjectsWatcher::shared().setProjects({});
    }
    stageDemoSession(model);
    model.setSessionPart(SessionPart::keyTempo);
    useAppearance(AppAppearance::Case::dark);
    SessionPage page(model);
    page.setAccessibilityOn(true);
    page.resize(1200, 760);
    page.show();
    const QImage picture = test::grab(page);
    test::keepPicture(picture, "session-key-tempo-dark");
    EXPECT_FALSE(test::isBlank(picture));
}

}  // namespace
}  // namespace tavrel::app
