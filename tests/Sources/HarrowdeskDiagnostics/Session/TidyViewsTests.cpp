// The session page's tidy: the bar of parts and its panels, the actions row
// with its menus and tidy button, the notes, and the pictures of the page
// with the bar, an open colours panel, dark and light.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "Sources/HarrowdeskDiagnostics/Harness/DemoSession.h"
#include "Sources/HarrowdeskDiagnostics/Scan/BackgroundTasks.h"
#include "Sources/HarrowdeskDiagnostics/Scan/OpenProjectsWatcher.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Session/SessionPage.h"
#include "Sources/HarrowdeskDiagnostics/Session/TidyViews.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Menus.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Toggles.h"
#include "Sources/HarrowdeskDiagnostics/Views/KindColourPicker.h"
#include "TestSupport/AppState.h"
#include "TestSupport/Pictures.h"

namespace tavrel::app {
namespace {

class TidyViewsTest : public test::AppStateTest {
protected:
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
    // The demo session with Live as its DAW, so tidy may run without Logic.
    void demoIn(DAWKind daw) {
        stageDemoSession(model);
        model.update([daw](ScanViewModel::State& s) {
            s.sessionDAW = daw;
            s.liveBridge.kind = LiveBridgeState::Kind::matching;
            s.proTools.kind = ProToolsState::Kind::matching;
            s.proToolsColours = true;
        });
    }
    static QStringList titles(const MenuEntries& entries) {
        QStringList list;
        for (const auto& entry : entries) list << (entry ? entry->title : "—");
        return list;
    }
    static const MenuChoice* entry(const MenuEntries& entries, const QString& title) {
        for (const auto& e : entries)
            if (e && e->title == title) return &*e;
        return nullptr;
    }

    platform::ScopedManualClock clock;
    ScanViewModel model;
};

TEST_F(TidyViewsTest, TheTickAllBoxTicksTheTickableAndASecondClickUnticksAll) {
    demoIn(DAWKind::ableton);
    TidyPartBar bar(model);
    model.update([](ScanViewModel::State& s) { s.included = {1}; });
    bar.refresh();
    const auto tickable = model.tickableRows();
    ASSERT_GT(tickable.size(), 1u);
    EXPECT_EQ(bar.tickAllBox()->mark(), CheckBox::Mark::bar) << "some ticked: mixed";
    bar.tickAllBox()->click();
    EXPECT_EQ(model.inclusionState(), ScanViewModel::Inclusion::all);
    EXPECT_EQ(bar.tickAllBox()->mark(), CheckBox::Mark::tick);
    model.update([](ScanViewModel::State& s) { s.toggleAnchor = 3; });
    bar.tickAllBox()->click();
    EXPECT_TRUE(model->included.empty());
    EXPECT_FALSE(model->toggleAnchor);

    // Nothing tickable: the box is unavailable, whatever is ticked.
    model.setTidyNames(false);
    model.setTidyColours(false);
    model.update([](ScanViewModel::State& s) { s.included = {1, 2}; });
    bar.refresh();
    EXPECT_TRUE(model.tickableRows().empty());
    EXPECT_EQ(bar.tickAllBox()->mark(), CheckBox::Mark::dash);
    EXPECT_FALSE(bar.tickAllBox()->isEnabled());
}

TEST_F(TidyViewsTest, ChipsSwitchTheirPartAndOpenOnePanelAtATime) {
    demoIn(DAWKind::logic);
    TidyPartBar bar(model);
    bar.resize(1000, 60);
    ASSERT_EQ(bar.chips().size(), 4);
    auto* names = bar.chip(TidyPart::names);
    QTest::mouseClick(names, Qt::LeftButton, {}, names->toggleRect().center());
    EXPECT_FALSE(model->tidyNames);
    auto* colours = bar.chip(TidyPart::colours);
    QTest::mouseClick(colours, Qt::LeftButton, {}, colours->optionsRect().center());
    EXPECT_EQ(bar.options(), TidyPart::colours);
    ASSERT_NE(bar.colourPicker(), nullptr);
    colours = bar.chip(TidyPart::colours);
    EXPECT_TRUE(colours->isOpen());
    auto* groups = bar.chip(TidyPart::groups);
    QTest::mouseClick(groups, Qt::LeftButton, {}, groups->optionsRect().center());
    EXPECT_EQ(bar.options(), TidyPart::groups);
    groups = bar.chip(TidyPart::groups);
    QTest::mouseClick(groups, Qt::LeftButton, {}, groups->optionsRect().center());
    EXPECT_EQ(bar.options(), std::nullopt);
    EXPECT_EQ(bar.panel(), nullptr);

    // Print: off to on looks for the bounceable tracks once, and counts nothing until known.
    auto* print = bar.chip(TidyPart::bounce);
    EXPECT_EQ(print->countText(), "");
    QTest::mouseClick(print, Qt::LeftButton, {}, print->toggleRect().center());
    EXPECT_TRUE(model->tidyBounce);
    EXPECT_FALSE(settingValue("tidyBounce")) << "print is never stored";
}

TEST_F(TidyViewsTest, AStackProblemMakesTheGroupsChipUnavailable) {
    demoIn(DAWKind::logic);
    model.update([](ScanViewModel::State& s) {
        s.groupKind = StackKind::bus;
        s.stackProblem = "Which tracks are in each folder could not be read (stack 3 not read), so nothing is grouped.";
    });
    TidyPartBar bar(model);
    auto* groups = bar.chip(TidyPart::groups);
    EXPECT_EQ(groups->chip().title, "buses");
    EXPECT_EQ(groups->toolTip().toStdString(), *model->stackProblem);
    QTest::mouseClick(groups, Qt::LeftButton, {}, groups->toggleRect().center());
    EXPECT_TRUE(model->tidyGroups) << "an unavailable chip does not switch";
    model.update([](ScanViewModel::State& s) { s.sessionDAW = DAWKind::proTools; });
    bar.refresh();
    EXPECT_EQ(bar.chips().size(), 2);
}

TEST_F(TidyViewsTest, AClearedGroupNameStaysEmptyAndFamiliesCanBeLeftOut) {
    demoIn(DAWKind::logic);
    TidyPartBar bar(model);
    bar.setOptions(TidyPart::groups);
    auto fields = bar.groupFields();
    ASSERT_FALSE(fields.isEmpty()) << "the demo plans at least one group";
    QLineEdit* field = fields.front();
    const auto family = TrackRole::Family::Case(field->property("family").toInt());
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(model->groupNames.at(family), "");
    bar.refresh();
    EXPECT_EQ(bar.groupFields().front()->text(), "") << "the planned name does not come back";
    EXPECT_EQ(model.tidyPlan().problem, "Every group needs a name.");

    model.update([family](ScanViewModel::State& s) { s.groupsLeftOut.insert(family); });
    bar.refresh();
    EXPECT_TRUE(bar.panelTexts().contains(QString::fromStdString(TidyRules::familyWord(family) + " left out")));
}

TEST_F(TidyViewsTest, TheNamesOptionAndTheStyleMenu) {
    demoIn(DAWKind::ableton);
    TidyPartBar bar(model);
    bar.setOptions(TidyPart::names);
    EXPECT_TRUE(bar.panelTexts().contains("also name each track's clips after it"));
    const auto style = titles(bar.styleEntries());
    ASSERT_GE(style.size(), 2);
    EXPECT_EQ(style.last(), "Edit Naming Styles…");
    EXPECT_EQ(style[style.size() - 2], "—");
    // The style menu keeps its place as the bar narrows: beside the chips,
    // then without its caption, then on a row of its own.
    bar.setOptions(std::nullopt);
    bar.show();
    for (const auto& [width, arrangement] :
         {std::pair{1200, TidyRules::Arrangement::wide}, std::pair{260, TidyRules::Arrangement::narrow}}) {
        bar.resize(width, 80);
        EXPECT_EQ(bar.arrangement(), arrangement) << width;
        EXPECT_TRUE(bar.styleMenu()->isVisible()) << width;
        EXPECT_EQ(bar.styleMenu()->toolTip().isEmpty(), arrangement == TidyRules::Arrangement::narrow);
    }
    entry(bar.styleEntries(), "Edit Naming Styles…")->action();
    EXPECT_EQ(model->screen, AppScreen::naming);
}

TEST_F(TidyViewsTest, TheMoreMenuPerEditionAndSession) {
    demoIn(DAWKind::ableton);
    SessionActions actions(model, OpenProjectsWatcher::shared());
    actions.refresh(true);
    auto entries = actions.moreEntries();
    EXPECT_TRUE(titles(entries).first().startsWith("Name "));
    const auto renames = model.tidyPlan().renameCount();
    ASSERT_GT(renames, 0);
    EXPECT_NE(entry(entries, QString("Rename Only (%1)…").arg(renames)), nullptr);
    EXPECT_FALSE(entry(entries, "Group Only…")->enabled) << "outside Logic";
    EXPECT_FALSE(titles(entries).last().startsWith("Close "));
    EXPECT_EQ(actions.closeButton()->toolTip(), "Close this session here. The project stays open in Ableton Live.");

    Edition::setCurrentForTests(Edition::Case::proTools);
    EXPECT_TRUE(titles(actions.moreEntries()).first().startsWith("Rename Only"));
    SessionActions proTools(model, OpenProjectsWatcher::shared());
    EXPECT_EQ(proTools.moreButton()->toolTip(), "Rename, colour, group or order alone.");
}

TEST_F(TidyViewsTest, TheSwitchMenuTicksTheSessionsProject) {
    demoIn(DAWKind::logic);
    OpenProjectsWatcher::shared().setProjects(
        {OpenProject{DAWKind::ableton, "daduvoru", std::nullopt, false, false},
         OpenProject{DAWKind::logic, "daduvoru", std::nullopt, false, false}});
    SessionActions actions(model, OpenProjectsWatcher::shared());
    const auto entries = actions.switchEntries();
    EXPECT_EQ(titles(entries),
              (QStringList{"daduvoru — Ableton Live", "daduvoru — Logic Pro", "—", "Choose from Library…"}));
    EXPECT_FALSE(entries[0]->checked);
    EXPECT_TRUE(entries[1]->checked);
}

TEST_F(TidyViewsTest, TheTidyButtonFollowsThePlanAndRuns) {
    model.enterDemo();
    SessionActions actions(model, OpenProjectsWatcher::shared());
    actions.refresh(true);
    const auto plan = model.tidyPlan();
    EXPECT_EQ(actions.tidyButton()->text(), QString("tidy %1").arg(plan.changeCount()));
    EXPECT_TRUE(actions.tidyButton()->isEnabled());
    actions.tidyButton()->click();
    EXPECT_TRUE(model->demoNote.has_value()) << "the demo tidies in the model";
    actions.refresh(true);
    EXPECT_EQ(actions.tidyButton()->text(), "tidy");
    EXPECT_FALSE(actions.tidyButton()->isEnabled());
    EXPECT_EQ(actions.tidyButton()->toolTip(), "Nothing to change: every ticked track already is as the list shows.");
}

TEST_F(TidyViewsTest, NotesShowWithTheirButtons) {
    demoIn(DAWKind::ableton);
    SessionPage page(model);
    page.resize(1200, 760);
    model.update([](ScanViewModel::State& s) {
        s.tidyNeedsSave = "This project";
        s.lastRun = RenameRun({}, 1, false, std::nullopt, {}, 1);
    });
    EXPECT_TRUE(page.notes()->texts().contains("This project has unsaved changes. Tidy saves the project first."));
    EXPECT_TRUE(page.notes()->texts().contains("Tidied 1 track."));
    const auto buttons = page.notes()->buttonsOf(TidyRules::NoteId::unsaved);
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), "save and tidy");
    buttons[1]->click();
    EXPECT_FALSE(model->tidyNeedsSave);
    auto result = page.notes()->buttonsOf(TidyRules::NoteId::renameResult);
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result[0]->text(), "log");
    result[1]->click();
    EXPECT_FALSE(model->lastRun);
    EXPECT_TRUE(page.notes()->texts().isEmpty());
}

// A Logic tidy that ran: its outcome, its ways back and what it wrote.
void finishedTidy(ScanViewModel& model) {
    using SessionPrep::Status;
    using SessionPrep::Step;
    SessionPrep::Outcome outcome;
    outcome.statuses = {{Step::save, Status::done("Saved. This is the version to go back to.")},
                        {Step::rename, Status::done("Renamed 7 track(s), each read back.")},
                        {Step::bounce, Status::skipped("No MIDI tracks chosen.")},
                        {Step::organize, Status::done("Coloured 11 track(s).")},
                        {Step::exportStems, Status::skipped("Export not chosen.")}};
    outcome.details = {{Step::organize, {"Coloured 11 track(s)."}}};
    model.update([&](ScanViewModel::State& s) {
        s.lastPrep = outcome;
        s.prepStatuses = outcome.statuses;
        s.prepReturns = {ProjectSafety::ReturnOption::undoOperation, ProjectSafety::ReturnOption::revertToSaved,
                         ProjectSafety::ReturnOption::keep};
        s.tidyWritten = ScanViewModel::State::Written{{"Kick", "Snare"}, {{"Kick", 0x123456}}};
        s.tidyCheck = "Checked: all 2 name(s) and 1 colour(s) are as written.";
    });
}

TEST_F(TidyViewsTest, TheTidyResultOffersItsWaysBackAndTheCheck) {
    demoIn(DAWKind::logic);
    finishedTidy(model);
    SessionPage page(model);
    page.resize(1200, 760);
    auto buttons = page.notes()->buttonsOf(TidyRules::NoteId::tidyResult);
    QStringList texts;
    for (auto* button : buttons) texts << button->text();
    EXPECT_EQ(texts, (QStringList{"undo", "back to saved", "keep", "check", "dismiss"}));
    for (auto* button : buttons) EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
    buttons[3]->click();
    EXPECT_TRUE(model->isCheckingTidy);
    EXPECT_FALSE(model->tidyCheck);
    model.update([](ScanViewModel::State& s) {
        s.isCheckingTidy = false;
        s.isScanning = false;
        s.afterScan = nullptr;
    });
    buttons = page.notes()->buttonsOf(TidyRules::NoteId::tidyResult);
    buttons[2]->click();  // keep
    EXPECT_FALSE(model->lastPrep);
}

TEST_F(TidyViewsTest, SaveAndTidyClearsTheNoteAndStartsTheTidy) {
    demoIn(DAWKind::ableton);
    SessionPage page(model);
    model.update([](ScanViewModel::State& s) { s.tidyNeedsSave = "daduvoru"; });
    const auto buttons = page.notes()->buttonsOf(TidyRules::NoteId::unsaved);
    ASSERT_EQ(buttons.size(), 2);
    ASSERT_TRUE(buttons[0]->isEnabled());
    buttons[0]->click();
    EXPECT_FALSE(model->tidyNeedsSave);
    EXPECT_FALSE(model->isPreparing) << "a Live session is not tidied in one go";
}

TEST_F(TidyViewsTest, ScreenshotTestTidyRunAndResult) {
    demoIn(DAWKind::logic);
    using SessionPrep::Status;
    using SessionPrep::Step;
    for (const auto& [appearance, suffix] :
         {std::pair{AppAppearance::Case::dark, "dark"}, std::pair{AppAppearance::Case::light, "light"}}) {
        useAppearance(appearance);
        model.update([](ScanViewModel::State& s) {
            s.isPreparing = true;
            s.lastPrep.reset();
            s.prepStatuses = {{Step::save, Status::done("Saved. This is the version to go back to.")},
                              {Step::rename, Status::running()},
                              {Step::bounce, Status::waiting()},
                              {Step::organize, Status::waiting()},
                              {Step::exportStems, Status::waiting()}};
        });
        SessionPage page(model);
        page.setAccessibilityOn(true);
        page.resize(1200, 860);
        page.show();
        EXPECT_TRUE(page.notes()->texts().contains("Tidying in one go. Press esc to stop."));
        QImage picture = test::grab(page);
        test::keepPicture(picture, QString("session-tidy-running-%1").arg(suffix));
        EXPECT_FALSE(test::isBlank(picture));

        model.update([](ScanViewModel::State& s) {
            s.isPreparing = false;
            s.returnMessage = "Taking tidy back\u2026";
        });
        finishedTidy(model);
        picture = test::grab(page);
        test::keepPicture(picture, QString("session-tidy-result-%1").arg(suffix));
        EXPECT_FALSE(test::isBlank(picture));
        EXPECT_EQ(picture.pixelColor(20, 1600).rgb(), Theme::ground.color().rgb()) << suffix;
    }
}

TEST_F(TidyViewsTest, ScreenshotTestTidyBar) {
    demoIn(DAWKind::logic);
    for (const auto& [appearance, suffix] :
         {std::pair{AppAppearance::Case::dark, "dark"}, std::pair{AppAppearance::Case::light, "light"}}) {
        useAppearance(appearance);
        model.update([](ScanViewModel::State& s) {
            s.tidyNeedsSave = "daduvoru";
            s.bounceable = std::set<int>{};
        });
        SessionPage page(model);
        page.setAccessibilityOn(true);
        page.resize(1200, 860);
        page.show();
        QImage picture = test::grab(page);
        test::keepPicture(picture, QString("session-tidy-bar-%1").arg(suffix));
        EXPECT_EQ(picture.size(), QSize(1200, 860) * 2);
        EXPECT_FALSE(test::isBlank(picture));
        EXPECT_EQ(picture.pixelColor(20, 1600).rgb(), Theme::ground.color().rgb()) << suffix;

        page.tidyBar()->setOptions(TidyPart::colours);
        picture = test::grab(page);
        test::keepPicture(picture, QString("session-tidy-colours-%1").arg(suffix));
        EXPECT_FALSE(test::isBlank(picture));
        page.tidyBar()->setOptions(TidyPart::groups);
        picture = test::grab(page);
        test::keepPicture(picture, QString("session-tidy-groups-%1").arg(suffix));
        EXPECT_FALSE(test::isBlank(picture));
    }
}

}  // namespace
}  // namespace tavrel::app
