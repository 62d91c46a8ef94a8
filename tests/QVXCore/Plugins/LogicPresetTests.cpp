#include "QVXCore/Plugins/LogicPreset.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using Target = LogicPreset::Target;
using Kind = LogicPreset::Kind;

LogicPreset lead() {
    return LogicPreset("/M/Track/Vocals/Lead.cst", "Lead", Kind::channelStrip, Target::track, {"Vocals"}, true);
}

TEST(LogicPresetTest, FolderNamesTargetsAndFitting) {
    const std::pair<const char*, std::optional<Target>> folders[] = {
        {"Audio", Target::track},
        {"AUDIO", Target::track},
        {"Track", Target::track},
        {"Aux", Target::bus},
        {"bus", Target::bus},
        {"Instrument", Target::instrument},
        {"Master", Target::master},
        {"Output", Target::output},
        {"Instruments", {}},
        {"Busses", {}},
        {"Master Bus", {}},
        {" Audio", {}},
        {"", {}},
    };
    for (const auto& [name, target] : folders) EXPECT_EQ(Target::fromFolderName(name), target) << name;
    std::vector<std::string> plurals;
    for (Target target : Target::allCases()) {
        plurals.emplace_back(target.plural());
        EXPECT_EQ(Target::fromRawValue(target.rawValue()), target);
    }
    EXPECT_EQ(plurals,
              (std::vector<std::string>{"audio tracks", "buses", "instrument tracks", "the master", "outputs"}));
    EXPECT_EQ(Kind::fromRawValue("strip"), std::nullopt);
    EXPECT_EQ(Kind::fromRawValue("pluginPreset"), Kind::pluginPreset);

    auto preset = lead();
    EXPECT_TRUE(preset.fits(std::nullopt));
    EXPECT_TRUE(preset.fits(Target::track));
    EXPECT_FALSE(preset.fits(Target::bus));
    preset.forAnyStrip = true;
    for (Target target : Target::allCases()) EXPECT_TRUE(preset.fits(target));
}

TEST(LogicPresetTest, TheStoredFormReadsBackAndRequiresEveryKeyButThePlugin) {
    const auto made = lead();
    EXPECT_TRUE(made.plugins.empty() && made.slotNames.empty() && !made.plugin && !made.forAnyStrip);
    EXPECT_EQ(made.daw, DAWKind::logic);
    EXPECT_EQ(made.id(), "/M/Track/Vocals/Lead.cst");

    const auto stored = made.toJson();
    EXPECT_FALSE(stored.contains("plugin"));
    EXPECT_EQ(stored.at("url"), "file:///M/Track/Vocals/Lead.cst");
    EXPECT_EQ(LogicPreset::fromJson(stored), made);

    auto full = made;
    full.url = "/M/A b#c.pst";
    full.kind = Kind::pluginPreset;
    full.plugins = {"Channel EQ"};
    full.slotNames = {"Channel E"};
    full.plugin = LogicStrip::PluginRef{"Synth Pro", "Maker Inc"};
    full.forAnyStrip = true;
    full.daw = DAWKind::proTools;
    EXPECT_EQ(LogicPreset::fromJson(Json::parse(Json::dump(full.toJson())).value()), full);
    EXPECT_NE(full, made);
    auto noMaker = full;
    noMaker.plugin->manufacturer.reset();
    EXPECT_FALSE(noMaker.toJson().at("plugin").contains("manufacturer"));
    EXPECT_EQ(LogicPreset::fromJson(noMaker.toJson()), noMaker);

    auto nullPlugin = stored;
    nullPlugin["plugin"] = nullptr;
    EXPECT_EQ(LogicPreset::fromJson(nullPlugin), made);
    for (const char* key :
         {"url", "name", "kind", "target", "folders", "isUser", "plugins", "slotNames", "forAnyStrip", "daw"}) {
        auto missing = stored;
        missing.erase(key);
        EXPECT_EQ(LogicPreset::fromJson(missing), std::nullopt) << key;
    }
    const std::pair<const char*, Json::Value> broken[] = {
        {"kind", "strip"},     {"target", "tracks"},     {"daw", "Logic"},       {"isUser", 1},
        {"folders", {"a", 1}}, {"plugin", "Channel EQ"}, {"url", "/M/Lead.cst"}, {"plugin", {{"manufacturer", "M"}}},
    };
    for (const auto& [key, value] : broken) {
        auto wrong = stored;
        wrong[key] = value;
        EXPECT_EQ(LogicPreset::fromJson(wrong), std::nullopt) << key;
    }
}

TEST(LogicPresetTest, EqualityAndHashingTakeEveryFieldExactly) {
    auto other = lead();
    other.name = "lead";
    EXPECT_NE(other, lead());
    const std::hash<LogicPreset> hash;
    EXPECT_EQ(hash(lead()), hash(lead()));
    auto withPlugin = lead();
    withPlugin.plugin = LogicStrip::PluginRef{"", std::nullopt};
    EXPECT_NE(withPlugin, lead());
    EXPECT_NE(hash(withPlugin), hash(lead()));
    auto moved = lead();
    moved.folders = {"Vocal", "s"};
    auto joined = lead();
    joined.folders = {"Vocal/s"};
    EXPECT_NE(hash(moved), hash(joined));
}

}  // namespace
}  // namespace tavrel
