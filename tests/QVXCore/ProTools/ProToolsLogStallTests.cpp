#include "QVXCore/ProTools/ProToolsLog.h"

#include "Platform/Session/UserSession.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Support/Places.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tavrel {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& text, platform::WallTime modified) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    fs::last_write_time(path, std::chrono::file_clock::from_sys(
                                  std::chrono::time_point_cast<std::chrono::file_clock::duration>(modified)));
}

const std::string stalled =
    "10:00 InstantiatePlugIn name: \"Comp X\" on track \"Vox\"\n10:01 loading plugin DLL Comp X\n";

TEST(ProToolsLogStall, PluginBeingLoaded) {
    struct Row {
        std::string text;
        std::optional<std::string> expected;
    };
    const std::vector<Row> rows{
        {stalled, "Comp X on \"Vox\""},
        {stalled + "10:02 Session saved\n", std::nullopt},
        {"InstantiatePlugIn track \"Vox\"\r\nloading plugin DLL\r\n", std::nullopt},
        {"InstantiatePlugIn name: \"EQ\"\u2028\n\n", "EQ"},
        {"", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(ProToolsLog::pluginBeingLoaded(row.text), row.expected) << row.text;
}

TEST(ProToolsLogStall, QuietTimeAndTail) {
    platform::ScopedManualClock clock;
    test::TempDir dir;
    const auto log = dir.path() / "Pro_Tools_Log.txt";
    const auto now = platform::clock().now();
    write(log, stalled, now - std::chrono::seconds(19));
    EXPECT_EQ(ProToolsLog::stalledPlugin(log, now, 20), std::nullopt);
    write(log, stalled, now - std::chrono::seconds(20));
    EXPECT_EQ(ProToolsLog::stalledPlugin(log, now, 20), "Comp X on \"Vox\"");
    // Only the last 4,096 bytes are read: a name further back is not seen.
    write(log, "InstantiatePlugIn name: \"Far\"\n" + std::string(5000, 'x') + "\nloading plugin DLL\n",
          now - std::chrono::seconds(30));
    EXPECT_EQ(ProToolsLog::stalledPlugin(log, now, 20), std::nullopt);
    EXPECT_EQ(ProToolsLog::stalledPlugin(std::nullopt, now, 20), std::nullopt);
}

TEST(ProToolsLogStall, NewestLog) {
    test::TempDir dir;
    const auto now = std::chrono::system_clock::now();
    write(dir.path() / "Pro_Tools_Old.txt", "a", now - std::chrono::hours(1));
    write(dir.path() / "Pro_Tools_Log.TXT", "a", now);
    write(dir.path() / "Other_Log.txt", "a", now);
    EXPECT_EQ(ProToolsLog::newestLog(dir.path()), dir.path() / "Pro_Tools_Old.txt");
    write(dir.path() / "Pro_Tools_New.txt", "a", now);
    write(dir.path() / "Pro_Tools_Same.txt", "a", now);
    const auto newest = ProToolsLog::newestLog(dir.path());
    ASSERT_TRUE(newest);
    // Equal dates: whichever the listing gives first.
    for (fs::directory_iterator it(dir.path()), end; it != end; ++it) {
        const auto name = it->path().filename().string();
        if (name == "Pro_Tools_New.txt" || name == "Pro_Tools_Same.txt") {
            EXPECT_EQ(*newest, it->path());
            break;
        }
    }
    EXPECT_EQ(ProToolsLog::newestLog(dir.path() / "missing"), std::nullopt);
}

TEST(ProToolsLogStall, StallSentence) {
    platform::ScopedManualClock clock;
    auto session = std::make_shared<platform::MemoryUserSession>();
    platform::setUserSession(session);
    EXPECT_EQ(ProToolsLog::folder(), Places::inHome("Library/Logs/Avid"));
    EXPECT_EQ(ProToolsLog::pluginStallProblem(), std::nullopt);
    write(ProToolsLog::folder() / "Pro_Tools_Log.txt", stalled, platform::clock().now() - std::chrono::seconds(25));
    const auto problem = ProToolsLog::pluginStallProblem();
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->starts_with("Pro Tools stopped while loading the plug-in Comp X on \"Vox\"")) << *problem;
    fs::remove_all(ProToolsLog::folder());
    session->setScreenLocked(true);
    EXPECT_EQ(ProToolsLog::pluginStallProblem(),
              "The Mac's screen is locked, so what Pro Tools is asking can't be seen or answered. Unlock the Mac "
              "(or open the session once by hand to answer it), then run again.");
    platform::resetUserSession();
}

}  // namespace
}  // namespace tavrel
