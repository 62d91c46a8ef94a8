#include "QVXCore/Logic/Verify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel {
namespace {

TEST(Verify, OffUntilTheLaunchFlag) {
    EXPECT_FALSE(Verify::isOn());  // nothing has asked for it in this process

    const struct {
        std::vector<std::string> arguments;
        bool on;
    } cases[] = {
        {{"tavrel"}, false},
        {{}, false},
        {{"tavrel", "--verify"}, true},
        {{"--verify"}, true},
        {{"tavrel", "--each-colour", "--verify"}, true},
        {{"tavrel", "--verify=1"}, false},
        {{"tavrel", "--VERIFY"}, false},
        {{"tavrel", "-verify"}, false},
        {{"tavrel", "verify"}, false},
    };
    for (const auto& c : cases) {
        Verify::resetForTests();
        EXPECT_EQ(Verify::applyLaunchArguments(c.arguments), c.on) << testing::PrintToString(c.arguments);
        EXPECT_EQ(Verify::isOn(), c.on);
        EXPECT_EQ(Verify::readBack(), c.on);

        std::vector<const char*> argv;
        for (const auto& a : c.arguments) argv.push_back(a.c_str());
        Verify::resetForTests();
        EXPECT_EQ(Verify::applyLaunchArguments(static_cast<int>(argv.size()), argv.data()), c.on);
        EXPECT_EQ(Verify::isOn(), c.on);
    }
    Verify::resetForTests();
    EXPECT_FALSE(Verify::isOn());
}

TEST(Verify, SetAndNotTurnedOffByLaunchArguments) {
    Verify::setOn(true);
    EXPECT_FALSE(Verify::applyLaunchArguments(std::vector<std::string>{"tavrel"}));
    EXPECT_TRUE(Verify::isOn());
    Verify::setOn(false);
    EXPECT_FALSE(Verify::isOn());
    Verify::resetForTests();
}

}  // namespace
}  // namespace tavrel
