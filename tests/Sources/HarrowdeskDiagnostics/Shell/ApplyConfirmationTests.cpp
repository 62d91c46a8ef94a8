// The tidy's confirmation sheet: its words, the listed tracks, the clash
// line, the DAW's footer, and its pictures in dark and light.
#include <gtest/gtest.h>

#include <QTest>

#include "Platform/System/Clock.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Shell/ApplyConfirmationView.h"
#include "Sources/HarrowdeskDiagnostics/Shell/RootView.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Views/EditableName.h"
#include "TestSupport/AppState.h"
#include "TestSupport/Pictures.h"

namespace tavrel::app {
namespace {

struct Track {
    int number;
    std::string current;
    std::string suggested;
    TrackRole role = TrackRole::unknown;
};

class ApplyConfirmationTest : public test::AppStateTest {
protected:
    void show(DAWKind daw, const std::vector<Track>& tracks) {
        std::vector<LiveTrack> read;
        for (const auto& t : tracks) read.push_back(LiveTrack(t.number, t.current, false, false, {}, {}, {}, {}));
        SessionScan scan(read, int(read.size()), "Song", std::nullopt, {}, std::nullopt, true, 0, {}, std::nullopt);
        model.stage(scan, {}, std::nullopt, {}, daw);
        model.update([&](ScanViewModel::State& s) {
            s.rows.clear();
            for (std::size_t i = 0; i < tracks.size(); ++i) {
                Suggestion suggestion;
                suggestion.suggestedName = tracks[i].suggested;
                suggestion.role = tracks[i].role;
                s.rows.push_back({read[i], suggestion});
            }
            s.included.clear();
            for (const auto& t : tracks) s.included.insert(t.number);
            s.liveBridge.kind = LiveBridgeState::Kind::matching;
            s.proToolsColours = true;
        });
    }

    platform::ScopedManualClock clock;
    ScanViewModel model;
};

TEST_F(ApplyConfirmationTest, SummaryAndNumbers) {
    EXPECT_EQ(ApplyConfirmation::summary(0, 1), "No names change. Then 1 track and group coloured by kind.");
    EXPECT_EQ(ApplyConfirmation::summary(0, 3), "No names change. Then 3 tracks and groups coloured by kind.");
    EXPECT_EQ(ApplyConfirmation::summary(2, 0),
              "Check every name; click one to change it. Each is read back — a mismatch stops the rest.");
    EXPECT_EQ(ApplyConfirmation::numberText(7), "07");
    EXPECT_EQ(ApplyConfirmation::numberText(123), "123");
    EXPECT_EQ(ApplyConfirmation::clashLine({}), std::nullopt);
    EXPECT_EQ(ApplyConfirmation::clashLine({"Kick", "Bass"}), "Kick, Bass would be the name of more than one track.");
    EXPECT_EQ(ApplyConfirmation::footer(DAWKind::proTools), "Pro Tools's Undo covers this.");
    EXPECT_EQ(ApplyConfirmation::tidyHelp(DAWKind::ableton),
              "Write these names to Live, one at a time, then the colours. ⌘↩");
}

TEST_F(ApplyConfirmationTest, AnEmptyPlanCannotBeTidied) {
    show(DAWKind::ableton, {{1, "Kick", "Kick", TrackRole::unknown}});
    ApplyConfirmationView sheet(model, [] {});
    EXPECT_EQ(sheet.summaryText(), "No names change.");
    EXPECT_TRUE(sheet.rows().isEmpty());
    EXPECT_FALSE(sheet.tidyButton()->isEnabled());
}

TEST_F(ApplyConfirmationTest, ClashesShowWhileTidyStaysEnabled) {
    show(DAWKind::ableton, {{1, "Audio 1", "Kick"}, {2, "Audio 2", "Kick"}, {3, "Audio 3", "Bass"}, {4, "b", "Bass"}});
    model.setTidyColours(false);
    ApplyConfirmationView sheet(model, [] {});
    EXPECT_EQ(sheet.clashText(), "Kick, Bass would be the name of more than one track.");
    EXPECT_EQ(sheet.clashDetailText(), "Same-named stems overwrite each other. Change one, or rename anyway.");
    EXPECT_TRUE(sheet.tidyButton()->isEnabled());
    EXPECT_TRUE(sheet.hasRegionsSwitch());
    EXPECT_EQ(sheet.footerText(), "Live's Undo covers this.");
    // Renaming one of them away ends the clash at once.
    model.learnLikeThis(2, "Snare", false);
    EXPECT_EQ(sheet.clashText(), "Bass would be the name of more than one track.");
}

TEST_F(ApplyConfirmationTest, ProToolsRowsAndWhatTidyDoes) {
    show(DAWKind::proTools, {{7, "Audio 7", "Kick", TrackRole::kick}, {123, "Bass", "Bass DI", TrackRole::bass}});
    model.setTidyColours(false);
    bool dismissed = false;
    ApplyConfirmationView sheet(model, [&] { dismissed = true; });
    EXPECT_FALSE(sheet.hasRegionsSwitch());
    EXPECT_EQ(sheet.footerText(), "Pro Tools's Undo covers this.");
    ASSERT_EQ(sheet.shown(), (std::vector{7, 123}));
    const auto rows = sheet.rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->numberText(), "07");
    EXPECT_EQ(rows[1]->numberText(), "123");

    // Typed back to its present name: still listed, marked skipped.
    model.learnLikeThis(123, "Bass", false);
    EXPECT_EQ(sheet.rows().size(), 2);
    EXPECT_TRUE(sheet.rows()[1]->showsSkipped());
    EXPECT_FALSE(sheet.rows()[0]->showsSkipped());
    // A blank name falls back to the suggestion.
    model.learnLikeThis(7, "   ", false);
    EXPECT_EQ(sheet.rows()[0]->name(), "Kick");

    bool asked = false;
    ScanViewModel::TidyDrivers drivers;
    drivers.applyNamesInProTools = [&](ScanViewModel::TidyDrivers::RenameDone) {
        asked = true;
        return true;
    };
    model.setTidyDrivers(drivers);
    model.update([](ScanViewModel::State& s) { s.isApplyConfirmationPresented = true; });
    sheet.tidyButton()->click();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(dismissed);
    EXPECT_FALSE(model->isApplyConfirmationPresented);
}

TEST_F(ApplyConfirmationTest, TheWindowShowsTheSheetWhileTheModelAsks) {
    show(DAWKind::ableton, {{1, "Audio 1", "Kick", TrackRole::kick}});
    RootView root(model);
    root.resize(1200, 800);
    ASSERT_NE(root.confirmation(), nullptr);
    EXPECT_EQ(root.confirmation()->sheet(), nullptr);
    model.update([](ScanViewModel::State& s) { s.isApplyConfirmationPresented = true; });
    ASSERT_NE(root.confirmation()->sheet(), nullptr);
    root.confirmation()->sheet()->cancelButton()->click();
    EXPECT_FALSE(model->isApplyConfirmationPresented);
    EXPECT_EQ(root.confirmation()->sheet(), nullptr);
}

TEST_F(ApplyConfirmationTest, ScreenshotTestSheet) {
    show(DAWKind::ableton, {{1, "Audio 1", "Kick", TrackRole::kick},
                            {2, "Audio 2", "Kick", TrackRole::kick},
                            {3, "snr top", "Snare", TrackRole::snare},
                            {4, "Bass", "Bass", TrackRole::bass},
                            {12, "vox comp final", "Lead Vox", TrackRole::vocalLead}});
    model.update([](ScanViewModel::State& s) { s.edits[4] = "Bass"; });
    for (const auto& [appearance, suffix] :
         {std::pair{AppAppearance::Case::dark, "dark"}, std::pair{AppAppearance::Case::light, "light"}}) {
        useAppearance(appearance);
        ApplyConfirmationView sheet(model, [] {});
        sheet.show();
        const QImage picture = test::grab(sheet);
        test::keepPicture(picture, QString("apply-confirmation-%1").arg(suffix));
        EXPECT_EQ(picture.size(), QSize(700, 600) * 2);
        EXPECT_FALSE(test::isBlank(picture));
        EXPECT_EQ(picture.pixelColor(6, 6).rgb(), Theme::ground.color().rgb()) << suffix;

        // Over the session page in the window, the page dimmed behind it.
        model.update([](ScanViewModel::State& s) { s.isApplyConfirmationPresented = true; });
        RootView root(model);
        root.resize(1260, 800);
        root.show();
        const QImage window = test::grab(root);
        test::keepPicture(window, QString("apply-confirmation-window-%1").arg(suffix));
        EXPECT_FALSE(test::isBlank(window));
        ASSERT_NE(root.confirmation()->sheet(), nullptr);
        const QPoint corner = root.confirmation()->sheet()->geometry().topLeft() * 2 + QPoint(6, 6);
        EXPECT_EQ(window.pixelColor(corner).rgb(), Theme::ground.color().rgb()) << suffix;
        model.update([](ScanViewModel::State& s) { s.isApplyConfirmationPresented = false; });
    }
}

}  // namespace
}  // namespace tavrel::app
