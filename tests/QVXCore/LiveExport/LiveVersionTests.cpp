// Live's version texts and which preferences folder belongs to a version.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "LiveExportTestSupport.h"
#include "QVXCore/DAW/OpenProjects.h"
#include "QVXCore/LiveExport/LiveVersion.h"
#include "TestSupport/TestSupport.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

TEST(LiveVersion, ReadsTheVersionText) {
    EXPECT_EQ(LiveVersion::firstWord("12.1.5 (2024-11-05_1a2b3c)\n"), "12.1.5");
    EXPECT_EQ(LiveVersion::firstWord("  \t12.0b4 beta"), "12.0b4");
    EXPECT_EQ(LiveVersion::firstWord("   "), std::nullopt);

    EXPECT_EQ(LiveVersion::major("12.1.5"), 12);
    EXPECT_EQ(LiveVersion::major("9b1"), 9);
    EXPECT_EQ(LiveVersion::major("Beta"), std::nullopt);
    EXPECT_EQ(LiveVersion::major("99999999999999999999"), std::nullopt);

    EXPECT_EQ(LiveVersion::exportProblem("11.3.4"), "Auto export needs Live 12 \u2014 this is Live 11.");
    EXPECT_EQ(LiveVersion::exportProblem("12.0"), std::nullopt);
    EXPECT_EQ(LiveVersion::exportProblem("Beta"), std::nullopt);
    EXPECT_EQ(LiveVersion::exportProblem(std::nullopt), std::nullopt);

    EXPECT_TRUE(LiveVersion::isSettingsTitle("Settings…"));
    EXPECT_TRUE(LiveVersion::isSettingsTitle("Preferences..."));
    EXPECT_FALSE(LiveVersion::isSettingsTitle("settings"));
}

TEST(LiveVersion, TakesTheWorkspaceVersionElseTheBundles) {
    test::ScopedWorkspace workspace;
    test::TempDir bundles;
    const fs::path bundle = bundles / "Live 12 Suite.app";
    fs::create_directories(bundle / "Contents");
    std::ofstream(bundle / "Contents/Info.plist")
        << R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
           R"(<key>CFBundleShortVersionString</key><string>12.1.5 2024-11-05</string></dict></plist>)";
    workspace->add({7, "com.ableton.live", bundle.string(), std::nullopt, "Live", false, false});
    workspace->add({8, "com.ableton.live", std::nullopt, std::nullopt, "Live", false, false});
    EXPECT_EQ(LiveVersion::ofProcess(7), "12.1.5");
    EXPECT_EQ(LiveVersion::ofProcess(8), std::nullopt);
    EXPECT_EQ(LiveVersion::ofProcess(9), std::nullopt);
}

class PreferencesFolders : public ::testing::Test {
protected:
    // A folder whose Log.txt changed `age` hours ago; none without an age.
    fs::path folder(const std::string& name, std::optional<int> age) {
        const fs::path made = root / name;
        fs::create_directories(made);
        if (age) {
            std::ofstream(made / "Log.txt") << "log";
            fs::last_write_time(made / "Log.txt", fs::file_time_type::clock::now() - std::chrono::hours(*age));
        }
        return made;
    }
    test::TempDir root;
};

TEST_F(PreferencesFolders, TheExactVersionThenTheNewestOfItsMajorThenTheNewestOfAll) {
    const auto eleven = folder("Live 11.3.4", 1);
    const auto twelveOld = folder("Live 12.0.5", 2);
    const auto twelveNew = folder("Live 12.1.5", 3);
    const auto beta = folder("Live Beta", 5);
    const auto other = folder("Max 8", 0);
    const std::vector<fs::path> all{other, eleven, twelveOld, twelveNew, beta};

    EXPECT_EQ(LiveVersion::preferencesFolder(all, "12.1.5"), twelveNew);
    EXPECT_EQ(LiveVersion::preferencesFolder(all, "12.2"), twelveOld);
    EXPECT_EQ(LiveVersion::preferencesFolder(all, "13.0"), eleven);
    EXPECT_EQ(LiveVersion::preferencesFolder(all, "Beta"), beta) << "its own folder";
    EXPECT_EQ(LiveVersion::preferencesFolder(all, "b12"), eleven) << "no major: the newest Live folder";
    EXPECT_EQ(LiveVersion::preferencesFolder(all, std::nullopt), eleven);
    EXPECT_EQ(LiveVersion::preferencesFolder({other}, std::nullopt), std::nullopt);
}

TEST_F(PreferencesFolders, AFolderWithoutALogLosesAndTiesKeepTheFirst) {
    const auto noLog = folder("Live 12.0", std::nullopt);
    const auto withLog = folder("Live 12.1", 100);
    EXPECT_EQ(LiveVersion::newestByLog({noLog, withLog}), withLog);
    const auto alsoNoLog = folder("Live 12.2", std::nullopt);
    EXPECT_EQ(LiveVersion::newestByLog({noLog, alsoNoLog}), noLog);
    EXPECT_EQ(LiveVersion::newestByLog({}), std::nullopt);
}

TEST(LiveVersion, LivesLogIsReadFromTheFolderOfItsVersion) {
    const fs::path root = LiveVersion::preferencesRoot();
    EXPECT_EQ(root, test::testHome() / "Library/Preferences/Ableton");
    for (const auto& [name, text] : {std::pair{"Live 12.0.5", "twelve"}, std::pair{"Live 11.3.4", "eleven"}}) {
        fs::create_directories(root / name);
        std::ofstream(root / name / "Log.txt") << text;
    }
    fs::last_write_time(root / "Live 11.3.4/Log.txt", fs::file_time_type::clock::now());
    fs::last_write_time(root / "Live 12.0.5/Log.txt", fs::file_time_type::clock::now() - std::chrono::hours(24));
    EXPECT_EQ(OpenProjects::fromLiveLog(root, "12.1", LiveVersion::preferencesFolder), "twelve");
    EXPECT_EQ(OpenProjects::fromLiveLog(root, std::nullopt, LiveVersion::preferencesFolder), "eleven");
    fs::remove_all(root);
}

}  // namespace
}  // namespace tavrel
