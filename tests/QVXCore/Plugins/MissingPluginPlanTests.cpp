#include "QVXCore/Plugins/MissingPluginPlan.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using MissingPluginPlan::Item;
using MissingPluginPlan::LeftAlone;
using ProjectPlugins::Plugin;

Plugin missing(const std::string& name, int64_t uses, bool isMissing = true) {
    return Plugin{name, {"aufx", name.substr(0, 4), "Acme"}, uses, isMissing, std::nullopt};
}

TEST(MissingPluginPlanTest, MixerNamesDropTheMakerAndKeepTenCharacters) {
    EXPECT_EQ(MissingPluginPlan::mixerName("Acme: Vox"), "Vox");
    EXPECT_EQ(MissingPluginPlan::mixerName("Acme: Vocal Rider Pro"), "Vocal Ride");
    EXPECT_EQ(MissingPluginPlan::mixerName("Überschall Verb"), "Überschall");
    EXPECT_EQ(MissingPluginPlan::mixerName("A: B: C"), "B: C");
}

TEST(MissingPluginPlanTest, PlansOnlyInsertsThatCanBeToldApart) {
    const std::vector<LogicMixer::Channel> channels{
        {7, "Bass", {"Twice", "Thrice"}},
        {2, "Vocal", {"Channel EQ", "Twice", "Thrice", "Once", "Thrice", "Vox"}},
        {4, "Empty", {}},
    };
    const std::vector<Plugin> plugins{
        missing("Thrice", 2), missing("Twice", 2), missing("Gone", 1), missing("Vox", 1),
        missing("Vocal Ride", 1), missing("Once", 3), missing("Channel EQ", 1, false),
    };
    const auto plan = MissingPluginPlan::make(plugins, channels, {"Acme: Vox", "Acme: Vocal Rider Pro"});
    EXPECT_EQ(plan.items, (std::vector<Item>{{2, "Vocal", 2, "Twice"}, {2, "Vocal", 4, "Once"}, {7, "Bass", 1, "Twice"}}));
    EXPECT_EQ(plan.leftAlone,
              (std::vector<LeftAlone>{
                  {"Thrice", "the mixer shows it 3 times, the project file 2 — not sure which are it"},
                  {"Gone", "not on any channel the mixer shows (removed since the last save?)"},
                  {"Vox", "an installed plug-in shows the same name in the mixer"},
                  {"Vocal Ride", "an installed plug-in shows the same name in the mixer"},
              }));
    // The whole name after the maker is not what the mixer shows.
    EXPECT_EQ(MissingPluginPlan::make({missing("Vocal Rider Pro", 1)}, {{0, "A", {"Vocal Rider Pro"}}},
                                      {"Acme: Vocal Rider Pro"})
                  .items.size(),
              1u);
    EXPECT_EQ(MissingPluginPlan::make({}, channels, {}), MissingPluginPlan::Plan{});
}

TEST(MissingPluginPlanTest, SlotsOfOneChannelInOrder) {
    const auto plan = MissingPluginPlan::make({missing("Vox", 2)}, {{0, "A", {"x", "Vox", "y", "z", "Vox"}}}, {});
    EXPECT_EQ(plan.items, (std::vector<Item>{{0, "A", 2, "Vox"}, {0, "A", 5, "Vox"}}));
}

TEST(MissingPluginPlanTest, PluginsOfOneNameAreOneToTheMixer) {
    // Two components named "Vox", each used once, shown twice: each insert once.
    Plugin other = missing("Vox", 1);
    other.component.subtype = "Vox2";
    const std::vector<LogicMixer::Channel> channels{{0, "A", {"Vox"}}, {1, "B", {"Vox", "Keys"}}};
    const auto plan = MissingPluginPlan::make({missing("Vox", 1), other}, channels, {});
    EXPECT_EQ(plan.items, (std::vector<Item>{{0, "A", 1, "Vox"}, {1, "B", 1, "Vox"}}));
    EXPECT_TRUE(plan.leftAlone.empty());

    // A plug-in of the same name that is not missing cannot be told apart.
    const auto mixed = MissingPluginPlan::make({missing("Keys", 1), missing("Keys", 1, false)}, channels, {});
    EXPECT_TRUE(mixed.items.empty());
    EXPECT_EQ(mixed.leftAlone,
              (std::vector<LeftAlone>{{"Keys", "an installed plug-in shows the same name in the mixer"}}));
}

}  // namespace
}  // namespace tavrel
