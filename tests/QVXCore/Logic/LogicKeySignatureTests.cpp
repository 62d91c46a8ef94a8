// Key names, Logic's key-menu titles, and setting the project key through a
// hand-built Key Signature pop-up.

#include "LogicDialogTestTrees.h"
#include "LogicMenuTestTrees.h"

#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/LogicKeySignature.h"
#include "QVXCore/Logic/TracksAreaMenus.h"
#include "QVXCore/Logic/UserActivity.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace tavrel::test {
namespace {

using LogicKeySignature::Outcome;
using LogicKeySignature::Parsed;
using platform::AXError;
using platform::MemoryAXNode;
using Node = MemoryAXNode::Ptr;

TEST(LogicKeySignatureParseTest, KeyNames) {
    const std::pair<std::string_view, std::optional<Parsed>> cases[] = {
        {"C", Parsed{0, false}},
        {"c major", Parsed{0, false}},
        {"C maj", Parsed{0, false}},
        {"C  Major", Parsed{0, false}},
        {"\t C major \t", Parsed{0, false}},
        {"a min", Parsed{9, true}},
        {"A minor", Parsed{9, true}},
        {"A MINOR please", Parsed{9, true}},
        {"F# min", Parsed{6, true}},
        {"F\u266F minor", Parsed{6, true}},
        {"Db", Parsed{1, false}},
        {"D\u266D Major", Parsed{1, false}},
        {"bb minor", Parsed{10, true}},
        {"Cb", Parsed{11, false}},
        {"B#", Parsed{0, false}},
        {"C##", Parsed{2, false}},
        {"Am", std::nullopt},
        {"C dorian", std::nullopt},
        {"H", std::nullopt},
        {"Cx", std::nullopt},
        {"C\tmajor", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"\u266F", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(LogicKeySignature::parse(text), expected) << "\"" << text << "\"";
}

TEST(LogicKeySignatureParseTest, MenuTitlesFollowLogicsSpelling) {
    using Titles = std::vector<std::string>;
    EXPECT_EQ(LogicKeySignature::menuTitles(1, false), (Titles{"D\u266D Major", "C\u266F Major"}));
    EXPECT_EQ(LogicKeySignature::menuTitles(1, true), (Titles{"C\u266F Minor"}));
    EXPECT_EQ(LogicKeySignature::menuTitles(8, true), (Titles{"G\u266F Minor", "A\u266D Minor"}));
    EXPECT_EQ(LogicKeySignature::menuTitles(11, false), (Titles{"B Major", "C\u266D Major"}));
    EXPECT_EQ(LogicKeySignature::menuTitles(13, true), (Titles{"C\u266F Minor"}));
    EXPECT_EQ(LogicKeySignature::menuTitles(-1, false), (Titles{"B Major", "C\u266D Major"}));
    EXPECT_EQ(LogicKeySignature::menuTitles(-12, false), (Titles{"C Major"}));

    // Every title names its own key again.
    for (int64_t tonic = 0; tonic < 12; ++tonic)
        for (const bool minor : {false, true})
            for (const auto& title : LogicKeySignature::menuTitles(tonic, minor))
                EXPECT_EQ(LogicKeySignature::parse(title), (Parsed{tonic, minor})) << title;

    std::unordered_set<Parsed> keys{{1, false}, {1, false}, {1, true}};
    EXPECT_EQ(keys.size(), 2u);
}

// Logic's window with a control bar holding the Key Signature pop-up. Its
// menu opens as the pop-up's child; a pick shows on the display after
// `answerDelay`.
class KeySignatureTree : public ::testing::Test {
protected:
    static constexpr int32_t pid = 5150;
    static constexpr std::string_view projectPath = "/Users/me/Music/Song.logicx";

    void SetUp() override {
        UserActivity::resetForTests();
        DriveStop::resetForTests();
        TracksAreaMenus::resetForTests();
        workspace.addLogic(pid);
        app->set("AXFrontmost", true);
        window = app->addChild(MemoryAXNode::make("AXWindow"));
        window->set("AXTitle", "Song - Tracks").set("AXDocument", "file:///Users/me/Music/Song.logicx/");
        app->set("AXMainWindow", window->element()).set("AXWindows", std::vector{window->element()});
        auto bar = window->addChild(MemoryAXNode::make("AXGroup"));
        bar->set("AXDescription", "Control Bar");
        display = bar->addChild(MemoryAXNode::make("AXPopUpButton"));
        display->set("AXDescription", "Key Signature").set("AXValue", "C major");
        display->onAction("AXPress", [this] {
            openMenu();
            return AXError::success;
        });
    }
    void TearDown() override {
        DriveStop::resetForTests();
        UserActivity::resetForTests();
        TracksAreaMenus::resetForTests();
    }

    void openMenu() {
        ++opens;
        menu = display->addChild(MemoryAXNode::make("AXMenu"));
        menu->onAction("AXCancel", [this] {
            menu->destroy();
            return AXError::success;
        });
        for (const auto& title : items) {
            auto item = menu->addChild(MemoryAXNode::make("AXMenuItem"));
            item->set("AXTitle", title).set("AXEnabled", true);
            item->onAction("AXPress", [this, title] {
                menu->destroy();
                if (!displayFollows) return AXError::success;
                clock->at(answerDelay, [this, title] { display->set("AXValue", title); });
                return AXError::success;
            });
        }
    }

    Node item(std::string_view title) const {
        for (const auto& child : menu->children())
            if (child->getAs<std::string>("AXTitle") == title) return child;
        return nullptr;
    }

    bool menuOpen() const { return menu && menu->isValid(); }

    Outcome set(int64_t tonic, bool minor) {
        return LogicKeySignature::set(tonic, minor, pid, std::filesystem::path(projectPath));
    }

    ScopedTimelineClock clock;
    platform::ScopedMemoryAccessibility ax;
    ScopedWorkspace workspace;
    Node app = ax->addApplication(pid);
    Node window;
    Node display;
    Node menu;
    int opens = 0;
    std::vector<std::string> items{"C Major", "D\u266D major", "D Major", "C Minor", "C\u266F Minor", "B Major"};
    bool displayFollows = true;
    double answerDelay = 0.35;
};

TEST_F(KeySignatureTree, TheDisplayIsFoundEightLevelsBelowTheWindow) {
    EXPECT_EQ(LogicKeySignature::displayValue(pid), "C major");

    // Titled beats described; the description counts only without a title.
    display->set("AXTitle", "Tempo");
    EXPECT_FALSE(LogicKeySignature::display(pid));
    display->set("AXTitle", "Key Signature").set("AXDescription", "Something");
    EXPECT_TRUE(LogicKeySignature::display(pid));

    auto deep = MemoryAXNode::make("AXGroup");
    auto parent = deep;
    for (int depth = 2; depth < 8; ++depth) parent = parent->addChild(MemoryAXNode::make("AXGroup"));
    auto popUp = parent->addChild(MemoryAXNode::make("AXPopUpButton"));  // depth 8 once `deep` is at 1
    popUp->set("AXTitle", "Key Signature");
    display->removeFromParent();
    window->insertChild(0, deep);
    EXPECT_EQ(LogicKeySignature::findDisplay(window->element(), 0), popUp->element());

    auto lower = MemoryAXNode::make("AXGroup");
    window->insertChild(0, lower);
    lower->addChild(deep);  // now at depth 9
    EXPECT_FALSE(LogicKeySignature::findDisplay(window->element(), 0));
}

TEST_F(KeySignatureTree, PicksTheKeyAndReadsItBack) {
    const auto outcome = set(1, false);
    EXPECT_EQ(outcome, Outcome::set("D\u266D major")) << outcome;
    // The lower-case item matched after normalisation, pressed quickly.
    EXPECT_EQ(display->getAs<std::string>("AXValue"), "D\u266D major");
    EXPECT_FALSE(menuOpen());
    EXPECT_GE(clock->elapsed(), 0.35);
}

TEST_F(KeySignatureTree, TheSecondSpellingIsUsedWhenLogicListsOnlyThat) {
    items = {"C Major", "C\u266F Major"};
    EXPECT_EQ(set(13, false), Outcome::set("C\u266F Major"));
    // -1 major is B major, 13 minor is C♯ minor.
    items = {"B Major", "C\u266F Minor"};
    EXPECT_EQ(set(-1, false), Outcome::set("B Major"));
    EXPECT_EQ(set(13, true), Outcome::set("C\u266F Minor"));
}

TEST_F(KeySignatureTree, AKeyAlreadyShownOpensNoMenu) {
    display->set("AXValue", "D\u266D Major");
    EXPECT_EQ(set(1, false), Outcome::alreadySet("D\u266D Major"));
    EXPECT_EQ(opens, 0);
}

TEST_F(KeySignatureTree, Refusals) {
    items = {"C Major", "D Major"};
    EXPECT_EQ(set(1, false), Outcome::refused("Logic's key menu has no D\u266D Major. Nothing was changed."));
    EXPECT_FALSE(menuOpen());

    window->set("AXDocument", "file:///Users/me/Music/Other.logicx/");
    EXPECT_EQ(set(2, false),
              Outcome::refused("Logic is showing a different project. Open this one in Logic first. Nothing was changed."));
    window->set("AXDocument", "file:///Users/me/Music/./Song.logicx");  // the same project, written otherwise

    display->set("AXDescription", "Tempo");
    EXPECT_EQ(set(2, false), Outcome::refused("Logic's Key Signature display could not be found. Nothing was changed."));
    display->set("AXDescription", "Key Signature");

    display->onAction("AXPress", [] { return AXError::success; });  // no menu shows
    display->onAction("AXShowMenu", [] { return AXError::success; });
    EXPECT_EQ(set(2, false), Outcome::refused("Logic's key menu did not open. Nothing was changed."));
}

TEST_F(KeySignatureTree, APickLogicRefusesClosesTheMenu) {
    display->onAction("AXPress", [this] {
        openMenu();
        item("D Major")->onAction("AXPress", [] { return AXError::actionUnsupported; });
        return AXError::success;
    });
    EXPECT_EQ(set(2, false), Outcome::refused("Logic did not take the pick. Nothing was changed."));
    EXPECT_FALSE(menuOpen());
    EXPECT_EQ(display->getAs<std::string>("AXValue"), "C major");
}

TEST_F(KeySignatureTree, ADisplayThatKeepsItsTextIsAMismatch) {
    displayFollows = false;
    EXPECT_EQ(set(2, false), Outcome::mismatch("D Major", "C major"));
    EXPECT_NEAR(clock->elapsed(), 3.0, 0.5);
}

TEST_F(KeySignatureTree, WaitsForTheUserAndStopsOnEsc) {
    UserActivity::noteInput(platform::clock().monotonicNow());
    EXPECT_EQ(set(2, false), Outcome::set("D Major"));
    EXPECT_GE(clock->elapsed(), 0.6 + 0.35);
    EXPECT_EQ(UserActivity::statistics().waitCount, 1);

    // The user keeps working and presses Esc: no menu is opened.
    const int before = opens;
    UserActivity::noteInput(platform::clock().monotonicNow());
    clock->at(0.3, [] {
        UserActivity::noteInput(platform::clock().monotonicNow());
        DriveStop::press();
    });
    EXPECT_EQ(set(4, false), Outcome::refused("Stopped: you pressed Esc. Nothing was changed."));
    EXPECT_EQ(opens, before);
    EXPECT_EQ(display->getAs<std::string>("AXValue"), "D Major");
}

}  // namespace
}  // namespace tavrel::test
