#include "ShellTestSupport.h"

#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

class MenuBarSettingsTest : public ShellTest {};

TEST_F(MenuBarSettingsTest, AbsentOrMistypedReadsOn) {
    const std::pair<std::optional<Json::Value>, bool> cases[] = {
        {std::nullopt, true}, {Json::Value("false"), true}, {Json::Value(0), true},
        {Json::Value(false), false}, {Json::Value(true), true}};
    for (const auto& [stored, expected] : cases) {
        reset();
        resetShell();
        if (stored) setSettingValue("keepInMenuBar", *stored);
        EXPECT_EQ(MenuBarSettings::shared().keepInMenuBar(), expected) << (stored ? stored->dump() : "absent");
    }
}

TEST_F(MenuBarSettingsTest, AnEqualWriteAnnouncesAndWritesNothing) {
    auto& settings = MenuBarSettings::shared();
    QSignalSpy spy(&settings, &MenuBarSettings::changed);
    settings.setKeepInMenuBar(true);
    settings.setKeepInMenuBar(true);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(settingValue("keepInMenuBar"), std::nullopt);
    settings.setKeepInMenuBar(false);
    settings.setKeepInMenuBar(false);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(settingValue("keepInMenuBar"), Json::Value(false));
}

}  // namespace
}  // namespace tavrel::app
