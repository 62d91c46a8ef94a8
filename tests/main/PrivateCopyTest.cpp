#include "main/PrivateCopy.h"

#include "Fixture.h"

#include <functional>

#include <unistd.h>

namespace tavrel::uninstaller::test {
namespace {

struct PrivateCopyTest : HomeFixture {
    // A copy as the application makes it: 0700 folder, the program alone.
    fs::path copyIn(const std::string& folderName) {
        const fs::path folder = root / folderName;
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
        write(folder / "uninstall-tavrel", "program");
        fs::permissions(folder / "uninstall-tavrel", fs::perms::owner_all, fs::perm_options::replace);
        return folder / "uninstall-tavrel";
    }
};

TEST_F(PrivateCopyTest, FolderNamesAreTheApplicationsOnly) {
    for (const char* name : {"tavrel-uninstall-Ab12yZ", "tavrel-uninstall-000000"})
        EXPECT_TRUE(PrivateCopy::isFolderName(name)) << name;
    for (const char* name : {"tavrel-uninstall-Ab12y", "tavrel-uninstall-Ab12yZ7", "tavrel-uninstall-Ab.2yZ",
                             "tavrel-uninstall-", "Tavrel-uninstall-Ab12yZ", "x-tavrel-uninstall-Ab12yZ", "tmp", ""})
        EXPECT_FALSE(PrivateCopy::isFolderName(name)) << name;
}

TEST_F(PrivateCopyTest, OnlyThePrivateCopyAndItsFolderAreRemoved) {
    struct Case {
        const char* what;
        std::function<fs::path(PrivateCopyTest&)> make;  // gives the program path
        bool removed;
    };
    const Case cases[] = {
        {"the copy", [](PrivateCopyTest& t) { return t.copyIn("tavrel-uninstall-aB3dE6"); }, true},
        {"another folder name", [](PrivateCopyTest& t) { return t.copyIn("tavrel-uninstall-aB3dE"); }, false},
        {"a plain folder", [](PrivateCopyTest& t) { return t.copyIn("bin"); }, false},
        {"a folder others may enter",
         [](PrivateCopyTest& t) {
             const fs::path program = t.copyIn("tavrel-uninstall-aB3dE6");
             fs::permissions(program.parent_path(),
                             fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                             fs::perm_options::replace);
             return program;
         },
         false},
        {"a folder holding something else too",
         [](PrivateCopyTest& t) {
             const fs::path program = t.copyIn("tavrel-uninstall-aB3dE6");
             write(program.parent_path() / "notes.txt");
             return program;
         },
         false},
        {"a program of another name",
         [](PrivateCopyTest& t) {
             const fs::path program = t.copyIn("tavrel-uninstall-aB3dE6");
             fs::rename(program, program.parent_path() / "tavrel");
             return program.parent_path() / "tavrel";
         },
         false},
        {"the copy as a link",
         [](PrivateCopyTest& t) {
             const fs::path program = t.copyIn("tavrel-uninstall-aB3dE6");
             write(t.root / "elsewhere/uninstall-tavrel", "real");
             fs::remove(program);
             fs::create_symlink(t.root / "elsewhere/uninstall-tavrel", program);
             return program;
         },
         false},
        {"the folder as a link",
         [](PrivateCopyTest& t) {
             const fs::path program = t.copyIn("held");
             fs::create_directory_symlink(t.root / "held", t.root / "tavrel-uninstall-aB3dE6");
             return t.root / "tavrel-uninstall-aB3dE6/uninstall-tavrel";
         },
         false},
        {"a relative path",
         [](PrivateCopyTest& t) {
             t.copyIn("tavrel-uninstall-aB3dE6");
             return fs::path("tavrel-uninstall-aB3dE6/uninstall-tavrel");
         },
         false},
        {"a folder of another user",
         [](PrivateCopyTest& t) {
             const fs::path program = t.copyIn("tavrel-uninstall-aB3dE6");
             // Only root can give a folder away; elsewhere the case is the copy's.
             if (::geteuid() == 0 && ::chown(program.parent_path().c_str(), 65534, 65534) != 0) ADD_FAILURE();
             return program;
         },
         ::geteuid() != 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root);
        fs::create_directories(root);
        const fs::path program = c.make(*this);
        const fs::path folder = program.is_absolute() ? program.parent_path() : root / program.parent_path();
        const bool relative = !program.is_absolute();
        if (relative) fs::current_path(root);
        EXPECT_EQ(PrivateCopy::isPrivateCopy(program), c.removed);
        EXPECT_EQ(PrivateCopy::removeIfPrivateCopy(program), c.removed);
        EXPECT_EQ(fs::exists(fs::symlink_status(folder)), !c.removed);
        if (!c.removed) {
            EXPECT_TRUE(fs::exists(fs::symlink_status(folder / program.filename())));
        }
        if (relative) fs::current_path(fs::path(std::getenv("HOME")));
    }
}

}  // namespace
}  // namespace tavrel::uninstaller::test
