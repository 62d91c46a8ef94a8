#include "QVXCore/DAW/ReleaseArguments.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tavrel::ReleaseArguments {
namespace {

TEST(ReleaseArguments, AllowsOnlyRenderIcon) {
    EXPECT_EQ(allowed(), (std::set<std::string, std::less<>>{"--render-icon"}));
}

TEST(ReleaseArguments, FirstRefused) {
    using Args = std::vector<std::string>;
    struct Case {
        Args arguments;
        std::optional<std::string> refused;
    } cases[] = {
        {{}, std::nullopt},
        {{"--program-path-is-skipped"}, std::nullopt},
        {{"tavrel"}, std::nullopt},
        {{"tavrel", "--render-icon"}, std::nullopt},
        {{"tavrel", "-v", "value", "/path/--x", "-", "--render-icon"}, std::nullopt},
        {{"tavrel", "--render-icon", "--render-cleanup-mockup", "--forget-sign-in"}, "--render-cleanup-mockup"},
        {{"tavrel", "--forget-sign-in"}, "--forget-sign-in"},
        {{"tavrel", "--code-identity-check"}, "--code-identity-check"},
        {{"tavrel", "--render-icon=1"}, "--render-icon=1"},
        {{"tavrel", "--"}, "--"},
    };
    for (const auto& c : cases) EXPECT_EQ(firstRefused(c.arguments), c.refused);
}

TEST(ReleaseArguments, RefuseWritesOneLineAndGivesStatus64) {
    std::ostringstream err;
    EXPECT_EQ(refuse("--edition", err), 64);
    EXPECT_EQ(err.str(), "--edition is not available in this build.\n");
}

}  // namespace
}  // namespace tavrel::ReleaseArguments
