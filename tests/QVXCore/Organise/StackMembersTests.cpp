#include "QVXCore/Organise/StackMembers.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Logic/FolderStackSurface.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using test::StackListSurface;
using Map = StackMembers::Map;

LiveTrack liveTrack(int number, bool isFolder, std::optional<int> parent) {
    LiveTrack track(number, "T", isFolder, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    track.parentFolder = parent;
    return track;
}

ListRow row(int number, bool isFolder = false, std::optional<bool> open = std::nullopt) {
    return ListRow(number, "R", isFolder, open, true);
}

bool allOpen(StackListSurface& surface) {
    for (const auto& t : surface.tracks)
        if (t.isFolder && !t.open) return false;
    return true;
}

TEST(StackMembers, FromTracks) {
    EXPECT_TRUE(StackMembers::fromTracks({liveTrack(1, false, {}), liveTrack(2, false, {})}).empty());
    // 3 holds 4 and the stack 5, which holds 6; 8 is an empty stack.
    const auto nested = StackMembers::fromTracks({liveTrack(3, true, {}), liveTrack(4, false, 3), liveTrack(5, true, 3),
                                                  liveTrack(6, false, 5), liveTrack(7, false, {}),
                                                  liveTrack(8, true, {})});
    EXPECT_EQ(nested, (Map{{3, {4, 5, 6}}, {5, {6}}, {8, {}}}));
    // 1 and 2 name each other as parents: each walk stops at a stack seen before.
    EXPECT_EQ(StackMembers::fromTracks({liveTrack(1, true, 2), liveTrack(2, true, 1)}), (Map{{1, {2}}, {2, {1}}}));
}

TEST(StackMembers, ShutTestAndGapRule) {
    const std::vector<ListRow> list{row(1, true, false), row(4, true, true), row(5, true), row(6, true),
                                    row(9), row(10, true)};
    const struct {
        std::size_t index;
        bool shut;
    } cases[] = {{0, true}, {1, false}, {2, false}, {3, true}, {4, false}, {5, true}};
    for (const auto& c : cases) EXPECT_EQ(StackMembers::readsShut(list[c.index], list), c.shut) << list[c.index].number;
    EXPECT_EQ(StackMembers::numbers(StackMembers::shutStacks(StackMembers::stackRows(list), list)),
              (std::vector<int>{1, 6, 10}));

    EXPECT_EQ(StackMembers::gapMembers(list, 0, 12), (std::vector<int>{2, 3}));
    EXPECT_EQ(StackMembers::gapMembers(list, 5, 12), (std::vector<int>{11, 12})) << "last row: up to the last track";
    EXPECT_TRUE(StackMembers::gapMembers(list, 5, 0).empty()) << "last track unknown";
}

class StackMembersRead : public ::testing::Test {
protected:
    platform::ScopedManualClock clock;
};

TEST_F(StackMembersRead, AllOpenStacksReadWithOneOptionClick) {
    StackListSurface surface;
    surface.add("Drums", true).add("Kick", false, 1).add("Snare", false, 1).add("Bass", true).add("DI", false, 4)
        .add("Empty", true).add("Keys");
    const auto result = StackMembers::read(surface, 7);
    EXPECT_EQ(result, (StackMembers::Result{Map{{1, {2, 3}}, {4, {5}}, {6, {}}}, std::nullopt}));
    EXPECT_EQ(surface.optionClicks, (std::vector<int>{1, 1}));
    EXPECT_TRUE(surface.clicks.empty());
    EXPECT_TRUE(allOpen(surface));
}

TEST_F(StackMembersRead, NestedStacksAreReadOneByOne) {
    StackListSurface surface;
    surface.add("Outer", true).add("a", false, 1).add("Inner", true, 1).add("b", false, 3).add("c");
    const auto result = StackMembers::read(surface, 5);
    EXPECT_EQ(result, (StackMembers::Result{Map{{1, {2, 3, 4}}, {3, {4}}}, std::nullopt}));
    EXPECT_EQ(surface.optionClicks, std::vector<int>{1});
    EXPECT_TRUE(allOpen(surface));
}

TEST_F(StackMembersRead, ShutStacksAreReadFromTheirGaps) {
    StackListSurface surface;
    surface.add("Drums", true, std::nullopt, false).add("Kick", false, 1).add("Snare", false, 1)
        .add("Bass", true).add("DI", false, 4);
    const auto result = StackMembers::read(surface, 5);
    EXPECT_EQ(result, (StackMembers::Result{Map{{1, {2, 3}}, {4, {5}}}, std::nullopt}));
    EXPECT_TRUE(surface.optionClicks.empty()) << "one stack was shut already";
    EXPECT_EQ(surface.clicks, (std::vector<int>{4, 4}));
    EXPECT_FALSE(surface.track(1).open) << "left as found";
    EXPECT_TRUE(surface.track(4).open);
}

TEST_F(StackMembersRead, OneByOneStopsAtTheFirstStackItCannotHandle) {
    const auto list = [] {
        StackListSurface surface;
        surface.add("Drums", true).add("Kick", false, 1).add("Bass", true).add("DI", false, 3).add("Keys");
        return surface;
    };
    struct Case {
        const char* what;
        std::function<void(StackListSurface&)> arrange;
        StackMembers::Result expected;
    } cases[] = {
        {"cannot click", [](auto& s) { s.refusesClick.insert(1); },
         {{}, "stack 1 could not be shut to see what is inside it"}},
        {"does not open again", [](auto& s) { s.staysShut.insert(3); }, {{{1, {2}}, {3, {4}}}, "stack 3 did not open again"}},
    };
    for (const auto& c : cases) {
        auto surface = list();
        c.arrange(surface);
        EXPECT_EQ(StackMembers::readOneByOne(surface, 5), c.expected) << c.what;
    }
}

TEST_F(StackMembersRead, StacksThatStayShutAfterTheOptionClickAreReported) {
    StackListSurface surface;
    surface.add("Drums", true).add("Kick", false, 1).add("Bass", true).add("DI", false, 3);
    surface.staysShut.insert(3);
    const auto result = StackMembers::readAllAtOnce(surface, 4);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (StackMembers::Result{Map{{1, {2}}, {3, {4}}}, "the stacks did not all open again as they were"}));
}

TEST_F(StackMembersRead, NoStacks) {
    StackListSurface surface;
    surface.add("Kick").add("Snare");
    EXPECT_FALSE(StackMembers::readAllAtOnce(surface, 2));
    EXPECT_EQ(StackMembers::read(surface, 2), StackMembers::Result{});
}

}  // namespace
}  // namespace tavrel
