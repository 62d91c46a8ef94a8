#include "QVXCore/Logic/SavePanel.h"

#include "LogicDialogTestTrees.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;
using platform::MemoryAXNode;
using Node = MemoryAXNode::Ptr;

class SavePanelTest : public ::testing::Test, protected test::DialogTrees {
protected:
    SavePanelTest() {
        main = window("AXStandardWindow", "Song - Tracks");
        panel = add(main, "AXSheet");
    }

    static Node field(const Node& parent, std::optional<std::string> identifier, bool settable = true,
                      std::optional<std::string> subrole = std::nullopt) {
        auto node = add(parent, "AXTextField");
        node->set("AXValue", "");
        if (identifier) node->set("AXIdentifier", *identifier);
        if (subrole) node->set("AXSubrole", *subrole);
        node->settable("AXValue", settable);
        return node;
    }

    Node main, panel;
};

TEST_F(SavePanelTest, NameFieldIsTheOneWithItsIdentifierWhereverItIs) {
    field(panel, "titleField");
    auto group = add(add(panel, "AXGroup"), "AXGroup");
    auto name = field(group, "saveAsNameTextField");
    auto found = LogicDialog::saveNameField(panel->element(), 3);
    ASSERT_TRUE(found);
    EXPECT_TRUE(*found == name->element());
}

TEST_F(SavePanelTest, OtherwiseTheFirstSettableFieldThatIsNotSearchOrTags) {
    field(panel, "Search", true);
    field(panel, std::nullopt, true, "AXSearchField");
    field(panel, "tagsField");
    field(panel, "NSTokenTagEditor");  // "tag" in any case
    field(panel, "locked", false);
    auto name = field(panel, std::nullopt);
    field(panel, "after");
    auto found = LogicDialog::saveNameField(panel->element(), 3);
    ASSERT_TRUE(found);
    EXPECT_TRUE(*found == name->element());
}

TEST_F(SavePanelTest, OnlySearchAndTagsFieldsGiveNoneAfterTheLimit) {
    field(panel, "Search");
    field(panel, "TagsField");
    const double start = clock->elapsed();
    EXPECT_FALSE(LogicDialog::saveNameField(panel->element(), 1));
    EXPECT_NEAR(clock->elapsed() - start, 1.0, 1e-9);  // polled every 0.2 s

    // A limit of zero still looks once.
    auto name = field(panel, "saveAsNameTextField");
    EXPECT_TRUE(LogicDialog::saveNameField(panel->element(), 0));
    (void)name;
}

TEST_F(SavePanelTest, NameFieldThatShowsLate) {
    Node name;
    clock->at(0.5, [&] { name = field(panel, "saveAsNameTextField"); });
    auto found = LogicDialog::saveNameField(panel->element(), 3);
    ASSERT_TRUE(found);
    EXPECT_TRUE(*found == name->element());
}

TEST_F(SavePanelTest, GivesUpAsSoonAsThePanelCloses) {
    clock->at(0.5, [&] { close(panel); });
    const double start = clock->elapsed();
    EXPECT_FALSE(LogicDialog::saveNameField(panel->element(), 10));
    EXPECT_NEAR(clock->elapsed() - start, 0.6, 1e-9);
}

TEST_F(SavePanelTest, SetNameFieldAcceptsTheNameAloneOrWithAGivenExtension) {
    struct Case {
        const char* name;
        std::vector<std::string> extensions;
        std::string shows;  // what the field reads after taking "Song"
        bool accepted;
    };
    const Case cases[] = {
        {"as typed", {"logicx"}, "Song", true},
        {"with logicx", {"logicx"}, "Song.logicx", true},
        {"with another extension", {"logicx"}, "Song.band", false},
        {"with the second extension", {"logicx", "band"}, "Song.band", true},
        {"no extensions given", {}, "Song.logicx", false},
        {"changed", {"logicx"}, "Song 2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto name = field(panel, "saveAsNameTextField");
        name->callCost(platform::Seconds(0.01));
        // The panel rewrites what was typed before it can be read back.
        name->onSet("AXValue", [this, name, shows = c.shows](const AXValue&) {
            clock->at(0, [name, shows] { name->set("AXValue", shows); });
            return AXError::success;
        });
        const double start = clock->elapsed();
        EXPECT_EQ(LogicDialog::setNameField(name->element(), "Song", c.extensions), c.accepted);
        EXPECT_EQ(name->setCount("AXValue"), c.accepted ? 1 : 2);
        if (!c.accepted) {
            EXPECT_NEAR(clock->elapsed() - start, 2.0, 0.25);  // read back for 1 s each time
        }
    }
}

TEST_F(SavePanelTest, SetNameFieldTriesASecondTime) {
    auto name = field(panel, "saveAsNameTextField");
    int sets = 0;
    // The first value is lost while the panel is still busy.
    name->onSet("AXValue", [&sets](const AXValue&) { return ++sets == 1 ? AXError::cannotComplete : AXError::success; });
    EXPECT_TRUE(LogicDialog::setNameField(name->element(), "Song copy", {"logicx"}));
    EXPECT_EQ(sets, 2);
    EXPECT_EQ(name->getAs<std::string>("AXValue"), "Song copy");
}

TEST_F(SavePanelTest, SetNameFieldOnAFieldThatIsGone) {
    auto name = field(panel, "saveAsNameTextField");
    close(panel);
    EXPECT_FALSE(LogicDialog::setNameField(name->element(), "Song", {"logicx"}));
}

}  // namespace
}  // namespace tavrel
