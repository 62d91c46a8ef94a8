#include "QVXCore/Plugins/CatalogPlugin.h"
#include "QVXCore/Plugins/PluginCatalog.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using Format = CatalogPlugin::Format;
using Kind = CatalogPlugin::Kind;

TEST(CatalogPluginTest, KeysNormaliseMakerAndName) {
    EXPECT_EQ(CatalogPlugin::key(std::nullopt, "Pro-Q 3"), "|proq3");
    EXPECT_EQ(CatalogPlugin::key("FabFilter", "Pro-Q 3"), "fabfilter|proq3");
    EXPECT_EQ(CatalogPlugin::key(std::nullopt, "pro q3"), "|proq3");
    EXPECT_EQ(PluginCatalog::normalized("Über Verb"), "überverb");
    EXPECT_EQ(PluginCatalog::normalized("ÜBER-VERB"), "überverb");
    EXPECT_EQ(PluginCatalog::normalized("-- () --"), "");
}

TEST(CatalogPluginTest, BaseNameDropsOnlyATrailingConfiguration) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"Auto-Tune Pro (m)", "Auto-Tune Pro"},
        {"Pro-Q 3 (S)", "Pro-Q 3"},
        {"Vocal Rider (2->6)", "Vocal Rider"},
        {"Widener (Stereo)", "Widener"},
        {"Vox (m->s)", "Vox"},
        {"Chorus (m->s) Light", "Chorus (m->s) Light"},
        {" (s)", " (s)"},
        {"Name  (s)", "Name "},
        {"Vox (quad)", "Vox (quad)"},
    };
    for (const auto& [text, base] : cases) EXPECT_EQ(PluginCatalog::baseName(text), base) << text;
}

TEST(CatalogPluginTest, MenuNamesPreferTheStereoVariant) {
    CatalogPlugin unit("X", std::nullopt, Kind::effect, {Format::audioUnit});
    unit.variants = {"X (m)", "X (m->s)", "X (s)"};
    EXPECT_EQ(unit.logicMenuNames(), (std::vector<std::string>{"X (s)", "X"}));
    unit.variants = {"X (m)"};
    EXPECT_EQ(unit.logicMenuNames(), (std::vector<std::string>{"X (m)", "X"}));
    unit.variants = {"X"};
    EXPECT_EQ(unit.logicMenuNames(), (std::vector<std::string>{"X"}));
    const CatalogPlugin vst3Only("X", std::nullopt, Kind::effect, {Format::vst3});
    EXPECT_EQ(vst3Only.logicMenuNames(), (std::vector<std::string>{"X"}));

    EXPECT_EQ(CatalogPlugin::preferredVariant({"A (2->2)", "B (0->2)"}), "B (0->2)");
    EXPECT_EQ(CatalogPlugin::preferredVariant({"A", "B"}), "A");
    EXPECT_EQ(CatalogPlugin::preferredVariant({}), std::nullopt);
}

TEST(CatalogPluginTest, CategoriesShownAndLogicLoading) {
    CatalogPlugin plugin("Vox", std::nullopt, Kind::effect, {Format::vst3}, {}, "Reverb");
    EXPECT_EQ(plugin.shownCategories(), std::vector<std::string>{"Reverb"});
    EXPECT_FALSE(plugin.loadsInLogic());
    plugin.categories = {"EQ"};
    plugin.formats.insert(Format::audioUnit);
    EXPECT_EQ(plugin.shownCategories(), std::vector<std::string>{"EQ"});
    EXPECT_TRUE(plugin.loadsInLogic());
    EXPECT_EQ(label(Format::audioUnit), "au");
    EXPECT_LT(Format::logic, Format::audioUnit);
    EXPECT_LT(Format::vst, Format::clap);
}

TEST(CatalogPluginTest, CatalogueOrderIsTheFileBrowsers) {
    std::vector<CatalogPlugin> list;
    for (const auto& [name, maker] : std::vector<std::pair<std::string, std::optional<std::string>>>{
             {"beta 10", std::nullopt}, {"EQ", "Acme"}, {"Beta", std::nullopt}, {"beta 2", std::nullopt},
             {"alpha", std::nullopt}, {"EQ", std::nullopt}})
        list.emplace_back(name, maker, Kind::effect, std::set{Format::vst3});
    PluginCatalog::sortByName(list);
    std::vector<std::string> order;
    for (const auto& plugin : list) order.push_back(plugin.name + "/" + plugin.maker.value_or("-"));
    EXPECT_EQ(order, (std::vector<std::string>{"alpha/-", "Beta/-", "beta 2/-", "beta 10/-", "EQ/-", "EQ/Acme"}));
}

TEST(CatalogPluginTest, StoredFormRoundTripsAndRefusesIncompleteRecords) {
    CatalogPlugin plugin("Vox", "Acme", Kind::instrument, {Format::audioUnit, Format::vst3}, {"EQ"});
    plugin.components = {{"aumu", "Vox1", "Acme"}};
    plugin.variants = {"Vox (s)"};
    plugin.bundles = {"/Library/Audio/Plug-Ins/Components/Vox Synth.component"};
    const Json::Value json = plugin.toJson();
    EXPECT_FALSE(json.contains("guessedCategory"));
    EXPECT_FALSE(json.contains("makerFromFiles"));
    EXPECT_EQ(json["kind"], "instrument");
    EXPECT_EQ(CatalogPlugin::fromJson(json), plugin);
    EXPECT_EQ(CatalogPluginHash{}(*CatalogPlugin::fromJson(json)), CatalogPluginHash{}(plugin));

    for (const char* key : {"variants", "name", "kind", "formats", "categories", "components", "bundles"}) {
        Json::Value broken = json;
        broken.erase(key);
        EXPECT_FALSE(CatalogPlugin::fromJson(broken)) << key;
    }
    for (const auto& [key, value] : std::vector<std::pair<std::string, Json::Value>>{
             {"kind", "sampler"}, {"formats", Json::Value::array({"aax"})}, {"maker", 3},
             {"components", Json::Value::array({Json::Value{{"type", "aufx"}, {"subtype", 1}, {"manufacturer", "x"}}})},
             {"variants", "Vox"}}) {
        Json::Value broken = json;
        broken[key] = value;
        EXPECT_FALSE(CatalogPlugin::fromJson(broken)) << key;
    }
}

}  // namespace
}  // namespace tavrel
