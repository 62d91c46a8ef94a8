// Logic's dialog controls read by what they mean, on prepared control lists,
// and when an export counts as finished without Logic's menu.

#include "QVXCore/StemExport/DialogMatch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tavrel {
namespace {

DialogControl box(std::optional<std::string> title = std::nullopt, std::optional<std::string> desc = std::nullopt) {
    DialogControl c;
    c.role = "AXCheckBox";
    c.title = std::move(title);
    c.desc = std::move(desc);
    return c;
}
DialogControl text(std::string value) {
    DialogControl c;
    c.role = "AXStaticText";
    c.value = std::move(value);
    return c;
}
DialogControl button(std::string title) {
    DialogControl c;
    c.role = "AXButton";
    c.title = std::move(title);
    return c;
}

const auto plain = DialogMatch::plainVariants;

std::optional<int> findMeaning(const std::string& name, const std::vector<DialogControl>& controls) {
    for (const auto& m : LogicExportDialog::meanings())
        if (m.name == name) return DialogMatch::find(m.aliases, m.required, m.keywords, "AXCheckBox", controls, {}, plain);
    return std::nullopt;
}

TEST(DialogMatchTest, ABareBoxTakesTheFirstStaticTextOneOrTwoPlacesAfterIt) {
    struct Case {
        const char* label;
        std::vector<DialogControl> controls;
        std::optional<int> found;
    };
    const std::vector<Case> cases{
        {"text right after", {box(), text("Include Audio Tail")}, 0},
        {"one control between", {box(), button("Help"), text("Include Audio Tail")}, 0},
        {"three places after", {box(), button("Help"), button("More"), text("Include Audio Tail")}, std::nullopt},
        {"only the first text counts", {box(), text("Normalize:"), text("Include Audio Tail")}, std::nullopt},
        {"a titled box never looks beside it", {box("Other"), text("Include Audio Tail")}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(findMeaning("audio tail", c.controls), c.found);
    }
}

TEST(DialogMatchTest, LabelsFoldEllipsesDotsAndCurlyApostrophes) {
    for (const std::string title : {"Bypass Effect Plug-ins\u2026", "bypass effect plug-ins...", "  Bypass Effect Plug-ins  "})
        EXPECT_EQ(findMeaning("bypass effects", {box(title)}), 0) << title;
    const std::vector<std::string> aliases{"Don't Save"};
    EXPECT_EQ(DialogMatch::find(aliases, true, {}, "AXButton", {button("Don\u2019t Save")}, {}, plain), 0);
    EXPECT_EQ(DialogMatch::firstShowing("Add to Music", {"Other", "ADD TO MUSIC\u2026"}, plain), "ADD TO MUSIC\u2026");
}

TEST(DialogMatchTest, KeywordsFindOnlyOptionalMeaningsAndTheEarlierMeaningWinsAContestedControl) {
    // Any wording with "add" and "browser" is the project browser box.
    const std::vector<DialogControl> keywordOnly{box("Add the bounced files to the Browser")};
    EXPECT_EQ(findMeaning("add to project browser", keywordOnly), 0);
    // A required meaning is never matched by words.
    const auto& tail = LogicExportDialog::meanings()[1];
    EXPECT_EQ(DialogMatch::find(tail.aliases, true, {"include", "tail"}, "AXCheckBox", {box("Include the tail")}, {}, plain),
              std::nullopt);

    // One control carrying two meanings' labels: a described box that
    // reads as bypass, titled as the tail.
    std::vector<DialogControl> contested{box("Include Audio Tail", "Bypass Effect Plug-ins"),
                                         box("Include Volume/Pan Automation")};
    const auto found = DialogMatch::match(LogicExportDialog::meanings(), "AXCheckBox", contested, plain);
    EXPECT_EQ(found.indices.at("bypass effects"), 0);
    EXPECT_FALSE(found.indices.contains("audio tail"));
    ASSERT_EQ(found.missingRequired.size(), 1u);
    EXPECT_EQ(found.missingRequired[0].name, "audio tail");
}

TEST(DialogMatchTest, MissingMeaningsAreSortedByWhetherTheyAreRequired) {
    const std::vector<DialogControl> dialog{box("Bypass Effect Plug-ins"), box("Include Volume/Pan Automation"),
                                            box("Add resulting files to Project Browser")};
    const auto found = DialogMatch::match(LogicExportDialog::meanings(), "AXCheckBox", dialog, plain);
    ASSERT_EQ(found.missingRequired.size(), 1u);
    EXPECT_EQ(found.missingRequired[0].name, "audio tail");
    ASSERT_EQ(found.missingOptional.size(), 1u);
    EXPECT_EQ(found.missingOptional[0].name, "tempo information");
    EXPECT_EQ(found.indices, (std::map<std::string, int>{
                                 {"bypass effects", 0}, {"volume/pan automation", 1}, {"add to project browser", 2}}));
    EXPECT_EQ(DialogMatch::match({}, "AXCheckBox", dialog, plain), DialogMatch::Found{});
}

TEST(DialogMatchTest, PopUpsAreKnownByTheItemsTheyOffer) {
    struct Case {
        std::vector<std::string> items;
        std::optional<std::string> kind;
    };
    const std::vector<Case> cases{
        {{"Extend File Length to Project End", "Trim Silence at File End"}, "range"},
        {{"WAVE", "AIFF", "CAF"}, "type"},
        {{"16 Bit", "24 Bit", "32 Bit Float"}, "depth"},
        {{"24 Bit"}, std::nullopt},
        {{"Off", "Overload Protection Only\u2026", "On"}, "normalize"},
        {{}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(LogicExportDialog::popUpKind(c.items, plain), c.kind) << c.items.size();
}

TEST(DialogMatchTest, EverySideEffectBoxIsFoundWithItsLabel) {
    const std::vector<DialogControl> window{box("Add to Music"), box("Add to Music"), box(), text("Add to Audio Library"),
                                            box("Surround Bounce", std::nullopt)};
    const auto found = LogicBounceSideEffects::find(window, plain);
    const std::vector<std::pair<int, std::string>> expected{
        {2, "Add to Audio Library"}, {0, "Add to Music"}, {1, "Add to Music"}, {4, "Surround Bounce"}};
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(LogicBounceSideEffects::find({}, plain).empty());
}

TEST(ExportDoneTest, TheMenusAnswerDecidesHowLongTheFilesMustStandStill) {
    EXPECT_EQ(LogicAnswers::from(true, false), LogicAnswer::answers);
    EXPECT_EQ(LogicAnswers::from(false, true), LogicAnswer::busy);
    EXPECT_EQ(LogicAnswers::from(false, false), LogicAnswer::unreadable);

    EXPECT_FALSE(ExportDone::isDone(LogicAnswer::busy, false, 29.9));
    EXPECT_TRUE(ExportDone::isDone(LogicAnswer::busy, false, 30));
    EXPECT_FALSE(ExportDone::isDone(LogicAnswer::unreadable, false, 9.9));
    EXPECT_TRUE(ExportDone::isDone(LogicAnswer::unreadable, false, 10));
    EXPECT_FALSE(ExportDone::isDone(LogicAnswer::unreadable, true, 1e9));
    EXPECT_TRUE(ExportDone::isDone(LogicAnswer::answers, true, 0));

    EXPECT_EQ(ExportDone::note(LogicAnswer::answers), std::nullopt);
    EXPECT_TRUE(ExportDone::note(LogicAnswer::busy)->contains("30 s"));
    EXPECT_TRUE(ExportDone::note(LogicAnswer::unreadable)->contains("10 s"));
}

}  // namespace
}  // namespace tavrel
