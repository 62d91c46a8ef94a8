#include "QVXCore/Logic/RenamePlanner.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tavrel {
namespace {

using RenamePlanner::Edits;
using RenamePlanner::Row;
using RenamePlanner::Selection;

TEST(RenamePlanner, cleanNameTakesTheTrimmedEditElseTheSuggestionAsItIs) {
    const Row row{4, "Audio 4", "Bass "};
    EXPECT_EQ(RenamePlanner::cleanName(row, {}), "Bass ");
    EXPECT_EQ(RenamePlanner::cleanName(row, {{4, "  Sub  "}}), "Sub");
    EXPECT_EQ(RenamePlanner::cleanName(row, {{4, " \n\t "}}), "Bass ");
    EXPECT_EQ(RenamePlanner::cleanName(row, {{5, "Other"}}), "Bass ");
}

TEST(RenamePlanner, willChangeOnlyToANonEmptyDifferentName) {
    EXPECT_FALSE(RenamePlanner::willChange({1, "Audio 1", ""}, {}));
    EXPECT_FALSE(RenamePlanner::willChange({1, "Kick", "Kick"}, {}));
    EXPECT_FALSE(RenamePlanner::willChange({1, "Caf\u00E9", "Cafe\u0301"}, {}));
    EXPECT_TRUE(RenamePlanner::willChange({1, "kick", "Kick"}, {}));
    EXPECT_TRUE(RenamePlanner::willChange({1, "Kick", ""}, {{1, "Kick In"}}));
}

TEST(RenamePlanner, plansTickedChangingRowsInTrackOrder) {
    const std::vector<Row> rows{
        {7, "Audio 7", "Vox"},
        {2, "Audio 2", "Kick"},
        {5, "Audio 5", "Snare"},
        {3, "Hat", "Hat"},       // already so
        {4, "bass", "Bass"},     // case only: a change
        {6, "Audio 6", ""},      // nothing to give
        {8, "Audio 8", "Pad"},   // not ticked
        {9, "Audio 9", "Pad "},  // the suggestion keeps its blank
    };
    const Edits edits{{5, "  Snare Top \n"}, {6, "   "}};
    const auto plan = RenamePlanner::plan(rows, edits, {2, 3, 4, 5, 6, 7, 9});
    const std::vector<RenameRequest> expected{
        {2, "Audio 2", "Kick"},
        {4, "bass", "Bass"},
        {5, "Audio 5", "Snare Top"},
        {7, "Audio 7", "Vox"},
        {9, "Audio 9", "Pad "},
    };
    EXPECT_EQ(plan, expected);
}

TEST(RenamePlanner, equalNumbersKeepTheirGivenOrder) {
    const std::vector<Row> rows{{3, "A", "First"}, {1, "B", "One"}, {3, "C", "Second"}};
    const auto plan = RenamePlanner::plan(rows, {}, {1, 3});
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[1].newName, "First");
    EXPECT_EQ(plan[2].newName, "Second");
}

TEST(RenamePlanner, emptySelectionPlansNothingAndClashesNothing) {
    const std::vector<Row> rows{{1, "A", "Bass"}, {2, "B", "Bass"}};
    EXPECT_TRUE(RenamePlanner::plan(rows, {}, {}).empty());
    EXPECT_TRUE(RenamePlanner::clashingNames(rows, {}, {}).empty());
}

struct ClashCase {
    std::string label;
    std::vector<Row> rows;
    Edits edits;
    Selection selection;
    std::vector<std::string> clashes;
};

void PrintTo(const ClashCase& c, std::ostream* out) { *out << c.label; }

class RenamePlannerClashes : public testing::TestWithParam<ClashCase> {};

TEST_P(RenamePlannerClashes, findsNamesThatWouldNameTwoTracks) {
    const auto& c = GetParam();
    EXPECT_EQ(RenamePlanner::clashingNames(c.rows, c.edits, c.selection), c.clashes) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    Clashes, RenamePlannerClashes,
    testing::Values(
        ClashCase{"two planned names differing in case, spelled as on the lower track",
                  {{9, "Audio 9", "bass"}, {4, "Audio 4", "Bass"}}, {}, {4, 9}, {"Bass"}},
        ClashCase{"a planned name and an unticked track's current name",
                  {{3, "Audio 3", "Vox"}, {8, "VOX", "Lead"}}, {}, {3}, {"Vox"}},
        ClashCase{"two untouched tracks sharing a name are not a clash",
                  {{1, "Pad", ""}, {2, "Pad", ""}, {3, "Audio 3", "Kick"}}, {}, {1, 2, 3}, {}},
        ClashCase{"a planned track taking the shared name lists it once",
                  {{1, "Pad", ""}, {2, "pad", ""}, {3, "Audio 3", "PAD"}}, {}, {3}, {"PAD"}},
        ClashCase{"a renamed track frees its old name",
                  {{1, "Kick", "Kick In"}, {2, "Audio 2", "Kick"}}, {}, {1, 2}, {}},
        ClashCase{"edits count, trimmed", {{1, "A", "X"}, {2, "B", "Y"}}, {{1, " Snare "}, {2, "snare"}}, {1, 2},
                  {"Snare"}},
        ClashCase{"composed and decomposed accents are one name",
                  {{1, "A", "Caf\u00E9"}, {2, "B", "CAFE\u0301"}}, {}, {1, 2}, {"Caf\u00E9"}},
        ClashCase{"each clash once, in order of the lowest planned track",
                  {{5, "A", "Bass"}, {2, "B", "Vox"}, {7, "C", "vox"}, {3, "D", "bass"}}, {}, {2, 3, 5, 7},
                  {"Vox", "bass"}}),
    [](const testing::TestParamInfo<ClashCase>& info) { return std::to_string(info.index); });

}  // namespace
}  // namespace tavrel
