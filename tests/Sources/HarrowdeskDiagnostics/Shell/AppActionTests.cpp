#include "ShellTestSupport.h"

#include "QVXCore/Support/Text.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"

#include <gtest/gtest.h>

#include <set>

namespace tavrel::app {
namespace {

class AppActionTest : public ShellTest {
protected:
    static std::vector<std::string> ids(const std::vector<AppAction>& list) {
        std::vector<std::string> out;
        for (const auto& a : list) out.push_back(a.id);
        return out;
    }
    static SessionScan aScan() {
        return SessionScan({LiveTrack(1, "Audio 1", false, false, {}, {}, {}, {})}, 1, "Song", std::nullopt, {},
                           std::nullopt, true, 0, {}, std::nullopt);
    }
};

TEST_F(AppActionTest, TheCatalogueHoldsTwentyFiveActionsInOrderAndTheGoActionsAfter) {
    const std::vector<std::string> fixed{
        "scan",          "open_project",       "open_elsewhere",  "select_all_renames", "select_confident_renames",
        "select_no_renames", "orvi_name_tracks", "tidy",          "copy_names",         "put_colours_back",
        "delete_empty_tracks", "remove_missing_plugins", "bounce_midi", "export",       "export_now",
        "export_several", "print_now",         "preview_stems",   "clean_up",           "cleanup_listen",
        "cleanup_clean", "sounds_reindex",     "send_to_dovetone", "go_settings",       "toggle_inspector"};
    EXPECT_EQ(ids(AppAction::catalogue()), fixed);
    const auto all = ids(AppAction::available());
    ASSERT_GT(all.size(), fixed.size());
    EXPECT_TRUE(std::equal(fixed.begin(), fixed.end(), all.begin()));
    EXPECT_EQ(all[25], "go_session") << "group jumps come first";
}

TEST_F(AppActionTest, IdsAndKeyCommandsAreUniqueInEveryEdition) {
    for (auto edition : {Edition::Case::full, Edition::Case::stemExporter, Edition::Case::proTools}) {
        for (bool signedIn : {false, true}) {
            useEdition(edition);
            signIn(signedIn);
            const Text::Regex idForm("^[a-z][a-z0-9_]{0,48}$");
            std::set<std::string> seenIds, seenKeys;
            for (const auto& action : AppAction::available()) {
                EXPECT_TRUE(idForm.fullMatch(action.id)) << action.id;
                EXPECT_TRUE(seenIds.insert(action.id).second) << "twice: " << action.id;
                if (auto keys = AppAction::shortcutText(action)) {
                    EXPECT_TRUE(seenKeys.insert(*keys).second) << "twice: " << *keys << " (" << action.id << ")";
                }
            }
        }
    }
}

TEST_F(AppActionTest, ShortcutTextsUseTheFixedModifierOrder) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"tidy", "⌘↩"},      {"put_colours_back", "⌥⇧⌘L"}, {"delete_empty_tracks", "⇧⌘⌫"},
        {"export_now", "⌃⌘E"}, {"go_settings", "⌘,"},       {"export_several", "⌥⇧⌘E"},
        {"go_naming", std::nullopt},
    };
    for (auto [id, text] : cases) {
        const auto* action = AppAction::find(id);
        ASSERT_TRUE(action) << id;
        EXPECT_EQ(AppAction::shortcutText(*action), text) << id;
    }
}

TEST_F(AppActionTest, GroupJumpsAreNumberedOverTheGroupsOfferedNow) {
    struct Case {
        Edition::Case edition;
        bool signedIn;
        std::vector<std::pair<std::string, std::string>> jumps;  // id, key
    };
    const Case cases[] = {
        {Edition::Case::full, false,
         {{"go_settings", "⌘,"}, {"go_session", "⌘1"}, {"go_export", "⌘2"}, {"go_deliveries", "⌘3"},
          {"go_projects", "⌘4"}, {"go_library", "⌘5"}}},
        {Edition::Case::full, true,
         {{"go_settings", "⌘,"}, {"go_session", "⌘1"}, {"go_export", "⌘2"}, {"go_deliveries", "⌘3"},
          {"go_projects", "⌘4"}, {"go_backup", "⌘5"}, {"go_library", "⌘6"}}},
        {Edition::Case::proTools, true,
         {{"go_settings", "⌘,"}, {"go_prep", "⌘1"}, {"go_session", "⌘2"}, {"go_export", "⌘3"},
          {"go_listen", "⌘4"}, {"go_projects", "⌘5"}}},
    };
    for (const auto& c : cases) {
        useEdition(c.edition);
        signIn(c.signedIn);
        std::vector<std::pair<std::string, std::string>> jumps;
        for (const auto* action : AppAction::offered())
            if (action->group == AppActionGroup::go && action->key && action->id != "toggle_inspector")
                jumps.emplace_back(action->id, *AppAction::shortcutText(*action));
        EXPECT_EQ(jumps, c.jumps) << Edition(c.edition).rawValue() << (c.signedIn ? " signed in" : "");
    }
    const auto* session = AppAction::find("go_session");
    EXPECT_EQ(session->title, "Go to Session");
    EXPECT_EQ(session->detail, "Show session.");
    EXPECT_EQ(AppAction::find("go_plugins"), nullptr) << "the pro-tools edition shows no plug-ins page";
}

TEST_F(AppActionTest, PageActionsCarryNoKey) {
    const auto* plugins = AppAction::find("go_plugins");
    ASSERT_TRUE(plugins);
    EXPECT_EQ(plugins->title, "Go to Plug-ins");
    EXPECT_EQ(plugins->detail, "Show the plug-ins page.");
    EXPECT_FALSE(plugins->key);
}

TEST_F(AppActionTest, TickActionsNeedAReadSession) {
    ScanViewModel scanner;
    const ActionContext context{scanner};
    for (const char* id : {"select_all_renames", "select_confident_renames", "select_no_renames"})
        EXPECT_FALSE(AppAction::find(id)->enabled(context)) << id;
    scanner.update([](auto& s) {
        s.scan = aScan();
        s.rows = {ReviewRow{s.scan->tracks[0], Suggestion{}}};
        s.toggleAnchor = 1;
    });
    for (const char* id : {"select_all_renames", "select_confident_renames", "select_no_renames"})
        EXPECT_TRUE(AppAction::find(id)->enabled(context)) << id;

    AppAction::find("select_all_renames")->run(context);
    EXPECT_EQ(scanner->included, std::set{1});
    EXPECT_FALSE(scanner->toggleAnchor);
    AppAction::find("select_no_renames")->run(context);
    EXPECT_TRUE(scanner->included.empty());
}

TEST_F(AppActionTest, ScanIsOffWhileAReadRuns) {
    ScanViewModel scanner;
    const ActionContext context{scanner};
    EXPECT_TRUE(AppAction::find("scan")->enabled(context));
    scanner.update([](auto& s) { s.isScanning = true; });
    EXPECT_FALSE(AppAction::find("scan")->enabled(context));
}

TEST_F(AppActionTest, GroupJumpsOpenTheRememberedPage) {
    ScanViewModel scanner;
    const ActionContext context{scanner};
    scanner.setScreen(AppScreen::plugins);
    scanner.setScreen(AppScreen::session);
    AppAction::find("go_library")->run(context);
    EXPECT_EQ(scanner->screen, AppScreen::plugins);
    AppAction::find("go_settings")->run(context);
    EXPECT_EQ(scanner->screen, AppScreen::settings);
    AppAction::find("toggle_inspector")->run(context);
    EXPECT_TRUE(scanner->showInspector);
}

TEST_F(AppActionTest, GroupRawValues) {
    for (auto group : {AppActionGroup::session, AppActionGroup::tidy, AppActionGroup::export_,
                       AppActionGroup::cleanup, AppActionGroup::sounds, AppActionGroup::go})
        EXPECT_EQ(appActionGroupFromRawValue(rawValue(group)), group);
    EXPECT_EQ(rawValue(AppActionGroup::export_), "export");
    EXPECT_EQ(appActionGroupFromRawValue("Export"), std::nullopt);
    EXPECT_EQ(AppAction::needs().at("cleanup_clean"), std::vector<std::string>{"cleanup_listen"});
    EXPECT_EQ(AppAction::needs().count("tidy"), 0u);
}

}  // namespace
}  // namespace tavrel::app
