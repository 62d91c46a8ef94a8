#include "QVXCore/Plugins/StudioChains.h"
#include "QVXCore/Support/Files.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
namespace CSF = ChannelStripFile;
using CSF::Kind;

void put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Templates as the factory strips give them: a frame per kind and a record per plug-in.
CSF::Templates templates() {
    CSF::Templates out;
    for (Kind kind : {Kind::audioTrack, Kind::aux, Kind::output, Kind::master}) {
        CSF::Frame f{std::string(148, '\0'), std::string(144, '\0'), std::string(8, '\0')};
        put32(f.header, 0, 148);
        f.header[4] = static_cast<char>(CSF::rawValue(kind));
        put32(f.header, 8, 0x12341234);
        put32(f.names, 0, 144);
        put32(f.end, 0, 8);
        f.end[4] = f.end[5] = '\xFF';
        out.frames[CSF::rawValue(kind)] = f;
    }
    for (CSF::Plugin plugin : CSF::allPlugins) {
        const auto count = static_cast<std::size_t>(CSF::parameterCount(plugin));
        // The mark after room for the record's own text at 14.
        std::string record(56 + 4 * count, '\0');
        put32(record, 0, static_cast<std::uint32_t>(record.size()));
        record[4] = 1;
        put32(record, 36, static_cast<std::uint32_t>(count + 1));
        std::memcpy(record.data() + 40, "GAMETSPP", 8);
        put32(record, 48, CSF::rawValue(plugin));
        out.slots[CSF::rawValue(plugin)] = record;
    }
    return out;
}

const StudioChain& recipe(std::size_t number) { return StudioChains::all().at(number - 1); }

TEST(StudioChainsTest, TheSixRecipesAndTheirSlots) {
    ASSERT_EQ(StudioChains::all().size(), 6u);
    EXPECT_TRUE(StudioChains::listed().empty());
    const auto& eq = recipe(1).slots.front();
    EXPECT_EQ(eq.plugin, CSF::Plugin::channelEQ);
    const std::map<std::int64_t, float> expected{
        {0, 1},  {1, 100},  {2, 4},    {3, 0.71f}, {4, 0},   {8, 1},     {9, 537},  {10, -9}, {11, 100}, {12, 1},
        {13, 2973}, {14, -9}, {15, 100}, {16, 1}, {17, 10899}, {18, -9}, {19, 100}, {20, 0},  {24, 0},  {28, 0},
        {32, 0}, {41, 0}};
    EXPECT_EQ(eq.values, expected);
    const auto glue = recipe(4).slots.front();
    EXPECT_EQ(glue.values.at(9), 4);
    EXPECT_EQ(glue.values.at(13), 1);
    EXPECT_EQ(glue.values.size(), 12u);
    const auto five = StudioChains::eqSlot(std::nullopt, std::nullopt, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}},
                                           std::nullopt);
    EXPECT_EQ(five.values.at(21), 4);
    EXPECT_EQ(five.values.size(), 10u + 4 * 3);
    const auto slots = recipe(3).chainSlots();
    ASSERT_EQ(slots.size(), 5u);
    EXPECT_TRUE(std::ranges::all_of(slots, [](const ChainSlot& s) { return s.choices.empty(); }));
    EXPECT_EQ(ChainPlan::make(slots, std::nullopt, true).stockSlots(), recipe(3).slots);
}

TEST(StudioChainsTest, TheIndexEntryOfAWrittenRecipe) {
    const fs::path root = "/R";
    const auto glue = recipe(4).preset(Kind::aux, root);
    auto expected = LogicPreset(root / "Bus/Tavrel/Mix Bus - Dark Pop Glue.cst", "Mix Bus - Dark Pop Glue",
                                LogicPreset::Kind::channelStrip, LogicPreset::Target::bus, {"Tavrel"}, true);
    EXPECT_EQ(glue, expected);
    const std::pair<Kind, LogicPreset::Target> targets[] = {{Kind::audioTrack, LogicPreset::Target::track},
                                                            {Kind::aux, LogicPreset::Target::bus},
                                                            {Kind::master, LogicPreset::Target::master},
                                                            {Kind::output, LogicPreset::Target::output}};
    for (const auto& [kind, target] : targets) {
        EXPECT_EQ(recipe(1).preset(kind, root).target, target);
        EXPECT_EQ(recipe(1).preset(kind, root).url, recipe(1).fileURL(kind, root));
    }
}

TEST(StudioChainsTest, FilesGoUnderTheKindFolderAndAreReplacedWhole) {
    const fs::path root = test::testHome() / "Channel Strip Settings";
    fs::remove_all(root);
    EXPECT_EQ(recipe(4).fileURL(Kind::aux, root), root / "Bus/Tavrel/Mix Bus - Dark Pop Glue.cst");
    EXPECT_EQ(recipe(4).fileURL(Kind::output, root), root / "Output/Tavrel/Mix Bus - Dark Pop Glue.cst");
    const auto written = *recipe(5).writeAll(root, templates());
    EXPECT_EQ(written, (std::vector<fs::path>{root / "Bus/Tavrel/Sub Bass - Kick Duck.cst",
                                              root / "Track/Tavrel/Sub Bass - Kick Duck.cst"}));
    EXPECT_TRUE(recipe(5).write(Kind::aux, root, templates()).has_value());
    const auto contents = *CSF::read(*Files::read(written[0]));
    EXPECT_EQ(contents.name, "Sub Bass - Kick Duck.cst");
    EXPECT_EQ(contents.folder, "Tavrel");
    ASSERT_EQ(contents.slots.size(), 3u);
    EXPECT_EQ(contents.slots[1].parameters[1], 6);
    auto missing = templates();
    missing.slots.erase(CSF::rawValue(CSF::Plugin::adaptiveLimiter));
    EXPECT_EQ(recipe(4).write(Kind::output, root, missing).error(),
              "No setting of Logic's own on this Mac holds Adaptive Limiter.");
    EXPECT_FALSE(fs::exists(recipe(4).fileURL(Kind::output, root)));
}

}  // namespace
}  // namespace tavrel
