#include <gtest/gtest.h>

#include "QVXCore/Naming/KindColours.h"
#include "QVXCore/Naming/TrackColors.h"
#include "QVXCore/Support/Settings.h"
#include "TestSupport/TestSupport.h"

namespace tavrel {
namespace {

using K = ColourKind;
using R = TrackRole;
constexpr DAWKind logic = DAWKind::logic;
constexpr DAWKind live = DAWKind::ableton;

TEST(KindColours, KeyIsDAWDotKind) {
    EXPECT_EQ(KindColours::key(K::drums, logic), "logic.drums");
    EXPECT_EQ(KindColours::key(K::vocals, live), "ableton.vocals");
    EXPECT_EQ(KindColours::key(K::fx, DAWKind::proTools), "proTools.fx");
    EXPECT_EQ(KindColours::key(K::instrument, logic), "logic.instrument");
}

TEST(KindColours, EmptyGivesEveryDefault) {
    const KindColours colours;
    for (DAWKind daw : allDAWKinds) {
        for (ColourKind kind : K::allCases()) {
            EXPECT_EQ(colours.colour(kind, daw), TrackColors::defaultColour(kind, daw));
            EXPECT_TRUE(colours.usesDefault(kind, daw));
            EXPECT_FALSE(colours.keeps(kind, daw));
        }
        EXPECT_TRUE(colours.hasAnyColour(daw));
    }
}

TEST(KindColours, KeepingEveryKindLeavesNoColour) {
    KindColours colours;
    for (ColourKind kind : K::allCases()) colours.setKeep(kind, logic);
    EXPECT_FALSE(colours.hasAnyColour(logic));
    for (ColourKind kind : K::allCases()) {
        EXPECT_EQ(colours.colour(kind, logic), std::nullopt);
        EXPECT_TRUE(colours.keeps(kind, logic));
        EXPECT_FALSE(colours.usesDefault(kind, logic));
    }
    EXPECT_TRUE(colours.hasAnyColour(live));
    EXPECT_TRUE(colours.hasAnyColour(DAWKind::proTools));

    // One kind back on its default is enough.
    colours.reset(K::fx, logic);
    EXPECT_TRUE(colours.hasAnyColour(logic));
    EXPECT_EQ(colours.colour(K::fx, logic), 0x2696CF);
}

TEST(KindColours, Choose) {
    struct Row {
        const char* what;
        int colour;
        ColourKind kind;
        DAWKind daw;
        bool accepted;
        std::map<std::string, std::int64_t> after;  // starting from {"logic.drums": 0xA33A19}
    };
    const std::map<std::string, std::int64_t> start{{"logic.drums", 0xA33A19}};
    const Row rows[] = {
        {"palette colour", 0x1BA331, K::drums, logic, true, {{"logic.drums", 0x1BA331}}},
        {"default colour removes the entry", 0xC93C12, K::drums, logic, true, {}},
        {"slot 0 is not in the palette", 0x303030, K::drums, logic, false, start},
        {"not a palette colour", 0x123456, K::drums, logic, false, start},
        {"another DAW's colour", 0xFF94A6, K::drums, logic, false, start},
        {"other kind", 0xCA0FA5, K::bass, logic, true, {{"logic.drums", 0xA33A19}, {"logic.bass", 0xCA0FA5}}},
        {"other DAW", 0xFF94A6, K::drums, live, true, {{"logic.drums", 0xA33A19}, {"ableton.drums", 0xFF94A6}}},
        {"Live default", 0xFF3636, K::drums, live, true, start},
        {"Pro Tools exact only", 0xBD1E0E, K::drums, DAWKind::proTools, false, start},
        {"negative", -5, K::drums, logic, false, start},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        KindColours colours{start};
        EXPECT_EQ(colours.choose(row.colour, row.kind, row.daw), row.accepted);
        EXPECT_EQ(colours.chosen, row.after);
        if (row.accepted) {
            EXPECT_EQ(colours.colour(row.kind, row.daw), row.colour);
        }
    }
}

TEST(KindColours, ChoosingOnlyDefaultsStaysEmpty) {
    KindColours colours;
    for (DAWKind daw : allDAWKinds)
        for (ColourKind kind : K::allCases())
            EXPECT_TRUE(colours.choose(TrackColors::defaultColour(kind, daw), kind, daw));
    EXPECT_TRUE(colours.chosen.empty());

    colours.setKeep(K::pad, logic);
    EXPECT_TRUE(colours.choose(0x902ED1, K::pad, logic));  // the default again, over a keep
    EXPECT_TRUE(colours.usesDefault(K::pad, logic));
}

TEST(KindColours, StoredEntriesOutsideThePaletteAreIgnored) {
    struct Row {
        const char* what;
        std::int64_t stored;
        std::optional<int> colour;  // of logic drums
    };
    const Row rows[] = {
        {"palette colour", 0xA33A19, 0xA33A19},
        {"keep", -1, std::nullopt},
        {"slot 0", 0x303030, 0xC93C12},
        {"not a palette colour", 0x123456, 0xC93C12},
        {"Live colour", 0xFF94A6, 0xC93C12},
        {"other negative", -2, 0xC93C12},
        {"palette colour above 32 bits", (std::int64_t(1) << 32) | 0xA33A19, 0xC93C12},
        {"largest", std::numeric_limits<std::int64_t>::max(), 0xC93C12},
        {"smallest", std::numeric_limits<std::int64_t>::min(), 0xC93C12},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        KindColours colours{{{"logic.drums", row.stored}, {"nonsense.drums", -1}, {"logic.kick", -1}}};
        EXPECT_EQ(colours.colour(K::drums, logic), row.colour);
        EXPECT_EQ(colours.colourForRole(R::kick, logic), row.colour);
        EXPECT_TRUE(colours.hasAnyColour(logic));
        EXPECT_EQ(colours.keeps(K::drums, logic), row.stored == -1);
    }
}

TEST(KindColours, FamilyAndRoleGoThroughTheirKind) {
    KindColours colours;
    ASSERT_TRUE(colours.choose(0x1BA331, K::drums, logic));
    colours.setKeep(K::vocals, logic);

    EXPECT_EQ(colours.colourForFamily(TrackRole::Family::drums, logic), 0x1BA331);
    EXPECT_EQ(colours.colourForFamily(TrackRole::Family::instrument, logic), 0x5AC90D);
    EXPECT_EQ(colours.colourForFamily(TrackRole::Family::vocals, logic), std::nullopt);
    EXPECT_EQ(colours.colourForFamily(TrackRole::Family::routing, logic), std::nullopt);
    EXPECT_EQ(colours.colourForFamily(TrackRole::Family::unknown, logic), std::nullopt);

    EXPECT_EQ(colours.colourForRole(R::openHat, logic), 0x1BA331);
    EXPECT_EQ(colours.colourForRole(R::openHat, live), 0xFF3636);
    EXPECT_EQ(colours.colourForRole(R::bell, logic), 0xC9CA11);  // keys
    EXPECT_EQ(colours.colourForRole(R::vocalChop, logic), std::nullopt);
    for (R role : {R::bus, R::folder, R::unknown}) EXPECT_EQ(colours.colourForRole(role, logic), std::nullopt);
}

TEST(KindColours, LiveSlotForRole) {
    KindColours colours;
    EXPECT_EQ(colours.liveSlotForRole(R::vocalLead), 12);
    EXPECT_EQ(colours.liveSlotForRole(R::kick), 14);
    EXPECT_EQ(colours.liveSlotForRole(R::folder), std::nullopt);
    ASSERT_TRUE(colours.choose(0x3C3C3C, K::vocals, live));
    EXPECT_EQ(colours.liveSlotForRole(R::vocalBacking), 69);
    colours.setKeep(K::drums, live);
    EXPECT_EQ(colours.liveSlotForRole(R::kick), std::nullopt);
    // Logic's choices play no part.
    colours.setKeep(K::bass, logic);
    EXPECT_EQ(colours.liveSlotForRole(R::bass), 24);
}

TEST(KindColours, StackColours) {
    // Members are numbered after their roles; 100 onwards have none.
    const std::map<int, TrackRole> roles{
        {1, R::kick},  {2, R::snare}, {3, R::bass},   {4, R::guitar},   {5, R::keys},       {6, R::pad},
        {7, R::synth}, {8, R::bus},   {9, R::folder}, {10, R::unknown}, {11, R::vocalLead}, {12, R::bell},
    };
    struct Row {
        const char* what;
        std::vector<int> members;
        std::optional<int> colour;
        std::set<int> leaveOut = {};
        std::map<std::string, std::int64_t> chosen = {};
        DAWKind daw = DAWKind::logic;
    };
    const Row rows[] = {
        {"two of three share a colour", {1, 2, 3}, 0xC93C12},
        {"half is not a majority", {1, 3}, std::nullopt},
        {"mixed instruments take the instrument kind", {4, 5, 6}, 0x5AC90D},
        {"mixed instruments in Live", {4, 5, 6}, 0x3DC300, {}, {}, DAWKind::ableton},
        {"mixed instruments in Pro Tools", {4, 5, 6}, 0x57C610, {}, {}, DAWKind::proTools},
        {"one member", {11}, 0xCA0FA5},
        {"two members of a kind", {5, 12}, 0xC9CA11},
        {"members without a kind are not counted", {1, 8, 9, 10, 100}, 0xC93C12},
        {"no member has a kind", {8, 9, 10, 100}, std::nullopt},
        {"no members", {}, std::nullopt},
        {"left-out members are not counted", {1, 3, 4, 50}, 0xC93C12, {3, 4}},
        {"all left out", {1, 2}, std::nullopt, {1, 2}},
        {"the same chosen colour for two kinds is counted once",
         {4, 5, 3},
         0x1BA331,
         {},
         {{"logic.guitar", 0x1BA331}, {"logic.keys", 0x1BA331}}},
        {"kept kinds still count among the members", {1, 3, 11}, std::nullopt, {}, {{"logic.drums", -1}}},
        {"kept kinds fall back to their family", {1, 2, 3}, std::nullopt, {}, {{"logic.drums", -1}}},
        {"a kept instrument kind leaves mixed instruments alone",
         {4, 5, 6},
         std::nullopt,
         {},
         {{"logic.instrument", -1}}},
        {"a kept kind among mixed instruments", {4, 5, 6, 7}, 0x5AC90D, {}, {{"logic.synth", -1}}},
        {"family majority over a colour plurality", {4, 4, 5, 3, 11}, 0x5AC90D},
        {"no family holds more than half", {4, 5, 1, 2}, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        KindColours colours{row.chosen};
        auto result = colours.stackColours({{20, row.members}}, row.leaveOut, roles, row.daw);
        if (row.colour) {
            EXPECT_EQ(result, (std::map<int, int>{{20, *row.colour}}));
        } else {
            EXPECT_TRUE(result.empty());
        }
    }
}

TEST(KindColours, EachStackOnItsOwn) {
    const std::map<int, TrackRole> roles{{2, R::kick}, {3, R::snare}, {5, R::bass}, {7, R::guitar}, {8, R::pad}};
    const std::map<int, std::vector<int>> stacks{{1, {2, 3}}, {4, {5}}, {6, {7, 8}}, {9, {}}, {10, {1, 4}}};
    auto result = KindColours{}.stackColours(stacks, {1, 4, 6, 9, 10}, roles, DAWKind::logic);
    EXPECT_EQ(result, (std::map<int, int>{{1, 0xC93C12}, {4, 0x5F40D6}, {6, 0x5AC90D}}));
}

TEST(KindColours, JsonRoundTrip) {
    KindColours colours;
    ASSERT_TRUE(colours.choose(0xC93C12, K::drums, live) == false);
    ASSERT_TRUE(colours.choose(0xA33A19, K::drums, logic));
    colours.setKeep(K::fx, DAWKind::proTools);
    Json::Value json = colours;
    EXPECT_EQ(Json::dump(json), R"({"chosen":{"logic.drums":10697241,"proTools.fx":-1}})");
    EXPECT_EQ(json.get<KindColours>(), colours);
    EXPECT_EQ(Json::dump(Json::Value(KindColours{})), R"({"chosen":{}})");
    EXPECT_EQ(Json::Value::parse(R"({"chosen":{}})").get<KindColours>(), KindColours{});
    // Values outside the palette decode as stored; only lookups ignore them.
    auto wide = Json::Value::parse(R"({"chosen":{"logic.drums":4294967296,"x.y":3}})").get<KindColours>();
    EXPECT_EQ(wide.chosen.at("logic.drums"), std::int64_t(1) << 32);
    EXPECT_EQ(wide.colour(K::drums, logic), 0xC93C12);
}

TEST(KindColours, JsonRefusesBadValues) {
    for (const char* bad : {
             "{}",
             "[]",
             "null",
             R"({"chosen":null})",
             R"({"chosen":[]})",
             R"({"chosen":"logic.drums"})",
             R"({"chosen":{"logic.drums":"red"}})",
             R"({"chosen":{"logic.drums":1.5}})",
             R"({"chosen":{"logic.drums":13187090.0}})",
             R"({"chosen":{"logic.drums":true}})",
             R"({"chosen":{"logic.drums":null}})",
             R"({"chosen":{"logic.drums":18446744073709551615}})",
             R"({"chosen":{"logic.drums":9223372036854775808}})",
         })
        EXPECT_THROW(Json::Value::parse(bad).get<KindColours>(), nlohmann::json::exception) << bad;
    EXPECT_EQ(Json::Value::parse(R"({"chosen":{"a":9223372036854775807}})").get<KindColours>().chosen.at("a"),
              std::numeric_limits<std::int64_t>::max());
}

class KindColoursSettings : public ::testing::Test {
protected:
    test::TempDir dir;
    SettingsStore store{dir / "settings.json"};
};

TEST_F(KindColoursSettings, AbsentKeyStartsEmpty) { EXPECT_EQ(KindColours::stored(store), KindColours{}); }

TEST_F(KindColoursSettings, RoundTripUnderKindColours) {
    KindColours colours;
    ASSERT_TRUE(colours.choose(0x3C3C3C, K::vocals, live));
    colours.setKeep(K::bass, logic);
    ASSERT_TRUE(colours.store(store).has_value());

    EXPECT_EQ(store.value("kindColours"),
              Json::Value::parse(R"({"chosen":{"ableton.vocals":3947580,"logic.bass":-1}})"));
    EXPECT_EQ(KindColours::stored(store), colours);
    // Another store on the same file reads what was written.
    SettingsStore again{dir / "settings.json"};
    EXPECT_EQ(KindColours::stored(again), colours);
}

TEST_F(KindColoursSettings, UndecodableStoredValueStartsEmpty) {
    for (const char* bad :
         {R"("logic.drums")", "[]", "{}", R"({"chosen":{"logic.drums":"red"}})", R"({"chosen":{"logic.drums":2.5}})"}) {
        ASSERT_TRUE(store.setValue("kindColours", Json::Value::parse(bad)).has_value());
        auto colours = KindColours::stored(store);
        EXPECT_EQ(colours, KindColours{}) << bad;
        EXPECT_EQ(colours.colour(K::drums, logic), 0xC93C12);
    }
}

}  // namespace
}  // namespace tavrel
