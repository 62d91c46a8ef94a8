// The empty-tracks sheet over the scan model: its texts per DAW, the ticks
// of the header and the rows, delete and cancel, the window presenting it
// while the model has a plan, and its pictures, dark and light.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QTest>

#include "Platform/System/Clock.h"
#include "Sources/HarrowdeskDiagnostics/Scan/BackgroundTasks.h"
#include "Sources/HarrowdeskDiagnostics/Scan/OpenProjectsWatcher.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Session/EmptyTracksSheet.h"
#include "Sources/HarrowdeskDiagnostics/Shell/RootView.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Toggles.h"
#include "TestSupport/AppState.h"
#include "TestSupport/Pictures.h"

namespace tavrel::app {
namespace {

using Candidate = EmptyTracks::Candidate;

class EmptyTracksSheetTest : public test::AppStateTest {
protected:
    void SetUp() override {
        AppStateTest::SetUp();
        OpenProjectsWatcher::resetForTests();
        // Deletions start but never reach a DAW here.
        BackgroundTasks::setRunner([this](std::function<void()>) { ++started; });
    }
    void TearDown() override {
        BackgroundTasks::setRunner(nullptr);
        OpenProjectsWatcher::resetForTests();
        AppStateTest::TearDown();
    }
    // Published as the model publishes every plan: bus-like names unticked.
    EmptyPlan publish(DAWKind daw, std::vector<Candidate> candidates, std::map<int, std::string> details = {},
                      std::optional<std::string> blocker = std::nullopt) {
        model.publishEmptyPlan(EmptyPlan::make(daw, std::move(candidates), std::move(details), std::move(blocker)));
        return *model->emptyPlan;
    }
    void choose(std::set<int> numbers) {
        model.update([&](ScanViewModel::State& s) { s.emptyChosen = std::move(numbers); });
    }
    static void press(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&widget, &event);
    }
    static std::vector<Candidate> fiveTracks() {
        return {{2, "Audio 2", false}, {4, "Synth", false}, {5, "Reverb Bus", true}, {7, "", false}, {9, "Pad", false}};
    }

    platform::ScopedManualClock clock;
    ScanViewModel model;
    int started = 0;
};

TEST_F(EmptyTracksSheetTest, EachDAWGetsItsSummaryFooterAndContent) {
    struct Case {
        DAWKind daw;
        std::vector<Candidate> candidates;
        std::optional<std::string> blocker;
        const char* summary;
        const char* footer;
        const char* message;  // none while candidates show
    };
    const char* regions = "Tracks with no regions. Folders are never offered.";
    const Case cases[] = {
        {DAWKind::ableton,
         {{3, "Vox 2", false}},
         std::nullopt,
         "Tracks with no clips. Group tracks are never offered.",
         "Live's Undo puts deleted tracks back.",
         ""},
        {DAWKind::logic, {}, std::nullopt, regions, "Logic's Undo puts deleted tracks back.", "No empty tracks."},
        {DAWKind::logic,
         {},
         "The last scan could not ask Logic which tracks are unused.",
         regions,
         "Logic's Undo puts deleted tracks back.",
         "The last scan could not ask Logic which tracks are unused."},
        {DAWKind::proTools,
         {},
         "Tavrel doesn't delete Pro Tools tracks yet, so nothing is deleted here. Every track has clips on it.",
         regions,
         "Pro Tools's Undo puts deleted tracks back.",
         "Tavrel doesn't delete Pro Tools tracks yet, so nothing is deleted here. Every track has clips on it."},
    };
    for (const auto& c : cases) {
        const auto plan = publish(c.daw, c.candidates, {}, c.blocker);
        // Ticks left over count nowhere while a blocker or no candidate shows.
        choose({1, 2, 3});
        EmptyTracksSheet sheet(model, plan, [] {});
        EXPECT_EQ(sheet.size(), QSize(560, 520));
        EXPECT_EQ(sheet.summaryText(), c.summary);
        EXPECT_EQ(sheet.footerText(), c.footer);
        EXPECT_EQ(sheet.messageText(), c.message) << c.footer;
        EXPECT_EQ(sheet.rows().size(), qsizetype(c.candidates.size()));
        EXPECT_EQ(sheet.headerBox() != nullptr, !c.candidates.empty());
        EXPECT_EQ(sheet.deleteButton()->isEnabled(), !c.candidates.empty() && !c.blocker) << c.footer;
        EXPECT_EQ(sheet.deleteButton()->toolTip().toStdString(),
                  "Delete the ticked tracks in " + EmptyTracksText::dawName(c.daw) + ". \u2318\u21A9");
    }
}

TEST_F(EmptyTracksSheetTest, TheHeaderTicksAllThenNoneAndStrayNumbersCountNowhere) {
    const auto plan = publish(DAWKind::logic, fiveTracks());
    EmptyTracksSheet sheet(model, plan, [] {});
    // Published with the bus-like one unticked.
    EXPECT_EQ(model->emptyChosen, (std::set<int>{2, 4, 7, 9}));
    choose({4, 9, 99});
    EXPECT_EQ(sheet.countText(), "2 of 5 will be deleted");
    EXPECT_EQ(sheet.headerBox()->mark(), CheckBox::Mark::bar);
    EXPECT_EQ(sheet.headerBox()->toolTip(), "Tick every empty track.");
    EXPECT_EQ(sheet.deleteButton()->text(), "delete 2");

    sheet.headerBox()->click();
    EXPECT_EQ(model->emptyChosen, (std::set<int>{2, 4, 5, 7, 9, 99}));
    EXPECT_EQ(sheet.countText(), "5 of 5 will be deleted");
    EXPECT_EQ(sheet.headerBox()->mark(), CheckBox::Mark::tick);
    EXPECT_EQ(sheet.headerBox()->toolTip(), "Keep them all.");

    sheet.headerBox()->click();
    EXPECT_EQ(model->emptyChosen, (std::set<int>{99}));
    EXPECT_EQ(sheet.countText(), "0 of 5 will be deleted");
    EXPECT_EQ(sheet.headerBox()->mark(), CheckBox::Mark::none);
    EXPECT_EQ(sheet.deleteButton()->text(), "delete 0");
    EXPECT_FALSE(sheet.deleteButton()->isEnabled());
}

TEST_F(EmptyTracksSheetTest, RowsShowTheirTrackAndTickOneAtATime) {
    const auto plan = publish(DAWKind::ableton, {{3, "Reverb Bus", true}, {7, "", false}, {100, "Vox 9", false}},
                              {{7, "2 devices on it"}});
    EmptyTracksSheet sheet(model, plan, [] {});
    const auto rows = sheet.rows();
    ASSERT_EQ(rows.size(), 3);
    struct Expected {
        const char* number;
        const char* name;
        const char* bus;
        const char* detail;
        bool ticked;
    };
    const Expected expected[] = {{"03", "Reverb Bus", "may be a bus", "", false},
                                 {"07", "\u2014", "", "2 devices on it", true},
                                 {"100", "Vox 9", "", "", true}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i]->numberText(), expected[i].number);
        EXPECT_EQ(rows[i]->nameText(), expected[i].name);
        EXPECT_EQ(rows[i]->busText(), expected[i].bus);
        EXPECT_EQ(rows[i]->detailText(), expected[i].detail);
        EXPECT_EQ(rows[i]->box()->mark(), expected[i].ticked ? CheckBox::Mark::tick : CheckBox::Mark::none) << i;
        EXPECT_EQ(rows[i]->box()->toolTip(), "Tick to delete this track.");
    }
    rows[0]->box()->click();
    EXPECT_EQ(model->emptyChosen, (std::set<int>{3, 7, 100}));
    EXPECT_EQ(sheet.countText(), "3 of 3 will be deleted");
    rows[1]->box()->click();
    EXPECT_EQ(model->emptyChosen, (std::set<int>{3, 100}));
    EXPECT_EQ(rows[1]->box()->mark(), CheckBox::Mark::none);
    EXPECT_EQ(sheet.deleteButton()->text(), "delete 2");
}

TEST_F(EmptyTracksSheetTest, DeleteHandsOverToTheModelAndEscOrCancelOnlyDismiss) {
    RootView root(model);
    root.resize(1100, 760);
    started = 0;  // the page's own watch of open projects
    auto* host = root.emptyTracks();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->sheet(), nullptr);

    // Esc: the plan goes, the ticks stay, nothing is deleted.
    publish(DAWKind::logic, fiveTracks());
    ASSERT_NE(host->sheet(), nullptr);
    EXPECT_TRUE(host->isVisibleTo(&root));
    press(*host->sheet(), Qt::Key_Escape);
    EXPECT_FALSE(model->emptyPlan);
    EXPECT_EQ(host->sheet(), nullptr);
    EXPECT_EQ(model->emptyChosen, (std::set<int>{2, 4, 7, 9}));

    // A new plan is a new sheet; cancel dismisses it the same way.
    publish(DAWKind::logic, fiveTracks());
    auto* first = host->sheet();
    ASSERT_NE(first, nullptr);
    publish(DAWKind::logic, fiveTracks());
    ASSERT_NE(host->sheet(), nullptr);
    EXPECT_EQ(host->sheet()->plan().id, model->emptyPlan->id);
    host->sheet()->cancelButton()->click();
    EXPECT_FALSE(model->emptyPlan);

    // Command-Return with nothing ticked does nothing.
    publish(DAWKind::logic, fiveTracks());
    choose({});
    press(*host->sheet(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(model->emptyPlan);
    EXPECT_EQ(started, 0);

    // Delete: the model takes the ticked tracks and closes the plan.
    choose({4, 9});
    press(*host->sheet(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(model->emptyPlan);
    EXPECT_TRUE(model->isDeletingEmpty);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(host->sheet(), nullptr);
    EXPECT_FALSE(host->isVisibleTo(&root));
}

TEST_F(EmptyTracksSheetTest, InTheDemoDeleteOnlySetsTheNoteAndTheSheetStays) {
    model.update([](ScanViewModel::State& s) { s.isDemo = true; });
    const auto plan = publish(DAWKind::logic, fiveTracks());
    EmptyTracksSheet sheet(model, plan, [] {});
    sheet.deleteButton()->click();
    EXPECT_EQ(model->demoNote, "In the demo that stays here. Open one of your projects in Logic to do it for real.");
    EXPECT_TRUE(model->emptyPlan);
    EXPECT_EQ(started, 0);
}

TEST_F(EmptyTracksSheetTest, ScreenshotTestSheet) {
    const std::vector<Candidate> candidates{{3, "Audio 3", false}, {6, "Inst 2", false},   {9, "Reverb Bus", true},
                                            {12, "", false},       {13, "Sampler", false}, {14, "Vox dbl", false}};
    for (const auto& [appearance, suffix] :
         {std::pair{AppAppearance::Case::dark, "dark"}, std::pair{AppAppearance::Case::light, "light"}}) {
        useAppearance(appearance);
        const auto plan = publish(DAWKind::ableton, candidates, {{6, "2 devices on it"}, {13, "1 device on it"}});
        choose({13, 14});
        EmptyTracksSheet sheet(model, plan, [] {});
        sheet.show();
        const QImage picture = test::grab(sheet);
        test::keepPicture(picture, QString("empty-tracks-%1").arg(suffix));
        EXPECT_EQ(picture.size(), QSize(560, 520) * 2);
        EXPECT_FALSE(test::isBlank(picture));
        EXPECT_EQ(picture.pixelColor(6, 6).rgb(), Theme::ground.color().rgb()) << suffix;
        // The delete button is filled with the accent while two are ticked.
        const QPoint button = sheet.deleteButton()->mapTo(&sheet, sheet.deleteButton()->rect().center());
        EXPECT_NE(picture.pixelColor(button * 2).rgb(), Theme::ground.color().rgb()) << suffix;

        // A blocked Pro Tools plan, over the window.
        publish(DAWKind::proTools, {}, {},
                "Tavrel doesn't delete Pro Tools tracks yet, so nothing is deleted here. 9 track(s) have no clips: "
                "Kick In, Kick Out, Snare Top, Snare Bottom, HH, OH L, OH R, Room Mono\u2026.");
        RootView root(model);
        root.resize(1260, 800);
        root.show();
        const QImage window = test::grab(root);
        test::keepPicture(window, QString("empty-tracks-window-%1").arg(suffix));
        ASSERT_NE(root.emptyTracks()->sheet(), nullptr);
        const QPoint corner = root.emptyTracks()->sheet()->geometry().topLeft() * 2 + QPoint(6, 6);
        EXPECT_EQ(window.pixelColor(corner).rgb(), Theme::ground.color().rgb()) << suffix;
        model.update([](ScanViewModel::State& s) { s.emptyPlan.reset(); });
    }
}

}  // namespace
}  // namespace tavrel::app
