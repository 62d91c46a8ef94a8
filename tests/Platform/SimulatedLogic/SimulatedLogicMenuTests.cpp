#include "Platform/SimulatedLogic/LogicTitles.h"
#include "Platform/SimulatedLogic/SimulatedLogic.h"

#include "QVXCore/Support/Plist.h"
#include "RawReads.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <fstream>
#include <sstream>

namespace tavrel::platform {
namespace {

using namespace std::chrono_literals;
using namespace raw;

class SimulatedLogicMenuTest : public ::testing::Test {
protected:
    ScopedManualClock clock;
    MemoryAXSystem ax;
    MemoryWindowServer windows;
    RecordingEventPoster events;
    SimulatedLogic logic{ax, windows, events};

    AXElement bar() { return element(ax.application(logic.pid()), "AXMenuBar"); }
    // A path of shown titles, as a driver walks it.
    AXElement walk(const std::vector<std::string>& path) {
        auto items = kids(bar());
        AXElement current;
        for (const auto& title : path) {
            current = AXElement();
            for (const auto& item : items)
                if (text(item, "AXTitle") == title) current = item;
            if (!current) return current;
            items = menuItems(current);
        }
        return current;
    }
};

TEST_F(SimulatedLogicMenuTest, GermanLogicShowsTranslatedTitlesAndStillPresses) {
    logic.addTrack("Kick");
    logic.setLanguage("de");
    logic.install();
    EXPECT_EQ(titles(kids(bar())),
              (std::vector<std::string>{"Logic Pro", "Ablage", "Bearbeiten", "Spur", "Navigieren", "Fenster", "Hilfe"}));
    EXPECT_EQ(text(walk({"Bearbeiten"}), "AXTitle"), "Bearbeiten");
    const auto edit = menuItems(walk({"Bearbeiten"}));
    EXPECT_EQ(text(edit.at(0), "AXTitle"), "Widerrufen");
    EXPECT_EQ(text(edit.at(1), "AXTitle"), "Wiederholen");
    // AppKit's document titles and Logic's own titles alike.
    EXPECT_TRUE(walk({"Ablage", "Sichern unter \u2026"}));
    EXPECT_TRUE(walk({"Spur", "Ausblenden-Ansicht ein/aus"}));

    // Paths stay English for the scenario; items added later translate too.
    bool pressed = false;
    logic.menus().addItem({"Edit"}, "Select All", [&] {
        pressed = true;
        return AXError::success;
    });
    EXPECT_EQ(walk({"Bearbeiten", "Alles auswählen"}).performAction("AXPress"), AXError::success);
    EXPECT_TRUE(pressed);

    // Undo keeps the recorded action after Logic's word.
    logic.pushUndo("Rename Track");
    EXPECT_EQ(text(menuItems(walk({"Bearbeiten"})).at(0), "AXTitle"), "Widerrufen Rename Track");
    EXPECT_EQ(logic.undoTitle(), "Widerrufen Rename Track");

    logic.setLanguage("en");
    EXPECT_EQ(text(menuItems(walk({"Edit"})).at(0), "AXTitle"), "Undo Rename Track");
    EXPECT_TRUE(walk({"Edit", "Select All"}));
}

TEST_F(SimulatedLogicMenuTest, ItemsCarryTheKeyCommandsTheMapReads) {
    logic.install();
    struct Case {
        std::vector<std::string> path;
        std::string character;
        double modifiers;
        std::optional<double> glyph;
    };
    const Case cases[] = {
        {{"File", "Save"}, "s", 0, std::nullopt},
        {{"File", "Save As\u2026"}, "s", 1, std::nullopt},
        {{"Edit", "Undo"}, "z", 0, std::nullopt},
        {{"Edit", "Redo"}, "z", 1, std::nullopt},
        {{"Edit", "Delete"}, "\x7f", 8, 23.0},
        {{"Track", "Toggle Hide View"}, "h", 8, std::nullopt},
        {{"File", "Close Project"}, "w", 2, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto item = walk(c.path);
        ASSERT_TRUE(item) << c.path.back();
        EXPECT_EQ(text(item, "AXMenuItemCmdChar"), c.character) << c.path.back();
        EXPECT_EQ(number(item, "AXMenuItemCmdModifiers"), c.modifiers) << c.path.back();
        EXPECT_EQ(number(item, "AXMenuItemCmdGlyph"), c.glyph) << c.path.back();
    }
    // An item without a key command has an empty character and no glyph.
    const auto zoom = walk({"Window", "Zoom"});
    EXPECT_EQ(text(zoom, "AXMenuItemCmdChar"), "");
    EXPECT_EQ(read(zoom, "AXMenuItemCmdGlyph"), std::nullopt);
}

TEST_F(SimulatedLogicMenuTest, DisabledFailingAndLateItems) {
    int runs = 0;
    auto count = [&] {
        ++runs;
        return AXError::success;
    };
    auto greyed = logic.menus().addItem({"Track"}, "New Track", count, false);
    auto failing = logic.menus().addItem({"Track"}, "Freeze Track", count);
    SimulatedMenuBar::failPress(failing, AXError::failure);
    logic.after(0.6s, [&] { logic.menus().addItem({"Track", "Other"}, "Late", count); });
    logic.install();

    EXPECT_EQ(flag(walk({"Track", "New Track"}), "AXEnabled"), false);
    EXPECT_EQ(walk({"Track", "New Track"}).performAction("AXPress"), AXError::cannotComplete);
    EXPECT_EQ(walk({"Track", "Freeze Track"}).performAction("AXPress"), AXError::failure);
    EXPECT_EQ(runs, 0);
    SimulatedMenuBar::setEnabled(greyed, true);
    EXPECT_EQ(walk({"Track", "New Track"}).performAction("AXPress"), AXError::success);
    EXPECT_EQ(runs, 1);

    // Adding one of Logic's own items takes it over instead of doubling it.
    logic.menus().addItem({"File"}, "Save", count);
    const auto file = menuItems(walk({"File"}));
    EXPECT_EQ(std::ranges::count(titles(file), "Save"), 1);
    walk({"File", "Save"}).performAction("AXPress");
    EXPECT_EQ(runs, 2);

    // The late item shows up once the clock reaches it, on the next call.
    clock->sleep(0.5s);
    EXPECT_FALSE(walk({"Track", "Other", "Late"}));
    clock->sleep(0.1s);
    EXPECT_TRUE(walk({"Track", "Other", "Late"}));
}

TEST_F(SimulatedLogicMenuTest, DeferredMenuFillsWhenOpenedAndTellsObservers) {
    logic.menus().addItem({"Track", "Plug-ins"}, "Channel EQ");
    logic.menus().addItem({"Track", "Plug-ins"}, "Compressor");
    logic.menus().deferItems({"Track", "Plug-ins"});
    logic.menus().addItem({"Track", "Plug-ins"}, "Limiter");  // waits with the others
    logic.install();

    std::vector<std::string> heard;
    auto observer = ax.makeObserver(logic.pid(), [&](const AXElement& e, const std::string& notification) {
        heard.push_back(notification + ":" + text(e, "AXRole"));
    });
    ASSERT_TRUE(observer);
    const auto app = ax.application(logic.pid());
    ASSERT_EQ((*observer)->add(app, "AXMenuOpened"), AXError::success);
    ASSERT_EQ((*observer)->add(app, "AXMenuClosed"), AXError::success);

    const auto holder = walk({"Track", "Plug-ins"});
    ASSERT_TRUE(holder);
    EXPECT_TRUE(menuItems(holder).empty());
    EXPECT_EQ(holder.performAction("AXPress"), AXError::success);
    EXPECT_EQ(titles(menuItems(holder)), (std::vector<std::string>{"Channel EQ", "Compressor", "Limiter"}));
    ax.runLoopSlice(0s);
    EXPECT_EQ(heard, (std::vector<std::string>{"AXMenuOpened:AXMenu"}));

    const auto compressor = menuItems(holder).at(1);
    EXPECT_EQ(holder.performAction("AXCancel"), AXError::success);
    EXPECT_TRUE(menuItems(holder).empty());
    ax.runLoopSlice(0s);
    EXPECT_EQ(heard.back(), "AXMenuClosed:AXMenu");
    // The scenario still reaches held items; reopening shows the same elements.
    EXPECT_TRUE(logic.menus().item({"Track", "Plug-ins", "Compressor"}));
    holder.performAction("AXPress");
    EXPECT_EQ(menuItems(holder).at(1), compressor);
}

// --- String tables ----------------------------------------------------------------

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A dictionary of strings from an XML property list; none when it is not one.
std::optional<std::map<std::string, std::string>> stringsOf(plist_t dict) {
    if (!dict || plist_get_node_type(dict) != PLIST_DICT) return std::nullopt;
    std::map<std::string, std::string> out;
    Plist::forEachMember(dict, [&](const std::string& key, plist_t value) {
        if (auto text = Plist::string(value)) out.emplace(key, std::move(*text));
        return true;
    });
    return out;
}

TEST(SimulatedLogicTitles, StringTablesCarryTheTitlesTheMenusShow) {
    test::TempDir dir;
    const auto bundle = dir / "Logic Pro.app";
    ASSERT_TRUE(simlogic::writeBundle(bundle, {.version = "11.2", .languages = {"de"}}));
    ASSERT_TRUE(simlogic::writeBundle(dir / "Xml.app", {.languages = {"de"}, .format = simlogic::StringsFormat::xml}));
    ASSERT_TRUE(simlogic::writeAppKitTable(dir / "Document.loctable"));

    const auto info = Plist::parse(slurp(bundle / "Contents" / "Info.plist"));
    auto infoStrings = stringsOf(info.get());
    ASSERT_TRUE(infoStrings);
    EXPECT_EQ(infoStrings->at("CFBundleShortVersionString"), "11.2");
    EXPECT_EQ(infoStrings->at("CFBundleIdentifier"), "com.apple.logic10");

    // Logic's own titles in the strings file, keyed by the English title.
    const auto strings = slurp(bundle / "Contents" / "Resources" / "de.lproj" / "Localizable.strings");
    EXPECT_NE(strings.find("\"Edit\" = \"Bearbeiten\";"), std::string::npos);
    EXPECT_NE(strings.find("\"Toggle Hide View\" = \"Ausblenden-Ansicht ein/aus\";"), std::string::npos);
    EXPECT_EQ(strings.find("Nicht sichern"), std::string::npos);  // AppKit's, not Logic's
    const auto xml = Plist::parse(slurp(dir / "Xml.app" / "Contents" / "Resources" / "de.lproj" / "Localizable.strings"));
    auto xmlStrings = stringsOf(xml.get());
    ASSERT_TRUE(xmlStrings);
    EXPECT_EQ(xmlStrings->at("Edit"), "Bearbeiten");

    // AppKit's table: opaque keys, English and German under each.
    const auto table = Plist::parse(slurp(dir / "Document.loctable"));
    ASSERT_TRUE(table);
    auto english = stringsOf(plist_dict_get_item(table.get(), "en"));
    auto german = stringsOf(plist_dict_get_item(table.get(), "de"));
    ASSERT_TRUE(english && german);
    EXPECT_EQ(english->at("dontSave"), "Don\u2019t Save");
    EXPECT_EQ(german->at("dontSave"), "Nicht sichern");
    EXPECT_EQ(german->at("saveAs"), simlogic::translatedTitle("Save As\u2026", "de"));
    EXPECT_FALSE(english->contains("versionsBrowser"));

    // Every translated title sits in exactly one of the two tables.
    for (const auto& t : simlogic::titleTranslations()) {
        const bool inLogic = xmlStrings->contains(std::string(t.english));
        const bool inAppKit = !t.appKitKey.empty() && german->contains(std::string(t.appKitKey));
        EXPECT_NE(inLogic, inAppKit) << t.english;
    }
}

}  // namespace
}  // namespace tavrel::platform
