#include "QVXCore/Organise/TrackOrdering.h"

#include "QVXCore/Organise/TrackOrderRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace tavrel {
namespace {

using Item = TrackOrdering::Item;
using Moves = std::vector<TrackOrdering::Move<std::string>>;

std::vector<std::string> applyAll(std::vector<std::string> list, const Moves& moves) {
    for (const auto& move : moves) list = TrackOrdering::apply(list, move);
    return list;
}

std::size_t longestIncreasingRun(const std::vector<int>& values) {
    std::vector<int> tails;
    for (int v : values) {
        const auto at = std::ranges::lower_bound(tails, v);
        if (at == tails.end())
            tails.push_back(v);
        else
            *at = v;
    }
    return tails.size();
}

TEST(TrackOrderingMoves, PlansFromTheEndOfTheWantedList) {
    const struct {
        std::vector<std::string> current, wanted;
        Moves moves;
    } cases[] = {
        {{"A", "B", "C"}, {"C", "B", "A"}, {{"B", "A"}, {"C", "B"}}},
        {{"A", "B", "C", "D"}, {"B", "C", "D", "A"}, {{"A", std::nullopt}}},
        {{"A", "B", "C"}, {"A", "B", "C"}, {}},
        {{}, {}, {}},
        // Lists that are not permutations of the same distinct keys give nothing.
        {{"A", "B"}, {"A", "C"}, {}},
        {{"A", "A", "B"}, {"A", "B", "A"}, {}},
        {{"A", "B", "C"}, {"C", "B"}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrackOrdering::moves(c.current, c.wanted), c.moves) << ::testing::PrintToString(c.wanted);
        if (!c.moves.empty()) {
            EXPECT_EQ(applyAll(c.current, c.moves), c.wanted);
        }
    }
}

TEST(TrackOrderingMoves, RandomPermutationsTakeTheFewestMoves) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        const int n = 1 + round % 60;
        std::vector<int> current(static_cast<std::size_t>(n));
        std::iota(current.begin(), current.end(), 0);
        auto wanted = current;
        std::ranges::shuffle(current, random);
        std::ranges::shuffle(wanted, random);
        const auto moves = TrackOrdering::moves(current, wanted);
        std::vector<int> positions;
        for (int key : wanted) positions.push_back(static_cast<int>(std::ranges::find(current, key) - current.begin()));
        EXPECT_EQ(moves.size(), static_cast<std::size_t>(n) - longestIncreasingRun(positions));
        auto list = current;
        for (const auto& move : moves) list = TrackOrdering::apply(list, move);
        EXPECT_EQ(list, wanted);
    }
}

TEST(TrackOrderingMoves, TwoTracksOfOneNameAreTwoKeys) {
    const auto keys = TrackOrderRun::uniqueKeys({"Kick", "Snare", "Kick"});
    EXPECT_EQ(keys, (std::vector<std::string>{"Kick\u00011", "Snare\u00011", "Kick\u00012"}));
    // The same names in another order give the same keys; swapping only the
    // two Kicks is no change at all.
    EXPECT_TRUE(TrackOrdering::moves(keys, TrackOrderRun::uniqueKeys({"Kick", "Snare", "Kick"})).empty());
    const auto moves = TrackOrdering::moves(keys, TrackOrderRun::uniqueKeys({"Kick", "Kick", "Snare"}));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].key, "Kick\u00012");
}

std::vector<ColourKind> allKinds() {
    const auto& all = ColourKind::allCases();
    return {all.begin(), all.end()};
}

std::vector<int> numbers(const std::vector<Item>& items) {
    std::vector<int> out;
    for (const auto& item : items) out.push_back(item.number);
    return out;
}

TEST(TrackOrderingOrder, FoldersGoByWhatTheyHold) {
    const struct {
        const char* what;
        std::vector<Item> items;
        std::vector<int> wanted;
    } cases[] = {
        {"three drums and a bass rank a folder as drums",
         {{1, "Bass", ColourKind::bass, false, {}},
          {2, "Kit", ColourKind::fx, false, {}},
          {3, "Kick", ColourKind::drums, false, 2},
          {4, "Snare", ColourKind::drums, false, 2},
          {5, "Sub", ColourKind::bass, false, 2},
          {6, "Hat", ColourKind::drums, false, 2}},
         {2, 3, 4, 5, 6, 1}},
        {"an empty bus folder goes last, after kindless tracks",
         {{1, "Bus", std::nullopt, true, {}},
          {2, "Odd", std::nullopt, false, {}},
          {3, "Vox", ColourKind::vocals, false, {}}},
         {3, 2, 1}},
        {"a tie inside a folder goes to the earlier kind",
         {{1, "Keys", ColourKind::keys, false, {}},
          {2, "Mix", std::nullopt, false, {}},
          {3, "Gtr", ColourKind::guitar, false, 2},
          {4, "Bass", ColourKind::bass, false, 2}},
         {2, 3, 4, 1}},
        {"a folder whose contents have no kind goes by its own",
         {{1, "Vox", ColourKind::vocals, false, {}},
          {2, "Drums", ColourKind::drums, false, {}},
          {3, "Loop", std::nullopt, false, 2}},
         {2, 3, 1}},
        {"items of a missing folder appear nowhere; equal ranks keep their order",
         {{1, "Kick", ColourKind::drums, false, {}},
          {2, "Lost", ColourKind::drums, false, 99},
          {3, "Snare", ColourKind::drums, false, {}}},
         {1, 3}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numbers(TrackOrdering::order(c.items, allKinds())), c.wanted) << c.what;
        EXPECT_EQ(TrackOrdering::isInOrder(c.items, allKinds()), numbers(c.items) == c.wanted) << c.what;
    }
}

TEST(TrackOrderingOrder, NumberedNamesAndSortedMatch) {
    std::vector<Item> five;
    for (int n = 1; n <= 5; ++n) five.push_back({n * 10, n == 3 ? "Kick" : "T", std::nullopt, false, {}});
    EXPECT_EQ(TrackOrdering::numberedNames(five).at(30), "003 Kick");
    std::vector<Item> many(1200, Item{});
    for (int n = 0; n < 1200; ++n) many[static_cast<std::size_t>(n)] = {n, "X", std::nullopt, false, {}};
    EXPECT_EQ(TrackOrdering::numberedNames(many).at(6), "0007 X");

    EXPECT_TRUE(TrackOrdering::matchesSorted({"A", "B"}, {"B", "A"}));
    EXPECT_FALSE(TrackOrdering::matchesSorted({"B", "A"}, {"B", "A"}));
}

}  // namespace
}  // namespace tavrel
