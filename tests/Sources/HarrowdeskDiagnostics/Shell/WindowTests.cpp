#include "ShellTestSupport.h"

#include "Sources/HarrowdeskDiagnostics/Scan/OpenProjectsWatcher.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Shell/AppDelegate.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainWindow.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MenuBarMenu.h"
#include "Sources/HarrowdeskDiagnostics/Shell/RootView.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"
#include "Sources/HarrowdeskDiagnostics/Shell/WindowOpener.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Appearance.h"
#include "TestSupport/Pictures.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

class WindowTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        WindowOpener::resetForTests();
    }
    void TearDown() override {
        WindowOpener::resetForTests();
        ShellTest::TearDown();
    }
    static QString pictureName(const char* stem) {
        return QString("shell-%1-%2")
            .arg(stem, currentColourScheme() == ColourScheme::dark ? "dark" : "light");
    }
};

// The picture tests that `make screenshots` runs.
class ScreenshotTest : public WindowTest {};

TEST_F(WindowTest, TheWindowOpensAtItsSizeWithTheEditionsTitle) {
    struct Case {
        Edition::Case edition;
        const char* title;
    };
    for (auto c : {Case{Edition::Case::full, "Tavrel"}, Case{Edition::Case::stemExporter, "Tavrel"},
                   Case{Edition::Case::proTools, "Brisolt"}}) {
        useEdition(c.edition);
        ScanViewModel scanner;
        MainWindow window(scanner);
        EXPECT_EQ(window.windowTitle(), c.title);
        EXPECT_EQ(window.size(), QSize(1260, 800));
        window.resize(900, 500);
        EXPECT_EQ(window.size(), QSize(1220, 700)) << "never below its least size";
        EXPECT_EQ(window.menuBar()->actions().first()->text(), c.title) << "the application menu";
    }
}

TEST_F(ScreenshotTest, TheMainWindowInDarkAndLight) {
    struct Case {
        AppAppearance appearance;
        QColor ground;
        QColor side;
    };
    for (auto c : {Case{AppAppearance::Case::dark, QColor(0x0B0B0B), QColor(0x111111)},
                   Case{AppAppearance::Case::light, QColor(0xF7F6F3), QColor(0xEFEEEA)}}) {
        useAppearance(c.appearance);
        ScanViewModel scanner;
        MainWindow window(scanner);
        const QImage picture = test::grab(window, 1.0);
        test::keepPicture(picture, pictureName("window"));
        const int bar = window.menuBar()->height();
        EXPECT_TRUE(test::near(test::colourAt(picture, 900, bar + 400), c.ground)) << "page background";
        EXPECT_TRUE(test::near(test::colourAt(picture, 100, bar + 600), c.side)) << "sidebar";
    }
}

TEST_F(ScreenshotTest, EveryPageOfEachEdition) {
    for (auto edition : {Edition::Case::full, Edition::Case::proTools}) {
        useEdition(edition);
        signIn(true);
        ScanViewModel scanner;
        RootView root(scanner);
        root.resize(1260, 776);
        for (auto screen : allAppScreens) {
            if (!PageSwitch::screenAvailable(screen) && screen != AppScreen::products && screen != AppScreen::naming)
                continue;
            scanner.setScreen(screen);
            const QImage picture = test::grab(root, 1.0);
            EXPECT_FALSE(test::isBlank(picture));
            test::keepPicture(picture, QString("shell-page-%1-%2")
                                           .arg(QString::fromUtf8(Edition(edition).rawValue()))
                                           .arg(QString::fromUtf8(rawValue(scanner->screen))));
        }
    }
}

TEST_F(WindowTest, TheSidebarListsTheOfferedGroupsAndOpensThem) {
    ScanViewModel scanner;
    RootView root(scanner);
    root.resize(1260, 776);
    root.show();
    auto& sidebar = root.sidebar();
    std::vector<std::string> names;
    for (auto group : sidebar.groups()) names.push_back(Sidebar::name(group));
    EXPECT_EQ(names, (std::vector<std::string>{"Session", "Export", "Projects", "Deliveries", "Library", "Settings"}));
    QTest::mouseClick(&sidebar, Qt::LeftButton, {}, sidebar.entryRect(4).center());
    EXPECT_EQ(scanner->screen, AppScreen::sounds);
    EXPECT_EQ(root.shownScreen(), AppScreen::sounds);
}

TEST_F(WindowTest, ThePageSwitchShowsOnlyForGroupsOfSeveralPages) {
    ScanViewModel scanner;
    RootView root(scanner);
    EXPECT_EQ(root.pageSwitch(), nullptr) << "the session group has one page";
    scanner.setScreen(AppScreen::export_);
    ASSERT_NE(root.pageSwitch(), nullptr);
    EXPECT_EQ(root.pageSwitch()->parts(), (std::vector{AppScreen::export_, AppScreen::cleanup}));
    scanner.setScreen(AppScreen::naming);
    EXPECT_EQ(root.pageSwitch(), nullptr);

    useEdition(Edition::Case::proTools);
    ScanViewModel proTools;
    RootView proRoot(proTools);
    ASSERT_NE(proRoot.pageSwitch(), nullptr) << "prep holds prep and name files";
    EXPECT_EQ(PageSwitch::title(proRoot.pageSwitch()->parts()[1]), "name files");
    proTools.setScreen(AppScreen::export_);
    EXPECT_EQ(proRoot.pageSwitch(), nullptr);
}

TEST_F(WindowTest, TheProductsPageOpensSettings) {
    ScanViewModel scanner;
    RootView root(scanner);
    showPage(scanner, AppScreen::products);
    EXPECT_EQ(root.shownScreen(), AppScreen::settings);
    EXPECT_EQ(settingText("settingsPane"), "products");
}

TEST_F(WindowTest, TheDriveStatusNamesTheAssistantAndTheDAW) {
    struct Case {
        Edition::Case edition;
        DAWKind daw;
        std::function<void(ScanViewModel::State&)> set;
        std::optional<DriveStatus> expected;
    };
    const Case cases[] = {
        {Edition::Case::full, DAWKind::logic, [](auto&) {}, std::nullopt},
        {Edition::Case::full, DAWKind::ableton, [](auto& s) { s.isApplying = true; },
         DriveStatus{"ORVI is working in Live", true}},
        {Edition::Case::full, DAWKind::logic, [](auto& s) { s.isScanning = true; },
         DriveStatus{"ORVI is working in Logic", true}},
        {Edition::Case::proTools, DAWKind::proTools, [](auto& s) { s.isColouring = true; },
         DriveStatus{"Brisolt is working in Pro Tools", true}},
        {Edition::Case::full, DAWKind::logic, [](auto& s) { s.isOrviNaming = true; }, std::nullopt},
    };
    for (const auto& c : cases) {
        useEdition(c.edition);
        ScanViewModel scanner;
        scanner.update([&](auto& s) {
            s.sessionDAW = c.daw;
            c.set(s);
        });
        EXPECT_EQ(RootView::driveStatus(scanner), c.expected);
    }
}

TEST_F(WindowTest, OneStoredWindowOpenerTheRootViewFillsOnlyWhenEmpty) {
    int root = 0, label = 0;
    WindowOpener::fillIfEmpty([&] { ++root; });
    WindowOpener::fillIfEmpty([&] { root += 100; });
    WindowOpener::open();
    EXPECT_EQ(root, 1) << "a second root view leaves the first one's action";
    WindowOpener::replace([&] { ++label; });
    WindowOpener::fillIfEmpty([&] { root += 100; });
    WindowOpener::open();
    EXPECT_EQ(label, 1) << "the label's action replaces and stays";
    EXPECT_EQ(root, 1);
}

TEST_F(WindowTest, ShowingTheRootViewStoresItsOpener) {
    ScanViewModel scanner;
    MainWindow window(scanner);
    window.show();
    EXPECT_TRUE(WindowOpener::hasStored());
    window.hide();
    AppDelegate delegate;
    delegate.reopen(false, {});
    EXPECT_TRUE(window.isVisible()) << "reopen with no visible window opens it through the stored action";
}

TEST_F(WindowTest, TheSnapshotWritesAPictureAndThreeProbeLines) {
    ScanViewModel scanner;
    MainWindow window(scanner);
    window.show();
    test::TempDir folder;
    const auto png = (folder / "window.png").string();
    ASSERT_TRUE(WindowSnapshot::write(window, png));
    EXPECT_FALSE(QImage(QString::fromStdString(png)).isNull());
    const auto lines = *Files::read(folder / "window.txt");
    // The third point lands in the menu bar or the page's toolbar, as the font's height has it.
    EXPECT_TRUE(lines.starts_with("x=120 y=110 hit=tavrel::app::Sidebar content=true\n"
                                  "x=700 y=14 hit=QMenuBar content=false\n"
                                  "x=1220 y=19 hit="))
        << lines;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);
    EXPECT_EQ(WindowSnapshot::expandTilde("~/a.png"), (Places::home() / "a.png").string());
}

TEST_F(WindowTest, TheSnapshotFlagAsTheLastArgumentDoesNothing) {
    RunConditions::setArguments({"--snapshot-window"});
    ScanViewModel scanner;
    MainWindow window(scanner);
    window.show();
    // The session page's start card keeps one look at the open projects waiting.
    const std::size_t polls = OpenProjectsWatcher::shared().polling() ? 1 : 0;
    EXPECT_EQ(MainScheduler::pendingJobs(), polls);
    RunConditions::setArguments({"--snapshot-window", "/nonexistent/x.png"});
    MainWindow second(scanner);
    second.show();
    EXPECT_EQ(MainScheduler::pendingJobs(), polls + 1) << "2.5 seconds later, on the scheduler";
}

TEST_F(WindowTest, TheTrayMenuSaysWhatWasReadAndOffersOpenAndQuit) {
    ScanViewModel scanner;
    MenuBarMenu tray(scanner);
    std::vector<QString> titles;
    for (auto* item : tray.menu().actions())
        if (!item->isSeparator()) titles.push_back(item->text());
    EXPECT_EQ(titles, (std::vector<QString>{"No session read yet", "Open Tavrel", "Quit Tavrel"}));
    EXPECT_FALSE(tray.menu().actions().first()->isEnabled());

    const auto read = [](std::optional<std::string> name, std::optional<std::string> failure) {
        return SessionScan({}, 0, std::move(name), std::nullopt, {}, std::nullopt, true, 0, {}, std::move(failure));
    };
    scanner.update([&](auto& s) { s.scan = read("Song", std::nullopt); });
    EXPECT_EQ(tray.menu().actions().first()->text(), "Song — Logic");
    scanner.update([&](auto& s) {
        s.scan = read(std::nullopt, std::nullopt);
        s.sessionDAW = DAWKind::ableton;
    });
    EXPECT_EQ(MenuBarMenu::statusLine(scanner), "The session open in Live");
    scanner.update([&](auto& s) { s.scan = read("Song", "No."); });
    EXPECT_EQ(MenuBarMenu::statusLine(scanner), "The last read of the session did not work");
    // The mark in the tray's text colour, 15 points and 1.5 clear each side, at scale 2.
    const QImage mark = MenuBarLabel::icon().pixmap(QSize(200, 36)).toImage();
    EXPECT_EQ(mark.height(), 36);
    EXPECT_TRUE(test::contains(mark, QGuiApplication::palette().color(QPalette::WindowText), 2));
}

TEST_F(ScreenshotTest, TheTrayMenu) {
    ScanViewModel scanner;
    MenuBarMenu tray(scanner);
    const QImage picture = test::grab(tray.menu(), 2.0);
    EXPECT_FALSE(test::isBlank(picture));
    test::keepPicture(picture, "shell-tray-menu");
}

TEST_F(WindowTest, TheTrayLabelTextGoesByRunAndSeenState) {
    struct Case {
        bool running;
        std::optional<std::string> progress;
        bool unseen;
        std::optional<bool> stopped;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {false, std::nullopt, false, std::nullopt, std::nullopt},
        {true, "2/5", false, std::nullopt, "2/5"},
        {true, std::nullopt, true, false, "✓"},
        {true, std::nullopt, false, std::nullopt, std::nullopt},
        {false, std::nullopt, true, true, "!"},
        {false, std::nullopt, true, std::nullopt, "✓"},
        {false, "2/5", true, false, "✓"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuBarLabel::text(c.running, c.progress, c.unseen, c.stopped), c.text);
}

}  // namespace
}  // namespace tavrel::app
