#include "QVXCore/Plugins/PluginCatalog.h"
#include "QVXCore/Support/Places.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using Kind = CatalogPlugin::Kind;

TEST(LogicStockTest, HoldsLogicsOwnPluginsInTableOrder) {
    const auto plugins = LogicStock::plugins();
    ASSERT_EQ(plugins.size(), 105u);
    std::map<Kind, int> kinds;
    for (const auto& plugin : plugins) {
        ++kinds[plugin.kind];
        EXPECT_EQ(plugin.maker, "Logic");
        EXPECT_EQ(plugin.formats, std::set{CatalogPlugin::Format::logic});
        EXPECT_EQ(plugin.categories.size(), plugin.kind == Kind::midiEffect ? 0u : 1u) << plugin.name;
    }
    EXPECT_EQ(kinds[Kind::effect], 73);
    EXPECT_EQ(kinds[Kind::instrument], 23);
    EXPECT_EQ(kinds[Kind::midiEffect], 9);
    EXPECT_EQ(plugins.front().name, "Amp Designer");
    EXPECT_EQ(plugins.front().categories, std::vector<std::string>{"Amps and Pedals"});
    EXPECT_EQ(plugins.back().name, "Velocity Processor");
}

TEST(PluginRootsTest, StandardRootsListTheSystemFolderFirst) {
    const auto roots = PluginCatalog::Roots::standard();
    const auto user = Places::inHome("Library/Audio/Plug-Ins");
    EXPECT_EQ(roots.components, (std::vector<std::filesystem::path>{"/Library/Audio/Plug-Ins/Components", user / "Components"}));
    EXPECT_EQ(roots.vst3, (std::vector<std::filesystem::path>{"/Library/Audio/Plug-Ins/VST3", user / "VST3"}));
    EXPECT_EQ(roots.vst, (std::vector<std::filesystem::path>{"/Library/Audio/Plug-Ins/VST", user / "VST"}));
    EXPECT_EQ(roots.clap, (std::vector<std::filesystem::path>{"/Library/Audio/Plug-Ins/CLAP", user / "CLAP"}));
    EXPECT_EQ(roots.tags, Places::inHome("Music/Audio Music Apps/Databases/Tags"));
    EXPECT_EQ(InstalledAudioUnits::folders(), roots.components);
}

TEST(CategoryGuessTest, FirstMatchingKeywordDecides) {
    const std::vector<std::tuple<std::string, Kind, std::optional<std::string>>> cases{
        {"Pro-Q 3", Kind::effect, "EQ"},
        {"Vocal Tuner", Kind::effect, "Pitch"},
        {"Compressor", Kind::effect, "Dynamics"},
        {"Comp X", Kind::effect, "Dynamics"},
        {"Computer", Kind::effect, std::nullopt},
        {"Computer Noise", Kind::effect, "Specialized"},
        {"Clipper", Kind::effect, "Dynamics"},
        {"Tremolo", Kind::effect, "Modulation"},
        {"RX Repair", Kind::effect, "Specialized"},
        {"EQ8", Kind::effect, "EQ"},
        {"Sequel", Kind::effect, std::nullopt},
        {"L12 Maximizer", Kind::effect, "Dynamics"},
        {"Kramer PIE", Kind::effect, "Distortion"},
        {"Grand Piano", Kind::instrument, "Keys"},
        {"Kickbox Drum", Kind::instrument, "Drums"},
        {"Zebra", Kind::instrument, std::nullopt},
        {"Compressor", Kind::midiEffect, std::nullopt},
        {"Compressor", Kind::other, std::nullopt},
        {"", Kind::effect, std::nullopt},
    };
    for (const auto& [name, kind, category] : cases)
        EXPECT_EQ(PluginCatalog::guessCategory(name, kind), category) << name;
}

TEST(CategoryGuessTest, InstrumentWordsAreSubstrings) {
    EXPECT_TRUE(PluginCatalog::looksLikeInstrument("Analog Lab V"));
    EXPECT_TRUE(PluginCatalog::looksLikeInstrument("Minimoog Model D"));
    EXPECT_TRUE(PluginCatalog::looksLikeInstrument("Keyscape"));
    EXPECT_FALSE(PluginCatalog::looksLikeInstrument("Pro-Q 3"));
}

}  // namespace
}  // namespace tavrel
