#include "Sources/HarrowdeskDiagnostics/Theme/Appearance.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"
#include "Sources/HarrowdeskDiagnostics/Theme/RuleAndTag.h"
#include "TestSupport/AppState.h"
#include "TestSupport/Pictures.h"

#include <QApplication>
#include <QHBoxLayout>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

using A = AppAppearance::Case;

class AppearanceTest : public test::AppStateTest {};

TEST_F(AppearanceTest, StoredChoice) {
    struct Case {
        std::optional<Json::Value> stored;
        const char* variable;
        A expected;
    };
    const Case cases[] = {
        {std::nullopt, nullptr, A::dark},
        {"Light", nullptr, A::dark},
        {"dark", nullptr, A::dark},
        {"light", nullptr, A::light},
        {"system", nullptr, A::system},
        {true, nullptr, A::dark},
        {"light", "system", A::system},
        {"light", "dark", A::dark},
        {"light", "Dark", A::light},
        {"system", "sepia", A::system},
    };
    for (const auto& c : cases) {
        reset();
        if (c.stored) setSettingValue("appearance", *c.stored);
        if (c.variable) setenv("QVX_RENDER_APPEARANCE", c.variable, 1);
        EXPECT_EQ(AppAppearance::stored(), AppAppearance(c.expected))
            << (c.stored ? c.stored->dump() : "nothing") << " / " << (c.variable ? c.variable : "no variable");
    }
}

TEST_F(AppearanceTest, SystemFollowsTheDesktopAndIsDarkWhenItDoesNotAnswer) {
    AppAppearance::store(A::system);
    EXPECT_EQ(currentColourScheme(), ColourScheme::dark);
    EXPECT_EQ(Theme::ground.color(), QColor(0x0B0B0B));
    AppAppearance::setSystemSchemeSource([] { return ColourScheme::light; });
    AppAppearance::apply();
    EXPECT_EQ(Theme::ground.color(), QColor(0xF7F6F3));
    AppAppearance::store(A::dark);
    EXPECT_EQ(Theme::ground.color(), QColor(0x0B0B0B)) << "dark does not ask the desktop";
}

TEST_F(AppearanceTest, ACheckRunKeepsTheChoiceInMemory) {
    setSettingValue("appearance", "light");
    const auto before = Files::read(settingsFile());
    SettingsStore::applyCommandLine({"--render-pages"});
    EXPECT_EQ(AppAppearance::stored(), AppAppearance(A::dark)) << "the user's choice is not read in a check run";
    AppAppearance::store(A::system);
    EXPECT_EQ(AppAppearance::stored(), AppAppearance(A::system));
    EXPECT_EQ(Files::read(settingsFile()), before);
}

TEST_F(AppearanceTest, ApplyingRepaintsWithTheOtherPalette) {
    QApplication::setPalette(QPalette());
    useAppearance(A::light);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xF7F6F3));
    useAppearance(A::dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x0B0B0B));
}

TEST(ThemeColour, ResolvesEachSchemeWithItsOwnAlpha) {
    const QColor dark = Theme::line.resolve(ColourScheme::dark);
    const QColor light = Theme::line.resolve(ColourScheme::light);
    EXPECT_EQ(dark.rgb() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NEAR(dark.alphaF(), 0.08, 0.002);
    EXPECT_EQ(light.rgb() & 0xFFFFFF, 0x000000u);
    EXPECT_NEAR(light.alphaF(), 0.09, 0.002);
    EXPECT_EQ(dynamicThemeColour(ColourScheme::dark, 0xFF7CC8FF, 0, 1, 1), QColor(0x7CC8FF));
    EXPECT_NEAR(edgeTint(0.10).resolve(ColourScheme::light).alphaF(), 0.085, 0.002);
    EXPECT_NEAR(edgeTint(0.16).resolve(ColourScheme::light).alphaF(), 0.136, 0.002);
}

TEST(TextStyles, SizesWeightsAndLineHeights) {
    EXPECT_EQ(Theme::display.font().pixelSize(), 44);
    EXPECT_EQ(Theme::label.font().weight(), QFont::Medium);
    EXPECT_EQ(Theme::kicker.font().weight(), QFont::DemiBold);
    EXPECT_EQ(Theme::figure.font().weight(), QFont::Light);
    EXPECT_EQ(Theme::body.font().family(), "Inter");
    EXPECT_TRUE(QFontInfo(Theme::mono.font()).fixedPitch());
    EXPECT_GE(Theme::bodyLineHeight(), 13);
    EXPECT_GT(Theme::headlineLineHeight(), Theme::labelLineHeight());
}

TEST(Tag, ShowsItsTextInUpperCase) {
    EXPECT_EQ(Tag("Stems").shownText(), "STEMS");
    EXPECT_EQ(Tag("straße").shownText(), "STRASSE");
}

TEST_F(AppearanceTest, AVerticalRuleIsOneDevicePixelWide) {
    EXPECT_EQ(Rule::thickness(2), 0.5);
    QWidget holder;
    auto* layout = new QHBoxLayout(&holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new Rule(true, true));
    holder.resize(9, 10);
    const QImage picture = test::grab(holder, 2);
    const QColor ground = Theme::ground.color();
    int painted = 0;
    for (int x = 0; x < picture.width(); ++x)
        if (!test::near(picture.pixelColor(x, 10), ground, 1)) ++painted;
    EXPECT_EQ(painted, 1) << "0.5 points at a scale of 2";
}

}  // namespace
}  // namespace tavrel::app
