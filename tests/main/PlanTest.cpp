#include "main/Plan.h"

#include "Fixture.h"

#include <algorithm>

#include <unistd.h>

namespace tavrel::uninstaller::test {
namespace {

using Paths = std::vector<fs::path>;

struct PlanTest : HomeFixture {
    fs::path opt() const { return root / "opt"; }
    fs::path home() const { return folders.home; }
    Plan make(bool everything = false, bool ask = true) { return Plan::make(folders, opt(), everything, ask); }
};

TEST_F(PlanTest, EmptyHomeGivesThreeEmptyLists) {
    const Plan plan = make(true);
    EXPECT_TRUE(plan.apps.empty());
    EXPECT_TRUE(plan.leftovers.empty());
    EXPECT_TRUE(plan.settings.empty());
}

TEST_F(PlanTest, CopyInOptAndInEntrySpeltWithDotsIsListedOnce) {
    install(opt() / "Tavrel");
    entry(folders.dataHome / "applications" / (std::string(bundleID) + ".desktop"),
          opt() / "Tavrel/share/../bin/tavrel");
    entry(root / "share/applications" / (std::string(bundleID) + ".desktop"), opt() / "./Tavrel/bin/tavrel");
    EXPECT_EQ(make().apps, Paths{opt() / "Tavrel"});
}

TEST_F(PlanTest, CopiesOutsideTheApplicationFoldersOrNotOursAreLeftOut) {
    struct Case {
        const char* name;
        fs::path folder;
        std::string identifier;
        bool linkedManifest;
    };
    const std::vector<Case> cases{
        {"downloads", home() / "Downloads/Tavrel", bundleID, false},
        {"trash", folders.dataHome / "Trash/files/Tavrel", bundleID, false},
        {"sibling of opt", root / "opt-old/Tavrel", bundleID, false},
        {"other identifier", home() / "Applications/Tavrel", "com.oskiva.other", false},
        {"linked install.json", home() / "Applications/Oskiva/Tavrel", bundleID, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        SetUp();
        install(c.folder, c.identifier);
        if (c.linkedManifest) {
            install(root / "elsewhere");
            fs::remove(c.folder / "install.json");
            fs::create_symlink(root / "elsewhere/install.json", c.folder / "install.json");
        }
        entry(folders.dataHome / "applications" / (std::string(bundleID) + ".desktop"), c.folder / "bin/tavrel");
        EXPECT_TRUE(make().apps.empty());
    }
}

TEST_F(PlanTest, CopyElsewhereInAnApplicationsFolderIsFoundOnlyThroughItsEntry) {
    install(home() / "Applications/Tools/Tavrel");
    entry(folders.dataHome / "applications" / (std::string(bundleID) + ".desktop"),
          home() / "Applications/Tools/Tavrel/bin/tavrel");
    EXPECT_TRUE(make(false, false).apps.empty());
    EXPECT_EQ(make().apps, Paths{home() / "Applications/Tools/Tavrel"});
}

TEST_F(PlanTest, ScriptFolderGoesWholeOnlyWithItsManifest) {
    const fs::path scripts = home() / "Music/Ableton/User Library/Remote Scripts";
    write(scripts / "Tavrel/__init__.py");
    write(scripts / ".tavrel-script-ab12/x.py");
    EXPECT_TRUE(make().leftovers.empty());
    write(scripts / "Tavrel/tavrel-manifest.json", "{\"version\":3}");
    EXPECT_EQ(make().leftovers, (Paths{scripts / "Tavrel", scripts / ".tavrel-script-ab12"}));
}

TEST_F(PlanTest, SettingsOnlyWithEverythingAndInsideFoldersBeforeTheirParents) {
    const fs::path support = home() / "Library/Application Support";
    write(folders.dataHome / "Tavrel/hub/state.json");
    write(support / "Tavrel/bridge/port");
    write(folders.configHome / "Tavrel/settings.json", "{}");
    write(folders.cacheHome / "Tavrel/pictures/a.png");

    const Paths leftovers{folders.cacheHome / "Tavrel", folders.dataHome / "Tavrel/hub", support / "Tavrel/bridge"};
    Plan plain = make(false);
    EXPECT_EQ(plain.leftovers, leftovers);
    EXPECT_TRUE(plain.settings.empty());

    Plan full = make(true);
    EXPECT_EQ(full.settings, (Paths{folders.dataHome / "Tavrel", folders.configHome / "Tavrel", support / "Tavrel"}));
    const auto all = full.all();
    auto at = [&](const fs::path& p) { return std::ranges::find(all, p) - all.begin(); };
    EXPECT_LT(at(folders.dataHome / "Tavrel/hub"), at(folders.dataHome / "Tavrel"));
    EXPECT_LT(at(support / "Tavrel/bridge"), at(support / "Tavrel"));
}

TEST_F(PlanTest, LinkedDataFolderDropsTheHubInsideIt) {
    write(root / "elsewhere/hub/state.json");
    fs::create_directories(folders.dataHome);
    fs::create_symlink(root / "elsewhere", folders.dataHome / "Tavrel");
    EXPECT_TRUE(make().leftovers.empty());
    // The link itself is a settings item, moved as the link.
    EXPECT_EQ(make(true).settings, Paths{folders.dataHome / "Tavrel"});
}

TEST_F(PlanTest, DesktopAndAutostartEntriesOfOurs) {
    install(opt() / "Tavrel");
    const std::string name = std::string(bundleID) + ".desktop";
    entry(folders.dataHome / "applications" / name, opt() / "Tavrel/bin/tavrel");
    entry(folders.configHome / "autostart/tavrel-at-login.desktop", opt() / "Tavrel/bin/tavrel");
    entry(folders.configHome / "autostart/other.desktop", "/usr/bin/other");
    EXPECT_EQ(make().leftovers,
              (Paths{folders.dataHome / "applications" / name, folders.configHome / "autostart/tavrel-at-login.desktop"}));
}

}  // namespace
}  // namespace tavrel::uninstaller::test

namespace tavrel::uninstaller::test {
namespace {

TEST(ExecProgramTest, ReadsTheProgramOfTheDesktopEntryGroupOnly) {
    struct Case {
        const char* text;
        std::optional<fs::path> program;
    };
    const Case cases[] = {
        {"[Desktop Entry]\nExec=/opt/Tavrel/bin/tavrel %U\n", "/opt/Tavrel/bin/tavrel"},
        {"[Desktop Entry]\r\nExec = /opt/Tavrel/bin/tavrel\r\n", "/opt/Tavrel/bin/tavrel"},
        {"[Desktop Entry]\nExec=\"/opt/My \\\"Apps\\\"/Tavrel/bin/tavrel\" --x\n", "/opt/My \"Apps\"/Tavrel/bin/tavrel"},
        {"[Desktop Entry]\nExec=/opt/a/../Tavrel/./bin/tavrel\n", "/opt/Tavrel/bin/tavrel"},
        {"[Desktop Entry]\nExecFlags=/opt/x\nExec=/opt/Tavrel/bin/tavrel\n", "/opt/Tavrel/bin/tavrel"},
        {"[Desktop Action quit]\nExec=/opt/Tavrel/bin/tavrel\n", std::nullopt},
        {"Exec=/opt/Tavrel/bin/tavrel\n", std::nullopt},
        {"[Desktop Entry]\nExec=tavrel %U\n", std::nullopt},
        {"[Desktop Entry]\nExec=\"/opt/Tavrel/bin/tavrel\n", std::nullopt},
        {"[Desktop Entry]\nExec=\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(execProgram(c.text), c.program);
    }
}

TEST(InstallJsonTest, NamesOurIdentifierOnlyAsAnObjectsIdentifier) {
    const std::string ours = bundleID;
    EXPECT_TRUE(namesOurIdentifier("{\"identifier\":\"" + ours + "\",\"version\":\"1\"}"));
    for (const std::string& text : {"[\"" + ours + "\"]", "{\"id\":\"" + ours + "\"}", "{\"identifier\":\"" + ours + "x\"}",
                                   "{\"identifier\":\"" + ours + "\"", std::string()}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(namesOurIdentifier(text));
    }
}

}  // namespace
}  // namespace tavrel::uninstaller::test
