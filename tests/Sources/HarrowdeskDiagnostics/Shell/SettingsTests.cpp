#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"
#include "TestSupport/AppState.h"

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

class AppSettingsTest : public test::AppStateTest {};

TEST_F(AppSettingsTest, ATypedReadTakesOnlyItsOwnType) {
    struct Case {
        Json::Value stored;
        std::optional<bool> asBool;
        std::optional<std::int64_t> asInteger;
        std::optional<std::string> asText;
    };
    const Case cases[] = {
        {true, true, std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt, "true"},
        {1, std::nullopt, 1, std::nullopt},
        {2.5, std::nullopt, std::nullopt, std::nullopt},
        {Json::Value::array({true}), std::nullopt, std::nullopt, std::nullopt},
        {0x7CC8FF, std::nullopt, 0x7CC8FF, std::nullopt},
    };
    for (const auto& c : cases) {
        setSettingValue("someSetting", c.stored);
        EXPECT_EQ(settingBool("someSetting"), c.asBool) << c.stored.dump();
        EXPECT_EQ(settingInteger("someSetting"), c.asInteger) << c.stored.dump();
        EXPECT_EQ(settingText("someSetting"), c.asText) << c.stored.dump();
    }
    EXPECT_EQ(settingBool("neverWritten"), std::nullopt);
}

TEST_F(AppSettingsTest, ReadStoredJSONGivesNoneForALayoutThatNoLongerDecodes) {
    setSettingValue("kinds", Json::Value::array({"logic", "proTools"}));
    EXPECT_EQ(readStoredJSON<std::vector<DAWKind>>("kinds"), (std::vector{DAWKind::logic, DAWKind::proTools}));
    setSettingValue("kinds", Json::Value::array({"logic", "cubase"}));
    EXPECT_EQ(readStoredJSON<std::vector<DAWKind>>("kinds"), std::nullopt);
    EXPECT_TRUE(settingValue("kinds")) << "the stored value stays";
}

TEST_F(AppSettingsTest, ACheckRunNeitherReadsNorWritesTheUsersSettings) {
    setSettingValue("keepInMenuBar", true);
    SettingsStore::applyCommandLine({"--edition", "pro-tools"});
    EXPECT_TRUE(isCheckRun());
    EXPECT_EQ(settingBool("keepInMenuBar"), std::nullopt) << "the user's value is not read";
    setSettingValue("keepInMenuBar", false);
    EXPECT_EQ(settingBool("keepInMenuBar"), false);
    EXPECT_EQ(Json::parse(*Files::read(settingsFile()))->at("keepInMenuBar"), true);
}

TEST_F(AppSettingsTest, SingleDashArgumentsKeepTheNormalStore) {
    SettingsStore::applyCommandLine({"-v", "pro-tools"});
    EXPECT_FALSE(isCheckRun());
}

}  // namespace
}  // namespace tavrel::app
