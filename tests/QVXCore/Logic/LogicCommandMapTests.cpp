#include "QVXCore/Logic/LogicCommandMap.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/SimulatedLogic/LogicTitles.h"
#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "Platform/System/Clock.h"
#include "Platform/WindowServer/MemoryWindowServer.h"
#include "Platform/Workspace/MemoryWorkspace.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Json.h"
#include "QVXCore/Support/Places.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {
namespace {

using namespace platform;
using Paths = std::vector<std::vector<std::string>>;

LogicCommand command(std::vector<std::string> path, bool enabled = true, std::optional<std::string> shortcut = {},
                     bool isSubmenu = false) {
    return LogicCommand{std::move(path), enabled, std::move(shortcut), isSubmenu};
}

Paths pathsOf(const std::vector<LogicCommand>& commands) {
    Paths out;
    for (const auto& c : commands) out.push_back(c.path);
    return out;
}

TEST(LogicCommandMapTest, ShortcutTexts) {
    struct Case {
        std::optional<std::string> character;
        std::optional<int64_t> modifiers, glyph;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases{
        {"z", std::nullopt, std::nullopt, "⌘Z"},
        {"s", 1, std::nullopt, "⇧⌘S"},
        {"s", 8, std::nullopt, "S"},
        {"a", 7, std::nullopt, "⌃⌥⇧⌘A"},
        {"a", 15, std::nullopt, "⌃⌥⇧A"},
        {"ä", 2, std::nullopt, "⌥⌘Ä"},
        {"1", 0, std::nullopt, "⌘1"},
        {"\x7f", 0, std::nullopt, "⌘⌫"},
        {"\x08", 8, std::nullopt, "⌫"},
        {"\r", 0, std::nullopt, "⌘↩"},
        {"\x03", 0, std::nullopt, "⌘⌤"},
        {"\t", 4, std::nullopt, "⌃⌘⇥"},
        {"\x1b", 0, std::nullopt, "⌘⎋"},
        {" ", 8, std::nullopt, "Space"},
        {"\x01", 0, 23, "⌘⌫"},             // a control character gives way to the glyph
        {"\x01", 0, std::nullopt, std::nullopt},
        {"\x01", 0, 50, std::nullopt},     // a glyph outside the table
        {"\xff", 0, 111, "⌘F1"},           // broken text counts as unprintable
        {std::nullopt, 8, 122, "F12"},
        {std::nullopt, 0, 140, "⌘⏏"},
        {std::nullopt, 1, 100, "⇧⌘→"},
        {"", 0, 97, "⌘␣"},
        {"x", 0, 23, "⌘X"},                // the character wins over the glyph
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, 1, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogicCommandMap::shortcutText(c.character, c.modifiers, c.glyph), c.text)
            << (c.character ? *c.character : "<none>") << " " << c.modifiers.value_or(-1) << " "
            << c.glyph.value_or(-1);
}

TEST(LogicCommandMapTest, TitleOfACommand) {
    EXPECT_EQ(command({"File", "Save As…"}).title(), "Save As…");
    EXPECT_EQ(command({}).title(), "");
}

class LogicCommandMapFileTest : public ::testing::Test {
protected:
    ScopedManualClock clock;
    test::TempDir dir;
    std::filesystem::path file = dir / "Tavrel" / LogicCommandMap::fileName;
    std::vector<LogicCommand> commands{
        command({"File", "Save As…"}, true, "⇧⌘S"),
        command({"Edit", "Undo Rename Track"}, false, "⌘Z"),
        command({"Track", "Other"}, true, std::nullopt, true),
        command({"Track", "Other", "New Track Stack"}, true),
    };
};

TEST_F(LogicCommandMapFileTest, SavedMapLoadsBackForTheSameVersionOnly) {
    LogicCommandMap::save(commands, "11.1.2", file);
    EXPECT_EQ(LogicCommandMap::load("11.1.2", file), commands);
    EXPECT_EQ(LogicCommandMap::load("11.2", file), std::nullopt);
    EXPECT_EQ(LogicCommandMap::load("11.1", file), std::nullopt);
    EXPECT_EQ(LogicCommandMap::load("11.1.2", dir / "missing.json"), std::nullopt);
}

TEST_F(LogicCommandMapFileTest, FileFormat) {
    LogicCommandMap::save(commands, "11.1.2", file);
    const auto json = Json::parse(Files::read(file).value_or(""));
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["logicVersion"], "11.1.2");
    EXPECT_DOUBLE_EQ((*json)["readAt"].get<double>(), Json::toReferenceSeconds(clock->now()));
    const auto& saved = (*json)["commands"];
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ(saved[0], Json::parse(R"({"path":["File","Save As…"],"enabled":true,"shortcut":"⇧⌘S",
                                        "isSubmenu":false})"));
    EXPECT_FALSE(saved[2].contains("shortcut"));
    EXPECT_EQ(saved[2]["isSubmenu"], true);
    // Compact, as the encoder writes by default.
    EXPECT_EQ(Files::read(file)->find('\n'), std::string::npos);
}

TEST_F(LogicCommandMapFileTest, ReadingIsStrictExceptForTheShortcut) {
    struct Case {
        const char* name;
        const char* json;
        bool decodes;
    };
    const std::vector<Case> cases{
        {"null shortcut and extra keys",
         R"({"logicVersion":"11","readAt":1.5,"extra":1,"commands":[{"path":["A"],"enabled":true,"shortcut":null,"isSubmenu":false,"more":2}]})",
         true},
        {"no commands", R"({"logicVersion":"11","readAt":0,"commands":[]})", true},
        {"missing enabled", R"({"logicVersion":"11","readAt":0,"commands":[{"path":["A"],"isSubmenu":false}]})", false},
        {"missing isSubmenu", R"({"logicVersion":"11","readAt":0,"commands":[{"path":["A"],"enabled":true}]})", false},
        {"path of numbers", R"({"logicVersion":"11","readAt":0,"commands":[{"path":[1],"enabled":true,"isSubmenu":false}]})", false},
        {"shortcut not text", R"({"logicVersion":"11","readAt":0,"commands":[{"path":["A"],"enabled":true,"shortcut":5,"isSubmenu":false}]})", false},
        {"enabled as text", R"({"logicVersion":"11","readAt":0,"commands":[{"path":["A"],"enabled":"yes","isSubmenu":false}]})", false},
        {"missing readAt", R"({"logicVersion":"11","commands":[]})", false},
        {"readAt as text", R"({"logicVersion":"11","readAt":"now","commands":[]})", false},
        {"missing version", R"({"readAt":0,"commands":[]})", false},
        {"not an object", R"([1,2])", false},
        {"truncated", R"({"logicVersion":"11","readAt":0,"comm)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Files::writeAtomically(file, c.json));
        EXPECT_EQ(LogicCommandMap::load("11", file).has_value(), c.decodes);
    }
    ASSERT_TRUE(Files::writeAtomically(file, cases[0].json));
    EXPECT_EQ(LogicCommandMap::load("11", file), (std::vector<LogicCommand>{command({"A"})}));
}

TEST_F(LogicCommandMapFileTest, AFailedSaveIsQuietAndTouchesNothing) {
    // A file where the map's folder should be: the save cannot happen.
    const auto blocked = dir / "blocked";
    ASSERT_TRUE(Files::writeAtomically(blocked, "x"));
    LogicCommandMap::save(commands, "11.1.2", blocked / LogicCommandMap::fileName);
    EXPECT_EQ(Files::read(blocked), "x");
    EXPECT_EQ(LogicCommandMap::load("11.1.2", blocked / LogicCommandMap::fileName), std::nullopt);
}

TEST(LogicCommandMapPlacesTest, FileLivesInTheProductSupportFolder) {
    EXPECT_EQ(LogicCommandMap::fileURL(), Places::productSupport() / "logic-commands.json");
    EXPECT_EQ(LogicCommandMap::fileURL().parent_path().filename(), "Tavrel");
}

TEST(LogicCommandMapVersionTest, VersionFromTheBundleInfoList) {
    test::TempDir dir;
    const auto bundle = dir / "Logic Pro.app";
    EXPECT_EQ(LogicCommandMap::logicVersion(bundle), std::nullopt);
    ASSERT_TRUE(Files::writeAtomically(bundle / "Contents" / "Info.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.apple.logic10</string>
<key>CFBundleShortVersionString</key><string>11.1.2</string>
</dict></plist>)"));
    EXPECT_EQ(LogicCommandMap::logicVersion(bundle), "11.1.2");

    // Without an argument: the running Logic's bundle.
    auto workspace = std::make_shared<MemoryWorkspace>();
    setWorkspace(workspace);
    workspace->add({4242, "com.apple.logic10", bundle.string(), "11.1.2", "Logic Pro"});
    EXPECT_EQ(LogicCommandMap::logicVersion(), "11.1.2");
    resetWorkspace();
}

TEST(LogicCommandMapMatchTest, CommandsTitledUseTheTitleNormalForm) {
    const std::vector<LogicCommand> commands{
        command({"File", "Save As…"}),
        command({"File", "Save As..."}),
        command({"File", "Save"}),
        command({"Alert", " Don’t Save "}),
        command({"Track", "Save As"}, true, std::nullopt, true),
    };
    EXPECT_EQ(pathsOf(LogicCommandMap::commandsTitled("save as", commands)),
              (Paths{{"File", "Save As…"}, {"File", "Save As..."}, {"Track", "Save As"}}));
    EXPECT_EQ(pathsOf(LogicCommandMap::commandsTitled("Don't Save", commands)), (Paths{{"Alert", " Don’t Save "}}));
    EXPECT_TRUE(LogicCommandMap::commandsTitled("Save Copy", commands).empty());
}

TEST(LogicCommandMapMatchTest, SearchNeedsEveryWordAnywhereInThePath) {
    const std::vector<LogicCommand> commands{
        command({"Track", "New Tracks…"}),
        command({"Track", "Renew Region"}),
        command({"Track", "Other", "New Track Stack"}),
        command({"File", "New…"}),
        command({"Edit", "Undo"}),
    };
    EXPECT_EQ(pathsOf(LogicCommandMap::search("TRACK new", commands)),
              (Paths{{"Track", "New Tracks…"}, {"Track", "Renew Region"}, {"Track", "Other", "New Track Stack"}}));
    EXPECT_EQ(pathsOf(LogicCommandMap::search("  other   stack ", commands)),
              (Paths{{"Track", "Other", "New Track Stack"}}));
    EXPECT_EQ(pathsOf(LogicCommandMap::search("file new…", commands)), (Paths{{"File", "New…"}}));
    EXPECT_TRUE(LogicCommandMap::search("undo track", commands).empty());
    EXPECT_EQ(LogicCommandMap::search("", commands), commands);
    EXPECT_EQ(LogicCommandMap::search("   ", commands), commands);
}

// A menu bar built by hand: bar items each holding an AXMenu of items.
class LogicCommandMapReadTest : public ::testing::Test {
protected:
    static constexpr int32_t pid = 4242;

    MemoryAXNode::Ptr topMenu(const std::string& title) {
        auto item = bar->addChild(MemoryAXNode::make("AXMenuBarItem"));
        item->set("AXTitle", title);
        return item->addChild(MemoryAXNode::make("AXMenu"));
    }
    static MemoryAXNode::Ptr item(const MemoryAXNode::Ptr& menu, const std::string& title) {
        auto node = menu->addChild(MemoryAXNode::make("AXMenuItem"));
        if (!title.empty()) node->set("AXTitle", title);
        node->set("AXEnabled", true);
        return node;
    }
    static MemoryAXNode::Ptr submenu(const MemoryAXNode::Ptr& item) {
        return item->addChild(MemoryAXNode::make("AXMenu"));
    }

    ScopedMemoryAccessibility ax;
    MemoryAXNode::Ptr app = ax->addApplication(pid);
    MemoryAXNode::Ptr bar = app->addChild(MemoryAXNode::make("AXMenuBar"));
};

TEST_F(LogicCommandMapReadTest, WalksTheMenusDepthFirst) {
    app->set("AXMenuBar", bar->element());
    bar->addChild(MemoryAXNode::make("AXMenuBarItem"));  // untitled: left out
    auto file = topMenu("File");
    item(file, "Save As…")->set("AXMenuItemCmdChar", "s").set("AXMenuItemCmdModifiers", 1);
    item(file, "")->set("AXEnabled", false);  // a separator
    auto untitled = item(file, "");
    item(submenu(untitled), "Hidden Below An Untitled Item");
    auto edit = topMenu("Edit");
    item(edit, "Undo Rename Track")->set("AXMenuItemCmdChar", "z").set("AXMenuItemCmdModifiers", 0);
    item(edit, "Paste")->remove("AXEnabled").set("AXMenuItemCmdChar", "v").set("AXMenuItemCmdModifiers", "bad");
    auto track = topMenu("Track");
    auto other = item(track, "Other");
    auto otherMenu = submenu(other);
    auto deeper = item(otherMenu, "Deeper");
    item(submenu(deeper), "Deepest")->set("AXMenuItemCmdGlyph", 122).set("AXMenuItemCmdModifiers", 8);
    item(otherMenu, "New Track Stack")->set("AXEnabled", false).set("AXMenuItemCmdChar", "\x01").set(
        "AXMenuItemCmdGlyph", 23);
    item(track, "Delete")->set("AXMenuItemCmdChar", "\x7f");

    const std::vector<LogicCommand> expected{
        command({"File", "Save As…"}, true, "⇧⌘S"),
        command({"Edit", "Undo Rename Track"}, true, "⌘Z"),
        command({"Edit", "Paste"}, false, "⌘V"),
        command({"Track", "Other"}, true, std::nullopt, true),
        command({"Track", "Other", "Deeper"}, true, std::nullopt, true),
        command({"Track", "Other", "Deeper", "Deepest"}, true, "F12"),
        command({"Track", "Other", "New Track Stack"}, false, "⌘⌫"),
        command({"Track", "Delete"}, true, "⌘⌫"),
    };
    EXPECT_EQ(LogicCommandMap::read(pid, LogicCommandMap::diagnosticsDepth), expected);

    // A greatest depth of n records paths of up to n + 1 titles; a submenu
    // beyond it still shows as one.
    EXPECT_EQ(pathsOf(LogicCommandMap::read(pid, 2)),
              (Paths{{"File", "Save As…"}, {"Edit", "Undo Rename Track"}, {"Edit", "Paste"}, {"Track", "Other"},
                     {"Track", "Other", "Deeper"}, {"Track", "Other", "New Track Stack"}, {"Track", "Delete"}}));
    const auto shallow = LogicCommandMap::read(pid, 1);
    EXPECT_EQ(pathsOf(shallow),
              (Paths{{"File", "Save As…"}, {"Edit", "Undo Rename Track"}, {"Edit", "Paste"}, {"Track", "Other"},
                     {"Track", "Delete"}}));
    EXPECT_TRUE(shallow[3].isSubmenu);
    EXPECT_TRUE(LogicCommandMap::read(pid, 0).empty());
}

TEST_F(LogicCommandMapReadTest, NoMenuBarGivesNothing) {
    topMenu("File");
    EXPECT_TRUE(LogicCommandMap::read(pid, 8).empty());
    app->set("AXMenuBar", "not an element");
    EXPECT_TRUE(LogicCommandMap::read(pid, 8).empty());
    EXPECT_TRUE(LogicCommandMap::read(999, 8).empty());
}

TEST(LogicCommandMapSimulatedTest, ReadsTheSimulatedMenuBarAndFindsItsCommands) {
    ScopedManualClock clock;
    ScopedMemoryAccessibility ax;
    MemoryWindowServer windows;
    RecordingEventPoster events;
    SimulatedLogic logic(*ax, windows, events);
    logic.menus().addItem({"File"}, "Save As…")->set("AXMenuItemCmdChar", "S").set("AXMenuItemCmdModifiers", 1);
    logic.menus().addItem({"Track", "Other"}, "New Track Stack");
    logic.install();

    const auto commands = LogicCommandMap::read(logic.pid(), LogicCommandMap::diagnosticsDepth);

    const auto saveAs = LogicCommandMap::commandsTitled("Save As...", commands);
    ASSERT_EQ(saveAs.size(), 1u);
    EXPECT_EQ(saveAs[0], command({"File", "Save As…"}, true, "⇧⌘S"));
    const auto stack = LogicCommandMap::search("other stack", commands);
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack[0].path, (std::vector<std::string>{"Track", "Other", "New Track Stack"}));
    const auto undo = LogicCommandMap::commandsTitled("Undo", commands);
    ASSERT_EQ(undo.size(), 1u);
    EXPECT_FALSE(undo[0].enabled);  // nothing to undo yet
    const auto other = std::ranges::find(commands, std::vector<std::string>{"Track", "Other"}, &LogicCommand::path);
    ASSERT_NE(other, commands.end());
    EXPECT_TRUE(other->isSubmenu);

    test::TempDir dir;
    LogicCommandMap::save(commands, "11.1.2", dir / "logic-commands.json");
    EXPECT_EQ(LogicCommandMap::load("11.1.2", dir / "logic-commands.json"), commands);
}

TEST(LogicCommandMapSimulatedTest, GermanLogicKeepsItsOwnTitlesAndItsVersion) {
    ScopedManualClock clock;
    ScopedMemoryAccessibility ax;
    MemoryWindowServer windows;
    RecordingEventPoster events;
    MemoryWorkspace workspace;
    test::TempDir dir;
    ASSERT_TRUE(simlogic::writeBundle(dir / "Logic Pro.app", {.version = "11.2"}));
    auto shared = std::shared_ptr<Workspace>(&workspace, [](Workspace*) {});
    setWorkspace(shared);
    SimulatedLogic logic(*ax, windows, events);
    logic.attach(workspace, (dir / "Logic Pro.app").string(), "11.2");
    logic.setLanguage("de");
    logic.install();

    const auto commands = LogicCommandMap::read(logic.pid(), LogicCommandMap::diagnosticsDepth);
    const auto undo = simlogic::translatedTitle("Undo", "de");
    const auto edit = simlogic::translatedTitle("Edit", "de");
    ASSERT_NE(undo, "Undo");
    const auto undos = LogicCommandMap::commandsTitled(undo, commands);
    ASSERT_FALSE(undos.empty());
    EXPECT_EQ(undos[0].path.front(), edit);  // titles as Logic shows them
    EXPECT_TRUE(LogicCommandMap::commandsTitled("Undo", commands).empty());

    const auto version = LogicCommandMap::logicVersion();
    EXPECT_EQ(version, "11.2");
    LogicCommandMap::save(commands, version.value_or("?"), LogicCommandMap::fileURL());
    EXPECT_EQ(LogicCommandMap::load("11.2", LogicCommandMap::fileURL()), commands);
    EXPECT_EQ(LogicCommandMap::load("11.1", LogicCommandMap::fileURL()), std::nullopt);
    logic.quit();
    resetWorkspace();
}

}  // namespace
}  // namespace tavrel
