#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace tavrel {
namespace {

namespace fs = std::filesystem;

// Points HOME at a fresh folder and sets or clears the XDG variables for one
// test, restoring the previous environment afterwards.
class PlacesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "TMPDIR"}) {
            const char* value = std::getenv(name);
            saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(name);
        }
        setenv("HOME", home().c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    fs::path home() const { return dir_ / "home"; }
    void writeUserDirs(const std::string& text, const fs::path& configFolder) {
        ASSERT_TRUE(Files::writeAtomically(configFolder / "user-dirs.dirs", text));
    }

    test::TempDir dir_;
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(PlacesTest, DefaultsFollowHomeWithoutXdgVariables) {
    EXPECT_EQ(Places::home(), home());
    EXPECT_EQ(Places::projectSupport(), home() / ".local/share/Harrowdesk");
    EXPECT_EQ(Places::productSupport(), home() / ".local/share/Tavrel");
    EXPECT_EQ(Places::productCaches(), home() / ".cache/Tavrel");
    EXPECT_EQ(Places::settingsFolder(), home() / ".config/Tavrel");
    EXPECT_EQ(Places::temporaryFolder(), fs::path("/tmp"));
    EXPECT_EQ(Places::music(), home() / "Music");
    EXPECT_EQ(Places::documents(), home() / "Documents");
    EXPECT_EQ(Places::desktop(), home() / "Desktop");
    EXPECT_EQ(Places::downloads(), home() / "Downloads");
    EXPECT_EQ(Places::inHome("Library/Preferences/Ableton"), home() / "Library/Preferences/Ableton");
}

TEST_F(PlacesTest, ASandboxForTheDAWsMovesOnlyTheirHomeRelativeFolders) {
    Places::setDAWHome(fs::path("/sandbox/Home"));
    EXPECT_EQ(Places::inHome("Library/Preferences/Ableton"), fs::path("/sandbox/Home/Library/Preferences/Ableton"));
    EXPECT_EQ(Places::inHome("/Music/Ableton"), fs::path("/sandbox/Home/Music/Ableton"));
    EXPECT_EQ(Places::home(), home());
    EXPECT_EQ(Places::productSupport(), home() / ".local/share/Tavrel");
    EXPECT_EQ(Places::music(), home() / "Music");
    Places::setDAWHome(std::nullopt);
    EXPECT_EQ(Places::inHome("Library/Preferences/Ableton"), home() / "Library/Preferences/Ableton");
}

TEST_F(PlacesTest, AbsoluteXdgVariablesWinAndOthersAreIgnored) {
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    setenv("XDG_CACHE_HOME", "relative/cache", 1);  // relative: ignored
    setenv("XDG_CONFIG_HOME", "", 1);               // empty: ignored
    setenv("TMPDIR", "/var/tmp", 1);
    EXPECT_EQ(Places::projectSupport(), fs::path("/srv/data/Harrowdesk"));
    EXPECT_EQ(Places::productSupport(), fs::path("/srv/data/Tavrel"));
    EXPECT_EQ(Places::productCaches(), home() / ".cache/Tavrel");
    EXPECT_EQ(Places::settingsFolder(), home() / ".config/Tavrel");
    EXPECT_EQ(Places::temporaryFolder(), fs::path("/var/tmp"));
}

TEST_F(PlacesTest, UserDirsFileNamesTheUserFolders) {
    const fs::path config = dir_ / "config";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    writeUserDirs(
        "# This file is written by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
        "XDG_DOWNLOAD_DIR=\"/mnt/big/Downloads\"\n"
        "XDG_MUSIC_DIR=\"$HOME/Audio \\\"Work\\\"\"\n"
        "XDG_DOCUMENTS_DIR=\"Docs\"\n",  // neither $HOME/ nor absolute: ignored
        config);
    EXPECT_EQ(Places::desktop(), home() / "Schreibtisch");
    EXPECT_EQ(Places::downloads(), fs::path("/mnt/big/Downloads"));
    EXPECT_EQ(Places::music(), home() / "Audio \"Work\"");
    EXPECT_EQ(Places::documents(), home() / "Documents");
}

TEST_F(PlacesTest, UserDirsFileIsReadFromTheDefaultConfigFolder) {
    writeUserDirs("XDG_MUSIC_DIR=\"$HOME/Musik\"\n", home() / ".config");
    EXPECT_EQ(Places::music(), home() / "Musik");
    EXPECT_EQ(Places::documents(), home() / "Documents");
}

}  // namespace
}  // namespace tavrel
