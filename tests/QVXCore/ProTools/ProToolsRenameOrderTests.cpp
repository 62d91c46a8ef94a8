#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "QVXCore/ProTools/ProToolsRenameOrder.h"

namespace tavrel {
namespace {

namespace Order = ProToolsRenameOrder;
using Order::Plan;
using Order::Step;

// Runs the steps against the names, failing the test on any step that asks
// for a taken name or renames a track that is not there; gives the names
// each original track ends with.
std::map<std::string, std::string> carryOut(const Plan& plan, const std::set<std::string>& names) {
    std::map<std::string, std::string> originalOf;  // current → original
    for (const auto& n : names) originalOf[n] = n;
    for (const auto& step : plan.steps) {
        EXPECT_TRUE(originalOf.contains(step.from)) << step.from << " is not there";
        EXPECT_FALSE(originalOf.contains(step.to)) << step.to << " is taken";
        const std::string original = originalOf[step.from];
        originalOf.erase(step.from);
        originalOf[step.to] = original;
    }
    std::map<std::string, std::string> out;  // original → final
    for (const auto& [now, original] : originalOf) out[original] = now;
    return out;
}

TEST(ProToolsRenameOrder, CollisionsAreOrderedAroundEachOther) {
    struct Case {
        const char* what;
        std::vector<Order::Request> requests;
        std::set<std::string> names;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases{
        {"nothing asked", {}, {"A"}, {}},
        {"swap",
         {{"A", "B"}, {"B", "A"}},
         {"A", "B"},
         {{"A", "A (moving)", std::nullopt}, {"B", "A", 1}, {"A (moving)", "B", 0}}},
        {"chain", {{"A", "B"}, {"B", "C"}}, {"A", "B"}, {{"B", "C", 1}, {"A", "B", 0}}},
        {"rotation",
         {{"A", "B"}, {"B", "C"}, {"C", "A"}},
         {"A", "B", "C"},
         {{"A", "A (moving)", std::nullopt}, {"C", "A", 2}, {"B", "C", 1}, {"A (moving)", "B", 0}}},
        {"temporary name held",
         {{"A", "B"}, {"B", "A"}},
         {"A", "B", "A (moving)"},
         {{"A", "A (moving 2)", std::nullopt}, {"B", "A", 1}, {"A (moving 2)", "B", 0}}},
        {"two temporary names held",
         {{"A", "B"}, {"B", "A"}},
         {"A", "B", "A (moving)", "A (moving 2)"},
         {{"A", "A (moving 3)", std::nullopt}, {"B", "A", 1}, {"A (moving 3)", "B", 0}}},
        {"name given up in the batch",
         {{"Gtr", "Gtr old"}, {"Gtr 2", "Gtr"}},
         {"Gtr", "Gtr 2"},
         {{"Gtr", "Gtr old", 0}, {"Gtr 2", "Gtr", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Plan plan = Order::plan(c.requests, c.names);
        EXPECT_EQ(plan.steps, c.steps);
        EXPECT_TRUE(plan.refused.empty());
    }
}

TEST(ProToolsRenameOrder, EveryPermutationOfFourTracksEndsAsAsked) {
    std::vector<std::string> names{"A", "B", "C", "D"};
    std::vector<std::string> wanted = names;
    do {
        std::vector<Order::Request> requests;
        for (std::size_t i = 0; i < names.size(); ++i) requests.emplace_back(names[i], wanted[i]);
        const std::set<std::string> session(names.begin(), names.end());
        const Plan plan = Order::plan(requests, session);
        SCOPED_TRACE(wanted[0] + wanted[1] + wanted[2] + wanted[3]);
        EXPECT_TRUE(plan.refused.empty());
        const auto ends = carryOut(plan, session);
        for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(ends.at(names[i]), wanted[i]);
        std::vector<int> finished;
        for (const auto& step : plan.steps)
            if (step.finishes) finished.push_back(*step.finishes);
        std::ranges::sort(finished);
        std::vector<int> moved;
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] != wanted[i]) moved.push_back(static_cast<int>(i));
        EXPECT_EQ(finished, moved);
    } while (std::ranges::next_permutation(wanted).found);
}

TEST(ProToolsRenameOrder, RefusalsCarryTheirSentences) {
    // Kept: a name that does not move cannot be taken.
    Plan plan = Order::plan({{"A", "A"}, {"B", "A"}}, {"A", "B"});
    EXPECT_TRUE(plan.steps.empty());
    EXPECT_EQ(plan.refused,
              (std::map<int, std::string>{
                  {1, "Another track in Pro Tools is already called \"A\", and Pro Tools keeps each name once."}}));

    plan = Order::plan({{"A", "X"}, {"B", "X"}}, {"A", "B"});
    EXPECT_EQ(plan.steps, (std::vector<Step>{{"A", "X", 0}}));
    EXPECT_EQ(
        plan.refused,
        (std::map<int, std::string>{{1, "Two tracks were to be called \"X\", and Pro Tools keeps each name once."}}));

    plan = Order::plan({{"Gone", "X"}, {"A", "Y"}}, {"A"});
    EXPECT_EQ(plan.steps, (std::vector<Step>{{"A", "Y", 1}}));
    EXPECT_EQ(plan.refused, (std::map<int, std::string>{{0, "No track is called \"Gone\" in Pro Tools any more."}}));
}

TEST(ProToolsRenameOrder, ARefusalKeepsTheNamesThatDependOnIt) {
    const Plan plan = Order::plan({{"A", "X"}, {"B", "A"}, {"C", "B"}, {"D", "E"}}, {"A", "B", "C", "D", "X"});
    EXPECT_EQ(plan.steps, (std::vector<Step>{{"D", "E", 3}}));
    EXPECT_EQ(plan.refused,
              (std::map<int, std::string>{
                  {0, "Another track in Pro Tools is already called \"X\", and Pro Tools keeps each name once."},
                  {1, "\"A\" stays another track's name (that track's own rename could not be made)."},
                  {2, "\"B\" stays another track's name (that track's own rename could not be made)."},
              }));
}

TEST(ProToolsRenameOrder, CanonicallyEqualSpellingsAreOneName) {
    const std::string composed = "Caf\xC3\xA9";     // é as one code point
    const std::string decomposed = "Cafe\xCC\x81";  // e and a combining acute
    // The request spells the track another way: the step uses Pro Tools' spelling.
    Plan plan = Order::plan({{decomposed, "Bar"}}, {composed});
    EXPECT_EQ(plan.steps, (std::vector<Step>{{composed, "Bar", 0}}));

    plan = Order::plan({{"A", decomposed}}, {"A", composed});
    EXPECT_TRUE(plan.steps.empty());
    EXPECT_EQ(plan.refused.size(), 1u);

    // Asking for the name it has, in another spelling, is nothing to do.
    plan = Order::plan({{composed, decomposed}}, {composed});
    EXPECT_EQ(plan, Plan{});
}

}  // namespace
}  // namespace tavrel
