#include "Sources/HarrowdeskDiagnostics/Harness/RenderUI.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Support/SerialQueue.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainScheduler.h"
#include "Sources/HarrowdeskDiagnostics/Theme/ButtonStyles.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateLookSheet.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateModel.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateViews.h"
#include "Sources/HarrowdeskDiagnostics/Views/LayerLoops.h"
#include "TestSupport/MainQueues.h"
#include "TestSupport/Pictures.h"
#include "TestSupport/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tavrel::app {
namespace {

namespace fs = std::filesystem;
using RenderUI::Size;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~ScopedEnvironment() { set(old_); }

private:
    void set(const std::optional<std::string>& value) {
        if (value) ::setenv(name_, value->c_str(), 1);
        else ::unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> old_;
};

class RenderUITest : public test::MainQueuesTest {
protected:
    std::vector<std::string> written() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    Arguments line(std::vector<std::string> more = {}) {
        Arguments arguments{"tavrel", "--render-ui", dir.path().string()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }

    test::TempDir dir;
    // The writer's settling waits move this clock, never the wall.
    platform::ScopedManualClock clock;
};

TEST(RenderUIOptions, WindowOverrideAndPictureSize) {
    const std::vector<std::pair<std::string, std::optional<Size>>> texts{
        {"1440x900", Size{1440, 900}}, {"x1440xx900x", Size{1440, 900}}, {"1440", std::nullopt},
        {"1440x900x2", std::nullopt}, {"1440xwide", std::nullopt},      {"", std::nullopt},
    };
    for (const auto& [text, size] : texts) EXPECT_EQ(RenderUI::windowSize(text), size) << text;

    const Size window{1440, 900};
    EXPECT_EQ(RenderUI::pictureSize({1260, 800}, window), window);
    EXPECT_EQ(RenderUI::pictureSize({1220, 700}, window), window);
    EXPECT_EQ(RenderUI::pictureSize({800, 470}, window), (Size{800, 470}));
    EXPECT_EQ(RenderUI::pictureSize({1260, 800}, std::nullopt), (Size{1260, 800}));

    EXPECT_FALSE(RenderUI::options({"tavrel", "--render-ui"})) << "the folder is missing";
    EXPECT_FALSE(RenderUI::options({"tavrel", "--render-picture", "/a.png"}));
}

TEST(RenderUIDemo, TheFourModelsAndTheArrival) {
    MainQueue::resetForTests();
    const auto models = RenderUI::demoUpdateModels();
    ASSERT_EQ(models.size(), 4u);
    std::vector<std::string> phases;
    for (const auto& model : models) {
        phases.push_back(UpdateModel::describe(model->phase()));
        EXPECT_TRUE(model->cardShown);
        EXPECT_TRUE(model->sampleUpdates());
        EXPECT_EQ(model->environment().current, "0.1.0");
    }
    EXPECT_EQ(phases[0], "available(version: 1.0.3)");
    EXPECT_EQ(phases[1], "downloading(version: 1.0.3, done: 27134670, total: 44906825)");
    EXPECT_EQ(phases[2], "verifying(version: 1.0.3)");
    EXPECT_EQ(phases[3], "ready(version: 1.0.3, staged: /Applications/.Brisolt 1.0.3.update.app)");
    const auto release = RenderUI::demoRelease();
    ASSERT_TRUE(release.mac);
    EXPECT_TRUE(release.mac->url.ends_with("/brisolt/mac/1.0.3"));
    EXPECT_EQ(release.mac->sha256, std::string(64, 'a'));
    EXPECT_EQ(RenderUI::demoArrival(), (Update::UpdateArrival{"1.0.2", "1.0.3", release.notes}));
}

TEST_F(RenderUITest, OnlyTheUpdateModeDrawsTheUpdateLook) {
    struct Case {
        const char* what;
        std::optional<std::string> only;
        std::vector<std::string> more;
        std::vector<std::string> files;
    };
    const std::vector<Case> cases{
        {"update mode", "update", {}, {"update-look.png"}},
        {"a prefix it begins with", "update", {"--render-only", "update-"}, {"update-look.png"}},
        {"a prefix that leaves it out", "update", {"--render-only", "02-session"}, {}},
        {"another mode", "Update", {}, {}},
        {"a normal run", std::nullopt, {}, {}},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        ScopedEnvironment only("QVX_RENDER_ONLY", c.only);
        std::ostringstream out;
        EXPECT_TRUE(RenderUI::renderScreens(line(c.more), out)) << c.what;
        EXPECT_EQ(written(), c.files) << c.what;
        EXPECT_EQ(out.str(), c.files.empty() ? "" : "wrote update-look.png 3560x1520\n") << c.what;
    }
    std::ostringstream out;
    EXPECT_FALSE(RenderUI::renderScreens({"tavrel", "--render-ui"}, out)) << "the line is not its own";
    const QImage picture(QString::fromStdString((dir.path() / "update-look.png").string()));
    EXPECT_TRUE(picture.isNull()) << "the last case wrote nothing";
}

// A picture that could not be written is not reported as written.
TEST_F(RenderUITest, APictureThatCannotBeWrittenIsNotReported) {
    RenderUI::Options options;
    options.folder = dir / "taken";
    std::ofstream(options.folder) << "a file where the folder would be";
    QWidget view;
    std::ostringstream out;
    EXPECT_FALSE(RenderUI::writePicture(view, options, "plain", Size{40, 30}, out));
    EXPECT_EQ(out.str(), "");

    options.folder = dir / "pictures";
    fs::create_directories(options.folder);
    EXPECT_TRUE(RenderUI::writePicture(view, options, "plain", Size{40, 30}, out));
    EXPECT_EQ(out.str(), "wrote plain.png 80x60\n");
}

TEST_F(RenderUITest, ScreenshotTestUpdateLookSheet) {
    setRenderingPictures(true);
    auto models = RenderUI::demoUpdateModels();
    std::vector<UpdateModel*> shown;
    for (auto& model : models) shown.push_back(model.get());
    UpdateLookSheet sheet(shown, RenderUI::demoArrival());
    sheet.resize(1780, 760);
    const auto picture = test::grab(sheet);
    test::keepPicture(picture, "update-look");
    setRenderingPictures(false);

    // Four cards in a row, 24 apart, from the sheet's padding.
    const auto cards = sheet.findChildren<UpdateCard*>();
    ASSERT_EQ(cards.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(cards[i]->isPresent());
        EXPECT_EQ(cards[i]->geometry().topLeft(), QPoint(32 + i * (340 + 24), 32));
    }
    // Three stills of 560 × 360 at 0.75, 1.15 and 3.2 s, 16 apart, 28 below the tallest card.
    const auto stills = sheet.findChildren<ArrivalStill*>();
    ASSERT_EQ(stills.size(), 3);
    int tallest = 0;
    for (auto* card : cards) tallest = std::max(tallest, card->height());
    const double times[] = {0.75, 1.15, 3.2};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(stills[i]->time(), times[i]);
        EXPECT_EQ(stills[i]->geometry(), QRect(32 + i * (560 + 16), 32 + tallest + 28, 560, 360));
    }
    // The page behind, black inside a still, and its rounded corner shows the page.
    const QRect last = stills[2]->geometry();
    EXPECT_TRUE(test::near(test::colourAt(picture, 10, 10), Theme::ground.color()));
    EXPECT_TRUE(test::near(test::colourAt(picture, last.x() + 20, last.y() + 20), Qt::black));
    EXPECT_TRUE(test::near(test::colourAt(picture, last.x() + 0.5, last.y() + 0.5), Theme::ground.color(), 6));
    // The ready card's headline has nothing that waits for the DAW.
    EXPECT_FALSE(cards[3]->findChild<StyledButton*>("restart now")->toolTip().startsWith("After"));
}

}  // namespace
}  // namespace tavrel::app
