#include "QVXCore/Plugins/PluginLooks.h"

#include "PictureFixtures.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Strips/LogicStripInsert.h"
#include "QVXCore/Strips/StripHostTest.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using platform::AXRect;
using test::Pictures;

CatalogPlugin compressor() {
    return CatalogPlugin("Compressor", std::nullopt, CatalogPlugin::Kind::effect, {CatalogPlugin::Format::logic});
}

TEST(PluginLooksCapture, ContentRectCutsTitleBarAndHeaderControls) {
    const AXRect window{{40, 100}, {400, 500}};
    const auto control = [](double top, double bottom) { return AXRect{{60, top}, {80, bottom - top}}; };
    struct Case {
        const char* what;
        std::vector<AXRect> controls;
        AXRect window;
        double top, bottom;
    };
    const Case cases[] = {
        {"a header pop-up", {control(130, 152)}, window, 155, 600},
        {"no header controls", {}, window, 128, 600},
        {"a control 50 high", {control(130, 180)}, window, 128, 600},
        {"a control 90 below the top", {control(190, 200)}, window, 128, 600},
        {"a control 89 below the top", {control(189, 200)}, window, 203, 600},
        {"a control above the top", {control(90, 110)}, window, 128, 600},
        {"a control in the title bar", {control(104, 118)}, window, 128, 600},
        {"the lowest of several", {control(104, 118), control(130, 152), control(150, 170)}, window, 173, 600},
        {"too little left below", {control(150, 180)}, AXRect{{40, 100}, {400, 100}}, 128, 200},
    };
    for (const auto& c : cases) {
        const auto content = PluginLooks::contentRect(c.controls, c.window);
        EXPECT_EQ(content, (AXRect{{40, c.top}, {400, c.bottom - c.top}})) << c.what;
    }
}

TEST(PluginLooksCapture, CropsAtThePicturesScaleWideningFractionalEdges) {
    const AXRect window{{10, 20}, {100, 50}};
    auto picture = platform::WindowImage::blank(window, 2);
    ASSERT_EQ(picture.width, 200);
    // Each pixel's red says its column, green its row.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            auto* p = &picture.rgba[(std::size_t(y) * std::size_t(picture.width) + std::size_t(x)) * 4];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[3] = 255;
        }
    const auto crop = PluginLooks::crop(picture, window, AXRect{{10.25, 30.3}, {50.5, 20.1}});
    ASSERT_TRUE(crop);
    // 0.5 … 101.5 across and 20.6 … 60.8 down become 0 … 102 and 20 … 61.
    EXPECT_EQ(crop->width, 102);
    EXPECT_EQ(crop->height, 41);
    EXPECT_EQ(crop->rgba[0], 0);
    EXPECT_EQ(crop->rgba[1], 20);
    // Clipped to the picture; nothing when the content lies outside it.
    EXPECT_EQ(PluginLooks::crop(picture, window, AXRect{{10, 60}, {100, 40}})->height, 20);
    EXPECT_FALSE(PluginLooks::crop(picture, window, AXRect{{10, 80}, {100, 40}}));
    EXPECT_FALSE(PluginLooks::crop(picture, AXRect{{10, 20}, {0, 50}}, window));
}

// A plug-in window of our own on the in-memory accessibility tree and
// window server, for sizes the simulated Logic does not draw.
class PluginLooksCaptureWindow : public ::testing::Test {
protected:
    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    std::shared_ptr<platform::MemoryWindowServer> windows = std::make_shared<platform::MemoryWindowServer>();
    test::TempDir dir;
    fs::path folder = dir / "PluginLooks";
    static constexpr int32_t pid = 77;

    PluginLooksCaptureWindow() {
        platform::setWindowServer(windows);
        windows->setPermission(true);
        windows->setScale(1);
    }
    ~PluginLooksCaptureWindow() override {
        platform::resetWindowServer();
        Files::setSyncHookForTests({});
    }

    platform::AXElement window(AXRect frame) {
        auto app = ax->addApplication(pid);
        auto node = app->addChild(platform::MemoryAXNode::make("AXWindow"));
        node->frame(frame);
        platform::WindowInfo info;
        info.ownerPid = pid;
        info.bounds = frame;
        const auto id = windows->addWindow(info);
        windows->setRenderer(id, [](platform::WindowImage& image) { image.fill(image.frame, 200, 40, 40); });
        return node->element();
    }
};

TEST_F(PluginLooksCaptureWindow, SavesOnlyPicturesLargerThanFortyPixels) {
    const auto plugin = compressor();
    // No header controls: 28 points of title bar cut, 41 left.
    EXPECT_FALSE(PluginLooks::capture(plugin, window({{0, 0}, {40, 69}}), pid, folder));
    EXPECT_FALSE(PluginLooks::capture(plugin, window({{100, 0}, {41, 68}}), pid, folder));
    EXPECT_FALSE(fs::exists(folder));
    const auto saved = PluginLooks::capture(plugin, window({{200, 0}, {41, 69}}), pid, folder);
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, folder / "_compressor.png");
    const auto picture = PluginImage::decodeFile(*saved);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 41);
    EXPECT_EQ(picture->height, 41);
    EXPECT_EQ(picture->rgba[0], 200);
    EXPECT_EQ(windows->requestCount(), 0);
}

// Two captures of one plug-in used to write the same file in place: a
// look-up could read half a picture, and a failed write left a broken one.
TEST_F(PluginLooksCaptureWindow, ASecondCaptureReplacesThePictureWhole) {
    const auto plugin = compressor();
    const auto file = folder / PluginLooks::fileName(plugin);
    ASSERT_TRUE(PluginLooks::writePNG(Pictures::noise(60, 60, 1), plugin, folder));
    const auto first = Files::read(file);
    ASSERT_TRUE(first);

    std::vector<std::optional<std::string>> seenMeanwhile;
    Files::setSyncHookForTests([&](const fs::path& path, bool isFolder) {
        if (!isFolder && path != file) seenMeanwhile.push_back(Files::read(file));
        return 0;
    });
    ASSERT_TRUE(PluginLooks::capture(plugin, window({{0, 0}, {300, 200}}), pid, folder));
    ASSERT_EQ(seenMeanwhile.size(), 1u);
    EXPECT_EQ(seenMeanwhile[0], first);  // the old picture whole while the new one is written
    const auto second = PluginImage::decodeFile(file);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->width, 300);

    // A write that fails leaves the last picture as it was.
    const auto kept = Files::read(file);
    Files::setSyncHookForTests([&](const fs::path&, bool isFolder) { return isFolder ? 0 : EIO; });
    EXPECT_FALSE(PluginLooks::capture(plugin, window({{400, 0}, {120, 120}}), pid, folder));
    EXPECT_FALSE(PluginLooks::writePNG(Pictures::noise(60, 60, 2), plugin, folder));
    EXPECT_EQ(Files::read(file), kept);
    EXPECT_EQ(std::ranges::distance(fs::directory_iterator(folder)), 1);
}

TEST_F(PluginLooksCaptureWindow, WithoutPermissionOrFrameNothingIsPhotographed) {
    const auto element = window({{0, 0}, {300, 200}});
    windows->setPermission(false);
    EXPECT_FALSE(PluginLooks::capture(compressor(), element, pid, folder));
    EXPECT_EQ(windows->captureCount(), 0);
    EXPECT_EQ(windows->requestCount(), 0);
    EXPECT_FALSE(fs::exists(folder));

    windows->setPermission(true);
    auto app = ax->addApplication(pid);
    auto frameless = app->addChild(platform::MemoryAXNode::make("AXWindow"));
    EXPECT_FALSE(PluginLooks::capture(compressor(), frameless->element(), pid, folder));
    EXPECT_EQ(windows->captureCount(), 0);
    EXPECT_FALSE(fs::exists(folder));
}

class PluginLooksCaptureLogic : public test::StripHostTest {
protected:
    test::TempDir dir;
    fs::path folder = dir / "PluginLooks";
};

TEST_F(PluginLooksCaptureLogic, CapturesTheWindowLogicOpenedBelowItsHeader) {
    const auto inserted = LogicMixer::insertPlugin("Compressor", std::nullopt, pid());
    ASSERT_TRUE(inserted.change.isDone());
    ASSERT_TRUE(inserted.window);
    const auto frame = AXSafe::frame(*inserted.window);
    ASSERT_TRUE(frame);
    const auto controls = PluginLooks::controlFrames(*inserted.window);
    EXPECT_FALSE(controls.empty());

    const double before = slept();
    const auto saved = PluginLooks::capture(compressor(), *inserted.window, pid(), folder);
    ASSERT_TRUE(saved);
    EXPECT_NEAR(slept() - before, 0.9, 1e-9);
    EXPECT_EQ(*saved, folder / "_compressor.png");
    const auto picture = PluginImage::decodeFile(*saved);
    ASSERT_TRUE(picture);
    // The header ends with its settings pop-up 52 points down; the face starts 3 below.
    const double top = frame->minY() + 55;
    EXPECT_EQ(picture->width, static_cast<int>(frame->size.width * 2));
    EXPECT_EQ(picture->height, static_cast<int>((frame->maxY() - top) * 2));
    // No row of the header strip is left: the first row is the face's.
    uint32_t id = 0;
    for (const auto& info : windows->windows())
        if (info.bounds == *frame) id = info.windowID;
    const auto window = windows->capture(id);
    ASSERT_TRUE(window);
    const auto face = window->pixelAt(platform::ScreenPoint{frame->minX() + 1, top + 1});
    ASSERT_TRUE(face);
    EXPECT_EQ(picture->rgba[0], (*face)[0]);
    EXPECT_EQ(picture->rgba[1], (*face)[1]);
    EXPECT_EQ(picture->rgba[2], (*face)[2]);
    EXPECT_GE(PluginLooks::detail(*picture), 1);

    const auto look = PluginLooks::look(compressor(), folder, {}, nullptr);
    ASSERT_TRUE(look);
    EXPECT_EQ(look->source.kind(), PluginLooks::Source::Case::logic);
}

}  // namespace
}  // namespace tavrel
