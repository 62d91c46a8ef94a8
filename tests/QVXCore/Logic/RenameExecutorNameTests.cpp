#include "QVXCore/Logic/RenameExecutor.h"
#include "QVXCore/Logic/TrackNameValidation.h"

#include <gtest/gtest.h>

#include <ostream>

#include <optional>
#include <string>

namespace tavrel {
namespace {

std::string repeated(std::string_view piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

struct NameCase {
    std::string label;
    std::string raw;
    std::optional<std::string> written;  // none: refused
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.label; }

class ValidatedNameCases : public testing::TestWithParam<NameCase> {};

TEST_P(ValidatedNameCases, acceptsTrimsOrRefuses) {
    const auto& c = GetParam();
    const auto name = ValidatedName::make(c.raw);
    ASSERT_EQ(name.has_value(), c.written.has_value()) << c.label;
    if (name) {
        EXPECT_EQ(name->value(), *c.written);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, ValidatedNameCases,
    testing::Values(NameCase{"plain", "Kick", "Kick"},
                    NameCase{"spaces around are trimmed", "  Kick  ", "Kick"},
                    NameCase{"line breaks around are trimmed", "\n\r Kick\t\n", "Kick"},
                    NameCase{"inner spaces stay", "Lead  Vox", "Lead  Vox"},
                    NameCase{"80 characters", repeated("a", 80), repeated("a", 80)},
                    // Each "e" with a combining acute is one character of two scalars.
                    NameCase{"80 characters with combining marks", repeated("e\u0301", 80), repeated("e\u0301", 80)},
                    NameCase{"80 characters once trimmed", "  " + repeated("a", 80) + "\n", repeated("a", 80)},
                    NameCase{"81 characters", repeated("a", 81), std::nullopt},
                    NameCase{"81 characters with combining marks", repeated("e\u0301", 81), std::nullopt},
                    NameCase{"emoji", "\U0001F941 Drums", "\U0001F941 Drums"},
                    NameCase{"only spaces", "   ", std::nullopt},
                    NameCase{"empty", "", std::nullopt},
                    NameCase{"a tab inside", "Kick\tIn", std::nullopt},
                    NameCase{"a line feed inside", "Kick\nIn", std::nullopt},
                    NameCase{"a carriage return inside", "Kick\rIn", std::nullopt},
                    NameCase{"a control character", "Kick\x07", std::nullopt},
                    NameCase{"a format character", "Ki\u200Bck", std::nullopt},
                    NameCase{"a soft hyphen", "Ki\u00ADck", std::nullopt},
                    NameCase{"not UTF-8", "Ki\xFF" "ck", std::nullopt}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::to_string(info.index); });

TEST(ValidatedName, refusalQuotesTheNameAsPassedIn) {
    EXPECT_EQ(ValidatedName::refusal("   "), "\"   \" is not a name this will type.");
    EXPECT_EQ(ValidatedName::refusal("Kick\tIn"), "\"Kick\tIn\" is not a name this will type.");
    EXPECT_TRUE(ValidatedName::refusal("x").ends_with(RenameExecutor::notANameSuffix));
}

TEST(ValidatedName, equalUnderCanonicalEquivalence) {
    EXPECT_EQ(ValidatedName::make("Caf\u00E9"), ValidatedName::make("Cafe\u0301"));
    EXPECT_NE(ValidatedName::make("Kick"), ValidatedName::make("kick"));
}

TEST(RenameRequest, equalWhenAllThreeFieldsAreEqual) {
    const RenameRequest request{3, "Audio 1", "Kick"};
    EXPECT_EQ(request, (RenameRequest{3, "Audio 1", "Kick"}));
    EXPECT_EQ((RenameRequest{3, "Caf\u00E9", "Kick"}), (RenameRequest{3, "Cafe\u0301", "Kick"}));
    EXPECT_NE(request, (RenameRequest{4, "Audio 1", "Kick"}));
    EXPECT_NE(request, (RenameRequest{3, "Audio 2", "Kick"}));
    EXPECT_NE(request, (RenameRequest{3, "Audio 1", "Snare"}));
}

TEST(RenameOutcome, describesAWriteWithoutReadBackTruthfully) {
    RenameOutcome outcome;
    outcome.request = {3, "Audio 1", "Kick"};
    outcome.nameAfter = "Kick";
    EXPECT_FALSE(outcome.skippable);
    EXPECT_TRUE(outcome.succeeded());
    EXPECT_FALSE(outcome.verified());
    EXPECT_EQ(outcome.describe(), "Track 3: \"Kick\" written (not read back).");
    EXPECT_EQ(outcome.describe().find("verified"), std::string::npos);

    outcome.readBack = true;
    EXPECT_TRUE(outcome.verified());
    EXPECT_EQ(outcome.describe(), "Track 3 is now \"Kick\" (read back).");

    outcome.result = RenameOutcome::Result::failedVerification("Kick", "Kik");
    EXPECT_FALSE(outcome.verified());
    EXPECT_EQ(outcome.describe(), "Track 3: wrote \"Kick\" but it reads \"Kik\".");
    outcome.result = RenameOutcome::Result::refused("Logic is not running.");
    EXPECT_EQ(outcome.describe(), "Track 3 was not renamed: Logic is not running.");
}

}  // namespace
}  // namespace tavrel
