// The session scanner against the simulated Logic: every failure with its
// sentence, the warnings in order, the project file's count, the
// unused-tracks question, stacks and hidden tracks read and put back, and
// when Logic is brought forward and the focus handed back.

#include "LogicMenuTestTrees.h"

#include "Platform/Session/UserSession.h"
#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "QVXCore/DAW/PermissionService.h"
#include "QVXCore/DAW/ProtectedPlaces.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/FolderMemory.h"
#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Logic/SessionScanner.h"
#include "QVXCore/Logic/UserActivity.h"
#include "QVXCore/Organise/Stopwatch.h"
#include "QVXCore/Projects/ProjectBundleLocator.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/SerialQueue.h"
#include "TestSupport/TestSupport.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using platform::Seconds;
using platform::SimulatedLogic;
using platform::SimulatedMenuBar;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string notConfirmed =
    "Could not confirm which project Logic has open, so the total track count is unknown and coverage cannot be "
    "stated.";

// A simulated Logic with every process-wide service the scan goes through.
// The open-files tool answers `lsofOutput`, never a real lsof.
class ScanHost {
public:
    ScanHost() {
        platform::setWindowServer(windows);
        platform::setEventPoster(events);
        platform::setUserSession(session);
        reset();
        windows->setPermission(true);
        ProjectBundleLocator::setProcessRunner(
            [this](const std::string&, const std::vector<std::string>&, double) { return lsofOutput; });
        logic.attach(*workspace);
    }
    ~ScanHost() {
        logic.quit();
        ProjectBundleLocator::resetProcessRunner();
        reset();
        platform::resetUserSession();
        platform::resetEventPoster();
        platform::resetWindowServer();
    }
    ScanHost(const ScanHost&) = delete;
    ScanHost& operator=(const ScanHost&) = delete;

    static void reset() {
        LogicLocale::resetForTests();
        UserActivity::resetForTests();
        DriveStop::resetForTests();
        FolderMemory::forgetAll();
        Stopwatch::reset();
        MainQueue::resetForTests();
        PermissionService::resetForTests();
    }

    // Tracks named "T1" ... "Tn"; those in `used` hold a region.
    void addTracks(int count, const std::set<int>& used = {}) {
        for (int n = 1; n <= count; ++n) {
            auto track = logic.addTrack(fmt::format("T{}", n));
            if (used.contains(n)) track.regions(1);
        }
    }
    // Logic showing some other view: no group answers as the track headers.
    void hideTrackList() { logic.headerNode()->set("AXDescription", "Tracks"); }
    // This application, listed and in front of Logic.
    void putSelfInFront() {
        platform::RunningApplication self;
        self.pid = static_cast<int32_t>(::getpid());
        self.bundleIdentifier = "org.tavrel.app";
        workspace->add(self);
        logic.setFrontmost(false);
        workspace->activate(self.pid);
    }
    int stepCount(std::string_view label) const {
        const auto entries = Stopwatch::entries();
        const auto it = entries.find(std::string(label));
        return it == entries.end() ? 0 : it->second.count;
    }

    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    std::shared_ptr<platform::MemoryWindowServer> windows = std::make_shared<platform::MemoryWindowServer>();
    std::shared_ptr<platform::RecordingEventPoster> events = std::make_shared<platform::RecordingEventPoster>();
    std::shared_ptr<platform::MemoryUserSession> session = std::make_shared<platform::MemoryUserSession>();
    ScopedWorkspace workspace;
    SimulatedLogic logic{*ax, *windows, *events};
    std::optional<std::string> lsofOutput;
};

// The record of a check that failed before anything was read.
void expectEarlyFailure(const SessionScan& scan, const std::string& sentence) {
    EXPECT_EQ(scan.failure, sentence);
    EXPECT_THAT(scan.tracks, IsEmpty());
    EXPECT_FALSE(scan.projectName || scan.projectURL || scan.projectTrackCount);
    EXPECT_FALSE(scan.anchorStrategy);
    EXPECT_THAT(scan.warnings, IsEmpty());
    EXPECT_FALSE(scan.fingerprintPassed);
    EXPECT_TRUE(scan.complete);
    EXPECT_EQ(scan.attempts, 1);
}

SessionScan scanOnce(bool openFolders = true, bool findUnused = false) {
    return SessionScanner::scan(openFolders, findUnused, true);
}

// --- Failures --------------------------------------------------------------------

TEST(SessionScannerHostTest, WithoutLogicEveryAttemptFailsFourTenthsOfASecondApart) {
    platform::ScopedManualClock clock;
    ScopedWorkspace workspace;
    DriveStop::resetForTests();

    const auto single = scanOnce();
    expectEarlyFailure(single, "Logic Pro is not running.");

    std::vector<double> starts;
    const auto repeated = SessionScanner::scanUntilComplete(5, true, true, [&](bool openFolders, bool findUnused) {
        starts.push_back(clock->elapsed().count());
        return SessionScanner::scan(openFolders, findUnused, true);
    });
    EXPECT_EQ(repeated.failure, "Logic Pro is not running.");
    EXPECT_EQ(repeated.attempts, 5);
    ASSERT_EQ(starts.size(), 5u);
    for (std::size_t k = 1; k < starts.size(); ++k) EXPECT_NEAR(starts[k] - starts[k - 1], 0.4, 1e-9);
    EXPECT_NEAR(clock->slept().count(), 1.6, 1e-9);
    EXPECT_THAT(workspace->activations(), IsEmpty());
}

TEST(SessionScannerHostTest, EachFailureHasItsSentence) {
    const struct {
        const char* what;
        std::function<void(ScanHost&)> arrange;
        std::string failure;
    } cases[] = {
        {"not trusted", [](ScanHost& h) { h.ax->setTrusted(false); },
         "Accessibility permission has not been granted to this app."},
        {"locked screen",
         [](ScanHost& h) {
             h.hideTrackList();
             h.logic.setFrontmost(false);
             h.session->setScreenLocked(true);
         },
         "The Mac is locked, so Logic cannot be brought forward. Unlock it and try again. Nothing was changed."},
        {"unreachable",
         [](ScanHost& h) {
             h.hideTrackList();
             h.logic.setFrontmost(false);
             h.logic.setActivationDelay(std::nullopt);
         },
         "Logic's project window could not be reached. If Logic is in full screen on another desktop, switch to it "
         "and try again. Nothing was changed."},
        {"the window went while Logic came forward",
         [](ScanHost& h) {
             h.hideTrackList();
             h.logic.after(Seconds(0.1), [&h] { h.logic.projectWindow().close(); });
         },
         "Logic has no project window the Accessibility API can see, on this desktop or any other. Open a project "
         "in Logic."},
        {"no track list", [](ScanHost& h) { h.hideTrackList(); },
         "Could not find Logic's track list in the accessibility tree. Run the diagnostics report and send it in "
         "\u2014 the layout of this Logic version is not one this build recognises."},
        {"Esc while reading", [](ScanHost& h) { h.logic.onScroll([] { DriveStop::press(); }); },
         "The track list changed while it was being read, so nothing from this scan is used. Scan again once "
         "nothing in Logic is moving."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScanHost host;
        host.addTracks(30);
        host.logic.setVisibleRows(8);
        host.logic.install();
        c.arrange(host);
        const auto scan = scanOnce();
        expectEarlyFailure(scan, c.failure);
    }
}

TEST(SessionScannerHostTest, AReadStoppedByEscIsNotUsedButWhatStaysChangedIsSaid) {
    ScanHost host;
    host.logic.addStack("Drums", {"Kick", "Snare"});
    host.addTracks(30);
    host.logic.setVisibleRows(8);
    host.logic.install();
    host.logic.onScroll([] { DriveStop::press(); });
    const auto scan = scanOnce(true, true);
    EXPECT_THAT(scan.failure, ::testing::Optional(::testing::StartsWith("The track list changed")));
    EXPECT_THAT(scan.tracks, IsEmpty());
    // The stack opened on the first page cannot be clicked shut while the
    // stop stands; no Esc sentence from a single scan, but the open stack
    // is named.
    EXPECT_THAT(scan.warnings, ElementsAre("1 folder(s) opened for the scan did not read as shut again: 1."));
    EXPECT_EQ(host.stepCount(SessionScanner::wholeListStep), 1);
    EXPECT_EQ(host.stepCount(SessionScanner::unusedStep), 0);
}

TEST(SessionScannerHostTest, RowsThatAreNotTrackHeadersAreRefusedButKept) {
    {
        ScanHost host;
        host.logic.install();
        const auto scan = scanOnce();
        EXPECT_EQ(scan.failure, "The track list was found but contains no readable rows.");
        EXPECT_FALSE(scan.fingerprintPassed);
        EXPECT_FALSE(scan.complete);
        EXPECT_EQ(scan.anchorStrategy, "AXGroup description == \"Tracks header\"");
    }
    for (int nameless : {2, 3}) {
        ScanHost host;
        host.addTracks(10);
        for (int n = 1; n <= nameless; ++n) host.logic.track(n).rename("");
        host.logic.install();
        const auto scan = scanOnce();
        EXPECT_EQ(scan.tracks.size(), 10u);
        if (nameless == 3) {
            EXPECT_EQ(scan.failure,
                      "The rows found do not look like track headers. Refusing to present them as tracks.");
            EXPECT_FALSE(scan.complete);
        } else {
            EXPECT_FALSE(scan.failure) << *scan.failure;
            EXPECT_TRUE(scan.complete);
        }
    }
}

// --- Stacks, hidden tracks and warnings ---------------------------------------------

// 1 Kick, 2 Snare (hidden), 3 Drums (shut: 4 Tom 1, 5 Tom 2), 6 Bass, 7 Keys.
void stacksAndHiddenSession(ScanHost& host) {
    host.logic.addTrack("Kick");
    host.logic.addTrack("Snare").hidden();
    host.logic.addStack("Drums", {"Tom 1", "Tom 2"});
    host.logic.addTrack("Bass");
    host.logic.addTrack("Keys");
    host.logic.setVisibleRows(4);
    host.logic.install();
}

TEST(SessionScannerHostTest, WithoutOpeningFoldersWhatIsHiddenIsNamedInOrder) {
    ScanHost host;
    stacksAndHiddenSession(host);
    const auto scan = scanOnce(false);
    EXPECT_FALSE(scan.failure);
    EXPECT_THAT(scan.warnings,
                ElementsAre(notConfirmed,
                            "1 folder(s) are collapsed, hiding at least 2 track(s). Tracks inside a collapsed folder "
                            "are not part of Logic's accessibility tree at all, so they cannot be read. Turn on "
                            "\"Open folders while scanning\", or open them in Logic.",
                            "1 track number(s) are not in Logic's track list \u2014 2. Hidden tracks (Track \u203A "
                            "Hide) and tracks Logic does not list are not read; show them in Logic to include "
                            "them."));
    ASSERT_EQ(scan.tracks.size(), 4u);
    EXPECT_TRUE(scan.tracks[1].folderCollapsed && scan.tracks[1].wasCollapsed);
    EXPECT_THAT(scan.collapsedFolders, ElementsAre(3));
    EXPECT_FALSE(scan.complete);
    EXPECT_FALSE(host.logic.stackOpen(3));
    EXPECT_FALSE(host.logic.hiddenShown());
}

TEST(SessionScannerHostTest, AStackLeftShutIsNeverACompleteReadButIsNotScannedAgainForNothing) {
    struct Case {
        std::string name;
        bool hiddenTrack;      // a number missing besides the stack's members
        std::size_t attempts;  // scans made without opening folders
    };
    const std::vector<Case> cases{
        {"only the stack the caller left shut", false, 1},
        {"a track number missing as well", true, 5},
    };
    for (const auto& c : cases) {
        ScanHost host;
        host.addTracks(3);
        host.logic.track(2).hidden(c.hiddenTrack);
        host.logic.addStack("Drums", {"Kick", "Snare"});
        host.logic.addTrack("Bass");
        host.logic.addTrack("Keys");
        host.logic.install();

        std::vector<double> starts;
        const auto scan = SessionScanner::scanUntilComplete(5, false, false, [&](bool openFolders, bool findUnused) {
            starts.push_back(host.clock->elapsed().count());
            return SessionScanner::scan(openFolders, findUnused, true);
        });
        EXPECT_FALSE(scan.failure) << c.name;
        EXPECT_FALSE(scan.complete) << c.name;
        EXPECT_EQ(scan.shortOnlyOfShutStacks, !c.hiddenTrack) << c.name;
        EXPECT_EQ(starts.size(), c.attempts) << c.name;
        EXPECT_EQ(scan.attempts, static_cast<int>(c.attempts)) << c.name;
        EXPECT_THAT(scan.collapsedFolders, ElementsAre(4)) << c.name;

        // Opening folders reads the stack (and shows the hidden track) at the
        // first attempt.
        const auto opened = SessionScanner::scanUntilComplete(5, true, false, [](bool openFolders, bool findUnused) {
            return SessionScanner::scan(openFolders, findUnused, true);
        });
        EXPECT_TRUE(opened.complete) << c.name;
        EXPECT_EQ(opened.attempts, 1) << c.name;
        EXPECT_EQ(opened.tracks.size(), 8u) << c.name;
    }
}

TEST(SessionScannerHostTest, OpeningFoldersReadsStacksAndHiddenTracksAndPutsThemBack) {
    ScanHost host;
    stacksAndHiddenSession(host);
    const auto listedBefore = host.logic.listedNumbers();

    const auto scan = scanOnce(true);
    EXPECT_FALSE(scan.failure);
    EXPECT_THAT(scan.warnings,
                ElementsAre(notConfirmed,
                            "1 hidden track(s) were read: hidden tracks were shown for the scan and hidden again."));
    ASSERT_EQ(scan.tracks.size(), 7u);
    const std::vector<std::string> names{"Kick", "Snare", "Drums", "Tom 1", "Tom 2", "Bass", "Keys"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(scan.tracks[i].trackNumber, static_cast<int>(i) + 1);
        EXPECT_EQ(scan.tracks[i].name, names[i]);
    }
    EXPECT_TRUE(scan.tracks[1].hidden);
    EXPECT_TRUE(scan.tracks[2].isFolder && scan.tracks[2].wasCollapsed);
    EXPECT_FALSE(scan.tracks[2].folderCollapsed);
    EXPECT_EQ(scan.tracks[3].parentFolder, 3);
    EXPECT_EQ(scan.tracks[4].parentFolder, 3);
    EXPECT_FALSE(scan.tracks[5].parentFolder);
    EXPECT_THAT(scan.foldersOpened, ElementsAre(3));
    EXPECT_EQ(scan.foldersRestored, true);
    EXPECT_TRUE(scan.collapsedFolders.empty());
    EXPECT_TRUE(scan.fingerprintPassed);
    EXPECT_TRUE(scan.complete);
    EXPECT_EQ(scan.summary(), "7 track(s) read. Total unknown \u2014 the project file was not confirmed.");

    // Put back as found.
    EXPECT_FALSE(host.logic.stackOpen(3));
    EXPECT_FALSE(host.logic.hiddenShown());
    EXPECT_EQ(host.logic.listedNumbers(), listedBefore);
    EXPECT_DOUBLE_EQ(host.logic.scrollPosition(), 0);
    EXPECT_EQ(host.stepCount(SessionScanner::wholeListStep), 1);
}

// --- The project file -------------------------------------------------------------

std::string metadata(int tracks) {
    return fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>NumberOfTracks</key>"
        "<integer>{}</integer></dict></plist>\n",
        tracks);
}

fs::path makeBundle(const fs::path& bundle, int tracks) {
    fs::create_directories(bundle / "Resources");
    (void)Files::writeAtomically(bundle / "Alternatives" / "000" / "MetaData.plist", metadata(tracks));
    return bundle;
}

TEST(SessionScannerHostTest, TheWindowsProjectFileGivesTheCountToCheckAgainst) {
    TempDir dir;
    const auto bundle = makeBundle(dir / "Night Drive.logicx", 14);
    ScanHost host;
    host.addTracks(12);
    host.logic.setProjectPath(bundle.string());
    host.logic.install();

    const auto scan = scanOnce();
    EXPECT_FALSE(scan.failure);
    EXPECT_EQ(scan.projectURL, fs::path(ProtectedPlaces::standardised(bundle.string())));
    EXPECT_EQ(scan.projectName, "Night Drive");
    EXPECT_EQ(scan.projectTrackCount, 14);
    EXPECT_THAT(scan.warnings, ElementsAre("2 track(s) in this project were not read. The project file on disk may be "
                                           "older or newer than what is on screen."));
    EXPECT_FALSE(scan.complete);
    EXPECT_EQ(host.stepCount(SessionScanner::projectFileStep), 1);
}

TEST(SessionScannerHostTest, AProjectFileThatIsGoneIsLookedForElsewhere) {
    TempDir dir;
    const auto open = makeBundle(dir / "Open Now.logicx", 3);
    ScanHost host;
    host.addTracks(3);
    host.logic.setProjectPath((dir / "Moved Away.logicx").string());
    host.logic.install();
    host.lsofOutput = "p4242\nn" + (open / "Alternatives" / "000" / "ProjectData").string() + "\n";

    const auto scan = scanOnce();
    EXPECT_EQ(scan.projectURL, open);
    EXPECT_EQ(scan.projectName, "Open Now");
    EXPECT_EQ(scan.projectTrackCount, 3);
    EXPECT_THAT(scan.warnings, IsEmpty());
    EXPECT_TRUE(scan.complete);
}

TEST(SessionScannerHostTest, AnUnreadableProjectFileLeavesTheCountUnknownWithoutAWarning) {
    TempDir dir;
    const auto bundle = dir / "Broken.logicx";
    fs::create_directories(bundle);
    ScanHost host;
    host.addTracks(2);
    host.logic.setProjectPath(bundle.string());
    host.logic.install();

    const auto scan = scanOnce();
    EXPECT_EQ(scan.projectName, "Broken");
    EXPECT_TRUE(scan.projectURL);
    EXPECT_FALSE(scan.projectTrackCount);
    EXPECT_THAT(scan.warnings, IsEmpty());
    EXPECT_TRUE(scan.complete);
}

TEST(SessionScannerHostTest, TheNewestBundleOnDiskIsNotTakenForTheOpenProject) {
    const auto guess = makeBundle(Places::music() / "Newest.logicx", 40);
    ScanHost host;
    host.addTracks(2);
    host.logic.install();
    const auto scan = scanOnce();
    fs::remove_all(guess);
    EXPECT_THAT(scan.warnings, ElementsAre(notConfirmed));
    EXPECT_FALSE(scan.projectURL || scan.projectName || scan.projectTrackCount);
    EXPECT_EQ(host.stepCount(SessionScanner::projectFileStep), 0);
    EXPECT_TRUE(scan.complete);
}

// --- Which tracks hold content ------------------------------------------------------

TEST(SessionScannerHostTest, LogicsUnusedPickGivesTheTracksWithContent) {
    ScanHost host;
    host.logic.addTrack("Kick").regions(1);
    host.logic.addTrack("Snare");
    host.logic.addStack("Drums", {"Tom"}).open();
    host.logic.trackNamed("Tom").regions(2);
    host.logic.addTrack("Pad");
    host.logic.addTrack("Vox").regions(1).selected();
    host.logic.install();

    const auto scan = scanOnce(true, true);
    EXPECT_FALSE(scan.failure);
    // Neither the unused tracks nor the stack hold content.
    EXPECT_EQ(scan.tracksWithRegions, (std::set<int>{1, 4, 6}));
    EXPECT_TRUE(scan.contentFromDAW);
    EXPECT_THAT(host.logic.selectedNumbers(), ElementsAre(6));
    EXPECT_EQ(host.stepCount(SessionScanner::unusedStep), 1);
    EXPECT_THAT(scan.warnings, ElementsAre(notConfirmed));
}

TEST(SessionScannerHostTest, TheUnusedPickCoversRowsOffScreen) {
    ScanHost host;
    std::set<int> used;
    for (int n = 1; n <= 30; ++n)
        if (n != 4 && n != 26) used.insert(n);
    host.addTracks(30, used);
    host.logic.track(25).selected();
    host.logic.track(27).selected();
    host.logic.setVisibleRows(8);
    host.logic.install();

    const auto scan = scanOnce(true, true);
    EXPECT_EQ(scan.tracksWithRegions, used);
    EXPECT_TRUE(scan.contentFromDAW);
    EXPECT_THAT(host.logic.selectedNumbers(), ElementsAre(25, 27));
}

TEST(SessionScannerHostTest, AGreyedUnusedCommandMeansEveryTrackHoldsContent) {
    ScanHost host;
    host.addTracks(3);
    host.logic.addStack("Drums", {"Kick"}).open();
    host.logic.install();
    SimulatedMenuBar::setEnabled(host.logic.menus().item({"Edit", "Select Tracks", "Unused"}), false);
    const auto scan = scanOnce(true, true);
    EXPECT_EQ(scan.tracksWithRegions, (std::set<int>{1, 2, 3, 5}));
    EXPECT_TRUE(scan.contentFromDAW);
}

TEST(SessionScannerHostTest, WhenLogicDoesNotAnswerTheContentIsNotLogics) {
    ScanHost host;
    host.addTracks(4, {1, 3});
    // Select Tracks › Unused is nowhere to be pressed.
    host.logic.setTracksAreaMenus({.edit = false});
    host.logic.install();
    host.logic.menus().item({"Edit", "Select Tracks", "Unused"})->removeFromParent();
    const auto scan = scanOnce(true, true);
    EXPECT_FALSE(scan.failure);
    EXPECT_FALSE(scan.contentFromDAW);
    // The regions in view stand in; never "nothing is unused".
    EXPECT_EQ(scan.tracksWithRegions, (std::set<int>{1, 3}));
}

TEST(SessionScannerHostTest, NotAskingLeavesContentUnknown) {
    ScanHost host;
    host.addTracks(3, {1, 2, 3});
    host.logic.install();
    const auto scan = scanOnce(true, false);
    EXPECT_THAT(scan.tracksWithRegions, IsEmpty());
    EXPECT_FALSE(scan.contentFromDAW);
    EXPECT_EQ(host.logic.menus().item({"Edit", "Select Tracks", "Unused"})->actionCount("AXPress"), 0);
}

// --- Bringing Logic forward and handing the focus back ------------------------------

TEST(SessionScannerHostTest, AReachableLogicIsLeftWhereItIs) {
    ScanHost host;
    host.addTracks(3);
    host.logic.install();
    host.putSelfInFront();
    const auto activationsBefore = host.workspace->activations();

    const auto scan = scanOnce();
    EXPECT_FALSE(scan.failure);
    EXPECT_FALSE(host.logic.frontmost());
    EXPECT_EQ(host.workspace->activations(), activationsBefore);
    EXPECT_EQ(MainQueue::drain(), 0u);
}

TEST(SessionScannerHostTest, TheFocusGoesBackOnlyToThisApplicationAfterLogicWasBroughtForward) {
    for (bool selfInFront : {true, false}) {
        SCOPED_TRACE(selfInFront ? "this application in front" : "another application in front");
        ScanHost host;
        host.addTracks(3);
        host.logic.install();
        if (selfInFront) host.putSelfInFront();
        else host.logic.setFrontmost(false);
        // Logic's window is on another desktop until Logic comes forward.
        host.logic.projectWindow().away();

        const auto scan = scanOnce();
        EXPECT_FALSE(scan.failure) << *scan.failure;
        EXPECT_TRUE(host.logic.frontmost());
        // Off the main thread the activation waits on the main queue.
        const auto self = static_cast<int32_t>(::getpid());
        const auto before = host.workspace->activations();
        EXPECT_EQ(MainQueue::drain(), selfInFront ? 1u : 0u);
        const auto after = host.workspace->activations();
        if (selfInFront) {
            ASSERT_EQ(after.size(), before.size() + 1);
            EXPECT_EQ(after.back(), self);
        } else {
            EXPECT_EQ(after, before);
        }
    }
}

}  // namespace
}  // namespace tavrel::test
