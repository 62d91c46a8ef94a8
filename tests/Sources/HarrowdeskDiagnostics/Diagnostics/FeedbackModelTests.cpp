#include "Sources/HarrowdeskDiagnostics/Diagnostics/FeedbackModel.h"

#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tavrel::app {
namespace {

namespace fs = std::filesystem;

FeedbackSystem systemWith(PermissionSnapshot permissions, std::optional<std::string> shortVersion = "1.3.0",
                          std::optional<std::string> bundleVersion = "412") {
    return {std::move(shortVersion), std::move(bundleVersion), "Debian GNU/Linux 12 (bookworm)", permissions};
}

PermissionSnapshot logicNotRunning() {
    PermissionSnapshot snapshot;
    snapshot.accessibility = PermissionState::granted;
    snapshot.screenRecording = PermissionState::granted;  // never written
    return snapshot;
}

struct MessageCase {
    const char* name;
    std::string text;
    bool includeSystem;
    bool includeReport;
    FeedbackSystem system;
    std::optional<std::string> report;
    std::string expected;
};

TEST(FeedbackModelTest, MessageFromWordsSwitchesAndReport) {
    PermissionSnapshot runningNoVersion = logicNotRunning();
    runningNoVersion.logicRunning = true;
    runningNoVersion.logicPID = 77;
    runningNoVersion.logicBundleID = "com.apple.logic10";
    runningNoVersion.inputMonitoring = PermissionState::grantedNeedsRelaunch;
    PermissionSnapshot withVersion = runningNoVersion;
    withVersion.logicVersion = "11.1";
    withVersion.accessibility = PermissionState::requestedButNotGranted;
    withVersion.inputMonitoring = PermissionState::denied;

    const std::string block = "\u2014\nTavrel 1.3.0 / 412\nmacOS Debian GNU/Linux 12 (bookworm)\n";
    const MessageCase cases[] = {
        {"trimmed words alone", "  hello \n", false, false, systemWith(logicNotRunning()), "# Report", "hello"},
        {"system block, Logic not running, no input monitoring", " hi\n", true, false, systemWith(logicNotRunning()),
         std::nullopt, "hi\n\n" + block + "Logic not running\naccessibility granted, input monitoring ?"},
        {"Logic running without a version", "hi", true, false, systemWith(runningNoVersion), std::nullopt,
         "hi\n\n" + block + "Logic ?\naccessibility granted, input monitoring grantedNeedsRelaunch"},
        {"Logic's version wins", "hi", true, false, systemWith(withVersion), std::nullopt,
         "hi\n\n" + block + "Logic 11.1\naccessibility requestedButNotGranted, input monitoring denied"},
        {"no version of the application", "hi", true, false, systemWith(logicNotRunning(), std::nullopt, std::nullopt),
         std::nullopt,
         "hi\n\n\u2014\nTavrel ?\nmacOS Debian GNU/Linux 12 (bookworm)\nLogic not running\n"
         "accessibility granted, input monitoring ?"},
        {"only the build number", "hi", true, false, systemWith(logicNotRunning(), std::nullopt, "412"), std::nullopt,
         "hi\n\n\u2014\nTavrel 412\nmacOS Debian GNU/Linux 12 (bookworm)\nLogic not running\n"
         "accessibility granted, input monitoring ?"},
        {"both switches and a report", "hi", true, true, systemWith(logicNotRunning()), "# Report\nline",
         "hi\n\n" + block + "Logic not running\naccessibility granted, input monitoring ?\n\n\u2014\n# Report\nline"},
        {"report switch without a report adds nothing", "hi", false, true, systemWith(logicNotRunning()),
         std::nullopt, "hi"},
        {"report without the system block", "hi", false, true, systemWith(logicNotRunning()), "R", "hi\n\n\u2014\nR"},
        {"empty words keep their part", "\n \t", false, true, systemWith(logicNotRunning()), "R", "\n\n\u2014\nR"},
        {"inner blank lines stay", "\n a\n\n b \n", false, false, systemWith(logicNotRunning()), std::nullopt,
         "a\n\n b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FeedbackModel::message(c.text, c.includeSystem, c.includeReport, c.system, c.report), c.expected);
    }
}

TEST(FeedbackModelTest, TheModelAsksTheSystemOnlyForTheBlock) {
    FeedbackModel model;
    EXPECT_TRUE(model.includeSystem());
    EXPECT_FALSE(model.includeReport());
    EXPECT_FALSE(model.saved());
    int asked = 0;
    model.setSystemSource([&] {
        ++asked;
        return systemWith(logicNotRunning());
    });
    model.setText("  hello \n");
    model.setIncludeSystem(false);
    EXPECT_EQ(model.message("# Report"), "hello");
    EXPECT_EQ(asked, 0);
    model.setIncludeSystem(true);
    EXPECT_TRUE(model.message(std::nullopt).ends_with("Logic not running\naccessibility granted, input monitoring ?"));
    EXPECT_EQ(asked, 1);
}

TEST(FeedbackModelTest, WordsCountOnlyWhenSomethingIsLeftAfterTrimming) {
    FeedbackModel model;
    int changes = 0;
    const int token = model.observe([&] { ++changes; });
    for (const char* blank : {"", " ", " \n\t\n", "\u00A0\u2028"}) {
        model.setText(blank);
        EXPECT_FALSE(model.hasWords()) << blank;
    }
    model.setText(" x ");
    EXPECT_TRUE(model.hasWords());
    EXPECT_EQ(changes, 4) << "the first empty text is no change";
    model.forget(token);
    model.setText("y");
    EXPECT_EQ(changes, 4);
}

TEST(FeedbackModelTest, CopyAndSaveLeaveTheirNote) {
    test::TempDir dir;
    FeedbackModel model;
    model.setSystemSource([] { return systemWith(logicNotRunning()); });
    model.setText("  hello \n");
    model.setIncludeSystem(false);
    model.setIncludeReport(true);

    std::string pasted;
    model.copy("# R", [&](const std::string& text) { pasted = text; });
    EXPECT_EQ(pasted, "hello\n\n\u2014\n# R");
    EXPECT_EQ(model.saved(), "Copied.");

    const fs::path file = dir / "tavrel-feedback.txt";
    ASSERT_TRUE(Files::writeAtomically(file, "an earlier note"));
    model.save(file, std::nullopt);
    EXPECT_EQ(model.saved(), "Saved.");
    EXPECT_EQ(Files::read(file), "hello");

    // A folder where the file should go: nothing is written, the folder stays.
    fs::create_directory(dir / "taken");
    model.save(dir / "taken", std::nullopt);
    EXPECT_EQ(model.saved(), "Could not save.");
    EXPECT_TRUE(fs::is_directory(dir / "taken"));
    EXPECT_TRUE(fs::is_empty(dir / "taken"));
    EXPECT_EQ(Files::read(file), "hello");
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path().filename() == "tavrel-feedback.txt" || entry.path().filename() == "taken")
            << "left behind: " << entry.path();
}

}  // namespace
}  // namespace tavrel::app
