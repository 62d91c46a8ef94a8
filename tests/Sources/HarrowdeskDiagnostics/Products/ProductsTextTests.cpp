#include "Sources/HarrowdeskDiagnostics/Products/ProductsText.h"

#include "QVXCore/Update/AppVersion.h"

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

namespace Text = ProductsText;
using Update::CatalogProduct;
using Update::CatalogRelease;

CatalogRelease releaseOf(std::string version) {
    CatalogRelease r;
    r.version = std::move(version);
    return r;
}
CatalogProduct productOf(std::string slug, std::string name, CatalogProduct::Kind kind) {
    CatalogProduct p;
    p.slug = std::move(slug);
    p.name = std::move(name);
    p.kind = kind;
    return p;
}

TEST(ProductsText, ClipDecibelsAndSettingsLine) {
    const std::vector<std::pair<double, std::string>> decibels{
        {3, "+3.0 dB"}, {-1, "\u22121.0 dB"}, {0.04, "0.0 dB"}, {-0.04, "0.0 dB"}, {-0.06, "\u22120.1 dB"}};
    for (const auto& [value, text] : decibels) EXPECT_EQ(Text::clipDecibels(value), text) << value;

    const std::vector<std::pair<std::map<std::string, double>, std::string>> lines{
        {{{"bands", 1}, {"mix", 100}}, ""},
        {{{"bands", 1.5}}, "2 bands"},
        {{{"bands", 2.5}}, "3 bands"},
        {{{"knee", 40}, {"drive", 3}}, "drive +3.0 dB \u00B7 knee 40 %"},
        {{{"bands", 4}, {"ceiling", -0.3}, {"drive", 0.04}}, "drive 0.0 dB \u00B7 ceiling \u22120.3 dB \u00B7 4 bands"},
    };
    for (const auto& [settings, text] : lines) EXPECT_EQ(Text::clipSettingsLine(settings), text);
    // A plug-in can send anything: a count past every integer still reads.
    EXPECT_TRUE(Text::clipSettingsLine({{"bands", 1e300}}).ends_with(" bands"));
}

TEST(ProductsText, OfferAnswersAndMeters) {
    for (const auto& [answer, shown] : std::vector<std::pair<std::string, std::string>>{
             {"shown", "showing in the plug-in"}, {"applied", "applied"}, {"declined", "not now"},
             {"undone", "undone"}, {"later", "later"}})
        EXPECT_EQ(Text::offerAnswerText(answer), shown);

    HubServer::Meters meters;
    meters.cutDb = 2.34;
    meters.blame = {{"kick", 0.62}, {"bass", 0.3}};
    meters.louderLU = 1.5;
    meters.outDbTP = -0.97;
    EXPECT_EQ(Text::metersLine(meters),
              "cutting 2.3 dB \u00B7 from kick 62 %, bass 30 % \u00B7 +1.5 LU louder \u00B7 \u22120.97 dBTP out");

    HubServer::Meters quiet;
    quiet.cutDb = 0.049;
    quiet.louderLU = 0;
    quiet.outDbTP = 0;
    EXPECT_EQ(Text::metersLine(quiet), "not cutting \u00B7 +0.0 LU louder \u00B7 0.00 dBTP out");
    quiet.cutDb = 0.05;
    quiet.blame = {{"a", 0.1}, {"b", 0.2}, {"c", 0.3}, {"d", 0.4}};
    EXPECT_TRUE(Text::metersLine(quiet).starts_with("cutting 0.1 dB \u00B7 from a 10 %, b 20 %, c 30 % \u00B7"));
}

TEST(ProductsText, SnipwellRowsAndUsuals) {
    HubServer::Client bare;
    EXPECT_EQ(Text::snipwellWhere(bare), "\u00B7 open in a daw");
    EXPECT_EQ(Text::offerLine(bare), std::nullopt);
    bare.offerAnswer = "declined";  // an answer without an offer shows nothing
    EXPECT_EQ(Text::offerLine(bare), std::nullopt);

    HubServer::Client client;
    client.host = "Logic Pro";
    client.track = "Lead Vox";
    client.offerRole = "open_hat";
    EXPECT_EQ(Text::snipwellWhere(client), "\u00B7 open in logic pro \u00B7 lead vox");
    EXPECT_EQ(Text::offerLine(client), "\u2726 offered your open hat usual \u2014 sent");
    client.offerAnswer = "declined";
    EXPECT_EQ(Text::offerLine(client), "\u2726 offered your open hat usual \u2014 not now");

    const platform::WallTime now{std::chrono::seconds(1000)};
    EXPECT_EQ(Text::freshMeters(client, now), std::nullopt);
    client.meters = HubServer::Meters{};
    client.meters->at = now - std::chrono::milliseconds(2900);
    EXPECT_EQ(Text::freshMeters(client, now), "not cutting");
    client.meters->at = now - std::chrono::seconds(3);
    EXPECT_EQ(Text::freshMeters(client, now), std::nullopt);

    ClipUsuals usuals;
    usuals.byRole["vocal_lead"] = {{{"drive", 2}, {"ceiling", -0.3}, {"knee", 40}}, "Lead Vox"};
    usuals.byRole["open_hat"] = {{{"drive", 1}}, "OH"};
    usuals.byRole["bass"] = {{{"knee", 10}}, "Bass"};
    EXPECT_EQ(Text::usualRows(usuals),
              (std::vector<std::string>{
                  "\u00B7 bass \u2014 knee 10 % \u00B7 learned on bass",
                  "\u00B7 open hat \u2014 drive +1.0 dB \u00B7 learned on oh",
                  "\u00B7 vocal lead \u2014 drive +2.0 dB \u00B7 ceiling \u22120.3 dB \u00B7 knee 40 % \u00B7 learned on lead vox"}));
}

TEST(ProductsText, HubLineCardHeaderAndDovetoneRows) {
    HubModel hub(HubModel::Environment{"/nonexistent-hub", {}, nullptr});
    EXPECT_EQ(Text::hubLine(hub), "hub off");
    hub.failure = "The hub could not start: listen";
    EXPECT_EQ(Text::hubLine(hub), "The hub could not start: listen");
    hub.showDemo({{"Dovetone", {"AU", "VST3"}, std::nullopt}, {"Snipwell", {"VST3"}, "2.1"}}, 0, {}, {});
    EXPECT_EQ(Text::hubLine(hub), "hub on \u00B7 0 sounds shared with dovetone");

    EXPECT_EQ(Text::installedDetail(Text::installedEntry(hub, "Dovetone")), "AU \u00B7 VST3");
    EXPECT_EQ(Text::installedDetail(Text::installedEntry(hub, "Snipwell")), "v2.1 \u00B7 VST3");
    EXPECT_EQ(Text::installedEntry(hub, "snipwell"), nullptr);
    for (const auto& [installed, n, text] : std::vector<std::tuple<bool, std::size_t, std::string>>{
             {false, 1, "not on this mac"}, {true, 0, "not open"}, {true, 1, "open in 1 place"}, {true, 2, "open in 2 places"}})
        EXPECT_EQ(Text::openStatus(installed ? &hub.installed[0] : nullptr, n), text);

    HubServer::Client client;
    EXPECT_EQ(Text::dovetoneWhere(client), "\u00B7 open in a daw");
    EXPECT_EQ(Text::dovetoneLoaded(client), "nothing sent from tavrel yet");
    client.lastLoaded = HubServer::Loaded{};
    client.lastLoaded->path = "/s/Kick Long.wav";
    client.lastLoaded->ok = true;
    EXPECT_EQ(Text::dovetoneLoaded(client), "last loaded Kick Long.wav");
    client.lastLoaded->ok = false;
    EXPECT_EQ(Text::dovetoneLoaded(client), "could not load Kick Long.wav");
}

CatalogProduct app(std::optional<std::string> release) {
    CatalogProduct p = productOf("tavrel", "Tavrel", CatalogProduct::Kind::app);
    p.bundleId = "com.oskiva.tavrel";
    if (release) p.release = releaseOf(*release);
    return p;
}

CatalogProduct snipwell(std::optional<std::string> release, bool mac = true) {
    CatalogProduct p = productOf("snipwell", "Snipwell", CatalogProduct::Kind::plugIn);
    p.pluginName = "Snipwell";
    if (release) {
        p.release = releaseOf(*release);
        if (mac) p.release->mac = CatalogRelease::Mac{"s.pkg", 1, "00", "https://dl.oskiva.com/s.pkg"};
    }
    return p;
}

TEST(ProductsText, ProductStatesAndActions) {
    using Main = Text::Actions::Main;
    using Phase = UpdateModel::Phase;
    const CatalogRelease r140 = releaseOf("1.4.0");
    struct Case {
        const char* what;
        CatalogProduct product;
        bool feed;
        std::string current;
        Phase phase;
        std::vector<HubModel::Installed> installed;
        std::string status;
        Main main;
        std::string help;
    };
    const std::vector<Case> cases{
        {"no feed", app("1.4.0"), false, "1.3.0", UpdateModel::Idle{}, {}, "1.3.0 \u00B7 development build", Main::none, ""},
        {"newer out", app("1.4.0"), true, "1.3.0", UpdateModel::Idle{}, {}, "v1.3.0 \u00B7 v1.4.0 out", Main::update, ""},
        {"current", app("1.3.0"), true, "1.3.0", UpdateModel::Idle{}, {}, "1.3.0 \u00B7 up to date", Main::none, ""},
        {"downloading", app("1.4.0"), true, "1.3.0", UpdateModel::Downloading{r140, 1, 2}, {}, "updating\u2026",
         Main::update, ""},
        {"verifying", app("1.4.0"), true, "1.3.0", UpdateModel::Verifying{r140}, {}, "updating\u2026", Main::update, ""},
        {"ready", app("1.4.0"), true, "1.3.0", UpdateModel::Ready{r140, "/x"}, {}, "1.4.0 ready to install",
         Main::update, ""},
        {"pre-release", app("1.4.0"), true, "1.4.0-beta2", UpdateModel::Idle{}, {},
         "v1.4.0-beta2 \u00B7 v1.4.0 out", Main::update, ""},
        {"numbers by value", app("1.10"), true, "1.9", UpdateModel::Idle{}, {}, "v1.9 \u00B7 v1.10 out", Main::update, ""},
        {"1.2 is 1.2.0", app("1.2.0"), true, "1.2", UpdateModel::Idle{}, {}, "1.2 \u00B7 up to date", Main::none, ""},
        {"plug-in current", snipwell("2.0"), true, "1.3.0", UpdateModel::Idle{}, {{"Snipwell", {"VST3"}, "2.0"}},
         "v2.0 on this mac", Main::none, ""},
        {"plug-in behind", snipwell("2.1"), true, "1.3.0", UpdateModel::Idle{}, {{"Snipwell", {"VST3"}, "2.0"}},
         "v2.0 \u00B7 v2.1 out", Main::update, "Download Snipwell 2.1 installer from oskiva."},
        {"plug-in without version", snipwell("2.1"), true, "1", UpdateModel::Idle{}, {{"Snipwell", {"AU"}, std::nullopt}},
         "v? on this mac", Main::none, ""},
        {"case differs", snipwell("2.1"), true, "1", UpdateModel::Idle{}, {{"snipwell", {"AU"}, "2.0"}},
         "not on this mac", Main::download, "Download Snipwell 2.1 installer from oskiva."},
        {"no download", snipwell("2.1", false), true, "1", UpdateModel::Idle{}, {}, "not on this mac", Main::none, ""},
        {"no release", snipwell(std::nullopt), true, "1", UpdateModel::Idle{}, {}, "coming soon", Main::none, ""},
    };
    for (const auto& c : cases) {
        const Text::UpdateFacts facts{c.feed, false, c.current, "com.oskiva.tavrel", c.phase};
        EXPECT_EQ(Text::statusLine(c.product, facts, c.installed), c.status) << c.what;
        const auto actions = Text::actions(c.product, facts, c.installed);
        EXPECT_EQ(actions.main, c.main) << c.what;
        EXPECT_EQ(actions.mainHelp, c.help) << c.what;
    }

    // Another application never counts as installed, and is offered for download.
    CatalogProduct other = snipwell("3.0");
    other.kind = CatalogProduct::Kind::app;
    other.bundleId = "com.oskiva.other";
    other.pluginName.reset();
    const Text::UpdateFacts facts{true, false, "1.0", "com.oskiva.tavrel", UpdateModel::Idle{}};
    EXPECT_EQ(Text::statusLine(other, facts, {{"Snipwell", {}, "3.0"}}), "not on this mac");
    EXPECT_EQ(Text::actions(other, facts, {}).main, Main::download);
    // Buy and the page: never buy for the running application.
    CatalogProduct self = app("1.0");
    self.buy = self.page = "https://oskiva.com/tavrel";
    EXPECT_FALSE(Text::actions(self, facts, {}).buy);
    EXPECT_TRUE(Text::actions(self, facts, {}).page);
    CatalogProduct bare = snipwell(std::nullopt);
    const auto none = Text::actions(bare, facts, {});
    EXPECT_TRUE(none.main == Main::none && !none.buy && !none.page);
}

TEST(ProductsText, AddressesAndPictureCandidates) {
    EXPECT_TRUE(Text::isWebAddress("https://oskiva.com/buy"));
    EXPECT_FALSE(Text::isWebAddress("file:///etc/passwd"));
    EXPECT_FALSE(Text::isWebAddress("javascript:alert(1)"));

    const auto both = Text::pictureCandidates("snipwell", std::filesystem::path("/opt/Tavrel/share/tavrel"), "/src");
    EXPECT_EQ(both, (std::vector<std::filesystem::path>{"/opt/Tavrel/share/tavrel/Products/snipwell.png",
                                                         "/src/Resources/Products/snipwell.png"}));
    EXPECT_EQ(Text::pictureCandidates("snipwell", std::nullopt, "/src").size(), 1u);
    // A slug from the feed never leads out of the folder.
    for (const char* slug : {"../../etc/x", "a/b", "..", ""})
        EXPECT_TRUE(Text::pictureCandidates(slug, std::filesystem::path("/r"), "/src").empty()) << slug;
    EXPECT_EQ(Text::hairlineIndent, 104);
}

}  // namespace
}  // namespace tavrel::app
