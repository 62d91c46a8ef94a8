#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Support/Places.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"
#include "TestSupport/AppState.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

class ScanViewModelTest : public test::AppStateTest {
protected:
    static SessionScan scanOf(std::optional<std::string> failure = std::nullopt, bool fingerprint = true) {
        return SessionScan({LiveTrack(1, "Kick", false, false, {}, {}, {}, {})}, 1, "Song", std::nullopt, {},
                           std::nullopt, fingerprint, 0, {}, std::move(failure));
    }
};

TEST_F(ScanViewModelTest, AFreshFullEditionStartsFromTheDefaults) {
    ScanViewModel model;
    const auto& s = model.state();
    EXPECT_EQ(s.screen, AppScreen::session);
    EXPECT_EQ(s.sessionDAW, DAWKind::logic);
    for (bool on : {s.listenToAudio, s.tidyNames, s.tidyColours, s.tidyGroups, s.keepAwakeWhileExporting,
                    s.showFolderList, s.readOnOpen, s.openFoldersWhileScanning})
        EXPECT_TRUE(on);
    for (bool off : {s.showInspector, s.nameRegionsAfterTracks, s.orviHelps}) EXPECT_FALSE(off);
    EXPECT_EQ(s.groupKind, StackKind::folder);
    EXPECT_EQ(s.bounceLength, BounceLength::wholeTrack);
    EXPECT_EQ(s.sessionPart, SessionPart::tracks);
    EXPECT_EQ(s.cloudShown, (std::set{CloudFolders::Service::dropbox, CloudFolders::Service::googleDrive}));
    EXPECT_EQ(s.libraryFolders, (std::vector{Places::inHome("Music/Logic"), Places::inHome("Music"),
                                             Places::inHome("Documents"), Places::inHome("Desktop")}));
    EXPECT_EQ(s.exportParent, Places::inHome("Desktop"));
    EXPECT_EQ(s.deliverySpec, DeliverySpec::mixEngineer());
    EXPECT_EQ(s.liveBridge, LiveBridgeState{});
    EXPECT_EQ(s.proTools, ProToolsState{});
    EXPECT_FALSE(s.toggleAnchor);
}

TEST_F(ScanViewModelTest, EachEditionOpensOnItsOwnPageAndDAW) {
    struct Case {
        Edition::Case edition;
        AppScreen screen;
        DAWKind daw;
        std::size_t libraryFolders;
    };
    for (auto c : {Case{Edition::Case::full, AppScreen::session, DAWKind::logic, 4},
                   Case{Edition::Case::stemExporter, AppScreen::export_, DAWKind::logic, 4},
                   Case{Edition::Case::proTools, AppScreen::prep, DAWKind::proTools, 3}}) {
        Edition::setCurrentForTests(c.edition);
        ScanViewModel model;
        EXPECT_EQ(model->screen, c.screen) << Edition(c.edition).rawValue();
        EXPECT_EQ(model->sessionDAW, c.daw) << Edition(c.edition).rawValue();
        EXPECT_EQ(model->libraryFolders.size(), c.libraryFolders) << Edition(c.edition).rawValue();
    }
}

TEST_F(ScanViewModelTest, ASettingStoredInTheWrongFormReadsAsAbsent) {
    struct Case {
        const char* key;
        Json::Value stored;
        std::function<bool(const ScanViewModel::State&)> expected;
        const char* what;
    };
    const Case cases[] = {
        {"organizeKind", "bus", [](auto& s) { return s.groupKind == StackKind::bus; }, "exact bus"},
        {"organizeKind", "Bus", [](auto& s) { return s.groupKind == StackKind::folder; }, "capital Bus"},
        {"bounceLength", "regionsOnly", [](auto& s) { return s.bounceLength == BounceLength::regionsOnly; }, "regions"},
        {"bounceLength", "RegionsOnly", [](auto& s) { return s.bounceLength == BounceLength::wholeTrack; }, "case"},
        {"keepAwakeWhileExporting", false, [](auto& s) { return s.keepAwakeWhileExporting; }, "plain false"},
        {"keepAwakeWhileExporting", "false", [](auto& s) { return !s.keepAwakeWhileExporting; }, "JSON false"},
        {"listenToAudio", "false", [](auto& s) { return s.listenToAudio; }, "JSON form of a plain switch"},
        {"listenToAudio", false, [](auto& s) { return !s.listenToAudio; }, "plain false"},
        {"showInspectorBoard", true, [](auto& s) { return s.showInspector; }, "inspector on"},
        {"sessionPart", "keyTempo", [](auto& s) { return s.sessionPart == SessionPart::keyTempo; }, "keyTempo"},
        {"sessionPart", "KeyTempo", [](auto& s) { return s.sessionPart == SessionPart::tracks; }, "other case"},
        {"exportParent", "/srv/out", [](auto& s) { return s.exportParent == "/srv/out"; }, "any path as is"},
        {"libraryFolders", Json::Value::array({"file:///srv/a", "file:///srv/b%20c"}),
         [](auto& s) { return s.libraryFolders == std::vector<std::filesystem::path>{"/srv/a", "/srv/b c"}; },
         "URL texts"},
        {"cloudShown", Json::Value::array({"dropbox"}),
         [](auto& s) { return s.cloudShown == std::set{CloudFolders::Service::dropbox}; }, "one service"},
        {"projectDAW", "ableton", [](auto& s) { return s.projectDAW == DAWKind::ableton; }, "a DAW"},
        {"projectDAW", "cubase", [](auto& s) { return !s.projectDAW; }, "no DAW"},
    };
    for (const auto& c : cases) {
        reset();
        setSettingValue(c.key, c.stored);
        ScanViewModel model;
        EXPECT_TRUE(c.expected(model.state())) << c.key << ": " << c.what;
    }
}

TEST_F(ScanViewModelTest, SwitchesAreStoredInTheirOwnForm) {
    ScanViewModel model;
    model.setShowInspector(true);
    model.update([](auto& s) {
        s.keepAwakeWhileExporting = false;
        s.tidyNames = false;
        s.groupKind = StackKind::bus;
        s.sessionPart = SessionPart::keyTempo;
    });
    EXPECT_EQ(settingValue("showInspectorBoard"), Json::Value(true));
    EXPECT_EQ(settingValue("keepAwakeWhileExporting"), Json::Value("false"));
    EXPECT_EQ(settingValue("tidyNames"), Json::Value(false));
    EXPECT_EQ(settingValue("organizeKind"), Json::Value("bus"));
    EXPECT_EQ(settingValue("sessionPart"), Json::Value("keyTempo"));

    ScanViewModel again;
    EXPECT_TRUE(again->showInspector);
    EXPECT_FALSE(again->keepAwakeWhileExporting);
    EXPECT_EQ(again->groupKind, StackKind::bus);
    EXPECT_EQ(again->sessionPart, SessionPart::keyTempo);
}

TEST_F(ScanViewModelTest, AnUpdateIsOneChange) {
    ScanViewModel model;
    QSignalSpy spy(&model, &ScanViewModel::changed);
    model.update([](auto& s) {
        s.isScanning = true;
        s.included = {1, 2};
    });
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(ScanViewModelTest, TheProductsPageOpensSettingsOnItsProductsPane) {
    ScanViewModel model;
    model.setScreen(AppScreen::products);
    EXPECT_EQ(model->screen, AppScreen::settings);
    EXPECT_EQ(settingText("settingsPane"), "products");
}

TEST_F(ScanViewModelTest, APageIsRememberedInItsGroupOnlyWhenTheGroupHasSeveral) {
    ScanViewModel model;
    model.setScreen(AppScreen::cleanup);
    model.setScreen(AppScreen::presets);
    model.setScreen(AppScreen::session);
    EXPECT_EQ(settingText("lastPage.export"), "cleanup");
    EXPECT_EQ(settingText("lastPage.library"), "presets");
    EXPECT_EQ(settingValue("lastPage.session"), std::nullopt);
}

TEST_F(ScanViewModelTest, IsBusyAndIsIdleWatchDifferentFlags) {
    struct Case {
        const char* what;
        std::function<void(ScanViewModel::State&)> set;
        bool busy;
        bool idle;
    };
    const Case cases[] = {
        {"nothing", [](auto&) {}, false, true},
        {"scanning", [](auto& s) { s.isScanning = true; }, true, false},
        {"ordering", [](auto& s) { s.isOrdering = true; }, true, true},
        {"connecting Live", [](auto& s) { s.isConnectingLive = true; }, true, true},
        {"finding missing", [](auto& s) { s.isFindingMissing = true; }, true, true},
        {"checking tidy", [](auto& s) { s.isCheckingTidy = true; }, false, true},
        {"putting names back", [](auto& s) { s.isPuttingNamesBack = true; }, false, true},
        {"ORVI naming", [](auto& s) { s.isOrviNaming = true; }, false, false},
        {"confirmation shown", [](auto& s) { s.isApplyConfirmationPresented = true; }, false, false},
        {"loading preview", [](auto& s) { s.isLoadingPreview = true; }, false, false},
        {"empty plan waiting", [](auto& s) { s.emptyPlan = EmptyPlan::make(DAWKind::logic, {}, {}, {}); }, false,
         false},
        {"closing", [](auto& s) { s.isClosing = true; }, false, true},
    };
    for (const auto& c : cases) {
        ScanViewModel model;
        model.update(c.set);
        EXPECT_EQ(model.isBusy(), c.busy) << c.what;
        EXPECT_EQ(model.isIdle(), c.idle) << c.what;
    }
}

TEST_F(ScanViewModelTest, CanChangeSessionOnlyWithAGoodReadingAndAWorkingLink) {
    struct Case {
        const char* what;
        std::function<void(ScanViewModel::State&)> set;
        bool expected;
    };
    const Case cases[] = {
        {"no reading", [](auto& s) { s.sessionDAW = DAWKind::ableton; s.liveBridge.kind = LiveBridgeState::Kind::matching; }, false},
        {"Live matching", [](auto& s) { s.scan = scanOf(); s.sessionDAW = DAWKind::ableton; s.liveBridge.kind = LiveBridgeState::Kind::matching; }, true},
        {"Live not running", [](auto& s) { s.scan = scanOf(); s.sessionDAW = DAWKind::ableton; s.liveBridge.kind = LiveBridgeState::Kind::notRunning; }, false},
        {"failed reading", [](auto& s) { s.scan = scanOf("No."); s.sessionDAW = DAWKind::ableton; s.liveBridge.kind = LiveBridgeState::Kind::matching; }, false},
        {"rows that are no track headers", [](auto& s) { s.scan = scanOf(std::nullopt, false); s.sessionDAW = DAWKind::proTools; s.proTools.kind = ProToolsState::Kind::matching; }, false},
        {"Pro Tools matching", [](auto& s) { s.scan = scanOf(); s.sessionDAW = DAWKind::proTools; s.proTools.kind = ProToolsState::Kind::matching; }, true},
        {"Pro Tools busy", [](auto& s) { s.scan = scanOf(); s.sessionDAW = DAWKind::proTools; s.proTools.kind = ProToolsState::Kind::matching; s.isApplying = true; }, false},
        {"Logic not running", [](auto& s) { s.scan = scanOf(); s.sessionDAW = DAWKind::logic; }, false},
        {"demo with a kept reading", [](auto& s) { s.isDemo = true; s.lastScan = scanOf(); }, true},
        {"demo without a kept reading", [](auto& s) { s.isDemo = true; s.scan = scanOf(); }, false},
        {"demo playing", [](auto& s) { s.isDemo = true; s.lastScan = scanOf(); s.isPlayingDemo = true; }, false},
    };
    for (const auto& c : cases) {
        ScanViewModel model;
        model.update(c.set);
        EXPECT_EQ(model.canChangeSession(), c.expected) << c.what;
    }
}

TEST_F(ScanViewModelTest, ClearSessionForgetsTheReadingAndKeepsTheRest) {
    ScanViewModel model;
    model.update([](auto& s) {
        s.scan = scanOf();
        s.lastScan = scanOf();
        s.sessionDAW = DAWKind::ableton;
        s.included = {1};
        s.edits = {{1, "Kick In"}};
        s.trackAudio = {{1, "/srv/kick.wav"}};
        s.selectedTrack = 1;
        s.closedFolders = {4};
    });
    model.clearSession();
    const auto& s = model.state();
    EXPECT_FALSE(s.scan);
    EXPECT_FALSE(s.lastScan);
    EXPECT_TRUE(s.included.empty());
    EXPECT_TRUE(s.edits.empty());
    EXPECT_FALSE(s.selectedTrack);
    EXPECT_EQ(s.sessionDAW, DAWKind::ableton);
    EXPECT_EQ(s.trackAudio.size(), 1u);
    EXPECT_EQ(s.closedFolders, std::set{4});
}

TEST_F(ScanViewModelTest, TheLiveLineAndTheKeyForThePages) {
    using Kind = LiveBridgeState::Kind;
    auto workspace = std::make_shared<platform::MemoryWorkspace>();
    platform::setWorkspace(workspace);
    ScanViewModel model;
    model.update([](auto& s) { s.sessionDAW = DAWKind::logic; });
    EXPECT_EQ(model.liveBridgeNote(), std::nullopt) << "only a Live session has a link";

    struct Case {
        Kind kind;
        bool liveRuns;
        std::optional<std::string> message;
        std::optional<std::string> expected;
    } cases[] = {
        {Kind::unknown, false, std::nullopt, "Checking Live…"},
        {Kind::notRunning, false, std::nullopt, "Live is closed. Press set up: Tavrel opens Live and connects it."},
        {Kind::notRunning, true, std::nullopt,
         "Live isn't using Tavrel's script yet. Press set up: Tavrel picks it in Live's settings for you."},
        {Kind::unknown, false, "Connecting…", "Connecting…"},
        {Kind::matching, false, "Connecting…", std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.liveRuns) workspace->add({77, "com.ableton.live", {}, {}, {}, false, false});
        else workspace->remove(77);
        model.update([&](auto& s) {
            s.sessionDAW = DAWKind::ableton;
            s.liveBridge = LiveBridgeState{c.kind, {}};
            s.liveConnectMessage = c.message;
        });
        EXPECT_EQ(model.liveBridgeNote(), c.expected) << int(c.kind);
    }
    EXPECT_EQ(model.liveStatusText(), "Connected to Live.") << "a message hides only a link not yet made";

    EXPECT_EQ(model.currentKey(), std::nullopt);
    ProjectSummary summary;
    summary.key = "Cm";
    model.update([&](auto& s) { s.sessionSummary = summary; });
    EXPECT_EQ(model.currentKey(), "cm");
    platform::resetWorkspace();
}

}  // namespace
}  // namespace tavrel::app
