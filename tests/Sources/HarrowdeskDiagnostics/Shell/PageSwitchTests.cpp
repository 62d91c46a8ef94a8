#include "ShellTestSupport.h"

#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

class PageSwitchTest : public ShellTest {};

using S = AppScreen;
using Parts = std::vector<AppScreen>;

TEST_F(PageSwitchTest, EachEditionOffersItsOwnPages) {
    struct Case {
        Edition::Case edition;
        bool signedIn;
        std::vector<Parts> byGroup;  // in group order
    };
    const Case cases[] = {
        {Edition::Case::full, false,
         {{}, {S::session}, {S::export_, S::cleanup}, {}, {}, {S::library}, {S::deliveries},
          {S::sounds, S::presets, S::plugins}, {S::settings}}},
        {Edition::Case::full, true,
         {{}, {S::session}, {S::export_, S::cleanup}, {}, {S::backup}, {S::library}, {S::deliveries},
          {S::sounds, S::presets, S::plugins}, {S::settings}}},
        {Edition::Case::stemExporter, true,
         {{}, {S::session}, {S::export_, S::cleanup}, {}, {S::backup}, {S::library}, {S::deliveries}, {},
          {S::settings}}},
        {Edition::Case::proTools, true,
         {{S::prep, S::cleanup}, {S::session}, {S::export_}, {S::listen}, {}, {S::library}, {}, {}, {S::settings}}},
    };
    for (const auto& c : cases) {
        useEdition(c.edition);
        signIn(c.signedIn);
        for (std::size_t i = 0; i < allPageGroups.size(); ++i)
            EXPECT_EQ(PageSwitch::partsFor(allPageGroups[i]), c.byGroup[i])
                << Edition(c.edition).rawValue() << " " << rawValue(allPageGroups[i]);
    }
}

TEST_F(PageSwitchTest, AGroupOpensOnItsRememberedPageWhenItStillOffersIt) {
    EXPECT_EQ(PageSwitch::screenForGroup(PageGroup::library), S::sounds);
    setSettingValue("lastPage.library", "plugins");
    EXPECT_EQ(PageSwitch::screenForGroup(PageGroup::library), S::plugins);
    setSettingValue("lastPage.library", "session");
    EXPECT_EQ(PageSwitch::screenForGroup(PageGroup::library), S::sounds) << "not a page of the group";
    setSettingValue("lastPage.library", Json::Value::array({"plugins"}));
    EXPECT_EQ(PageSwitch::screenForGroup(PageGroup::library), S::sounds) << "not text";
    EXPECT_EQ(PageSwitch::screenForGroup(PageGroup::backup), std::nullopt) << "nobody signed in";

    useEdition(Edition::Case::proTools);
    setSettingValue("lastPage.export", "cleanup");
    EXPECT_EQ(PageSwitch::screenForGroup(PageGroup::export_), S::export_);
    EXPECT_EQ(PageSwitch::screenForGroup(PageGroup::prep), S::prep);
}

TEST_F(PageSwitchTest, EveryPageHasAGroup) {
    EXPECT_EQ(PageSwitch::groupForScreen(S::naming), PageGroup::session);
    EXPECT_EQ(PageSwitch::groupForScreen(S::products), PageGroup::session);
    EXPECT_EQ(PageSwitch::groupForScreen(S::cleanup), PageGroup::export_);
    EXPECT_EQ(PageSwitch::groupForScreen(S::plugins), PageGroup::library);
    useEdition(Edition::Case::proTools);
    EXPECT_EQ(PageSwitch::groupForScreen(S::cleanup), PageGroup::prep);
}

TEST_F(PageSwitchTest, TitlesNameTheCleanUpPageByEdition) {
    EXPECT_EQ(PageSwitch::title(S::cleanup), "clean up");
    EXPECT_EQ(PageSwitch::title(S::library), "folders");
    EXPECT_EQ(PageSwitch::title(S::plugins), "plug-ins");
    useEdition(Edition::Case::proTools);
    EXPECT_EQ(PageSwitch::title(S::cleanup), "name files");
}

TEST_F(PageSwitchTest, MemoryWritesOnlyForGroupsOfSeveralPagesAndOnlyANewName) {
    int writes = 0;
    std::map<std::string, std::string> stored;
    PageMemory memory{[&](const std::string& key) -> std::optional<std::string> {
                          auto it = stored.find(key);
                          return it == stored.end() ? std::nullopt : std::optional(it->second);
                      },
                      [&](const std::string& page, const std::string& key) {
                          ++writes;
                          stored[key] = page;
                      }};
    PageGroups::remember("presets", memory);
    PageGroups::remember("presets", memory);
    PageGroups::remember("session", memory);
    PageGroups::remember("naming", memory);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(stored, (std::map<std::string, std::string>{{"lastPage.library", "presets"}}));
    EXPECT_EQ(pageGroupFromRawValue("export"), PageGroup::export_);
    EXPECT_EQ(pageGroupFromRawValue("Export"), std::nullopt);
}

}  // namespace
}  // namespace tavrel::app
