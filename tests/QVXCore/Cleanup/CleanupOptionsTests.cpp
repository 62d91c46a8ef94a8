// The clean-up options' stored form, the kind a name suggests, and the
// level texts every sentence shares.

#include "QVXCore/Cleanup/CleanupOptions.h"
#include "QVXCore/Support/Settings.h"

#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

using namespace Cleanup;

constexpr std::string_view storedDefaults =
    R"({"vocal":{"space":{"silence":{}},"breaths":{"separate":{}},"gain":{"rms":{"_0":-18}},"sensitivity":"normal"},)"
    R"("instrument":{"space":{"silence":{}},"breaths":{"keep":{}},"gain":{"off":{}},"sensitivity":"normal"},)"
    R"("drums":{"space":{"silence":{}},"breaths":{"keep":{}},"gain":{"off":{}},"sensitivity":"gentle","tailMs":250},)"
    R"("fades":{"inMs":10,"outMs":40,"curve":"equalPower","preMs":25,"postMs":120},)"
    R"("removeDC":true,"monoWhenIdentical":false,"skipSilent":true})";

TEST(CleanupOptionsTest, DefaultsWriteTheStoredTextAndEmptyReadsAsThem) {
    EXPECT_EQ(encodeOptions(Options{}), storedDefaults);
    EXPECT_EQ(decodeOptions("{}"), Options{});
    EXPECT_EQ(decodeOptions(storedDefaults), Options{});
    EXPECT_EQ(Options{}.treatment(Kind::drums), Treatment::standard());
    EXPECT_EQ(Treatment{}, Treatment::standard());
}

TEST(CleanupOptionsTest, InstrumentFallsBackToOtherThenDefault) {
    const auto other = decodeOptions(
        R"({"instrument":null,"other":{"space":{"keep":{}},"breaths":{"keep":{}},"gain":{"peak":{"_0":-1}},"sensitivity":"tight"}})");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->instrument.space, Space{Space::keep});
    EXPECT_EQ(other->instrument.gain, (GainTarget{GainTarget::peak, -1}));
    EXPECT_EQ(encodeOptions(*other).find("other"), std::string::npos);
}

TEST(CleanupOptionsTest, MalformedMembersFailTheWholeValue) {
    const std::vector<std::string_view> refused{
        "[]",
        R"("text")",
        R"({"vocal":{"space":{"silence":{}},"breaths":{"keep":{}},"gain":{"off":{}}}})",
        R"({"fades":{"inMs":10,"outMs":40,"curve":"linear"}})",
        R"({"removeDC":1})",
        R"({"drums":{"space":{"lower":{}},"breaths":{"keep":{}},"gain":{"off":{}},"sensitivity":"gentle"}})",
        R"({"drums":{"space":{"x":{}},"breaths":{"keep":{}},"gain":{"off":{}},"sensitivity":"gentle"}})",
        R"({"drums":{"space":{"keep":{}},"breaths":{"keep":{}},"gain":{"off":{}},"sensitivity":"Gentle"}})",
    };
    for (auto text : refused) EXPECT_FALSE(decodeOptions(text)) << text;
}

TEST(CleanupOptionsTest, EnumerationObjectsNeedExactlyOneCase) {
    try {
        spaceFromJson(Json::Value::parse(R"({"keep":{},"silence":{}})"));
        FAIL() << "two cases read";
    } catch (const DecodeFailure& failure) {
        EXPECT_STREQ(failure.what(), "Invalid number of keys found, expected one.");
    }
    EXPECT_EQ(spaceFromJson(Json::Value::parse(R"({"keep":{},"x":1})")), Space{Space::keep});
    EXPECT_EQ(spaceFromJson(Json::Value::parse(R"({"lower":{"_0":12,"x":1}})")), (Space{Space::lower, 12}));
    EXPECT_THROW(spaceFromJson(Json::Value::parse(R"({"lower":{}})")), DecodeFailure);
}

TEST(CleanupOptionsTest, KindTextsReadLeniently) {
    EXPECT_EQ(kindFromJson("vocal"), Kind::vocal);
    EXPECT_EQ(kindFromJson("Vocal"), Kind::instrument);
    EXPECT_EQ(kindFromJson(""), Kind::instrument);
    EXPECT_THROW(kindFromJson(3), DecodeFailure);
}

TEST(CleanupOptionsTest, NullTailReadsAbsentAndNonFiniteNumbersDoNotWrite) {
    const auto options = decodeOptions(
        R"({"drums":{"space":{"silence":{}},"breaths":{"keep":{}},"gain":{"off":{}},"sensitivity":"gentle","tailMs":null}})");
    ASSERT_TRUE(options);
    EXPECT_FALSE(options->drums.tailMs);
    Options bad;
    bad.fades.inMs = std::nan("");
    EXPECT_THROW(encodeOptions(bad), DecodeFailure);
    EXPECT_FALSE(saveOptions(bad));
}

TEST(CleanupOptionsTest, SettingRoundTripsAndUnreadableStartsFromDefaults) {
    Options changed;
    changed.vocal.evenPhrases = 0.5;
    changed.skipSilent = false;
    ASSERT_TRUE(saveOptions(changed));
    EXPECT_EQ(loadOptions(), changed);
    ASSERT_TRUE(setSettingValue(std::string(optionsSettingKey), Json::Value::parse(R"({"removeDC":"yes"})")));
    EXPECT_EQ(loadOptions(), Options{});
}

TEST(CleanupKindTest, GuessesFromWordsThenTheClassifier) {
    const std::vector<std::pair<std::string_view, Kind::Case>> cases{
        {"Lead Vox 2", Kind::vocal}, {"drum vox", Kind::vocal}, {"Vox2", Kind::vocal},
        {"BGVs_Chorus", Kind::vocal}, {"OH L", Kind::drums},    {"Kick In", Kind::drums},
        {"Bass DI", Kind::instrument},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(Kind::guess(name), kind) << name;
}

TEST(CleanupTextTest, LevelTexts) {
    EXPECT_EQ(signedDbText(3, 1), "+3.0 dB");
    EXPECT_EQ(signedDbText(-2.54, 1), "\u22122.5 dB");
    EXPECT_EQ(signedDbText(-0.04, 1), "+0.0 dB");
    EXPECT_EQ(signedDbText(0, 1), "+0.0 dB");
    EXPECT_EQ(roundedDbText(-48.2), "\u221248");
    EXPECT_EQ(roundedDbText(-0.4), "0");
    EXPECT_EQ(roundedDbText(7.6), "8");
}

}  // namespace
}  // namespace tavrel::test
