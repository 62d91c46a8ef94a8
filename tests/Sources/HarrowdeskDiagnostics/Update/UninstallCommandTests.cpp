#include "Sources/HarrowdeskDiagnostics/Update/UninstallCommand.h"

#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tavrel::app {
namespace {

namespace fs = std::filesystem;

class UninstallCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.path() / "opt/Tavrel/bin");
        fs::create_directories(dir.path() / "tmp");
        // A stand-in for the uninstaller.
        installed = dir.path() / "opt/Tavrel/bin/uninstall-tavrel";
        ASSERT_TRUE(Files::writeAtomically(installed, "#!/bin/sh\nexit 0\n"));
        fs::permissions(installed, fs::perms::owner_all);
    }
    UninstallCommands::Starter recorder(bool succeeds = true) {
        return [this, succeeds](const fs::path& program) {
            started.push_back(program);
            return succeeds;
        };
    }

    test::TempDir dir;
    fs::path installed;
    std::vector<fs::path> started;
};

TEST_F(UninstallCommandTest, TheItemShowsOnlyWithTheUninstallerOutsideProTools) {
    EXPECT_EQ(UninstallCommands::uninstallerIn(dir.path() / "opt/Tavrel/bin"), installed);
    EXPECT_EQ(UninstallCommands::uninstallerIn(dir.path() / "tmp"), std::nullopt);
    for (auto edition : {Edition::Case::full, Edition::Case::stemExporter, Edition::Case::proTools})
        for (bool present : {true, false}) {
            QMenu menu;
            UninstallCommands::addTo(menu, edition, present ? std::optional(installed) : std::nullopt);
            const bool shown = present && edition != Edition::Case::proTools;
            ASSERT_EQ(menu.actions().size(), shown ? 2 : 0);
            if (shown) {
                EXPECT_EQ(menu.actions()[0]->text(), "Uninstall Tavrel\u2026");
                EXPECT_TRUE(menu.actions()[1]->isSeparator());
            }
        }
}

TEST_F(UninstallCommandTest, EachRunStartsAFreshPrivateCopy) {
    // Someone else's program waiting under the name a fixed copy would take.
    ASSERT_TRUE(Files::writeAtomically(dir.path() / "tmp/uninstall-tavrel", "planted"));
    const auto first = UninstallCommands::openUninstaller(installed, dir.path() / "tmp", recorder());
    const auto second = UninstallCommands::openUninstaller(installed, dir.path() / "tmp", recorder());
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(started, (std::vector<fs::path>{*first, *second}));
    for (const auto& copy : {*first, *second}) {
        EXPECT_EQ(copy.parent_path().parent_path(), dir.path() / "tmp");
        EXPECT_NE(copy, dir.path() / "tmp/uninstall-tavrel");
        struct stat folder {};
        ASSERT_EQ(::lstat(copy.parent_path().c_str(), &folder), 0);
        EXPECT_TRUE(S_ISDIR(folder.st_mode));
        EXPECT_EQ(folder.st_mode & 0777, 0700u);
        EXPECT_EQ(folder.st_uid, ::getuid());
        EXPECT_EQ(Files::read(copy, 100), Files::read(installed, 100));
        EXPECT_EQ(fs::status(copy).permissions(), fs::perms::owner_all);
    }
}

TEST_F(UninstallCommandTest, FallsBackToTheInstalledUninstaller) {
    // A temporary folder that cannot hold a folder: the installed one starts.
    ASSERT_TRUE(Files::writeAtomically(dir.path() / "file", "x"));
    EXPECT_EQ(UninstallCommands::openUninstaller(installed, dir.path() / "file", recorder()), installed);
    EXPECT_EQ(started, std::vector<fs::path>{installed});
    // Nothing to start without an uninstaller.
    started.clear();
    EXPECT_EQ(UninstallCommands::openUninstaller(std::nullopt, dir.path() / "tmp", recorder()), std::nullopt);
    EXPECT_TRUE(started.empty());
    // The copy would not start: its folder goes, and the installed one is tried.
    EXPECT_EQ(UninstallCommands::openUninstaller(installed, dir.path() / "tmp", recorder(false)), std::nullopt);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_FALSE(fs::exists(started[0].parent_path()));
    EXPECT_EQ(started[1], installed);
}

TEST_F(UninstallCommandTest, TheStandInStartsDetached) {
    EXPECT_TRUE(UninstallCommands::detachedStarter()(installed));
    EXPECT_FALSE(UninstallCommands::detachedStarter()(dir.path() / "missing"));
}

}  // namespace
}  // namespace tavrel::app
