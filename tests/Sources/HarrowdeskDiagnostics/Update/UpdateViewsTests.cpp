#include "Sources/HarrowdeskDiagnostics/Update/UpdateViews.h"

#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitLabel.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateText.h"
#include "Sources/HarrowdeskDiagnostics/Views/LayerLoops.h"
#include "QVXCore/Support/SerialQueue.h"
#include "TestSupport/MainQueues.h"
#include "TestSupport/Pictures.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace tavrel::app {
namespace {

using Update::CatalogRelease;

CatalogRelease release(std::string version, std::optional<std::int64_t> size, bool installer = false,
                       std::vector<std::string> notes = {}) {
    CatalogRelease r;
    r.version = std::move(version);
    if (size) r.mac = CatalogRelease::Mac{"t.tar.gz", *size, "00", "https://dl.oskiva.com/t.tar.gz"};
    r.installer = installer;
    r.notes = std::move(notes);
    return r;
}

class UpdateViewsTest : public test::MainQueuesTest {
protected:
    UpdateModel::Environment environment(bool feed) {
        UpdateModel::Environment env;
        if (feed) env.feed = "https://dl.oskiva.com/feed";
        env.defaultFeed = "https://dl.oskiva.com/feed";
        env.current = "1.4.0";
        env.checkMode = true;
        env.background = [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
        env.openURL = [this](const std::string& url) { opened.push_back(url); };
        env.updatesFolder = dir.path() / "Updates";
        return env;
    }
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    static QString textOf(QWidget& root, const char* name) {
        auto* label = root.findChild<KitLabel*>(name);
        return label ? label->text() : QString("<none>");
    }
    static std::vector<QString> buttonsOf(QWidget& root) {
        std::vector<QString> out;
        for (auto* b : root.findChildren<StyledButton*>())
            if (b->objectName() != "dismiss") out.push_back(b->text());
        return out;
    }

    test::TempDir dir;
    platform::ScopedManualClock clock;
    std::vector<std::function<void()>> jobs;
    std::vector<std::string> opened;
};

TEST(UpdateText, ProgressAndWords) {
    EXPECT_EQ(UpdateText::percent(8'100'000, 14'000'000), 57);
    EXPECT_EQ(UpdateText::sizes(8'100'000, 14'000'000), "8.1 of 14.0 MB");
    EXPECT_EQ(UpdateText::percent(5, 0), 0);
    EXPECT_EQ(UpdateText::sizes(0, 0), "0.0 of 0.0 MB");
    EXPECT_EQ(UpdateText::percent(15'000'000, 14'000'000), 107);
    const auto r = release("1.5.0", 14'000'000);
    EXPECT_NEAR(UpdateText::fillWidth(UpdateText::lineFraction(UpdateModel::Downloading{r, 8'100'000, 14'000'000}), 304),
                175.886, 0.01);
    EXPECT_EQ(UpdateText::fillWidth(UpdateText::lineFraction(UpdateModel::Downloading{r, 15, 14}), 304), 304);
    EXPECT_EQ(UpdateText::fillWidth(UpdateText::lineFraction(UpdateModel::Downloading{r, 0, 0}), 304), 0);
    EXPECT_EQ(UpdateText::fillWidth(UpdateText::lineFraction(UpdateModel::Verifying{r}), 304), 304);

    struct Case {
        UpdateModel::Phase phase;
        bool busy;
        std::optional<std::string> word;
    };
    const std::vector<Case> words{
        {UpdateModel::Available{release("1.5.0", 31'400'000)}, false, "31 MB"},
        {UpdateModel::Available{release("1.5.0", 31'400'000, true)}, false, "fresh install"},
        {UpdateModel::Available{release("1.5.0", std::nullopt)}, false, std::nullopt},
        {UpdateModel::Verifying{r}, false, "checking"},
        {UpdateModel::Ready{r, "/s"}, true, "after ORVI"},
        {UpdateModel::Ready{r, "/s"}, false, UpdateText::tick},
    };
    for (const auto& c : words) EXPECT_EQ(UpdateText::rightWord(c.phase, c.busy, "ORVI"), c.word);

    const std::vector<std::pair<UpdateModel::Phase, std::pair<std::string, std::string>>> settings{
        {UpdateModel::Idle{}, {"", "check now"}},
        {UpdateModel::Checking{}, {"checking\u2026", "check now"}},
        {UpdateModel::UpToDate{}, {"up to date", "check now"}},
        {UpdateModel::Available{release("1.5.0", 1)}, {"1.5.0 is out", "show"}},
        {UpdateModel::Downloading{r, 1, 2}, {"updating\u2026", "show"}},
        {UpdateModel::Ready{release("1.5.0", 1), "/s"}, {"1.5.0 installs when you quit", "show"}},
        {UpdateModel::Failed{r, "the download stopped"}, {"the download stopped", "show"}},
        {UpdateModel::Failed{std::nullopt, "the update server couldn't be reached"},
         {"the update server couldn't be reached", "check now"}},
    };
    for (const auto& [phase, expected] : settings) {
        EXPECT_EQ(UpdateText::settingsStatus(phase), expected.first);
        EXPECT_EQ(UpdateText::settingsButton(phase), expected.second);
    }
}

TEST_F(UpdateViewsTest, CardFollowsThePhase) {
    UpdateModel model(environment(true));
    UpdateCard card(model, false);
    EXPECT_FALSE(card.isPresent());

    model.useSample(UpdateModel::Downloading{release("1.5.0", 14'000'000), 8'100'000, 14'000'000}, true, std::nullopt);
    settle();
    ASSERT_TRUE(card.isPresent());
    EXPECT_EQ(textOf(card, "figure"), "57");
    EXPECT_EQ(textOf(card, "percentSign"), "%");
    EXPECT_EQ(textOf(card, "sizes"), "8.1 of 14.0 MB");
    auto* line = card.findChild<UpdateLine*>();
    ASSERT_TRUE(line);
    EXPECT_NEAR(line->fillWidth(), 175.9, 0.05);
    EXPECT_EQ(buttonsOf(card), std::vector<QString>{"cancel"});

    model.useSample(UpdateModel::Available{release("1.5.0", 31'400'000, true)}, true, std::nullopt);
    settle();
    EXPECT_EQ(textOf(card, "rightWord"), "fresh install");
    EXPECT_EQ(buttonsOf(card), (std::vector<QString>{"download", "later"}));

    model.useSample(UpdateModel::Ready{release("1.5.0", 1), "/s"}, true, std::nullopt);
    card.setBusy(true);
    settle();
    EXPECT_EQ(textOf(card, "rightWord"), "after ORVI");
    auto* restart = card.findChild<StyledButton*>("restart now");
    ASSERT_TRUE(restart);
    EXPECT_FALSE(restart->isEnabled());
    EXPECT_EQ(restart->toolTip(), "After ORVI finishes in the DAW.");

    // Dismissing a ready update hides the card and installs at quit.
    EXPECT_FALSE(model.installOnQuit);
    QTest::mouseClick(card.findChild<StyledButton*>("dismiss"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(model.cardShown);
    EXPECT_TRUE(model.installOnQuit);
    EXPECT_FALSE(card.isPresent());

    model.useSample(UpdateModel::Failed{release("1.5.0", 1), "the download stopped"}, true, std::nullopt);
    settle();
    EXPECT_EQ(buttonsOf(card), (std::vector<QString>{"try again", "from the website"}));
    QTest::mouseClick(card.findChild<StyledButton*>("from the website"), Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<std::string>{model.websitePage()});
    model.useSample(UpdateModel::Failed{release("1.5.0", std::nullopt), "no app"}, true, std::nullopt);
    settle();
    EXPECT_EQ(buttonsOf(card), std::vector<QString>{"from the website"});
    // A failure without a release is not shown on the card.
    model.useSample(UpdateModel::Failed{std::nullopt, "the update server couldn't be reached"}, true, std::nullopt);
    settle();
    EXPECT_FALSE(card.isPresent());
}

TEST_F(UpdateViewsTest, TheEditionNamesTheCardAndTheAssistant) {
    struct Case {
        Edition::Case edition;
        const char* product;
        const char* waits;
        const char* tooltip;
        const char* restart;
    };
    const Case cases[] = {
        {Edition::Case::full, "tavrel", "after ORVI", "After ORVI finishes in the DAW.",
         "Tavrel closes and opens again on 1.5.0. Your settings stay."},
        {Edition::Case::proTools, "brisolt", "after Brisolt", "After Brisolt finishes in the DAW.",
         "Brisolt closes and opens again on 1.5.0. Your settings stay."},
    };
    for (const auto& c : cases) {
        Edition::setCurrentForTests(c.edition);
        UpdateModel model(environment(true));
        model.useSample(UpdateModel::Ready{release("1.5.0", 1), "/s"}, true, std::nullopt);
        UpdateCard card(model, true);
        EXPECT_EQ(textOf(card, "product"), c.product);
        EXPECT_EQ(textOf(card, "rightWord"), c.waits);
        EXPECT_EQ(card.findChild<StyledButton*>("restart now")->toolTip(), c.tooltip);
        card.setBusy(false);
        EXPECT_EQ(card.findChild<StyledButton*>("restart now")->toolTip(), c.restart);
        UpdateSettingsLine line(model);
        EXPECT_EQ(textOf(line, "version").split(' ').first(), c.product);
    }
}

TEST_F(UpdateViewsTest, SettingsLine) {
    {
        UpdateModel model(environment(false));
        UpdateSettingsLine line(model);
        EXPECT_EQ(textOf(line, "version"), "tavrel 1.4.0");
        EXPECT_EQ(textOf(line, "status"), "updates off in this build");
        EXPECT_FALSE(line.findChild<StyledButton*>("checkOrShow"));
    }
    UpdateModel model(environment(true));
    UpdateSettingsLine line(model);
    auto* button = line.findChild<StyledButton*>("checkOrShow");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), "check now");
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    EXPECT_EQ(textOf(line, "status"), "checking\u2026");
    EXPECT_FALSE(line.findChild<StyledButton*>("checkOrShow")->isEnabled());

    model.useSample(UpdateModel::Available{release("1.5.0", 1)}, false, std::nullopt);
    settle();
    EXPECT_EQ(textOf(line, "status"), "1.5.0 is out");
    button = line.findChild<StyledButton*>("checkOrShow");
    EXPECT_EQ(button->text(), "show");
    // The button's word sits on the line's baseline: its top meets the words' top.
    line.resize(line.sizeHint());
    line.layout()->activate();
    EXPECT_EQ(button->geometry().top(), line.findChild<KitLabel*>("status")->geometry().top());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(model.cardShown);
}

TEST_F(UpdateViewsTest, ScreenshotTestUpdateCards) {
    setRenderingPictures(true);
    struct Shot {
        const char* name;
        UpdateModel::Phase phase;
        bool busy;
    };
    const auto r = release("1.5.0", 31'400'000, false,
                           {"Stems from Live name themselves after their tracks", "A faster scan of long sessions",
                            "The hub keeps its sounds when Dovetone restarts", "A fourth note not shown"});
    const std::vector<Shot> shots{
        {"update-card-available", UpdateModel::Available{r}, false},
        {"update-card-downloading", UpdateModel::Downloading{r, 8'100'000, 14'000'000}, false},
        {"update-card-verifying", UpdateModel::Verifying{r}, false},
        {"update-card-ready-busy", UpdateModel::Ready{r, "/s"}, true},
        {"update-card-ready", UpdateModel::Ready{r, "/s"}, false},
        {"update-card-failed", UpdateModel::Failed{r, "the download stopped — the server answered 503"}, false},
    };
    for (const auto& shot : shots) {
        UpdateModel model(environment(true));
        model.useSample(shot.phase, true, std::nullopt);
        UpdateCard card(model, shot.busy);
        const auto picture = test::grab(card);
        test::keepPicture(picture, shot.name);
        EXPECT_EQ(card.width(), 340) << shot.name;
        EXPECT_TRUE(test::near(test::colourAt(picture, 170, 3), Theme::moduleTop.color(), 3)) << shot.name;
    }
    UpdateModel model(environment(true));
    model.useSample(UpdateModel::Available{r}, false, std::nullopt);
    UpdateSettingsLine line(model);
    test::keepPicture(test::grab(line), "update-settings-line");
    setRenderingPictures(false);
}

}  // namespace
}  // namespace tavrel::app
