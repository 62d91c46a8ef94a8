#include "QVXCore/Live/RemoteScriptInstaller.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Settings.h"
#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <set>
#include <sstream>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
namespace Installer = RemoteScriptInstaller;
using Installer::Outcome;
using Installer::Step;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

const std::string missingScript = "The script is missing from the app.";
const std::string foreignFolder =
    "A folder called Tavrel is already there and was not put there by Tavrel. Nothing was changed.";
const std::string notInstalled = "Tavrel's script is not installed.";

std::string manifestWith(int version) { return "{\"version\": " + std::to_string(version) + "}"; }

void write(const fs::path& path, std::string_view bytes) { ASSERT_TRUE(Files::writeAtomically(path, bytes)); }

// Every file under a folder, as relative paths.
std::set<std::string> filesUnder(const fs::path& folder) {
    std::set<std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) files.insert(it->path().lexically_relative(folder).string());
    return files;
}

class RemoteScriptInstallerTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override {
        clear();
        (void)SettingsStore::shared().remove(Installer::resourcesSettingKey);
    }

    void clear() {
        Installer::setStepHookForTests({});
        Files::setSyncHookForTests({});
        fs::remove_all(Places::home() / "Music");
    }

    // A shipped script folder: the entry file, a helper in a subfolder and,
    // unless none, a manifest with these contents.
    fs::path source(const std::string& name, const std::optional<std::string>& manifest) {
        const fs::path folder = dir / name / "Tavrel";
        write(folder / "Tavrel.py", "# " + name + "\n");
        write(folder / "__init__.py", "from .Tavrel import create_instance\n");
        write(folder / "handlers" / "tracks.py", "# " + name + " tracks\n");
        if (manifest) write(folder / "tavrel-manifest.json", *manifest);
        return folder;
    }

    // Installs a script of this version holding a file that only it has.
    void installVersion(int version) {
        const auto folder = source("installed-" + std::to_string(version), manifestWith(version));
        write(folder / "old-only.py", "");
        ASSERT_TRUE(Installer::install(folder).succeeded());
        ASSERT_EQ(Installer::installedVersion(), version);
    }

    // Names in the Remote Scripts folder other than the script's own.
    static std::vector<std::string> leftovers() {
        std::vector<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(Installer::remoteScriptsFolder(), ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename() != "Tavrel") names.push_back(it->path().filename().string());
        return names;
    }

    struct Failure {
        Step step;
        int error;
        int arrival = 1;  // fails the n-th time the step is reached, only then
    };
    static void inject(std::vector<Failure> failures) {
        auto arrivals = std::make_shared<std::map<Step, int>>();
        Installer::setStepHookForTests([arrivals, failures = std::move(failures)](Step step, const fs::path&) {
            const int arrival = ++(*arrivals)[step];
            for (const auto& failure : failures)
                if (failure.step == step && failure.arrival == arrival) return failure.error;
            return 0;
        });
    }

    TempDir dir;
};

TEST_F(RemoteScriptInstallerTest, ManifestVersion) {
    struct Case {
        std::optional<std::string> manifest;  // none: no manifest file
        std::optional<std::int64_t> version;
    };
    const std::vector<Case> cases{
        {R"({"version": 3})", 3},
        {R"({"name": "Tavrel", "version": 12, "extra": [1, 2]})", 12},
        {R"({"version": 4.0})", 4},
        {R"({"version": -2})", -2},
        {R"({"version": "3"})", std::nullopt},
        {R"({"version": 3.5})", std::nullopt},
        {R"({"version": true})", std::nullopt},
        {R"({"version": null})", std::nullopt},
        {R"({"version": 18446744073709551615})", std::nullopt},
        {R"({"version": 1e300})", std::nullopt},
        {R"({})", std::nullopt},
        {R"([{"version": 3}])", std::nullopt},
        {R"({"version": 3)", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const fs::path folder = dir / std::to_string(i);
        fs::create_directories(folder);
        if (cases[i].manifest) write(folder / "tavrel-manifest.json", *cases[i].manifest);
        EXPECT_EQ(Installer::manifestVersion(folder), cases[i].version) << cases[i].manifest.value_or("(none)");
    }
    EXPECT_EQ(Installer::manifestVersion(std::nullopt), std::nullopt);
    EXPECT_EQ(Installer::manifestVersion(dir / "missing"), std::nullopt);
}

TEST_F(RemoteScriptInstallerTest, InstallCreatesTheFoldersAndCopiesTheWholeScript) {
    EXPECT_EQ(Installer::remoteScriptsFolder(), testHome() / "Music/Ableton/User Library/Remote Scripts");
    EXPECT_EQ(Installer::installedFolder(), Installer::remoteScriptsFolder() / "Tavrel");
    ASSERT_FALSE(fs::exists(Places::home() / "Music"));
    EXPECT_FALSE(Installer::isInstalled());
    EXPECT_EQ(Installer::installedVersion(), std::nullopt);

    const auto shipped = source("shipped", manifestWith(5));
    write(shipped / "__pycache__" / "Tavrel.cpython-311.pyc", "bytecode");

    EXPECT_EQ(Installer::install(shipped), Outcome::installed(Installer::installedFolder().string()));
    EXPECT_TRUE(Installer::isInstalled());
    EXPECT_EQ(Installer::installedVersion(), 5);
    EXPECT_EQ(filesUnder(Installer::installedFolder()),
              (std::set<std::string>{"Tavrel.py", "__init__.py", "handlers/tracks.py", "tavrel-manifest.json"}));
    EXPECT_EQ(Files::read(Installer::installedFolder() / "Tavrel.py"), "# shipped\n");
    EXPECT_THAT(leftovers(), IsEmpty());
    EXPECT_EQ(filesUnder(shipped).size(), 5u);  // the source is left as it was
}

TEST_F(RemoteScriptInstallerTest, InstallOverAnInstalledCopyReplacesTheWholeFolder) {
    installVersion(3);
    ASSERT_TRUE(fs::exists(Installer::installedFolder() / "old-only.py"));

    EXPECT_TRUE(Installer::install(source("newer", manifestWith(4))).succeeded());
    EXPECT_EQ(Installer::installedVersion(), 4);
    EXPECT_FALSE(fs::exists(Installer::installedFolder() / "old-only.py"));
    EXPECT_EQ(Files::read(Installer::installedFolder() / "handlers" / "tracks.py"), "# newer tracks\n");
    EXPECT_THAT(leftovers(), IsEmpty());

    // An unreadable manifest blocks updates but not an install.
    write(Installer::installedFolder() / "tavrel-manifest.json", "garbage");
    EXPECT_TRUE(Installer::install(source("again", manifestWith(2))).succeeded());
    EXPECT_EQ(Installer::installedVersion(), 2);
}

TEST_F(RemoteScriptInstallerTest, InstallRefusesWithoutTheScriptAndChangesNothing) {
    const fs::path noEntry = dir / "no-entry";
    write(noEntry / "tavrel-manifest.json", manifestWith(9));
    const fs::path entryIsAFolder = dir / "entry-folder";
    fs::create_directories(entryIsAFolder / "Tavrel.py");

    for (const auto& shipped : std::vector<std::optional<fs::path>>{
             std::nullopt, fs::path(), dir / "absent", noEntry, entryIsAFolder}) {
        EXPECT_EQ(Installer::install(shipped), Outcome::failed(missingScript));
        EXPECT_FALSE(fs::exists(Places::home() / "Music"));
    }

    installVersion(3);
    EXPECT_EQ(Installer::install(noEntry), Outcome::failed(missingScript));
    EXPECT_EQ(Installer::installedVersion(), 3);
}

TEST_F(RemoteScriptInstallerTest, AForeignTavrelFolderIsNeverTouched) {
    const fs::path foreign = Installer::installedFolder();
    write(foreign / "Tavrel.py", "# someone else's\n");
    write(foreign / "notes.txt", "keep me");
    const auto before = filesUnder(foreign);
    const auto shipped = source("shipped", manifestWith(4));

    EXPECT_FALSE(Installer::isInstalled());
    EXPECT_EQ(Installer::install(shipped), Outcome::failed(foreignFolder));
    EXPECT_FALSE(Installer::updateIfNewer(shipped));
    EXPECT_EQ(Installer::remove(), Outcome::failed(notInstalled));

    EXPECT_EQ(filesUnder(foreign), before);
    EXPECT_EQ(Files::read(foreign / "Tavrel.py"), "# someone else's\n");
    EXPECT_THAT(leftovers(), IsEmpty());

    // A plain file or a dangling link of that name is foreign too.
    fs::remove_all(foreign);
    fs::create_symlink(dir / "nowhere", foreign);
    EXPECT_EQ(Installer::install(shipped), Outcome::failed(foreignFolder));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(foreign)));
}

TEST_F(RemoteScriptInstallerTest, UpdateOnlyReplacesAnOlderInstalledScript) {
    struct Case {
        const char* name;
        std::optional<std::string> installed;  // manifest of the installed copy; none: not installed
        std::optional<std::string> shipped;    // manifest of the shipped copy; none: no manifest
        bool updated;
    };
    const std::vector<Case> cases{
        {"not installed", std::nullopt, manifestWith(4), false},
        {"equal versions", manifestWith(3), manifestWith(3), false},
        {"shipped older", manifestWith(4), manifestWith(3), false},
        {"installed without version", R"({"name": "Tavrel"})", manifestWith(4), false},
        {"installed version as text", R"({"version": "3"})", manifestWith(4), false},
        {"shipped without manifest", manifestWith(3), std::nullopt, false},
        {"shipped newer", manifestWith(3), manifestWith(4), true},
    };
    for (const auto& c : cases) {
        clear();
        if (c.installed) {
            const auto installed = source(std::string(c.name) + "-installed", *c.installed);
            write(installed / "old-only.py", "");
            ASSERT_TRUE(Installer::install(installed).succeeded()) << c.name;
        }
        const auto before = filesUnder(Installer::installedFolder());

        EXPECT_EQ(Installer::updateIfNewer(source(std::string(c.name) + "-shipped", c.shipped)), c.updated) << c.name;
        if (c.updated) {
            EXPECT_EQ(Installer::installedVersion(), 4) << c.name;
            EXPECT_FALSE(fs::exists(Installer::installedFolder() / "old-only.py")) << c.name;
        } else {
            EXPECT_EQ(filesUnder(Installer::installedFolder()), before) << c.name;
            EXPECT_EQ(Installer::isInstalled(), c.installed.has_value()) << c.name;
        }
    }
    EXPECT_FALSE(Installer::updateIfNewer(std::nullopt));
}

TEST_F(RemoteScriptInstallerTest, Remove) {
    EXPECT_EQ(Installer::remove(), Outcome::failed(notInstalled));

    installVersion(3);
    EXPECT_EQ(Installer::remove(), Outcome::installed(Installer::installedFolder().string()));
    EXPECT_FALSE(Installer::isInstalled());
    EXPECT_EQ(Installer::installedVersion(), std::nullopt);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Installer::installedFolder())));
    EXPECT_THAT(leftovers(), IsEmpty());
    EXPECT_EQ(Installer::remove(), Outcome::failed(notInstalled));
}

// A failure at any point of replacing an installed script leaves the old one
// working and no half copies behind.
TEST_F(RemoteScriptInstallerTest, AFailedUpdateKeepsTheInstalledScript) {
    struct Case {
        const char* name;
        std::vector<Failure> failures;
        std::optional<std::string> sentence;  // none: the update goes through
    };
    const std::vector<Case> cases{
        {"copy stops part-way", {{Step::copyFile, ENOSPC, 3}}, "Couldn\u2019t copy \u201c"},
        {"swap fails", {{Step::exchange, EIO}}, "Couldn\u2019t replace \u201cTavrel\u201d: Input/output error."},
        {"no swapping: two moves instead", {{Step::exchange, EINVAL}}, std::nullopt},
        {"no swapping, old copy cannot move", {{Step::exchange, ENOSYS}, {Step::moveAside, EACCES}},
         "Couldn\u2019t move \u201cTavrel\u201d: Permission denied."},
        {"no swapping, new copy cannot move in", {{Step::exchange, EINVAL}, {Step::moveIn, EIO}},
         "Couldn\u2019t move \u201c.tavrel-script-"},
    };
    for (const auto& c : cases) {
        clear();
        installVersion(3);
        const auto before = filesUnder(Installer::installedFolder());

        inject(c.failures);
        const auto outcome = Installer::install(source(std::string("shipped-") + c.name, manifestWith(4)));
        Installer::setStepHookForTests({});

        if (c.sentence) {
            EXPECT_EQ(outcome.kind(), Outcome::Case::failed) << c.name;
            EXPECT_THAT(outcome.text(), StartsWith(*c.sentence)) << c.name;
            EXPECT_EQ(Installer::installedVersion(), 3) << c.name;
            EXPECT_EQ(filesUnder(Installer::installedFolder()), before) << c.name;
        } else {
            EXPECT_EQ(outcome, Outcome::installed(Installer::installedFolder().string())) << c.name;
            EXPECT_EQ(Installer::installedVersion(), 4) << c.name;
            EXPECT_FALSE(fs::exists(Installer::installedFolder() / "old-only.py")) << c.name;
        }
        EXPECT_THAT(leftovers(), IsEmpty()) << c.name;
    }

    clear();
    installVersion(3);
    inject({{Step::copyFile, EIO}});
    EXPECT_FALSE(Installer::updateIfNewer(source("update", manifestWith(4))));
    EXPECT_EQ(Installer::installedVersion(), 3);
}

TEST_F(RemoteScriptInstallerTest, AFailedFirstInstallLeavesNothingBehind) {
    for (Step step : {Step::copyFile, Step::moveIn}) {
        clear();
        inject({{step, EIO}});
        EXPECT_EQ(Installer::install(source("shipped", manifestWith(1))).kind(), Outcome::Case::failed);
        EXPECT_FALSE(Installer::isInstalled());
        EXPECT_FALSE(fs::exists(Installer::installedFolder()));
        EXPECT_THAT(leftovers(), IsEmpty());
    }
}

// After a power loss the script is whole or absent: each file is flushed to
// disk under a hidden name before it gets its own, the folders after the
// names in them change, and a flush that fails stops the install.
TEST_F(RemoteScriptInstallerTest, EachFileIsOnDiskBeforeItHasItsName) {
    for (const bool replacing : {false, true}) {
        clear();
        if (replacing) installVersion(3);
        const auto shipped = source("shipped", manifestWith(5));
        const auto next = source("next", manifestWith(6));
        std::vector<std::string> flushedFiles;
        bool scriptsFolderFlushedWithTheScriptInIt = false;
        Files::setSyncHookForTests([&](const fs::path& path, bool folder) {
            if (!folder) flushedFiles.push_back(path.filename().string());
            else if (path == Installer::remoteScriptsFolder() && Installer::isInstalled())
                scriptsFolderFlushedWithTheScriptInIt = true;
            return 0;
        });
        ASSERT_TRUE(Installer::install(shipped).succeeded());
        EXPECT_EQ(flushedFiles.size(), 4u);
        for (const auto& name : flushedFiles) EXPECT_THAT(name, StartsWith(".tavrel-copy-"));
        EXPECT_TRUE(scriptsFolderFlushedWithTheScriptInIt) << replacing;

        Files::setSyncHookForTests([](const fs::path&, bool folder) { return folder ? 0 : EIO; });
        const auto failed = Installer::install(next);
        EXPECT_EQ(failed.kind(), Outcome::Case::failed);
        EXPECT_THAT(failed.text(), StartsWith("Couldn\u2019t copy "));
        EXPECT_EQ(Installer::installedVersion(), 5);
        EXPECT_THAT(leftovers(), IsEmpty());
    }
}

// An old copy that could not be deleted is out of Live's sight, and the next
// install clears it.
TEST_F(RemoteScriptInstallerTest, OldCopiesThatCannotBeDeletedAreClearedLater) {
    installVersion(3);
    inject({{Step::removeOld, EBUSY}});
    EXPECT_TRUE(Installer::updateIfNewer(source("four", manifestWith(4))));
    EXPECT_EQ(Installer::installedVersion(), 4);
    ASSERT_EQ(leftovers().size(), 1u);
    EXPECT_THAT(leftovers().front(), StartsWith(".tavrel-script-"));

    inject({{Step::removeOld, EBUSY}});
    EXPECT_EQ(Installer::remove(), Outcome::installed(Installer::installedFolder().string()));
    EXPECT_FALSE(Installer::isInstalled());
    EXPECT_EQ(leftovers().size(), 2u);

    const fs::path unrelated = Installer::remoteScriptsFolder() / "Push3";
    write(unrelated / "__init__.py", "");
    EXPECT_TRUE(Installer::install(source("five", manifestWith(5))).succeeded());
    EXPECT_THAT(leftovers(), ElementsAre("Push3"));
}

TEST_F(RemoteScriptInstallerTest, AFailedRemoveKeepsTheScriptWhole) {
    installVersion(3);
    const auto before = filesUnder(Installer::installedFolder());
    inject({{Step::moveAside, EACCES}});
    EXPECT_EQ(Installer::remove(), Outcome::failed("Couldn\u2019t move \u201cTavrel\u201d: Permission denied."));
    EXPECT_EQ(Installer::installedVersion(), 3);
    EXPECT_EQ(filesUnder(Installer::installedFolder()), before);
    EXPECT_THAT(leftovers(), IsEmpty());
}

TEST_F(RemoteScriptInstallerTest, TheShippedFolderComesFromTheResourcesFolder) {
    // The test program has no resources folder of its own.
    EXPECT_EQ(Installer::resourcesFolder(), std::nullopt);
    EXPECT_EQ(Installer::bundledFolder(), std::nullopt);
    EXPECT_EQ(Installer::bundledVersion(), std::nullopt);
    EXPECT_EQ(Installer::install(Installer::bundledFolder()), Outcome::failed(missingScript));

    const fs::path resources = dir / "Resources";
    ASSERT_TRUE(setSettingValue(Installer::resourcesSettingKey, resources.string()));
    EXPECT_EQ(Installer::bundledFolder(), resources / "AbletonRemoteScript" / "Tavrel");
    EXPECT_EQ(Installer::bundledVersion(), std::nullopt);
    write(resources / "AbletonRemoteScript" / "Tavrel" / "tavrel-manifest.json", manifestWith(7));
    EXPECT_EQ(Installer::bundledVersion(), 7);
}

// The script folder this source tree ships: it installs, and its manifest
// carries the version the script announces, so an update reaches users.
TEST_F(RemoteScriptInstallerTest, TheShippedScriptInstallsWithTheVersionItAnnounces) {
    const fs::path resources = fs::path(TAVREL_SOURCE_DIR) / "Resources";
    ASSERT_TRUE(setSettingValue(Installer::resourcesSettingKey, resources.string()));
    const auto shipped = Installer::bundledFolder();
    ASSERT_TRUE(shipped);

    const auto versionFile = Files::read(*shipped / "version.py");
    ASSERT_TRUE(versionFile);
    std::optional<std::int64_t> announced;
    std::istringstream lines(*versionFile);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("VERSION = ")) announced = std::stoll(line.substr(10));
    ASSERT_TRUE(announced);
    EXPECT_EQ(Installer::bundledVersion(), announced);

    EXPECT_EQ(Installer::install(shipped), Outcome::installed(Installer::installedFolder().string()));
    EXPECT_EQ(Installer::installedVersion(), announced);
    const auto installed = filesUnder(Installer::installedFolder());
    for (const char* file : {"Tavrel.py", "__init__.py", "version.py", "tavrel-manifest.json"})
        EXPECT_TRUE(installed.contains(file)) << file;
}

}  // namespace
}  // namespace tavrel::test
