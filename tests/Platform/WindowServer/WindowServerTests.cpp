#include "Platform/WindowServer/MemoryWindowServer.h"

#include <gtest/gtest.h>

namespace tavrel::platform {
namespace {

using RGBA = std::array<uint8_t, 4>;

WindowInfo windowOf(int32_t pid, ScreenRect bounds, std::optional<std::string> title = {}, bool onScreen = true) {
    WindowInfo info;
    info.ownerPid = pid;
    info.ownerName = "Host";
    info.title = std::move(title);
    info.bounds = bounds;
    info.onScreen = onScreen;
    return info;
}

class MemoryWindowServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.setPermission(true);
        window = server.addWindow(windowOf(42, {{10, 20}, {100, 50}}, "Song"));
    }
    MemoryWindowServer server;
    uint32_t window = 0;
};

TEST_F(MemoryWindowServerTest, RendererDrawsInScreenPoints) {
    server.setRenderer(window, [](WindowImage& image) {
        image.fill({{10, 20}, {100, 10}}, 255, 0, 0);        // a red band at the top
        image.fill({{60, 40}, {5, 5}}, 0, 0, 255, 128);      // half-transparent blue
    });
    auto image = server.capture(window);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 200);
    EXPECT_EQ(image->height, 100);
    EXPECT_EQ(image->scale, 2.0);
    EXPECT_EQ(image->frame, (ScreenRect{{10, 20}, {100, 50}}));

    struct Case {
        ScreenPoint point;
        std::optional<RGBA> expected;
    } cases[] = {
        {{10, 20}, RGBA{255, 0, 0, 255}},
        {{109.9, 29.9}, RGBA{255, 0, 0, 255}},
        {{50, 30}, RGBA{0, 0, 0, 0}},  // below the band
        {{62, 42}, RGBA{0, 0, 128, 128}},  // premultiplied
        {{9.9, 25}, std::nullopt},
        {{110, 25}, std::nullopt},
        {{50, 70}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(image->pixelAt(c.point), c.expected) << c.point.x << "," << c.point.y;
}

TEST_F(MemoryWindowServerTest, FixedImageFollowsTheWindow) {
    WindowImage picture = WindowImage::blank({{0, 0}, {2, 1}}, 1);
    picture.fill({{1, 0}, {1, 1}}, 0, 255, 0);
    server.setImage(window, picture);
    auto moved = windowOf(42, {{300, 300}, {2, 1}});
    moved.windowID = window;
    ASSERT_TRUE(server.updateWindow(moved));
    auto image = server.capture(window);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->frame.origin, (ScreenPoint{300, 300}));
    EXPECT_EQ(image->pixelAt({301, 300}), (RGBA{0, 255, 0, 255}));
}

TEST_F(MemoryWindowServerTest, Failures) {
    const uint32_t hidden = server.addWindow(windowOf(42, {{0, 0}, {10, 10}}, {}, false));
    const uint32_t broken = server.addWindow(windowOf(42, {{0, 0}, {10, 10}}));
    server.setRenderer(broken, [](WindowImage& image) { image.rgba.pop_back(); });
    struct Case {
        uint32_t id;
        CaptureError error;
    } cases[] = {
        {hidden, CaptureError::noSuchWindow},
        {9999, CaptureError::noSuchWindow},
        {broken, CaptureError::failed},
    };
    for (const auto& c : cases) EXPECT_EQ(server.capture(c.id).error(), c.error) << c.id;

    server.failCaptures(CaptureError::failed);
    EXPECT_EQ(server.capture(window).error(), CaptureError::failed);
    server.failCaptures(std::nullopt);
    EXPECT_TRUE(server.capture(window));
}

TEST_F(MemoryWindowServerTest, PermissionGuardsCaptureAndTitles) {
    const auto front = server.addWindow(windowOf(7, {{0, 0}, {10, 10}}, "Other"));
    auto list = server.windows();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].windowID, front);  // newest in front
    EXPECT_EQ(list[1].title, "Song");

    server.setPermission(false);
    EXPECT_FALSE(server.windows()[1].title);
    EXPECT_EQ(server.capture(window).error(), CaptureError::permissionDenied);
    EXPECT_FALSE(server.requestScreenCapture());
    server.setGrantOnRequest(true);
    EXPECT_TRUE(server.requestScreenCapture());
    EXPECT_TRUE(server.preflightScreenCapture());
    EXPECT_EQ(server.requestCount(), 2);
}

TEST(WindowServerRegistry, DefaultHasNothing) {
    resetWindowServer();
    EXPECT_TRUE(windowServer().windows().empty());
    EXPECT_FALSE(windowServer().preflightScreenCapture());
    EXPECT_EQ(windowServer().capture(1).error(), CaptureError::permissionDenied);
}

}  // namespace
}  // namespace tavrel::platform
