// The naming page over the scan model, and its picture in dark and light.

#include "StudioTest.h"

#include "Sources/HarrowdeskDiagnostics/Scan/NamingPage.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/NumberStepper.h"
#include "TestSupport/Pictures.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

class NamingPageTest : public test::StudioTest {
protected:
    void SetUp() override {
        StudioTest::SetUp();
        // The style folder outlives a test; each page starts from the built-ins.
        for (const auto& stored : ProfileStore().savedProfiles()) (void)ProfileStore().remove(stored);
    }
    platform::ScopedManualClock clock;
    ScanViewModel model;
};

TEST_F(NamingPageTest, EditsShowAtOnceAndTheBuiltInCannotGo) {
    NamingPage page(model);
    EXPECT_FALSE(page.styleNames().isEmpty());
    EXPECT_FALSE(page.deleteButton()->isEnabled()) << "a built-in never stored";
    EXPECT_EQ(page.previewLines().size(), 10);
    EXPECT_TRUE(page.tokenWarning()->isHidden());

    auto edited = model->profile;
    edited.format = "{Family} {name}";
    edited.numbering = NamingProfile::Numbering::none;
    model.setProfile(edited);
    EXPECT_EQ(page.tokenWarning()->text(), "{Family} is not a token; it will be dropped.");
    EXPECT_EQ(page.duplicatesWarning()->text(), "Same-named stems overwrite each other.");
    EXPECT_FALSE(page.duplicatesWarning()->isHidden());
}

TEST_F(NamingPageTest, TheLongestNameStepsBetweenEightAndEightyCharacters) {
    NamingPage page(model);
    auto* stepper = page.findChild<NumberStepper*>();
    ASSERT_NE(stepper, nullptr);
    for (const auto& [start, plus, expected] : {std::tuple{80, true, 80}, std::tuple{79, true, 80},
                                               std::tuple{8, false, 8}, std::tuple{9, false, 8}}) {
        auto style = model->profile;
        style.maxLength = start;
        model.setProfile(style);
        (plus ? stepper->plusButton() : stepper->minusButton())->click();
        EXPECT_EQ(model->profile.maxLength, expected) << start;
        EXPECT_EQ(stepper->shownValue(), QString::number(expected));
    }
    QStringList words;
    for (auto* label : stepper->findChildren<KitLabel*>()) words << label->text();
    EXPECT_TRUE(words.contains("characters"));
}

TEST_F(NamingPageTest, ScreenshotTestNamingPage) {
    auto style = model->profile;
    style.dictionary["loaded"] = "Kick In";
    model.setProfile(style);
    for (const auto& [appearance, suffix] :
         {std::pair{AppAppearance::Case::dark, "dark"}, std::pair{AppAppearance::Case::light, "light"}}) {
        useAppearance(appearance);
        NamingPage page(model);
        page.resize(1200, 800);
        page.show();
        const QImage picture = test::grab(page);
        test::keepPicture(picture, QString("naming-page-%1").arg(suffix));
        EXPECT_EQ(picture.size(), QSize(1200, 800) * 2);
        EXPECT_FALSE(test::isBlank(picture));
        EXPECT_EQ(picture.pixelColor(2 * 1100, 2 * 760).rgb(), Theme::ground.color().rgb()) << suffix;
    }
}

}  // namespace
}  // namespace tavrel::app
