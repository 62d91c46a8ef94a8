// The library's folder tree, built from project paths and roots alone.

#include "QVXCore/Projects/LibraryFolders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A summary of the project at `path`, named after its file as the library
// names it.
ProjectSummary project(const std::string& path) {
    const fs::path url(path);
    return ProjectSummary(url, url.stem().string(), {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                          std::nullopt, std::nullopt, DAWKind::logic);
}

std::vector<ProjectSummary> projects(const std::vector<std::string>& paths) {
    std::vector<ProjectSummary> list;
    for (const auto& path : paths) list.push_back(project(path));
    return list;
}

LibraryFolder root(const std::string& path, const std::string& name, int count, bool hasChildren) {
    return {path, name, 0, count, true, hasChildren};
}
LibraryFolder folder(const std::string& path, const std::string& name, int depth, int count, bool hasChildren) {
    return {path, name, depth, count, false, hasChildren};
}

TEST(LibraryFoldersTest, RowsFollowTheProjectsUnderEachRoot) {
    const struct {
        const char* what;
        std::vector<std::string> projects;
        std::vector<fs::path> roots;
        std::vector<LibraryFolder> rows;
    } cases[] = {
        {"no roots", {"/M/A.logicx"}, {}, {}},
        {"a root without projects", {"/Other/A.logicx"}, {"/M"}, {root("/M", "M", 0, false)}},
        {"a project folder is left out",
         {"/M/Logic/A/A.logicx", "/M/Logic/B.logicx"},
         {"/M"},
         {root("/M", "M", 2, true), folder("/M/Logic", "Logic", 1, 2, false)}},
        {"a folder of two projects is kept",
         {"/M/A/A.logicx", "/M/A/B.logicx"},
         {"/M"},
         {root("/M", "M", 2, true), folder("/M/A", "A", 1, 2, false)}},
        {"a folder of one project of another name is kept",
         {"/M/A/B.logicx"},
         {"/M"},
         {root("/M", "M", 1, true), folder("/M/A", "A", 1, 1, false)}},
        {"a root with a trailing slash",
         {"/M/Logic/A/A.logicx", "/M/Logic/B.logicx"},
         {"/M/"},
         {root("/M", "M", 2, true), folder("/M/Logic", "Logic", 1, 2, false)}},
        {"nested roots count a project for the first only",
         {"/M/Logic/A.als", "/M/Logic/B.als"},
         {"/M", "/M/Logic"},
         {root("/M", "M", 2, true), folder("/M/Logic", "Logic", 1, 2, false), root("/M/Logic", "Logic", 0, false)}},
        {"the root itself as a project",
         {"/M/Song.logicx"},
         {"/M/Song.logicx"},
         {root("/M/Song.logicx", "Song.logicx", 1, false)}},
        {"deeper folders count every project below them",
         {"/M/2024/Mixes/One.als", "/M/2024/Mixes/Two.als", "/M/2024/Three.als", "/M/Elsewhere.als"},
         {"/M"},
         {root("/M", "M", 4, true), folder("/M/2024", "2024", 1, 3, true),
          folder("/M/2024/Mixes", "Mixes", 2, 2, false)}},
        {"paths are standardised",
         {"/M/Drafts/../Logic/./A.logicx", "/M//Logic/B.logicx"},
         {"/M/Songs/.."},
         {root("/M", "..", 2, true), folder("/M/Logic", "Logic", 1, 2, false)}},
    };
    for (const auto& c : cases)
        EXPECT_THAT(LibraryFolders::scan(projects(c.projects), c.roots), ElementsAreArray(c.rows)) << c.what;
}

TEST(LibraryFoldersTest, FoldersAreInTheFileBrowsersOrder) {
    const auto rows = LibraryFolders::scan(
        projects({"/M/Take 10/x.als", "/M/Take 2/x.als", "/M/banana/x.als", "/M/Apple/x.als", "/M/Take 2/y.als"}),
        {"/M"});
    std::vector<std::string> paths;
    for (const auto& row : rows) paths.push_back(row.path);
    EXPECT_THAT(paths, ElementsAreArray({"/M", "/M/Apple", "/M/banana", "/M/Take 2", "/M/Take 10"}));
}

TEST(LibraryFoldersTest, ALeftOutProjectFolderMarksNoParentAsHavingChildren) {
    // The project folders Logic/Song and Logic/Old/Song are no rows; Old is
    // (two projects), so Logic has children through it and Old has none.
    const auto rows = LibraryFolders::scan(
        projects({"/M/Logic/Song/Song.logicx", "/M/Logic/Old/Song/Song.logicx", "/M/Logic/Old/Other.logicx"}), {"/M"});
    EXPECT_THAT(rows, ElementsAreArray({root("/M", "M", 3, true), folder("/M/Logic", "Logic", 1, 3, true),
                                        folder("/M/Logic/Old", "Old", 2, 2, false)}));
    EXPECT_THAT(LibraryFolders::scan({}, {}), IsEmpty());
}

}  // namespace
}  // namespace tavrel::test
