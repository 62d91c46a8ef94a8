#include "Sources/HarrowdeskDiagnostics/Harness/ActionCatalogCheck.h"
#include "TestSupport/AppState.h"

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

AppAction action(std::string id, std::optional<ActionKey> key, std::uint8_t modifiers = command) {
    AppAction a;
    a.id = std::move(id);
    a.key = key;
    a.modifiers = modifiers;
    return a;
}

ActionCatalogCheck::Report check(const std::vector<AppAction>& actions) {
    std::vector<const AppAction*> pointers;
    for (const auto& a : actions) pointers.push_back(&a);
    return ActionCatalogCheck::check(pointers);
}

TEST(ActionCatalogCheck, ACleanCatalogueGivesFourEmptyListsAndZero) {
    const auto report = check({action("scan", ActionKey::of('r')), action("tidy", ActionKey::returnKey())});
    EXPECT_EQ(report.lines, (std::vector<std::string>{"actions: 2, with a key command: 2",
                                                      "ids the server would refuse: []", "ids twice: []",
                                                      "key commands twice: []", "without a key command: []"}));
    EXPECT_EQ(report.status, 0);
}

TEST(ActionCatalogCheck, TheIdRule) {
    struct Case {
        std::string id;
        bool accepted;
    };
    const Case cases[] = {
        {"a" + std::string(48, 'b'), true},    // 49 characters
        {"a" + std::string(49, 'b'), false},   // 50
        {"go_2nd", true},
        {"2nd", false},
        {"_x", false},
        {"Scan", false},
        {"go-to", false},
        {"scan\n", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ActionCatalogCheck::acceptsId(c.id), c.accepted) << c.id;
}

TEST(ActionCatalogCheck, RepeatsAreListedOnceAndSorted) {
    const auto report = check({
        action("zed", ActionKey::of('e'), command | shift),
        action("zed", ActionKey::of('e'), command | shift),
        action("zed", ActionKey::of('e'), command | option),  // other modifiers: no repeat
        action("alpha", ActionKey::of('a')),
        action("alpha", ActionKey::of('a')),
        action("Bad-Id", ActionKey::of('b')),
        action("lonely", std::nullopt),
    });
    EXPECT_EQ(report.lines[0], "actions: 7, with a key command: 6");
    EXPECT_EQ(report.lines[1], "ids the server would refuse: [\"Bad-Id\"]");
    EXPECT_EQ(report.lines[2], "ids twice: [\"alpha\", \"zed\"]");
    EXPECT_EQ(report.lines[3], "key commands twice: [\"⇧⌘E\", \"⌘A\"]");
    EXPECT_EQ(report.lines[4], "without a key command: [\"lonely\"]");
    EXPECT_EQ(report.status, 1);
}

TEST(ActionCatalogCheck, PageJumpsHaveNoKeyAndAreNoProblem) {
    const auto report = check({action("scan", ActionKey::of('r')), action("go_naming", std::nullopt),
                               action("go_cleanup", std::nullopt)});
    EXPECT_EQ(report.lines[0], "actions: 3, with a key command: 1");
    EXPECT_EQ(report.lines[4], "without a key command: []");
    EXPECT_EQ(report.status, 0);
}

class CatalogueOfEachEdition : public test::AppStateTest {};

TEST_F(CatalogueOfEachEdition, PassesTheCheck) {
    for (auto edition : {Edition::Case::full, Edition::Case::stemExporter, Edition::Case::proTools}) {
        Edition::setCurrentForTests(edition);
        AppAction::resetForTests();
        const auto offered = AppAction::offered();
        const auto report = ActionCatalogCheck::check(offered);
        EXPECT_EQ(report.status, 0) << Edition(edition).rawValue() << ": " << report.lines[1] << " " << report.lines[2]
                                    << " " << report.lines[3] << " " << report.lines[4];
        // An action the edition does not offer is neither counted nor checked.
        EXPECT_EQ(report.lines[0].substr(0, report.lines[0].find(',')),
                  "actions: " + std::to_string(offered.size()));
    }
    AppAction::resetForTests();
}

}  // namespace
}  // namespace tavrel::app
