#include "Sources/HarrowdeskDiagnostics/Theme/AccentTheme.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"
#include "TestSupport/AppState.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

class AccentTest : public test::AppStateTest {};

TEST(AccentColours, ReadableOnWhite) {
    struct Case {
        std::uint32_t accent, readable;
    };
    const Case cases[] = {
        {0x7CC8FF, 0x5488B9}, {0x5EE0A8, 0x40987A}, {0xC6F05A, 0x768F3B}, {0xAC9CFF, 0x8578CE},
        {0xFF82A9, 0xC56488}, {0xF2F2F2, 0x7F7F8E}, {0x000000, 0x000000}, {0x1A1A1A, 0x1A1A1A},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AccentTheme::readableOnWhite(c.accent), c.readable) << std::hex << c.accent;
    // A colour that never gets dark enough stops after twenty steps.
    EXPECT_LT(AccentTheme::contrastRatio(AccentTheme::readableOnWhite(0xFFFFFF), 0xFFFFFF), 20);
}

TEST(AccentColours, ContrastRatio) {
    EXPECT_DOUBLE_EQ(AccentTheme::contrastRatio(0xFFFFFF, 0x000000), 21);
    EXPECT_DOUBLE_EQ(AccentTheme::contrastRatio(0x000000, 0xFFFFFF), 21);
    EXPECT_DOUBLE_EQ(AccentTheme::contrastRatio(0x7CC8FF, 0x7CC8FF), 1);
}

TEST(AccentColours, InkOnAccent) {
    for (const auto& preset : AccentTheme::presets) {
        EXPECT_EQ(AccentTheme::inkOn(preset.hex), 0x0B0B0Bu) << preset.name;
        EXPECT_EQ(AccentTheme::inkOn(AccentTheme::readableOnWhite(preset.hex)), 0x0B0B0Bu) << preset.name;
    }
    EXPECT_EQ(AccentTheme::inkOn(0x000000), 0xFFFFFFu);
}

TEST_F(AccentTest, DefaultFollowsTheEdition) {
    EXPECT_EQ(AccentTheme::currentHex(), 0x7CC8FFu);
    Edition::setCurrentForTests(Edition::Case::stemExporter);
    AccentTheme::resetForTests();
    EXPECT_EQ(AccentTheme::currentHex(), 0x7CC8FFu);
    Edition::setCurrentForTests(Edition::Case::proTools);
    AccentTheme::resetForTests();
    EXPECT_EQ(AccentTheme::currentHex(), 0xF2F2F2u);
}

TEST_F(AccentTest, StoredAccentIsAnIntegerOfTwentyFourBits) {
    setSettingValue("accentColor", 0x7F5EE0A8);
    AccentTheme::resetForTests();
    EXPECT_EQ(AccentTheme::currentHex(), 0x5EE0A8u);
    setSettingValue("accentColor", "0x5EE0A8");
    AccentTheme::resetForTests();
    EXPECT_EQ(AccentTheme::currentHex(), 0x7CC8FFu);
}

TEST_F(AccentTest, SetHexKeepsTwentyFourBitsAndStoresOnlyAChange) {
    auto& accent = AccentTheme::shared();
    QSignalSpy spy(&accent, &AccentTheme::changed);
    accent.setHex(0x7CC8FF);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(settingValue("accentColor")) << "an equal value stores nothing";

    accent.setHex(0xFFAC9CFF);
    EXPECT_EQ(accent.hex(), 0xAC9CFFu);
    EXPECT_EQ(AccentTheme::currentHex(), 0xAC9CFFu);
    EXPECT_EQ(settingInteger("accentColor"), 0xAC9CFF);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(AccentTheme::color().resolve(ColourScheme::light), QColor(0x8578CE));
}

TEST_F(AccentTest, SetColorRoundsItsComponents) {
    AccentTheme::shared().setColor(QColor::fromRgbF(0.5f, 0.25f, 1.0f));
    EXPECT_EQ(AccentTheme::currentHex(), 0x8040FFu);
    AccentTheme::shared().setColor(QColor());
    EXPECT_EQ(AccentTheme::currentHex(), 0x8040FFu);
}

TEST_F(AccentTest, ACheckRunStartsFromTheDefaultAndStoresInMemory) {
    setSettingValue("accentColor", 0x5EE0A8);
    SettingsStore::applyCommandLine({"--render-pages"});
    AccentTheme::resetForTests();
    EXPECT_EQ(AccentTheme::currentHex(), 0x7CC8FFu);
    AccentTheme::shared().setHex(0xFF82A9);
    EXPECT_EQ(Json::parse(*Files::read(settingsFile()))->at("accentColor"), 0x5EE0A8);
}

}  // namespace
}  // namespace tavrel::app
