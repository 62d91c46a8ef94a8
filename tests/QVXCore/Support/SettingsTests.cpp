#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Settings.h"
#include "TestSupport/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using Json::Value;

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Each test starts with no settings folder and the standard store.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::remove_all(Places::settingsFolder());
        SettingsStore::resetForTests();
    }
    void TearDown() override {
        SettingsStore::resetForTests();
        fs::remove_all(Places::settingsFolder());
    }
    static fs::path file() { return Places::settingsFolder() / "settings.json"; }
};

TEST_F(SettingsTest, ValuesRoundTripThroughOnePrettyJsonFile) {
    ASSERT_EQ(SettingsStore::shared().file(), file());
    EXPECT_FALSE(SettingsStore::checkMode());
    EXPECT_EQ(settingValue("keepInMenuBar"), std::nullopt);

    ASSERT_TRUE(setSettingValue("keepInMenuBar", false));
    ASSERT_TRUE(setSettingValue("deliverySpec", Value{{"sampleRate", 48000.0}, {"name", "Client A"}}));
    ASSERT_TRUE(setSettingValue("volume", 0.5));
    EXPECT_EQ(settingValue("keepInMenuBar"), Value(false));
    EXPECT_EQ(SettingsStore::shared().get<double>("volume"), 0.5);
    EXPECT_EQ(SettingsStore::shared().get<std::string>("volume"), std::nullopt);

    EXPECT_EQ(Files::read(file()),
              "{\n"
              "  \"deliverySpec\": {\n"
              "    \"name\": \"Client A\",\n"
              "    \"sampleRate\": 48000\n"
              "  },\n"
              "  \"keepInMenuBar\": false,\n"
              "  \"volume\": 0.5\n"
              "}\n");

    ASSERT_TRUE(SettingsStore::shared().remove("volume"));
    EXPECT_EQ(settingValue("volume"), std::nullopt);
    // Written atomically: no temporary file is left beside it.
    EXPECT_EQ(namesIn(Places::settingsFolder()), (std::set<std::string>{"settings.json", "settings.json.lock"}));
}

TEST_F(SettingsTest, CheckModeNeverTouchesTheFile) {
    SettingsStore::applyCommandLine({"/usr/bin/tavrel", "-v", "plain"});
    EXPECT_FALSE(SettingsStore::checkMode());

    ASSERT_TRUE(setSettingValue("accent", "blue"));
    const auto before = Files::read(file());
    ASSERT_TRUE(before);
    const auto folderBefore = namesIn(Places::settingsFolder());

    SettingsStore::applyCommandLine({"/usr/bin/tavrel", "--render-icon"});
    EXPECT_TRUE(SettingsStore::checkMode());
    EXPECT_TRUE(SettingsStore::shared().inMemory());
    EXPECT_EQ(settingValue("accent"), std::nullopt);  // the file is not even read
    ASSERT_TRUE(setSettingValue("accent", "red"));
    ASSERT_TRUE(setSettingValue("other", 1));
    ASSERT_TRUE(SettingsStore::shared().remove("other"));
    EXPECT_EQ(settingValue("accent"), Value("red"));
    EXPECT_EQ(Files::read(file()), before);
    EXPECT_EQ(namesIn(Places::settingsFolder()), folderBefore);

    SettingsStore::resetForTests();
    EXPECT_FALSE(SettingsStore::checkMode());
    EXPECT_EQ(settingValue("accent"), Value("blue"));
}

TEST_F(SettingsTest, CheckModeCreatesNothingWhenNoSettingsExist) {
    SettingsStore::applyCommandLine({"--selftest"});
    ASSERT_TRUE(setSettingValue("accent", "red"));
    EXPECT_FALSE(fs::exists(Places::settingsFolder()));
}

TEST_F(SettingsTest, CorruptFileReadsEmptyAndIsKeptAsideOnWrite) {
    ASSERT_TRUE(Files::writeAtomically(file(), "{\"accent\": \"blue\", oops"));
    EXPECT_EQ(settingValue("accent"), std::nullopt);
    ASSERT_TRUE(setSettingValue("volume", 1));
    EXPECT_EQ(settingValue("volume"), Value(1));
    EXPECT_EQ(Files::read(fs::path(file()) += ".corrupt"), "{\"accent\": \"blue\", oops");

    // A JSON text that is not an object counts as corrupt too.
    ASSERT_TRUE(Files::writeAtomically(file(), "[1, 2]"));
    ASSERT_TRUE(setSettingValue("volume", 2));
    EXPECT_EQ(Files::read(fs::path(file()) += ".corrupt"), "[1, 2]");
}

TEST_F(SettingsTest, UnreadableFileIsLeftAloneAndTheWriteFails) {
    fs::create_directories(file() / "inside");  // something that cannot be read as a file
    auto result = setSettingValue("volume", 1);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Couldn\u2019t read \u201csettings.json\u201d, so it was left as it is.");
    EXPECT_TRUE(fs::is_directory(file() / "inside"));
}

// A Linux path need not be UTF-8; stored with U+FFFD it would name another
// file, so the write fails and says why, in check mode as well.
TEST_F(SettingsTest, TextThatIsNotUTF8IsRefusedNotMended) {
    ASSERT_TRUE(setSettingValue("exportFolder", "/home/u/Music/Cafe"));
    const auto before = Files::read(file());
    for (const bool checkMode : {false, true}) {
        if (checkMode) SettingsStore::applyCommandLine({"--selftest"});
        for (const Value& value : {Value("/home/u/Music/Caf\xe9"), Value::array({"ok", "Caf\xe9"}),
                                   Value{{"Caf\xe9", 1}}}) {
            const auto result = setSettingValue("exportFolder", value);
            ASSERT_FALSE(result) << value.dump(-1, ' ', false, Value::error_handler_t::replace);
            EXPECT_EQ(result.error(), "Couldn\u2019t save the setting \u201cexportFolder\u201d: its text is not valid UTF-8.");
        }
        const auto badKey = setSettingValue("folder\xe9", "x");
        ASSERT_FALSE(badKey);
        EXPECT_EQ(badKey.error(), "Couldn\u2019t save a setting whose name is not valid UTF-8.");
        if (!checkMode) {
            EXPECT_EQ(Files::read(file()), before);
        }
        EXPECT_EQ(settingValue("exportFolder"), checkMode ? std::nullopt : std::optional<Value>("/home/u/Music/Cafe"));
    }
}

TEST_F(SettingsTest, ConcurrentWritersInThreadsLoseNoKeys) {
    constexpr int kThreads = 8, kKeys = 12;
    SettingsStore common(file());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Half share one store (its mutex), half have their own (the file lock).
            SettingsStore own(file());
            SettingsStore& store = t % 2 ? own : common;
            for (int k = 0; k < kKeys; ++k) ASSERT_TRUE(store.setValue(fmt::format("t{}k{}", t, k), t * 100 + k));
        });
    }
    for (auto& thread : threads) thread.join();

    auto all = Json::parse(*Files::read(file()));
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), std::size_t(kThreads * kKeys));
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k)
            EXPECT_EQ(Json::get<int>(*all, fmt::format("t{}k{}", t, k).c_str()), t * 100 + k);
}

TEST_F(SettingsTest, ConcurrentWritersInProcessesLoseNoKeys) {
    constexpr int kProcesses = 3, kKeys = 12;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            SettingsStore store(file());
            bool ok = true;
            for (int k = 0; k < kKeys; ++k) ok = store.setValue(fmt::format("p{}k{}", p, k), k).has_value() && ok;
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    // This process writes at the same time.
    for (int k = 0; k < kKeys; ++k) ASSERT_TRUE(setSettingValue(fmt::format("parent{}", k), k));
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    for (int k = 0; k < kKeys; ++k) {
        EXPECT_EQ(settingValue(fmt::format("parent{}", k)), Value(k));
        for (int p = 0; p < kProcesses; ++p) EXPECT_EQ(settingValue(fmt::format("p{}k{}", p, k)), Value(k));
    }
}

}  // namespace
}  // namespace tavrel
