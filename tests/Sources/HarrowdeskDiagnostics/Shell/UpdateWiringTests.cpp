#include "ShellTestSupport.h"

#include "QVXCore/Support/SerialQueue.h"
#include "QVXCore/Support/Settings.h"
#include "Sources/HarrowdeskDiagnostics/Products/ProductsView.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainWindow.h"
#include "Sources/HarrowdeskDiagnostics/Shell/RootView.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"
#include "Sources/HarrowdeskDiagnostics/Shell/SettingsPage.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Update/UninstallCommand.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateStage.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateViews.h"
#include "Sources/HarrowdeskDiagnostics/Views/LayerLoops.h"
#include "TestSupport/Pictures.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace tavrel::app {
namespace {

namespace fs = std::filesystem;
using Update::CatalogRelease;

CatalogRelease release(std::string version) {
    CatalogRelease r;
    r.version = std::move(version);
    r.mac = CatalogRelease::Mac{"t.tar.gz", 31'400'000, "00", "https://dl.oskiva.com/t.tar.gz"};
    return r;
}

// The root view with update and hub models of its own: nothing reaches the
// network, the clock is the test's.
class UpdateWiringTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        MainQueue::resetForTests();
        UninstallCommands::setProgramFolderForTests(std::nullopt);
    }
    void TearDown() override {
        UninstallCommands::setProgramFolderForTests(std::nullopt);
        MainQueue::resetForTests();
        ShellTest::TearDown();
    }
    static UpdateModel::Environment environment() {
        UpdateModel::Environment env;
        env.feed = "https://dl.oskiva.com/feed";
        env.current = "1.4.0";
        env.checkMode = true;
        env.renderingInterface = true;
        env.background = [](std::function<void()>) {};
        return env;
    }
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void advance(double seconds) {
        clock->advance(platform::Seconds(seconds));
        MainScheduler::runDue();
        settle();
    }
    RootModels models() { return {&update, &hub}; }

    platform::ScopedManualClock clock;
    UpdateModel update{environment()};
    HubModel hub{HubModel::Environment{"/nonexistent-hub", {}, nullptr}};
};

TEST_F(UpdateWiringTest, TheStoredPaneAndTheListedOnes) {
    const std::vector<std::pair<std::optional<Json::Value>, SettingsPane>> stored{
        {std::nullopt, SettingsPane::general},           {Json::Value(3), SettingsPane::general},
        {Json::Value("Products"), SettingsPane::general}, {Json::Value(" products"), SettingsPane::general},
        {Json::Value("products"), SettingsPane::products}, {Json::Value("about"), SettingsPane::about},
    };
    for (const auto& [value, pane] : stored) {
        (void)SettingsStore::shared().remove("settingsPane");
        if (value) {
            ASSERT_TRUE(setSettingValue("settingsPane", *value));
        }
        EXPECT_EQ(SettingsPanes::stored(), pane) << (value ? value->dump() : "none");
    }
    const auto full = SettingsPanes::listed(Edition::Case::full);
    const auto pro = SettingsPanes::listed(Edition::Case::proTools);
    EXPECT_EQ(full.size(), 6u);
    EXPECT_EQ(pro.size(), 5u);
    EXPECT_EQ(std::ranges::count(pro, SettingsPane::products), 0);
    EXPECT_EQ(SettingsPanes::title(SettingsPane::accounts, Edition::Case::proTools), "account");
    EXPECT_EQ(SettingsPanes::title(SettingsPane::accounts, Edition::Case::full), "account & cloud");
}

TEST_F(UpdateWiringTest, TheHubIsHandedTheOpenSessionsKeyAndTempoAsTheyChange) {
    ScanViewModel scanner;
    RootView root(scanner, nullptr, models());
    EXPECT_EQ(hub.session(), Json::Value::object());

    const auto open = [&](std::optional<std::string> key, std::optional<double> tempo) {
        scanner.update([&](ScanViewModel::State& s) {
            ProjectSummary summary;
            summary.name = "daduvoru";
            summary.key = std::move(key);
            summary.tempo = tempo;
            s.sessionSummary = std::move(summary);
        });
    };
    open("C minor", 113);
    EXPECT_EQ(hub.session(), (Json::Value{{"key", "C minor"}, {"tempo", 113.0}}));
    // Only the tempo known: the key goes too, so no stale key stays behind.
    open(std::nullopt, 96);
    EXPECT_EQ(hub.session(), (Json::Value{{"tempo", 96.0}}));
    scanner.update([](ScanViewModel::State& s) { s.sessionSummary.reset(); });
    EXPECT_EQ(hub.session(), Json::Value::object());
}

TEST_F(UpdateWiringTest, TheSettingsPageHoldsTheProductsPageAndTheUpdateLine) {
    struct Case {
        Edition::Case edition;
        const char* version;
        bool credit;
        const char* privacyNames;
    };
    for (const auto& c : {Case{Edition::Case::full, "tavrel 1.4.0", true, "Logic"},
                          Case{Edition::Case::proTools, "brisolt 1.4.0", false, "Pro Tools"}}) {
        useEdition(c.edition);
        UpdateModel update(environment());
        ScanViewModel scanner;
        RootView root(scanner, nullptr, {&update, &hub});
        root.resize(1260, 800);
        // Asking for the products page opens the settings on the products pane.
        scanner.setScreen(AppScreen::products);
        settle();
        ASSERT_EQ(root.shownScreen(), AppScreen::settings);
        auto* page = root.page()->findChild<SettingsPage*>();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->pane(), SettingsPane::products);
        EXPECT_TRUE(page->findChild<ProductsView*>()) << "even where products is not listed";
        EXPECT_EQ(page->findChild<KitLabel*>("paneTitle")->text(), "products");
        EXPECT_EQ(page->findChild<QWidget*>("pane-products") != nullptr, c.edition != Edition::Case::proTools);

        QTest::mouseClick(page->findChild<StyledButton*>("pane-about"), Qt::LeftButton);
        settle();
        EXPECT_EQ(settingText("settingsPane"), "about");
        EXPECT_FALSE(page->findChild<ProductsView*>());
        auto* line = page->findChild<UpdateSettingsLine*>();
        ASSERT_TRUE(line);
        EXPECT_EQ(line->findChild<KitLabel*>("version")->text(), c.version);
        EXPECT_EQ(page->findChild<KitLabel*>("rhymesCredit") != nullptr, c.credit);
        EXPECT_TRUE(page->findChild<KitLabel*>("privacyText")->text().contains(c.privacyNames));

        // The line's "show" raises the card over the page.
        update.useSample(UpdateModel::Available{release("1.5.0")}, false, std::nullopt);
        settle();
        EXPECT_FALSE(root.updateCard()->isPresent());
        QTest::mouseClick(line->findChild<StyledButton*>("checkOrShow"), Qt::LeftButton);
        settle();
        EXPECT_TRUE(root.updateCard()->isPresent());
    }
}

TEST_F(UpdateWiringTest, TheCardSitsInTheCornerAndWaitsForTheDAW) {
    ScanViewModel scanner;
    RootView root(scanner, nullptr, models());
    root.resize(1260, 800);
    root.show();
    settle();
    EXPECT_FALSE(root.updateCard()->isVisible());
    update.useSample(UpdateModel::Ready{release("1.5.0"), "/s"}, true, std::nullopt);
    settle();
    auto* card = root.updateCard();
    ASSERT_TRUE(card->isVisible());
    EXPECT_EQ(card->geometry().bottomRight() + QPoint(1, 1), QPoint(1260 - 20, 800 - 20));
    EXPECT_TRUE(card->findChild<StyledButton*>("restart now")->isEnabled());
    // While the application works in a DAW, restarting waits.
    scanner.update([](auto& s) { s.isScanning = true; });
    settle();
    EXPECT_TRUE(update.busy);
    EXPECT_EQ(card->findChild<KitLabel*>("rightWord")->text(), "after ORVI");
    EXPECT_FALSE(card->findChild<StyledButton*>("restart now")->isEnabled());
    scanner.update([](auto& s) { s.isScanning = false; });
    settle();
    EXPECT_FALSE(update.busy);
    // A smaller window keeps it in the corner.
    root.resize(1220, 700);
    settle();
    EXPECT_EQ(card->geometry().bottomRight() + QPoint(1, 1), QPoint(1220 - 20, 700 - 20));
}

TEST_F(UpdateWiringTest, TheStageCoversTheRootViewWhileItIsOn) {
    update.arrival = Update::UpdateArrival{"1.4.0", "1.5.0", {}};
    ScanViewModel scanner;
    RootView root(scanner, nullptr, models());
    root.resize(1260, 800);
    root.show();
    settle();
    auto* overlay = root.updateStage();
    ASSERT_TRUE(overlay->stage());
    EXPECT_EQ(overlay->geometry(), root.rect());
    EXPECT_EQ(root.childAt(630, 400), overlay->stage()) << "over the page and the sidebar";
    EXPECT_EQ(root.childAt(40, 80), overlay->stage());

    QTest::mouseClick(overlay->stage(), Qt::LeftButton);
    advance(0.32);
    EXPECT_FALSE(update.arrival);
    EXPECT_FALSE(overlay->stage());
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents)) << "clicks reach the page again";
    EXPECT_FALSE(root.findChild<UpdateArrivalStage*>() && root.findChild<UpdateArrivalStage*>()->isVisible());
    EXPECT_NE(root.childAt(630, 400), overlay);

    // The curtain while the application leaves for an install.
    update.leaving = true;
    update.observers.notify();
    settle();
    EXPECT_TRUE(overlay->showsCurtain());
    EXPECT_EQ(root.childAt(630, 400), overlay);
}

TEST_F(UpdateWiringTest, TheApplicationMenuOffersTheUninstallerWhereItCanRun) {
    test::TempDir folder;
    {
        std::ofstream program(folder.path() / UninstallCommands::programName);
        program << "#!/bin/sh\n";
    }
    fs::permissions(folder.path() / UninstallCommands::programName, fs::perms::owner_all);
    struct Case {
        Edition::Case edition;
        bool shipped;
        bool shown;
    };
    const Case cases[] = {
        {Edition::Case::full, true, true},
        {Edition::Case::stemExporter, true, true},
        {Edition::Case::proTools, true, false},
        {Edition::Case::full, false, false},
    };
    for (const auto& c : cases) {
        useEdition(c.edition);
        UninstallCommands::setProgramFolderForTests(c.shipped ? folder.path() : fs::path("/nonexistent"));
        ScanViewModel scanner;
        MainWindow window(scanner);
        const auto actions = window.applicationMenu().actions();
        QStringList shape;
        for (auto* action : actions) shape << (action->isSeparator() ? "-" : action->text());
        ASSERT_GE(actions.size(), 2);
        EXPECT_EQ(actions.back()->text(), "Quit " + QString::fromStdString(Edition::currentProductName()));
        const QString tail = shape.mid(shape.size() - 4).join("|");
        if (c.shown)
            EXPECT_EQ(tail, "-|Uninstall Tavrel\u2026|-|Quit Tavrel") << shape.join("|").toStdString();
        else
            EXPECT_FALSE(shape.contains("Uninstall Tavrel\u2026")) << shape.join("|").toStdString();
    }
}

TEST_F(UpdateWiringTest, ScreenshotTestSettingsProductsAndAboutPanes) {
    setRenderingPictures(true);
    update.catalog = Update::ProductCatalog{};
    Update::CatalogProduct self;
    self.slug = "tavrel", self.name = "Tavrel", self.kind = Update::CatalogProduct::Kind::app;
    self.bundleId = "com.oskiva.tavrel";
    self.tagline = "names, colours and exports your sessions";
    self.release = release("1.5.0");
    Update::CatalogProduct snip;
    snip.slug = "snipwell", snip.name = "Snipwell", snip.kind = Update::CatalogProduct::Kind::plugIn;
    snip.pluginName = "Snipwell";
    snip.price = "$49";
    snip.tagline = "a clipper that tells you what it cut";
    update.catalog->products = {self, snip};
    update.useSample(UpdateModel::Available{release("1.5.0")}, false, std::nullopt);
    HubServer::Client dovetone;
    dovetone.id = "D1", dovetone.product = "Dovetone", dovetone.host = "Logic Pro";
    hub.showDemo({{"Dovetone", {"VST3"}, "1.2"}}, 24, {dovetone}, {});
    hub.lastSend = HubModel::Send{"Dovetone loaded Kick \u2014 0.50 s, read back.", true};

    ScanViewModel scanner;
    RootView root(scanner, nullptr, models());
    root.resize(1260, 800);
    scanner.setScreen(AppScreen::products);
    settle();
    auto products = test::grab(root);
    test::keepPicture(products, "shell-settings-products");
    EXPECT_FALSE(test::isBlank(products));
    auto* view = root.page()->findChild<ProductsView*>();
    ASSERT_TRUE(view);
    auto* ok = view->findChild<StyledButton*>("lastSendOk");
    ASSERT_TRUE(ok);
    EXPECT_LE(ok->mapTo(&root, QPoint(ok->width(), 0)).x(), 1260 - 20) << "the ok is inside the window";

    root.page()->findChild<SettingsPage*>()->choose(SettingsPane::about);
    settle();
    const auto about = test::grab(root);
    test::keepPicture(about, "shell-settings-about");
    auto* line = root.page()->findChild<UpdateSettingsLine*>();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->findChild<KitLabel*>("status")->text(), "1.5.0 is out");
    setRenderingPictures(false);
}

}  // namespace
}  // namespace tavrel::app
