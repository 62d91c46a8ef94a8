#include "LogicMenuTestTrees.h"

#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Logic/LogicTitle.h"
#include "QVXCore/Support/Settings.h"
#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace tavrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

TEST(LogicTitleTest, NormalForm) {
    struct Case {
        std::string title, normalised;
    };
    const std::vector<Case> cases{
        {" Save As\u2026 ", "save as"},
        {"Save As...", "save as"},
        {"\tsave as  ", "save as"},
        {"Save As \u2026", "save as"},  // trimmed again after the ellipsis goes
        {"Don\u2019t Save", "don't save"},
        {"Wait....", "wait."},  // only the last three full stops go
        {"Bounce\u2026Now\u2026", "bouncenow"},
        {"\u00a0Edit\u2003", "edit"},  // every space separator is trimmed
        {"\nEdit", "\nedit"},          // line breaks are not
        {"\u00c9DITION", "\u00e9dition"},
        {"STRASSE \u0130", "strasse i\u0307"},  // full lower-casing, not the user's locale
        {"...", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LogicTitle::normalised(c.title), c.normalised) << c.title;

    EXPECT_TRUE(LogicTitle::same(" Save As\u2026 ", "Save As..."));
    EXPECT_TRUE(LogicTitle::same("Don\u2019t Save", "don't save"));
    EXPECT_FALSE(LogicTitle::same("Save", "Save As"));
    EXPECT_EQ(LogicLocale::normalisedTitle("Don\u2019t Save"), "don't save");
}

constexpr int32_t pid = 4242;

class LogicLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        LogicLocale::resetForTests();
        ASSERT_TRUE(setSettingValue(LogicLocale::appKitResourcesSettingKey, (logicFixtures() / "AppKit").string()));
    }
    void TearDown() override {
        (void)SettingsStore::shared().remove(LogicLocale::appKitResourcesSettingKey);
        (void)SettingsStore::shared().remove(LogicLocale::logicBundleSettingKey);
        LogicLocale::resetForTests();
    }

    // A menu bar showing these titles.
    void showBar(const std::vector<std::string>& titles) {
        for (const auto& child : tree.bar->children()) child->destroy();
        for (const auto& title : titles) tree.top(title);
    }

    platform::ScopedMemoryAccessibility ax;
    ScopedScriptedMenuClock clock;
    ScopedWorkspace workspace;
    MenuTree tree{*ax, pid};
};

TEST_F(LogicLocaleTest, TheLanguageIsReadFromTheMenuBar) {
    struct Case {
        std::vector<std::string> bar;
        std::string language;
    };
    const std::vector<Case> cases{
        {{"Logic Pro", "File", "Edit", "Track"}, "en"},
        {{"Logic Pro", "Ablage", "Bearbeiten", "Spur"}, "de"},
        {{"Logic Pro", "Fichier", "\u00c9dition"}, "fr"},
        {{"Logic Pro", "Edit", "Bearbeiten"}, "en"},  // an English Edit wins
        {{"Logic Pro", "Archivio", "Modifica"}, "en"},  // Italian is not a candidate
        {{}, "en"},
    };
    workspace.addLogic(pid);
    for (const auto& c : cases) {
        LogicLocale::forget();
        showBar(c.bar);
        EXPECT_EQ(LogicLocale::language(pid), c.language) << ::testing::PrintToString(c.bar);
    }
}

TEST_F(LogicLocaleTest, TitlesOfAGermanLogic) {
    workspace.addLogic(pid);
    showBar({"Logic Pro", "Ablage", "Bearbeiten", "Spur"});
    const auto [language, table] = LogicLocale::current(pid);
    EXPECT_EQ(language, "de");
    EXPECT_EQ(table.at("edit"), "Bearbeiten");
    EXPECT_EQ(table.at("save as"), "Sichern unter \u2026") << "keys are normalised, texts kept as stored";

    EXPECT_THAT(LogicLocale::titles("Edit", pid), UnorderedElementsAre("edit", "bearbeiten"));
    // Logic's own wording and AppKit's, both.
    EXPECT_THAT(LogicLocale::titles("Save As...", pid), UnorderedElementsAre("save as", "sichern unter", "speichern unter"));
    EXPECT_THAT(LogicLocale::titles("Don\u2019t Save", pid), UnorderedElementsAre("don't save", "nicht sichern"));
    EXPECT_THAT(LogicLocale::titles("Quantize", pid), ElementsAre("quantize"));

    EXPECT_EQ(LogicLocale::localised("Edit", pid), "Bearbeiten");
    EXPECT_EQ(LogicLocale::localised("Quantize", pid), "Quantize");
}

TEST_F(LogicLocaleTest, AnEnglishLogicHasOnlyTheEnglishTitle) {
    workspace.addLogic(pid);
    showBar({"Logic Pro", "File", "Edit"});
    EXPECT_EQ(LogicLocale::current(pid), (LogicLocale::Current{"en", {}}));
    EXPECT_THAT(LogicLocale::titles("Save As\u2026", pid), ElementsAre("save as"));
    EXPECT_EQ(LogicLocale::localised("Edit", pid), "Edit");
}

TEST_F(LogicLocaleTest, OnlyARunningLogicWithAKnownBundleIsExamined) {
    showBar({"Ablage", "Bearbeiten"});
    platform::RunningApplication other;
    other.pid = pid;
    other.bundleIdentifier = "com.example.other";
    other.bundlePath = (logicFixtures() / "Logic.app").string();
    workspace->add(other);
    const int calls = ax->callCount();
    EXPECT_EQ(LogicLocale::language(pid), "en");
    EXPECT_EQ(ax->callCount(), calls) << "another application's menu bar is not read";

    workspace.addLogic(pid, std::nullopt);
    EXPECT_EQ(LogicLocale::language(pid), "en") << "no bundle, no tables";

    // Nothing was remembered: the Logic listed properly is detected.
    workspace.addLogic(pid);
    EXPECT_EQ(LogicLocale::language(pid), "de");

    // The bundle setting stands in for a bundle the system does not report.
    LogicLocale::resetForTests();
    workspace.addLogic(pid, std::nullopt);
    ASSERT_TRUE(setSettingValue(LogicLocale::logicBundleSettingKey, (logicFixtures() / "Logic.app").string()));
    EXPECT_EQ(LogicLocale::language(pid), "de");
}

TEST_F(LogicLocaleTest, DetectionIsRememberedPerProcessButRetriedWhileTheMenuBarIsUnreadable) {
    workspace.addLogic(pid);
    showBar({"Ablage", "Bearbeiten"});
    tree.app->failRead("AXMenuBar", platform::AXError::cannotComplete);
    EXPECT_EQ(LogicLocale::language(pid), "en");
    tree.app->failRead("AXMenuBar", platform::AXError::success);
    EXPECT_EQ(LogicLocale::language(pid), "de") << "English was not remembered";

    // Remembered: the menu bar is not read again for this process.
    showBar({"File", "Edit"});
    const int calls = ax->callCount();
    EXPECT_EQ(LogicLocale::language(pid), "de");
    EXPECT_THAT(LogicLocale::titles("Edit", pid), UnorderedElementsAre("edit", "bearbeiten"));
    EXPECT_EQ(ax->callCount(), calls);

    LogicLocale::forget();
    EXPECT_EQ(LogicLocale::language(pid), "en");

    // A Logic started again is another process, detected afresh.
    constexpr int32_t restarted = 4343;
    MenuTree second(*ax, restarted);
    second.top("Ablage");
    second.top("Bearbeiten");
    workspace.addLogic(restarted);
    EXPECT_EQ(LogicLocale::language(restarted), "de");
    EXPECT_EQ(LogicLocale::language(pid), "en");
}

TEST_F(LogicLocaleTest, TablesAreReadOncePerBundleAndLanguage) {
    TempDir dir;
    const auto bundle = dir / "Logic.app";
    std::filesystem::create_directories(bundle / "Contents" / "Resources");
    std::filesystem::copy(logicFixtures() / "Logic.app" / "Contents" / "Resources",
                          bundle / "Contents" / "Resources", std::filesystem::copy_options::recursive);

    EXPECT_EQ(LogicLocale::logicTable("de", bundle).at("select all"), "Alle ausw\u00e4hlen");
    EXPECT_EQ(LogicLocale::appKitTable("de").at("don't save"), "Nicht sichern");
    std::filesystem::remove_all(bundle);
    ASSERT_TRUE(setSettingValue(LogicLocale::appKitResourcesSettingKey, (dir / "nowhere").string()));
    EXPECT_EQ(LogicLocale::logicTable("de", bundle).at("select all"), "Alle ausw\u00e4hlen") << "cached";
    EXPECT_EQ(LogicLocale::appKitTable("de").at("don't save"), "Nicht sichern") << "cached";

    // Forgetting the language keeps the tables; a missing file caches as empty.
    LogicLocale::forget();
    EXPECT_FALSE(LogicLocale::logicTable("de", bundle).empty());
    EXPECT_TRUE(LogicLocale::logicTable("fr", bundle).empty());
    std::filesystem::copy(logicFixtures() / "Logic.app", bundle, std::filesystem::copy_options::recursive);
    EXPECT_TRUE(LogicLocale::logicTable("fr", bundle).empty());
    EXPECT_TRUE(LogicLocale::logicTable("en", bundle).empty());
}

TEST_F(LogicLocaleTest, AppKitTablesNeedBothLanguagesAsStringTables) {
    EXPECT_THAT(LogicLocale::appKitTable("de"),
                UnorderedElementsAre(::testing::Pair("save as", "Speichern unter \u2026"),
                                     ::testing::Pair("don't save", "Nicht sichern"),
                                     ::testing::Pair("revert to", "Zur\u00fccksetzen auf")));
    EXPECT_TRUE(LogicLocale::appKitTable("it").empty()) << "present, but not a table";
    EXPECT_TRUE(LogicLocale::appKitTable("ja").empty()) << "absent";
    EXPECT_TRUE(LogicLocale::appKitTable("en").empty());

    LogicLocale::resetForTests();
    ASSERT_TRUE(setSettingValue(LogicLocale::appKitResourcesSettingKey,
                                (logicFixtures() / "Logic.app" / "Contents" / "Resources" / "de.lproj").string()));
    EXPECT_TRUE(LogicLocale::appKitTable("de").empty()) << "no loctable in that folder";
}

TEST_F(LogicLocaleTest, ConcurrentCallersShareOneDetection) {
    workspace.addLogic(pid);
    showBar({"Ablage", "Bearbeiten"});
    std::vector<std::thread> threads;
    std::vector<LogicLocale::TitleSet> results(8);
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = LogicLocale::titles("Save As\u2026", pid); });
    for (auto& thread : threads) thread.join();
    for (const auto& result : results)
        EXPECT_THAT(result, UnorderedElementsAre("save as", "sichern unter", "speichern unter"));
}

}  // namespace
}  // namespace tavrel::test
