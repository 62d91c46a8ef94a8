#include "QVXCore/Strips/LogicStrip.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using LogicStrip::PluginRef;

TEST(LogicStripTest, PluginReferencesFromComponentNamesAndTheirStoredForm) {
    const std::pair<const char*, PluginRef> cases[] = {
        {"Maker: Echo", {"Echo", "Maker"}}, {"Echo", {"Echo", std::nullopt}}, {"A: B: C", {"B: C", "A"}},
        {": Echo", {"Echo", ""}},           {"A:B", {"A:B", std::nullopt}},   {"A: ", {"", "A"}},
    };
    for (const auto& [text, ref] : cases) EXPECT_EQ(PluginRef::fromComponentName(text), ref) << text;

    const PluginRef bare{"Echo", std::nullopt};
    EXPECT_EQ(Json::dump(bare.toJson()), R"({"name":"Echo"})");
    EXPECT_EQ(PluginRef::fromJson(bare.toJson()), bare);
    const PluginRef made{"Echo", "Maker"};
    EXPECT_EQ(PluginRef::fromJson(made.toJson()), made);
    EXPECT_EQ(PluginRef::fromJson(*Json::parse(R"({"name":"Echo","manufacturer":null})")), bare);
    for (const char* bad : {R"({"manufacturer":"M"})", R"({"name":1})", R"({"name":"E","manufacturer":2})", "[]"})
        EXPECT_EQ(PluginRef::fromJson(*Json::parse(bad)), std::nullopt) << bad;
    EXPECT_NE(std::hash<PluginRef>{}(bare), std::hash<PluginRef>{}(PluginRef{"Echo", ""}));
}

}  // namespace
}  // namespace tavrel
