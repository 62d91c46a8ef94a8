#include "QVXCore/Logic/DialogControls.h"

#include "LogicDialogTestTrees.h"

#include "QVXCore/Logic/LogicDialog.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrel {
namespace {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;
using platform::MemoryAXNode;
using Node = MemoryAXNode::Ptr;

class DialogControlsTest : public ::testing::Test, protected test::DialogTrees {
protected:
    Node dialog = window("AXDialog", "Bounce");
};

// --- Snapshot encoding ---------------------------------------------------------

TEST(DialogControlJson, RoundTripsAndLeavesAbsentFieldsOut) {
    DialogControl full{"0/2/0/5", "AXCheckBox", "AXToggle", "Normalize", "desc", "1", "number", true, true,
                       {"AXPress", "AXShowMenu"}};
    Json::Value json = full;
    EXPECT_EQ(json.get<DialogControl>(), full);

    DialogControl bare{"0/1", "AXStaticText", {}, {}, {}, {}, {}, {}, false, {}};
    json = bare;
    EXPECT_EQ(Json::dump(json), R"({"actions":[],"path":"0/1","role":"AXStaticText","valueSettable":false})");
    EXPECT_EQ(json.get<DialogControl>(), bare);
    EXPECT_EQ(json.get<DialogControl>().enabled, std::nullopt);
}

TEST(DialogControlJson, RequiredFieldsMustBeThere) {
    for (const char* missing : {"path", "role", "valueSettable", "actions"}) {
        SCOPED_TRACE(missing);
        auto json = *Json::parse(R"({"actions":[],"path":"0/1","role":"AXButton","valueSettable":true})");
        json.erase(missing);
        EXPECT_THROW((void)json.get<DialogControl>(), nlohmann::json::exception);
    }
}

// --- Check boxes ----------------------------------------------------------------

TEST_F(DialogControlsTest, CheckBoxes) {
    struct Case {
        const char* name;
        std::optional<double> value;  // none: unreadable
        bool toggles;                 // a press flips it
        bool wanted;
        bool result;
        int presses;
    };
    const Case cases[] = {
        {"ticked, want ticked", 1, true, true, true, 0},
        {"unticked, want unticked", 0, true, false, true, 0},
        {"unticked, want ticked", 0, true, true, true, 1},
        {"ticked, want unticked", 1, true, false, true, 1},
        {"mixed state counts as ticked", 2, true, true, true, 0},
        {"unreadable counts as unticked", std::nullopt, true, false, true, 0},
        {"stuck", 0, false, true, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = add(dialog, "AXCheckBox", "Normalize");
        if (c.value) box->set("AXValue", *c.value);
        box->onAction("AXPress", [box, toggles = c.toggles] {
            if (toggles) box->set("AXValue", box->getAs<double>("AXValue").value_or(0) != 0 ? 0 : 1);
            return AXError::success;
        });
        EXPECT_EQ(DialogControl::setCheckbox(box->element(), c.wanted), c.result);
        EXPECT_EQ(box->actionCount("AXPress"), c.presses);
    }
}

TEST_F(DialogControlsTest, EnsureCheckedPressesOnceAndReadsBack) {
    auto ticked = add(dialog, "AXCheckBox");
    ticked->set("AXValue", 1).onAction("AXPress");
    EXPECT_TRUE(DialogControl::ensureChecked(ticked->element()));
    EXPECT_EQ(ticked->actionCount("AXPress"), 0);

    auto unreadable = add(dialog, "AXCheckBox");
    unreadable->onAction("AXPress", [unreadable] {
        unreadable->set("AXValue", 1);
        return AXError::success;
    });
    const double start = clock->elapsed();
    EXPECT_TRUE(DialogControl::ensureChecked(unreadable->element()));
    EXPECT_EQ(unreadable->actionCount("AXPress"), 1);
    EXPECT_NEAR(clock->elapsed() - start, 0.15, 1e-9);

    auto stuck = add(dialog, "AXCheckBox");
    stuck->set("AXValue", 0).onAction("AXPress");
    EXPECT_FALSE(DialogControl::ensureChecked(stuck->element()));
    EXPECT_EQ(stuck->actionCount("AXPress"), 1);
}

// --- Pop-up buttons --------------------------------------------------------------

// A pop-up button whose press opens a menu of items after `delay` seconds;
// choosing an item shows it and closes the menu.
class PopUpTest : public DialogControlsTest {
protected:
    Node popUp(std::vector<std::string> items, std::string value, double delay = 0.25) {
        auto button = add(dialog, "AXPopUpButton");
        button->set("AXValue", value);
        button->onAction("AXPress", [this, button, items, delay] {
            clock->at(delay, [this, button, items] {
                auto menu = add(button, "AXMenu");
                for (const auto& title : items) {
                    auto item = add(menu, "AXMenuItem", title);
                    item->onAction("AXPress", [button, menu, title] {
                        button->set("AXValue", title);
                        menu->destroy();
                        return AXError::success;
                    });
                }
                menu->onAction("AXCancel", [menu] {
                    menu->destroy();
                    return AXError::success;
                });
            });
            return AXError::success;
        });
        button->onAction("AXCancel");
        return button;
    }
};

TEST_F(PopUpTest, ChoosesAnItemByItsTitleInNormalForm) {
    auto format = popUp({"AIFF", "WAVE", "CAF…"}, "AIFF");
    const double start = clock->elapsed();
    EXPECT_TRUE(LogicDialog::choosePopUpItem(format->element(), "caf..."));
    EXPECT_EQ(format->getAs<std::string>("AXValue"), "CAF…");
    EXPECT_EQ(format->actionCount("AXPress"), 1);
    // Menu shows on the third poll (0.3 s), settles 0.15 s, the choice 0.35 s.
    EXPECT_NEAR(clock->elapsed() - start, 0.8, 1e-9);
}

TEST_F(PopUpTest, AlreadyShowingTouchesNothing) {
    for (const char* title : {"don't save", "DON’T SAVE", "Don’t Save…"}) {
        SCOPED_TRACE(title);
        auto button = popUp({"Save"}, "Don’t Save");
        EXPECT_TRUE(LogicDialog::choosePopUpItem(button->element(), title));
        EXPECT_EQ(button->actionCount("AXPress"), 0);
    }
}

TEST_F(PopUpTest, MissingItemClosesTheMenuAndFails) {
    auto format = popUp({"AIFF", "WAVE"}, "AIFF");
    EXPECT_FALSE(LogicDialog::choosePopUpItem(format->element(), "MP3"));
    EXPECT_EQ(format->getAs<std::string>("AXValue"), "AIFF");
    EXPECT_FALSE(LogicDialog::menuChild(format->element()));  // AXCancel closed it
    EXPECT_EQ(format->actionCount("AXCancel"), 0);
}

TEST_F(PopUpTest, AMenuThatNeverShowsIsPressedTwiceThenGivenUp) {
    auto slow = popUp({"AIFF"}, "WAVE", 10);
    const double start = clock->elapsed();
    EXPECT_FALSE(LogicDialog::openPopUp(slow->element()));
    EXPECT_EQ(slow->actionCount("AXPress"), 2);
    EXPECT_EQ(slow->actionCount("AXCancel"), 2);  // no menu child: cancelled on the button
    EXPECT_NEAR(clock->elapsed() - start, 2 * (1.5 + 0.3), 1e-6);

    // A menu that shows up empty does not count either.
    auto empty = popUp({}, "AIFF");
    EXPECT_FALSE(LogicDialog::choosePopUpItem(empty->element(), "WAVE"));
    EXPECT_EQ(empty->actionCount("AXPress"), 2);
}

TEST_F(PopUpTest, ListsItemTitles) {
    auto rate = popUp({"44.1 kHz", "", "48 kHz"}, "44.1 kHz");
    EXPECT_EQ(LogicDialog::popUpItems(rate->element()), (std::vector<std::string>{"44.1 kHz", "48 kHz"}));
    EXPECT_FALSE(LogicDialog::menuChild(rate->element()));
    auto never = popUp({"x"}, "x", 10);
    EXPECT_TRUE(LogicDialog::popUpItems(never->element()).empty());
}

TEST_F(DialogControlsTest, MenuItemMatchesTheNormalisedTitle) {
    auto menu = add(dialog, "AXMenu");
    add(menu, "AXMenuItem");  // no title
    auto item = add(menu, "AXMenuItem", " Bounce in Place… ");
    auto items = std::vector<AXElement>{menu->children()[0]->element(), item->element()};
    auto found = LogicDialog::menuItem(items, "bounce in place");
    ASSERT_TRUE(found);
    EXPECT_TRUE(*found == item->element());
    EXPECT_FALSE(LogicDialog::menuItem(items, "Bounce in Place"));  // the wanted title comes normalised
}

// --- Text fields -----------------------------------------------------------------

TEST_F(DialogControlsTest, SetTextReadsBackExactly) {
    auto field = add(dialog, "AXTextField");
    field->set("AXValue", "").settable("AXValue");
    EXPECT_TRUE(LogicDialog::setText(field->element(), "Song Stems"));
    EXPECT_EQ(field->getAs<std::string>("AXValue"), "Song Stems");
    EXPECT_FALSE(LogicDialog::setText(field->element(), ""));  // empty never reads back

    auto refusing = add(dialog, "AXTextField");
    refusing->set("AXValue", "old").onSet("AXValue", [](const AXValue&) { return AXError::failure; });
    EXPECT_FALSE(LogicDialog::setText(refusing->element(), "new"));
    auto locked = add(dialog, "AXTextField");
    locked->set("AXValue", "old");
    EXPECT_FALSE(LogicDialog::setText(locked->element(), "new"));
}

TEST_F(DialogControlsTest, TextFieldSummaryDescribesTheFirstFive) {
    EXPECT_EQ(LogicDialog::textFieldSummary(dialog->element()), "no text fields");
    const std::string longName(40, 'n');
    for (int i = 0; i < 6; ++i) {
        auto field = add(add(dialog, "AXGroup"), "AXTextField");
        if (i != 1) field->set("AXIdentifier", "field" + std::to_string(i));
        if (i == 0) field->set("AXValue", longName).settable("AXValue");
        if (i == 2) field->set("AXValue", "Bounce").settable("AXValue");
        if (i == 3) field->set("AXValue", 3);
    }
    EXPECT_EQ(LogicDialog::textFieldSummary(dialog->element()),
              "field0=\"" + std::string(30, 'n') + "\", ?=\"\" (locked), field2=\"Bounce\", field3=\"3\" (locked), "
              "field4=\"\" (locked)");
}

// --- Stepped fields --------------------------------------------------------------

TEST_F(DialogControlsTest, WalkSteppersStepsEachPartByItsOwnAmount) {
    // A field of three stepped parts (10, 1 and 0.1); the first part reports
    // the field's value.
    double value = 1;
    std::vector<Node> parts;
    std::vector<AXElement> steppers;
    for (double size : {10.0, 1.0, 0.1}) {
        auto part = add(dialog, "AXIncrementor");
        for (const double sign : {1.0, -1.0}) {
            part->onAction(sign > 0 ? "AXIncrement" : "AXDecrement", [&value, &parts, size, sign] {
                value = std::round((value + sign * size) * 10) / 10;
                parts[0]->set("AXValue", value);
                return AXError::success;
            });
        }
        parts.push_back(part);
        steppers.push_back(part->element());
    }
    parts[0]->set("AXValue", value);

    const double start = clock->elapsed();
    auto reached = LogicDialog::walkSteppers(steppers, 50, 24.4);
    ASSERT_TRUE(reached);
    EXPECT_NEAR(*reached, 24.4, 1e-9);
    // Measuring steps each part up and back down once; then 2 + 3 + 4 steps.
    EXPECT_EQ(parts[0]->actionCount("AXIncrement"), 1 + 2);
    EXPECT_EQ(parts[1]->actionCount("AXIncrement"), 1 + 3);
    EXPECT_EQ(parts[2]->actionCount("AXIncrement"), 1 + 4);
    EXPECT_NEAR(clock->elapsed() - start, (6 + 9) * 0.04, 1e-9);  // paced after every step

    EXPECT_FALSE(LogicDialog::walkSteppers({}, 50, 1));
    EXPECT_FALSE(LogicDialog::walkSteppers(steppers, 2, 80));  // too few steps allowed
}

}  // namespace
}  // namespace tavrel
