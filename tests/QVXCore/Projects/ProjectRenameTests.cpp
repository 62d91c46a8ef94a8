// Renaming a project in its folder: the typed name, the new path, the
// sentences, and the moves themselves — never over another item, a change
// of case through a hidden name, and a failed second step put right.

#include "QVXCore/Projects/ProjectRename.h"

#include "TestSupport/TestSupport.h"

#include "QVXCore/Support/Files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using Problem = ProjectRename::Problem;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

ino_t inode(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class ProjectRenameTest : public ::testing::Test {
protected:
    void TearDown() override { ProjectRename::setBeforeMoveForTests({}); }

    // A bundle with one file inside, so that its content can be followed.
    fs::path project(const std::string& name) {
        const auto path = dir / name;
        (void)Files::writeAtomically(path / "Alternatives" / "000" / "ProjectData", name);
        return path;
    }

    TempDir dir;
};

TEST_F(ProjectRenameTest, TypedNamesAreTrimmedAndChecked) {
    const struct {
        std::string typed;
        std::expected<std::string, Problem> result;
    } cases[] = {
        {"  Night Drive \n", "Night Drive"},
        {"\tMix v1.2", "Mix v1.2"},
        {"   ", std::unexpected(Problem::empty())},
        {"\n", std::unexpected(Problem::empty())},
        {"", std::unexpected(Problem::empty())},
        {" .hidden", std::unexpected(Problem::badCharacter())},
        {"AC/DC", std::unexpected(Problem::badCharacter())},
        {"Take 2: Final", std::unexpected(Problem::badCharacter())},
    };
    for (const auto& c : cases) EXPECT_EQ(ProjectRename::validName(c.typed), c.result) << c.typed;
}

TEST_F(ProjectRenameTest, TargetsKeepTheFolderTheExtensionAndTheFolderMark) {
    const struct {
        fs::path project;
        std::string name;
        fs::path target;
    } cases[] = {
        {"/music/Song.logicx", "New", "/music/New.logicx"},
        {"/music/Song.logicx/", "New", "/music/New.logicx/"},
        {"/music/Song", "New", "/music/New"},
        {"/music/Set.als", "Mix v1.3", "/music/Mix v1.3.als"},
        {"Song.logicx", "New", "New.logicx"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProjectRename::target(c.project, c.name), c.target) << c.project;
}

TEST_F(ProjectRenameTest, EveryProblemHasItsSentence) {
    const std::pair<Problem, std::string> cases[] = {
        {Problem::taken("Other.logicx"), "\"Other.logicx\" is already in that folder."},
        {Problem::open("Pro Tools"), "It's open in Pro Tools. Close it there first, then rename it."},
        {Problem::failed("It could not be renamed: Disk full"), "It could not be renamed: Disk full"},
        {Problem::empty(), "A name is needed."},
        {Problem::badCharacter(), "A name can't hold \"/\" or \":\" or start with a dot."},
    };
    for (const auto& [problem, sentence] : cases) EXPECT_EQ(ProjectRename::problem(problem), sentence);
}

TEST_F(ProjectRenameTest, ABundleTakesItsNewNameWithItsContent) {
    const auto song = project("Song.logicx");
    const auto renamed = ProjectRename::rename(song, " Night Drive v1.2 ");
    ASSERT_TRUE(renamed.has_value()) << ProjectRename::problem(renamed.error());
    EXPECT_EQ(*renamed, dir / "Night Drive v1.2.logicx");
    EXPECT_EQ(Files::read(*renamed / "Alternatives" / "000" / "ProjectData"), "Song.logicx");
    EXPECT_THAT(namesIn(dir.path()), ElementsAre("Night Drive v1.2.logicx"));

    // A folder path stays one; the same name again moves nothing.
    const auto folder = fs::path(renamed->string() + "/");
    EXPECT_EQ(ProjectRename::rename(folder, "Song"), dir / "Song.logicx/");
    const auto before = inode(song);
    int moves = 0;
    ProjectRename::setBeforeMoveForTests([&](const fs::path&, const fs::path&) { ++moves; });
    EXPECT_EQ(ProjectRename::rename(song, "Song"), song);
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(inode(song), before);

    // Name problems come back unchanged, before anything moves.
    EXPECT_EQ(ProjectRename::rename(song, "a/b"), std::unexpected(Problem::badCharacter()));
    EXPECT_EQ(ProjectRename::rename(song, " "), std::unexpected(Problem::empty()));
    EXPECT_EQ(moves, 0);
}

TEST_F(ProjectRenameTest, NothingIsEverReplaced) {
    const auto song = project("Song.logicx");
    const auto other = project("Other.logicx");
    (void)Files::writeAtomically(dir / "Notes.logicx", "notes");
    fs::create_directory(dir / "Empty.logicx");  // a plain rename(2) would replace an empty folder
    fs::create_symlink(dir / "nowhere", dir / "Link.logicx");

    for (const std::string name : {"Other", "Notes", "Empty", "Link"}) {
        EXPECT_EQ(ProjectRename::rename(song, name), std::unexpected(Problem::taken(name + ".logicx"))) << name;
    }
    EXPECT_EQ(Files::read(other / "Alternatives" / "000" / "ProjectData"), "Other.logicx");
    EXPECT_EQ(Files::read(dir / "Notes.logicx"), "notes");
    EXPECT_TRUE(fs::is_directory(dir / "Empty.logicx"));
    EXPECT_TRUE(fs::is_symlink(dir / "Link.logicx"));
    EXPECT_EQ(Files::read(song / "Alternatives" / "000" / "ProjectData"), "Song.logicx");

    // Something that appears after the check is not replaced either: the
    // check and the move are one step.
    ProjectRename::setBeforeMoveForTests([&](const fs::path&, const fs::path& to) {
        if (!fs::exists(to)) fs::create_directory(to);
    });
    EXPECT_EQ(ProjectRename::rename(song, "Late"), std::unexpected(Problem::taken("Late.logicx")));
    EXPECT_TRUE(fs::is_empty(dir / "Late.logicx"));
    EXPECT_EQ(Files::read(song / "Alternatives" / "000" / "ProjectData"), "Song.logicx");
}

TEST_F(ProjectRenameTest, ACaseOnlyRenamePassesThroughAHiddenName) {
    const auto song = project("Song.logicx");
    std::vector<std::pair<fs::path, fs::path>> moves;
    ProjectRename::setBeforeMoveForTests([&](const fs::path& from, const fs::path& to) { moves.emplace_back(from, to); });

    EXPECT_EQ(ProjectRename::rename(song, "SONG"), dir / "SONG.logicx");
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].first, song);
    EXPECT_EQ(moves[0].second.parent_path(), dir.path());
    EXPECT_THAT(moves[0].second.filename().string(),
                MatchesRegex("\\.tavrel-rename-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));
    EXPECT_EQ(moves[1], std::pair(moves[0].second, dir / "SONG.logicx"));
    EXPECT_THAT(namesIn(dir.path()), ElementsAre("SONG.logicx"));
    EXPECT_EQ(Files::read(dir / "SONG.logicx" / "Alternatives" / "000" / "ProjectData"), "Song.logicx");

    // Where case counts, another item of that spelling is a clash found
    // before anything moves.
    project("song.logicx");
    moves.clear();
    EXPECT_EQ(ProjectRename::rename(dir / "SONG.logicx", "song"), std::unexpected(Problem::taken("song.logicx")));
    EXPECT_TRUE(moves.empty());
}

TEST_F(ProjectRenameTest, AFailedSecondStepIsPutBackOrSaysWhereTheProjectIs) {
    const auto song = project("Song.logicx");
    // Another program takes the new spelling while the project is hidden.
    ProjectRename::setBeforeMoveForTests([&](const fs::path& from, const fs::path&) {
        if (from.filename().string().starts_with(".tavrel-rename-") && !fs::exists(dir / "song.logicx"))
            (void)Files::writeAtomically(dir / "song.logicx", "intruder");
    });
    EXPECT_EQ(ProjectRename::rename(song, "song"), std::unexpected(Problem::taken("song.logicx")));
    EXPECT_THAT(namesIn(dir.path()), ElementsAre("Song.logicx", "song.logicx"));
    EXPECT_EQ(Files::read(dir / "song.logicx"), "intruder");
    fs::remove(dir / "song.logicx");

    // It also takes the old one: the project cannot go back, and the
    // sentence names where it is.
    ProjectRename::setBeforeMoveForTests([&](const fs::path& from, const fs::path&) {
        if (!from.filename().string().starts_with(".tavrel-rename-")) return;
        for (const auto* name : {"song.logicx", "Song.logicx"})
            if (!fs::exists(dir / name)) (void)Files::writeAtomically(dir / name, "intruder");
    });
    const auto result = ProjectRename::rename(song, "song");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, Problem::Kind::failed);
    const auto names = namesIn(dir.path());
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(ProjectRename::problem(result.error()),
              "It could not be renamed: File exists. It is now hidden in its folder as \"" + names[0] + "\".");
    EXPECT_EQ(Files::read(dir / names[0] / "Alternatives" / "000" / "ProjectData"), "Song.logicx");
}

TEST_F(ProjectRenameTest, AMoveTheFileSystemRefusesGivesItsOwnWords) {
    const auto song = project("Song.logicx");
    EXPECT_EQ(ProjectRename::rename(song, std::string(300, 'x')),
              std::unexpected(Problem::failed("It could not be renamed: File name too long")));
    EXPECT_EQ(ProjectRename::rename(dir / "Gone.logicx", "New"),
              std::unexpected(Problem::failed("It could not be renamed: No such file or directory")));
    EXPECT_THAT(namesIn(dir.path()), ElementsAre("Song.logicx"));
}

}  // namespace
}  // namespace tavrel::test
