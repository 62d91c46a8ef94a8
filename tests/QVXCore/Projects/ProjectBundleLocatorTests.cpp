// Finding the bundle of the project Logic has open: from the files Logic
// holds open, by the window title, by date; the title candidates; and
// running the open-files tool without a shell on the injected clock.

#include "QVXCore/Projects/ProjectBundleLocator.h"

#include "ProjectBundleFixtures.h"
#include "TestSupport/TestSupport.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Support/Settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using Source = LocatedProject::Source;
using ::testing::ElementsAre;

struct ToolCall {
    std::string tool;
    std::vector<std::string> arguments;
    double limit = 0;
};

class ProjectBundleLocatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        SettingsStore::resetForTests();
        (void)SettingsStore::shared().remove(ProjectBundleLocator::lsofPathKey);
        ProjectBundleLocator::setProcessRunner(
            [this](const std::string& tool, const std::vector<std::string>& arguments, double limit) {
                calls.push_back({tool, arguments, limit});
                return lsofOutput;
            });
    }
    void TearDown() override {
        ProjectBundleLocator::resetProcessRunner();
        (void)SettingsStore::shared().remove(ProjectBundleLocator::lsofPathKey);
    }

    fs::path bundle(const fs::path& path) {
        fs::create_directories(path / "Alternatives" / "000");
        return path;
    }

    std::optional<std::string> lsofOutput;
    std::vector<ToolCall> calls;
    TempDir dir;
};

TEST_F(ProjectBundleLocatorTest, OpenFilesAreAskedOfTheToolWithAnArgumentList) {
    const auto song = bundle(dir / "Song.logicx");
    lsofOutput = "p4242\nfcwd\nn/\nn" + (dir / "Gone.logicx" / "Alternatives" / "000" / "ProjectData").string() +
                 "\nn" + (song / "Alternatives" / "000" / "ProjectData").string() + "\n\nn" +
                 (dir / "Other.logicx").string() + "\n";
    bundle(dir / "Other.logicx");

    EXPECT_EQ(ProjectBundleLocator::projectFromOpenFiles(4242), song);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].tool, ProjectBundleLocator::lsofPath());
    EXPECT_EQ(calls[0].tool, "/proc");
    EXPECT_THAT(calls[0].arguments, ElementsAre("-p", "4242", "-Fn"));
    EXPECT_EQ(calls[0].limit, 3.0);

    // The tool's path is a setting.
    ASSERT_TRUE(SettingsStore::shared().setValue(ProjectBundleLocator::lsofPathKey, "/opt/bin/lsof").has_value());
    (void)ProjectBundleLocator::projectFromOpenFiles(7);
    EXPECT_EQ(calls.back().tool, "/opt/bin/lsof");
}

TEST_F(ProjectBundleLocatorTest, OpenFilesWithoutAnExistingBundleGiveNothing) {
    for (const std::optional<std::string>& output :
         {std::optional<std::string>{}, std::optional<std::string>{""},
          std::optional<std::string>{"n" + (dir / "Gone.logicx").string() + "\nf12\n" +
                                     (dir / "NoPrefix.logicx").string() + "\n"}}) {
        bundle(dir / "NoPrefix.logicx");
        lsofOutput = output;
        EXPECT_FALSE(ProjectBundleLocator::projectFromOpenFiles(1)) << output.value_or("(none)");
    }
}

TEST_F(ProjectBundleLocatorTest, TheBundleIsTheFirstLogicxThatEndsAComponent) {
    const auto song = bundle(dir / "Old.logicx files" / "Song.logicx");
    const auto kept = bundle(dir / "Kept.logicx");
    bundle(dir / "Backup.logicx");
    const struct {
        std::string line;
        std::optional<fs::path> bundle;
    } cases[] = {
        // An earlier ".logicx" inside a folder name is no false start.
        {"n" + (song / "Alternatives" / "000" / "ProjectData").string(), song},
        // Nor is one that goes on into a longer name.
        {"n" + (dir / "Backup.logicx.bak" / "ProjectData").string(), std::nullopt},
        // A file removed while held open still names its bundle.
        {"n" + (kept / "Alternatives" / "000" / "ProjectData").string() + " (deleted)", kept},
        {"n" + kept.string(), kept},
    };
    for (const auto& c : cases) {
        lsofOutput = "p1\n" + c.line + "\n";
        EXPECT_EQ(ProjectBundleLocator::projectFromOpenFiles(1), c.bundle) << c.line;
    }
}

TEST_F(ProjectBundleLocatorTest, TitleCandidates) {
    const struct {
        std::string title;
        std::vector<std::string> candidates;
    } cases[] = {
        {"  Song - Tracks *  ", {"Song - Tracks", "Song"}},
        {"A \u2014 B \u2013 C - Tracks", {"A \u2014 B \u2013 C - Tracks", "A \u2014 B \u2013 C", "A", "A \u2014 B"}},
        {"Mix - v2 - Tracks", {"Mix - v2 - Tracks", "Mix - v2"}},
        {" * ", {}},
        {"", {}},
        {"Plain", {"Plain"}},
        {" - Tracks", {"- Tracks"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectBundleLocator::titleCandidates(c.title), c.candidates) << c.title;
}

TEST_F(ProjectBundleLocatorTest, ATitleMatchesABundleIgnoringCaseButNotItsExtensionCase) {
    const auto roots = std::vector<fs::path>{dir / "Logic", dir / "Music"};
    fs::create_directories(roots[0]);
    bundle(roots[1] / "night drive.logicx");
    bundle(roots[0] / "Night Drive.LOGICX");
    EXPECT_EQ(ProjectBundleLocator::projectMatchingTitle("Night Drive - Tracks", roots),
              roots[1] / "night drive.logicx");
    EXPECT_FALSE(ProjectBundleLocator::projectMatchingTitle("Day Drive - Tracks", roots));
    // Nothing below a root is looked at.
    bundle(roots[0] / "Sub" / "Deep.logicx");
    EXPECT_FALSE(ProjectBundleLocator::projectMatchingTitle("Deep", roots));
}

TEST_F(ProjectBundleLocatorTest, TheNewestBundleWinsAndATieKeepsTheFirstMet) {
    const auto roots = std::vector<fs::path>{dir / "A", dir / "B"};
    const auto base = fs::file_time_type::clock::now() - std::chrono::hours(24);
    const auto older = bundle(roots[0] / "Older.logicx");
    const auto tieFirst = bundle(roots[0] / "Tie.logicx");
    const auto tieSecond = bundle(roots[1] / "Tie2.logicx");
    const auto capitals = bundle(roots[1] / "Newest.LOGICX");
    const auto hidden = bundle(roots[1] / ".Hidden.logicx");
    fs::last_write_time(older, base);
    fs::last_write_time(tieFirst, base + std::chrono::hours(1));
    fs::last_write_time(tieSecond, base + std::chrono::hours(1));
    fs::last_write_time(capitals, base + std::chrono::hours(5));
    fs::last_write_time(hidden, base + std::chrono::hours(5));
    EXPECT_EQ(ProjectBundleLocator::mostRecentProject(roots), tieFirst);
    EXPECT_FALSE(ProjectBundleLocator::mostRecentProject({dir / "Nowhere"}));
}

TEST_F(ProjectBundleLocatorTest, LocateTriesOpenFilesThenTitleThenDate) {
    const std::vector<fs::path> roots{dir / "Music"};
    const auto open = bundle(dir / "Open.logicx");
    const auto titled = bundle(roots[0] / "Titled.logicx");
    const auto newest = bundle(roots[0] / "Newest.logicx");
    fs::last_write_time(titled, fs::file_time_type::clock::now() - std::chrono::hours(2));

    lsofOutput = "n" + open.string() + "\n";
    EXPECT_EQ(ProjectBundleLocator::locate(4242, "Titled - Tracks", roots),
              (LocatedProject{open, Source::openFileHandles}));
    lsofOutput.reset();
    EXPECT_EQ(ProjectBundleLocator::locate(4242, "Titled - Tracks", roots),
              (LocatedProject{titled, Source::windowTitleMatch}));
    const auto guess = ProjectBundleLocator::locate(4242, "Unknown", roots);
    EXPECT_EQ(guess, (LocatedProject{newest, Source::mostRecentlyModified}));
    EXPECT_FALSE(guess->isConfirmed());

    // Without a process id the tool is not run; without anything, nothing.
    calls.clear();
    EXPECT_EQ(ProjectBundleLocator::locate(std::nullopt, std::nullopt, roots)->source, Source::mostRecentlyModified);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(ProjectBundleLocator::locate(std::nullopt, std::nullopt, {dir / "Nowhere"}));
}

TEST_F(ProjectBundleLocatorTest, TheSearchRootsAreTheUsersMusicAndDocumentsFolders) {
    const auto roots = ProjectBundleLocator::searchRoots();
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(roots[0], roots[1] / "Logic");
    EXPECT_EQ(roots[1].filename(), "Music");
    EXPECT_EQ(roots[2].filename(), "Documents");
    EXPECT_EQ(roots[1].parent_path(), testHome());
}

TEST_F(ProjectBundleLocatorTest, SourcesHaveTheirCaseNames) {
    for (auto source : {Source::windowDocument, Source::windowTitleMatch, Source::openFileHandles,
                        Source::mostRecentlyModified})
        EXPECT_EQ(LocatedProject::sourceNamed(LocatedProject::sourceName(source)), source);
    EXPECT_EQ(LocatedProject::sourceName(Source::openFileHandles), "openFileHandles");
    EXPECT_FALSE(LocatedProject::sourceNamed("OpenFileHandles"));
}

// --- Open files read for real -------------------------------------------------------

// A real process holding `file` open on descriptor 7 until it is stopped.
class FileHolder {
public:
    explicit FileHolder(const fs::path& file) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 7, file.c_str(), O_RDONLY, 0);
        std::string name = "sleep", seconds = "600";
        char* argv[] = {name.data(), seconds.data(), nullptr};
        spawned_ = ::posix_spawn(&pid_, "/bin/sleep", &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~FileHolder() {
        if (!spawned_) return;
        ::kill(pid_, SIGKILL);
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    FileHolder(const FileHolder&) = delete;
    FileHolder& operator=(const FileHolder&) = delete;
    bool spawned() const { return spawned_; }
    int32_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
    bool spawned_ = false;
};

class ProjectBundleLocatorOpenFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SettingsStore::resetForTests();
        (void)SettingsStore::shared().remove(ProjectBundleLocator::lsofPathKey);
        ProjectBundleLocator::resetProcessRunner();
    }
    void TearDown() override { (void)SettingsStore::shared().remove(ProjectBundleLocator::lsofPathKey); }
    TempDir dir;
};

TEST_F(ProjectBundleLocatorOpenFilesTest, TheBundleAProcessHoldsOpenIsFoundThroughTheProcessTable) {
    const auto song = makeBundle(dir / "Music" / "Night Drive.logicx", {{"NumberOfTracks", plInteger(2)}});
    (void)Files::writeAtomically(song / "Alternatives" / "000" / "ProjectData", "data");
    FileHolder holder(song / "Alternatives" / "000" / "ProjectData");
    ASSERT_TRUE(holder.spawned());

    const auto table = ProjectBundleLocator::readOpenFiles(holder.pid());
    ASSERT_TRUE(table.has_value());
    EXPECT_THAT(*table, ::testing::StartsWith("p" + std::to_string(holder.pid()) + "\n"));
    EXPECT_THAT(*table, ::testing::HasSubstr("\nf7\nn" + (song / "Alternatives" / "000" / "ProjectData").string() +
                                             "\n"));
    EXPECT_EQ(ProjectBundleLocator::locate(holder.pid(), "Something Else", {dir / "Music"}),
              (LocatedProject{song, LocatedProject::Source::openFileHandles}));

    // A process that cannot be looked into gives nothing, and the next
    // source is asked.
    EXPECT_FALSE(ProjectBundleLocator::readOpenFiles(std::numeric_limits<int32_t>::max()));
    EXPECT_EQ(ProjectBundleLocator::locate(std::numeric_limits<int32_t>::max(), "night drive", {dir / "Music"}),
              (LocatedProject{song, LocatedProject::Source::windowTitleMatch}));
}

TEST_F(ProjectBundleLocatorOpenFilesTest, TheTableIsReadInDescriptorOrderWithLineBreaksEscaped) {
    const auto process = dir / "321";
    fs::create_directories(process / "fd");
    fs::create_symlink("/music/b", process / "fd" / "10");
    fs::create_symlink("/music/a\nn/evil.logicx", process / "fd" / "2");
    fs::create_symlink("/music/c", process / "fd" / "status");
    fs::create_symlink("/music/work", process / "cwd");
    EXPECT_EQ(ProjectBundleLocator::readOpenFiles(321, dir.path()),
              "p321\nfcwd\nn/music/work\nf2\nn/music/a\\nn/evil.logicx\nf10\nn/music/b\n");
    EXPECT_FALSE(ProjectBundleLocator::readOpenFiles(322, dir.path()));
}

TEST_F(ProjectBundleLocatorOpenFilesTest, AConfiguredToolIsRunInstead) {
    platform::ScopedManualClock clock;
    const auto song = makeBundle(dir / "Song.logicx", {});
    const auto tool = dir / "open-files";
    (void)Files::writeAtomically(tool, "#!/bin/sh\n[ \"$*\" = \"-p 4242 -Fn\" ] && printf 'p4242\\nn%s\\n' '" +
                                           song.string() + "'\n");
    fs::permissions(tool, fs::perms::owner_all);
    ASSERT_TRUE(SettingsStore::shared().setValue(ProjectBundleLocator::lsofPathKey, tool.string()).has_value());
    EXPECT_EQ(ProjectBundleLocator::projectFromOpenFiles(4242), song);
    EXPECT_FALSE(ProjectBundleLocator::projectFromOpenFiles(4243));
}

// --- The tool itself, run for real -------------------------------------------------

TEST(ProjectBundleLocatorProcessTest, ArgumentsReachTheToolUntouchedByAnyShell) {
    platform::ScopedManualClock clock;
    const auto output = ProjectBundleLocator::runProcess("/bin/echo", {"a  b", "$HOME", "*;ls"}, 60);
    EXPECT_EQ(output, "a  b $HOME *;ls\n");
}

TEST(ProjectBundleLocatorProcessTest, ToolsThatCannotRunOrAnswerBadlyGiveNothing) {
    platform::ScopedManualClock clock;
    TempDir dir;
    (void)Files::writeAtomically(dir / "script", "#!/bin/sh\necho hi\n");  // not executable
    EXPECT_FALSE(ProjectBundleLocator::runProcess((dir / "script").string(), {}, 60));
    EXPECT_FALSE(ProjectBundleLocator::runProcess((dir / "missing").string(), {}, 60));
    EXPECT_FALSE(ProjectBundleLocator::runProcess(dir.path().string(), {}, 60));
    // Output that is not UTF-8.
    EXPECT_FALSE(ProjectBundleLocator::runProcess("/usr/bin/printf", {"\\377\\376"}, 60));
    // Standard error is not part of the answer.
    EXPECT_EQ(ProjectBundleLocator::runProcess("/bin/ls", {(dir / "missing").string()}, 60), "");
}

TEST(ProjectBundleLocatorProcessTest, AToolThatOutlivesItsLimitIsStoppedOnTheClock) {
    platform::ScopedManualClock clock;
    const auto realStart = std::chrono::steady_clock::now();
    EXPECT_FALSE(ProjectBundleLocator::runProcess("/bin/sleep", {"30"}, 0.5));
    EXPECT_GE(clock->elapsed().count(), 0.5);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(10));
}

}  // namespace
}  // namespace tavrel::test
