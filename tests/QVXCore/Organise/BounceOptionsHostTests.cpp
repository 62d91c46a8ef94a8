// Setting the simulated Logic's Bounce Regions in Place sheet from
// BounceOptions and reading it back.

#include "QVXCore/Organise/BounceOptions.h"

#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/SimulatedLogicTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel {
namespace {

using namespace platform;
using Box = BounceOptions::Box;
using Sheet = SimulatedLogic::BounceRegionsSheet;

class BounceOptionsHostTest : public test::SimulatedLogicTest {
protected:
    BounceOptionsHostTest() {
        logic.addTrack("Keys");
        logic.install();
    }

    BounceOptions::DialogSetting set(const BounceOptions& options, Sheet spec = {}) {
        sheet = logic.showBounceRegionsSheet(std::move(spec));
        return options.setDialog(sheet.node()->element());
    }

    std::optional<double> valueOf(std::string_view title, std::string_view role) {
        const auto control = LogicDialog::find(title, role, sheet.node()->element());
        if (!control) return std::nullopt;
        const auto value = AXSafe::number(*control);
        return value ? std::optional(*value) : std::nullopt;
    }

    SimulatedDialog sheet;
};

TEST_F(BounceOptionsHostTest, AnAlreadyMatchingSheetIsReadBackWithoutAPress) {
    const auto result = set(BounceOptions{});
    EXPECT_EQ(result, (BounceOptions::DialogSetting{std::nullopt, {}}));
    EXPECT_TRUE(sheet.presses().empty());
    EXPECT_TRUE(sheet.isOpen());
}

TEST_F(BounceOptionsHostTest, SetsEveryKindOfControlAndNeverAnswersTheSheet) {
    BounceOptions options;
    options.files = BounceOptions::Files::perRegion;
    options.source = BounceOptions::Source::leave;
    options.normalize = DeliverySpec::Normalize::overloadProtectionOnly;
    options.boxes = {{Box::bypassEffects, true}, {Box::tailInRegion, true}};
    // A box ticked in the sheet that the options have no entry for is off.
    const auto result = set(options, {.ticked = {"Bounce Second Loop Pass", "Include Audio Tail in File"}});
    EXPECT_EQ(result, (BounceOptions::DialogSetting{std::nullopt, {}}));
    EXPECT_EQ(valueOf("Leave", "AXRadioButton"), 1);
    EXPECT_EQ(valueOf("Mute", "AXRadioButton"), 0);
    for (const auto box : BounceOptions::allBoxes())
        EXPECT_EQ(valueOf(BounceOptions::rawValue(box), "AXCheckBox"), options.isOn(box) ? 1 : 0)
            << BounceOptions::rawValue(box);
    std::vector<std::string> shown;
    for (const auto& control : LogicDialog::controls(sheet.node()->element()))
        if (control.control.role == "AXPopUpButton") shown.push_back(control.control.value.value_or(""));
    EXPECT_EQ(shown, (std::vector<std::string>{"One File per Region", "Overload Protection Only"}));
    const auto presses = sheet.presses();
    EXPECT_EQ(std::count(presses.begin(), presses.end(), "OK"), 0);
    EXPECT_EQ(std::count(presses.begin(), presses.end(), "Cancel"), 0);
    EXPECT_TRUE(sheet.isOpen());
}

TEST_F(BounceOptionsHostTest, AGreyedDestinationIsRefusedBeforeAnythingIsTouched) {
    BounceOptions options;
    options.destination = BounceOptions::Destination::selectedTrack;
    options.source = BounceOptions::Source::leave;
    options.setOn(Box::bypassEffects, true);
    const auto result = set(options, {.greyed = {"Selected Track"}});
    EXPECT_EQ(result.problem, "Logic greys out Selected Track here, so it cannot be bounced that way.");
    EXPECT_TRUE(result.notOffered.empty());
    EXPECT_TRUE(sheet.presses().empty());
    EXPECT_EQ(valueOf("Mute", "AXRadioButton"), 1);
}

TEST_F(BounceOptionsHostTest, GreyedBoxesAreLeftAndNamedOnlyWhenTheyDiffer) {
    BounceOptions options;  // multi-outputs and second pass off
    const auto result = set(options, {.ticked = {"Include Instrument Multi-Outputs", "Include Audio Tail in File",
                                                 "Include Volume/Pan Automation"},
                                      .greyed = {"Include Instrument Multi-Outputs", "Bounce Second Loop Pass"}});
    EXPECT_EQ(result, (BounceOptions::DialogSetting{std::nullopt, {"Include Instrument Multi-Outputs"}}));
    EXPECT_EQ(valueOf("Include Instrument Multi-Outputs", "AXCheckBox"), 1);
}

TEST_F(BounceOptionsHostTest, Problems) {
    BounceOptions leave;
    leave.source = BounceOptions::Source::leave;
    BounceOptions bypass;
    bypass.setOn(Box::bypassEffects, true);
    BounceOptions perTrack;
    perTrack.files = BounceOptions::Files::perTrack;
    struct Row {
        BounceOptions options;
        Sheet sheet;
        std::string problem;
    };
    const std::vector<Row> rows{
        {BounceOptions{}, {.leftOut = {"Mute"}}, "the dialog has no Mute."},
        {leave, {.stuck = {"Leave"}}, "Leave would not stay selected."},
        {BounceOptions{},
         {.files = "Eine Datei", .fileItems = std::vector<std::string>{"Eine Datei", "Eine Datei pro Spur"}},
         "the dialog has no choice of One File / One File per Track / One File per Region."},
        {perTrack, {.stuck = {"files"}}, "One File per Track would not stay chosen."},
        {BounceOptions{}, {.leftOut = {"Include Audio Tail in Region"}}, "the dialog has no Include Audio Tail in Region."},
        {bypass, {.stuck = {"Bypass Effect Plug-ins"}}, "Bypass Effect Plug-ins would not stay as set."},
        {BounceOptions{}, {.leftOut = {"normalize"}}, "the dialog has no choice of Off / Overload Protection Only / On."},
    };
    for (const auto& row : rows) {
        const auto result = set(row.options, row.sheet);
        EXPECT_EQ(result.problem, row.problem);
        EXPECT_TRUE(result.notOffered.empty());
        sheet.close();
    }
}

}  // namespace
}  // namespace tavrel
