#include "QVXCore/Plugins/PluginLooksCatalog.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tavrel {
namespace {

using Entry = PluginLooksCatalog::Entry;

CatalogPlugin plugin(std::string name, std::optional<std::string> maker) {
    return CatalogPlugin(std::move(name), std::move(maker), CatalogPlugin::Kind::effect, {CatalogPlugin::Format::vst3});
}

Entry entry(std::string maker, std::string product, std::string file, std::vector<std::string> installed = {}) {
    return Entry{std::move(maker), std::move(product), std::nullopt, file, std::move(installed)};
}

TEST(PluginLooksCatalog, ReadsLinesAndSkipsBadOnes) {
    const std::filesystem::path folder = "/pictures/catalog";
    const auto entries = PluginLooksCatalog::parse(
        "{\"maker\":\"FabFilter\",\"file\":\"fabfilter/proq3.png\",\"name\":\"Pro-Q 3\",\"page\":\"https://x/q3\"}\n"
        "{\"maker\":\"FabFilter\",\"name\":\"Pro-C 2\"}\n"
        "not json\n"
        "\n"
        "[1,2]\n"
        "{\"maker\":\"Valhalla DSP, LLC\",\"file\":\"v.png\",\"product\":\"VintageVerb\",\"name\":\"ignored\","
        "\"installed\":\"Pro-Q 3 , Pro-Q 3 (s),,\"}\n"
        "{\"maker\":\"UAD\",\"file\":\"u.png\",\"product\":7,\"installed\":[\"LA-2A\"]}",
        folder);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], (Entry{"FabFilter", "Pro-Q 3", "https://x/q3", folder / "fabfilter/proq3.png", {}}));
    EXPECT_EQ(entries[1].product, "VintageVerb");
    EXPECT_EQ(entries[1].installed, (std::vector<std::string>{"Pro-Q 3", "Pro-Q 3 (s)"}));
    // Of another type counts as missing.
    EXPECT_EQ(entries[2].product, "");
    EXPECT_TRUE(entries[2].installed.empty());
}

TEST(PluginLooksCatalog, LoadsFromItsFolderAndIsEmptyWithoutFile) {
    test::TempDir dir;
    EXPECT_EQ(PluginLooksCatalog::load(dir.path()), PluginLooksCatalog{});
    EXPECT_FALSE(PluginLooksCatalog::load(dir.path()).match(plugin("Pro-Q 3", "FabFilter")));
    std::ofstream(dir / "catalog.jsonl") << "{\"maker\":\"FabFilter\",\"file\":\"q.png\",\"product\":\"Pro-Q 3\"}\n";
    const auto catalog = PluginLooksCatalog::load(dir.path());
    ASSERT_EQ(catalog.entries.size(), 1u);
    EXPECT_EQ(catalog.entries[0].file, dir / "q.png");
    EXPECT_EQ(catalog.byMaker.at("fabfilter").size(), 1u);
}

TEST(PluginLooksCatalog, TokensAndWords) {
    EXPECT_EQ(PluginLooksCatalog::tokens("Pro-Q 3"), (std::vector<std::string>{"pro", "q", "3"}));
    EXPECT_EQ(PluginLooksCatalog::words("Pro-Q 3"), (std::vector<std::string>{"proq", "3"}));
    EXPECT_EQ(PluginLooksCatalog::tokens("The Über-Plugin FX by UAD x64"), (std::vector<std::string>{"über"}));
    EXPECT_EQ(PluginLooksCatalog::words("  Stereo  ---  Tape "), (std::vector<std::string>{"tape"}));
    EXPECT_EQ(PluginLooksCatalog::makerKey("Brainworx"), "pluginalliance");
    EXPECT_EQ(PluginLooksCatalog::makerKey("Solid State Logic"), "ssl");
    EXPECT_EQ(PluginLooksCatalog::makerKey("FabFilter"), "fabfilter");
}

TEST(PluginLooksCatalog, FirstEntryKeepsASharedInstalledNameAndItWinsBeforeMakers) {
    const auto catalog = PluginLooksCatalog::init({
        entry("Other", "Anything", "a.png", {"Pro-Q 3 (s)"}),
        entry("Third", "Else", "b.png", {"Pro-Q 3 (s)", "Pro-Q 3"}),
        entry("FabFilter", "Pro-Q 3", "c.png"),
    });
    EXPECT_EQ(catalog.byInstalled.at("proq3s").file, "a.png");
    // The whole name, suffix and all, is looked up first, whatever the maker.
    EXPECT_EQ(catalog.match(plugin("Pro-Q 3 (s)", "FabFilter"))->file, "a.png");
    EXPECT_EQ(catalog.match(plugin("Pro-Q 3", "FabFilter"))->file, "b.png");
}

TEST(PluginLooksCatalog, ScoresProductsOfTheMaker) {
    const auto q2 = entry("FabFilter", "Pro-Q 2", "q2.png"), q3 = entry("FabFilter", "Pro-Q 3", "q3.png");
    for (const auto& order : {std::vector{q2, q3}, std::vector{q3, q2}}) {
        const auto catalog = PluginLooksCatalog::init(order);
        EXPECT_EQ(catalog.match(plugin("Pro-Q 3", "FabFilter"))->file, "q3.png");
        EXPECT_EQ(catalog.match(plugin("Pro-Q 3 (s)", "FabFilter"))->file, "q3.png");
    }
    // Equal scores: the earlier stays.
    const auto tied = PluginLooksCatalog::init({entry("FabFilter", "Pro-Q 3", "first.png"),
                                                entry("FabFilter", "Pro-Q 3 (x64)", "second.png")});
    EXPECT_EQ(tied.match(plugin("Pro-Q 3", "FabFilter"))->file, "first.png");
}

TEST(PluginLooksCatalog, GenericFirstWordsNeedTheSecond) {
    const auto catalog = PluginLooksCatalog::init(
        {entry("Softube", "Vintage Delay", "delay.png"), entry("Softube", "Vintage Tape Machine", "tape.png")});
    EXPECT_EQ(catalog.match(plugin("Vintage Tape", "Softube"))->file, "tape.png");
    const auto delayOnly = PluginLooksCatalog::init({entry("Softube", "Vintage Delay", "delay.png")});
    EXPECT_FALSE(delayOnly.match(plugin("Vintage Tape", "Softube")));
    EXPECT_EQ(delayOnly.match(plugin("Vintage", "Softube"))->file, "delay.png");
    // A first word that is not generic is enough alone.
    EXPECT_EQ(delayOnly.match(plugin("Delay", "Softube"))->file, "delay.png");
    for (const auto word : {"cla", "jjp", "kramer", "eddie", "manny", "scheps"})
        EXPECT_TRUE(PluginLooksCatalog::isGenericFirstWord(word)) << word;
}

TEST(PluginLooksCatalog, MakerComesFromFilesThroughAliases) {
    for (const auto& [written, read] : {std::pair{"Plugin Alliance", "Brainworx"}, {"Brainworx", "Plugin Alliance"}}) {
        const auto catalog = PluginLooksCatalog::init({entry(written, "bx_digital V3", "bx.png")});
        auto p = plugin("bx_digital V3", std::nullopt);
        EXPECT_FALSE(catalog.match(p));
        p.makerFromFiles = read;
        EXPECT_EQ(catalog.match(p)->file, "bx.png") << written;
    }
    const auto catalog = PluginLooksCatalog::init({entry("Brainworx", "bx_digital V3", "bx.png")});
    EXPECT_FALSE(catalog.match(plugin("bx_digital V3", "Somebody")));
}

TEST(PluginLooksCatalog, NoNameWordsNoMatch) {
    const auto catalog = PluginLooksCatalog::init({entry("Maker", "", "empty.png"), entry("Maker", "--", "dash.png")});
    EXPECT_FALSE(catalog.match(plugin("--", "Maker")));
    EXPECT_FALSE(catalog.match(plugin("Stereo", "Maker")));
}

}  // namespace
}  // namespace tavrel
