#include "Sources/HarrowdeskDiagnostics/Products/ProductsView.h"

#include "QVXCore/Support/Settings.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/RuleAndTag.h"
#include "TestSupport/Pictures.h"
#include "TestSupport/TestSupport.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

namespace fs = std::filesystem;
using Update::CatalogProduct;
using Update::CatalogRelease;

CatalogProduct product(std::string slug, std::string name, CatalogProduct::Kind kind) {
    CatalogProduct p;
    p.slug = std::move(slug);
    p.name = std::move(name);
    p.kind = kind;
    return p;
}

CatalogRelease release(std::string version, bool mac) {
    CatalogRelease r;
    r.version = std::move(version);
    if (mac) r.mac = CatalogRelease::Mac{"x.pkg", 1, "00", "https://dl.oskiva.com/x.pkg"};
    return r;
}

class ProductsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainQueue::resetForTests();
        MainScheduler::resetForTests();
        SettingsStore::resetForTests();
        // The product pictures of this test, in a resources folder of its own.
        fs::create_directories(dir.path() / "Products");
        writePicture("snipwell", QColor(0xC8, 0x6A, 0x3A));
        writePicture("dovetone", QColor(0x3A, 0x7A, 0xC8));
        ASSERT_TRUE(setSettingValue("resourcesPath", dir.path().string()));
    }
    void TearDown() override {
        MainQueue::resetForTests();
        MainScheduler::resetForTests();
    }
    void writePicture(const std::string& slug, QColor colour) {
        QImage image(760, 400, QImage::Format_RGB32);
        image.fill(colour);
        QPainter p(&image);
        p.fillRect(40, 40, 300, 120, colour.darker(160));
        image.save(QString::fromStdString((dir.path() / "Products" / (slug + ".png")).string()));
    }
    UpdateModel::Environment environment(bool feed) {
        UpdateModel::Environment env;
        if (feed) env.feed = "https://dl.oskiva.com/feed";
        env.current = "1.3.0";
        env.bundleID = "com.oskiva.tavrel";
        env.checkMode = true;
        env.renderingInterface = true;  // no catalogue fetch while the page shows
        env.background = [](std::function<void()>) {};
        env.updatesFolder = dir.path() / "Updates";
        return env;
    }
    Update::ProductCatalog catalogue() {
        auto self = product("tavrel", "Tavrel", CatalogProduct::Kind::app);
        self.bundleId = "com.oskiva.tavrel";
        self.tagline = "names, colours and exports your sessions";
        self.release = release("1.4.0", true);
        auto snip = product("snipwell", "Snipwell", CatalogProduct::Kind::plugIn);
        snip.pluginName = "Snipwell";
        snip.price = "$49";
        snip.tagline = "a clipper that tells you what it cut, and learns the usual settings of every role you mix "
                       "across a whole album of sessions";
        snip.release = release("2.1", true);
        snip.buy = "https://oskiva.com/buy/snipwell";
        snip.page = "https://oskiva.com/snipwell";
        auto thrum = product("thrumwell", "Thrumwell", CatalogProduct::Kind::plugIn);
        thrum.pluginName = "Thrumwell";
        return {{self, snip, thrum}};
    }
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    template <class T>
    T* find(QWidget& root, const QString& name) {
        return root.findChild<T*>(name);
    }

    test::TempDir dir;
    platform::ScopedManualClock clock;
    HubModel hub{HubModel::Environment{"/nonexistent-hub", {}, nullptr}};
    std::vector<std::string> opened;
    OpenAddress open = [this](const std::string& url) { opened.push_back(url); };
};

TEST_F(ProductsViewTest, CatalogueListRowsHairlinesAndActions) {
    UpdateModel update(environment(true));
    HubModel::Installed snip{"Snipwell", {"VST3"}, "2.0"};
    hub.showDemo({snip}, 3, {}, {});
    {
        CatalogList none(update, hub, open);
        EXPECT_FALSE(none.isVisibleTo(nullptr));
        update.catalog = Update::ProductCatalog{};
        none.rebuild();
        EXPECT_FALSE(none.isVisibleTo(nullptr));
    }
    update.catalog = catalogue();
    CatalogList list(update, hub, open);
    list.resize(800, list.sizeHint().height());
    list.show();
    settle();
    const auto rules = list.findChildren<Rule*>();
    ASSERT_EQ(rules.size(), 2);
    for (auto* rule : rules) EXPECT_EQ(rule->mapTo(&list, QPoint(0, 0)).x(), 104);

    EXPECT_EQ(find<KitLabel>(list, "status-tavrel")->text(), "v1.3.0 \u00B7 v1.4.0 out");
    EXPECT_EQ(find<KitLabel>(list, "status-snipwell")->text(), "v2.0 \u00B7 v2.1 out");
    EXPECT_EQ(find<KitLabel>(list, "status-thrumwell")->text(), "coming soon");
    auto* snipUpdate = find<StyledButton>(list, "update-snipwell");
    ASSERT_TRUE(snipUpdate);
    EXPECT_EQ(snipUpdate->toolTip(), "Download Snipwell 2.1 installer from oskiva.");
    QTest::mouseClick(snipUpdate, Qt::LeftButton);
    QTest::mouseClick(find<StyledButton>(list, "buy-snipwell"), Qt::LeftButton);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://dl.oskiva.com/x.pkg", "https://oskiva.com/buy/snipwell"}));
    EXPECT_FALSE(find<StyledButton>(list, "buy-tavrel"));
    EXPECT_FALSE(find<QWidget>(list, "update-thrumwell") || find<QWidget>(list, "download-thrumwell"));

    // The running application's well shows the mark; a plug-in its picture; a third the plain well.
    auto wells = list.findChildren<PictureWell*>();
    ASSERT_EQ(wells.size(), 3);
    EXPECT_EQ(wells[0]->content(), PictureWell::Content::brandMark);
    EXPECT_EQ(wells[1]->content(), PictureWell::Content::picture);
    EXPECT_EQ(wells[2]->content(), PictureWell::Content::plain);
}

TEST_F(ProductsViewTest, ScreenshotTestCatalogueList) {
    UpdateModel update(environment(true));
    hub.showDemo({{"Snipwell", {"VST3"}, "2.0"}}, 3, {}, {});
    update.catalog = catalogue();
    CatalogList list(update, hub, open);
    list.resize(800, list.sizeHint().height());
    const auto picture = test::grab(list);
    test::keepPicture(picture, "products-catalogue");
    EXPECT_FALSE(test::isBlank(picture));
    EXPECT_TRUE(test::near(test::colourAt(picture, 400, 2), Theme::card.color(), 3));
    // The status line keeps its full width though the tagline is long.
    auto* status = find<KitLabel>(list, "status-snipwell");
    EXPECT_GE(status->width(), status->sizeHint().width());
}

TEST_F(ProductsViewTest, HubLineCardsAndTheLastSend) {
    UpdateModel update(environment(false));
    ProductsView page(hub, update, open);
    page.resize(860, 900);
    page.show();
    settle();
    EXPECT_EQ(find<KitLabel>(page, "hubText")->text(), "hub off");
    EXPECT_FALSE(find<CatalogList>(page, "catalogList")->isVisibleTo(&page));

    HubServer::Client d1, d2, s1;
    d1.id = "D1", d1.product = "Dovetone", d1.host = "Logic Pro";
    d2.id = "D2", d2.product = "Dovetone";
    s1.id = "S1", s1.product = "Snipwell";
    ClipUsuals usuals;
    usuals.byRole["bass"] = {{{"drive", 1}}, "Bass"};
    hub.showDemo({{"Dovetone", {"AU", "VST3"}, "1.2"}}, 0, {d1, s1, d2}, usuals);
    settle();
    EXPECT_EQ(find<KitLabel>(page, "hubText")->text(), "hub on \u00B7 0 sounds shared with dovetone");
    auto* dovetone = find<QWidget>(page, "dovetoneCard");
    EXPECT_EQ(find<KitLabel>(*dovetone, "openStatus")->text(), "open in 2 places");
    EXPECT_EQ(find<KitLabel>(*dovetone, "hint")->text(), "In sounds, right-click a one-shot \u203A Send to Dovetone.");
    EXPECT_TRUE(find<QWidget>(*dovetone, "dovetoneRow-D1") && find<QWidget>(*dovetone, "dovetoneRow-D2"));
    auto* snipwell = find<QWidget>(page, "snipwellCard");
    // Snipwell is open though not found among the installed plug-ins.
    EXPECT_EQ(find<KitLabel>(*snipwell, "openStatus")->text(), "not on this mac");
    EXPECT_EQ(find<KitLabel>(*snipwell, "meters")->text(), "idle \u2014 not playing");
    EXPECT_TRUE(find<QWidget>(*snipwell, "usuals"));

    // The look swaps the picture; without "dovetone-tavrel" none is shown, the choice stays.
    EXPECT_EQ(find<QWidget>(*dovetone, "picture")->accessibleName(), "Dovetone's panel");
    page.setLook(ProductsView::Look::browser);
    settle();
    dovetone = find<QWidget>(page, "dovetoneCard");
    EXPECT_FALSE(find<QWidget>(*dovetone, "picture"));
    EXPECT_TRUE(find<QWidget>(*dovetone, "lookChoice"));

    hub.lastSend = HubModel::Send{"Dovetone could not load Kick: no reason given.", false};
    hub.showDemo(hub.installed, hub.shared, hub.clients, hub.usuals);
    settle();
    auto* ok = find<StyledButton>(page, "lastSendOk");
    ASSERT_TRUE(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    settle();
    EXPECT_FALSE(hub.lastSend);
    EXPECT_FALSE(find<QWidget>(page, "lastSend"));
}

TEST_F(ProductsViewTest, ScreenshotTestProductsPage) {
    UpdateModel update(environment(true));
    update.catalog = catalogue();
    HubServer::Client d1, s1;
    d1.id = "D1", d1.product = "Dovetone", d1.host = "Logic Pro";
    d1.lastLoaded = HubServer::Loaded{};
    d1.lastLoaded->path = "/Sounds/Drums/A very long one-shot file name that will not fit on the row at all.wav";
    d1.lastLoaded->ok = true;
    s1.id = "S1", s1.product = "Snipwell", s1.host = "Logic Pro", s1.track = "Lead Vox";
    s1.state = {{"drive", 2}, {"ceiling", -0.3}, {"knee", 40}};
    s1.offerRole = "vocal_lead";
    s1.offerAnswer = "shown";
    s1.meters = HubServer::Meters{};
    s1.meters->cutDb = 2.34;
    s1.meters->blame = {{"kick", 0.62}, {"bass", 0.3}};
    s1.meters->louderLU = 1.5;
    s1.meters->outDbTP = -0.97;
    s1.meters->at = platform::clock().now();
    ClipUsuals usuals;
    usuals.byRole["vocal_lead"] = {{{"drive", 2}, {"ceiling", -0.3}, {"knee", 40}}, "Lead Vox"};
    hub.showDemo({{"Dovetone", {"AU", "VST3"}, "1.2"}, {"Snipwell", {"VST3"}, "2.0"}}, 128, {d1, s1}, usuals);
    hub.lastSend = HubModel::Send{"Dovetone loaded Kick — 0.50 s, read back.", true};
    ProductsView page(hub, update, open);
    page.resize(860, page.sizeHint().height());
    settle();
    const auto picture = test::grab(page);
    test::keepPicture(picture, "products-page");
    EXPECT_FALSE(test::isBlank(picture));
    auto* meters = find<KitLabel>(page, "meters");
    EXPECT_EQ(meters->text(),
              "cutting 2.3 dB \u00B7 from kick 62 %, bass 30 % \u00B7 +1.5 LU louder \u00B7 \u22120.97 dBTP out");
    EXPECT_EQ(find<KitLabel>(page, "offer")->text(),
              "\u2726 offered your vocal lead usual \u2014 showing in the plug-in");
    // The last send's "ok" ends with the cards, its last letter drawn whole.
    auto* ok = find<StyledButton>(page, "lastSendOk");
    ASSERT_TRUE(ok);
    EXPECT_LE(ok->mapTo(&page, QPoint(ok->width(), 0)).x(), 800);
    EXPECT_GE(ok->width(), QFontMetricsF(Theme::small.font()).tightBoundingRect("ok").right() + 1);
}

}  // namespace
}  // namespace tavrel::app
