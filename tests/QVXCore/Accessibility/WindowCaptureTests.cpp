#include "QVXCore/Accessibility/WindowCapture.h"

#include "QVXCore/Accessibility/WindowPixels.h"
#include "QVXCore/Diagnostics/Redactor.h"

#include "Platform/WindowServer/MemoryWindowServer.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using platform::ScreenRect;
using platform::WindowInfo;

class WindowCaptureTest : public ::testing::Test {
protected:
    WindowCaptureTest() {
        platform::setWindowServer(server);
        server->setPermission(true);
    }
    ~WindowCaptureTest() override { platform::resetWindowServer(); }

    uint32_t add(int32_t pid, const char* title, ScreenRect bounds, bool onScreen = true, int32_t layer = 0) {
        WindowInfo info;
        info.ownerPid = pid;
        info.ownerName = "Host";
        info.title = title;
        info.bounds = bounds;
        info.onScreen = onScreen;
        info.layer = layer;
        return server->addWindow(info);
    }

    std::shared_ptr<platform::MemoryWindowServer> server = std::make_shared<platform::MemoryWindowServer>();
    Redactor redactor{"00112233445566778899aabbccddeeff", false};
};

TEST_F(WindowCaptureTest, ErrorDescriptions) {
    EXPECT_EQ(WindowCaptureError::captureFailed("busy").description(), "Capture failed: busy");
    EXPECT_EQ(WindowCaptureError::permissionMissing().description(),
              "Screen Recording permission is not available to this process. If it was just granted, the app must "
              "be relaunched \u2014 macOS only attaches a new screen-recording decision to the next process the "
              "bundle launches.");
    EXPECT_EQ(WindowCaptureError::logicNotRunning().description(), "Logic Pro is not running.");
    EXPECT_EQ(WindowCaptureError::noLogicWindow().description(),
              "Logic Pro is running but has no capturable on-screen window.");
}

TEST_F(WindowCaptureTest, NeedsScreenRecordingPermission) {
    add(42, "Song - Tracks", {{0, 0}, {1000, 700}});
    server->setPermission(false);
    EXPECT_EQ(WindowCapture::capture(42, std::nullopt, std::nullopt, redactor).error(),
              WindowCaptureError::permissionMissing());
    EXPECT_EQ(server->captureCount(), 0);
    EXPECT_EQ(server->requestCount(), 0);  // never asks the user
}

TEST_F(WindowCaptureTest, ChoosesTheWindow) {
    const auto main = add(42, "Song - Tracks", {{0, 25}, {1000, 700}});
    const auto palette = add(42, "Colors", {{1100, 40}, {150, 150}});
    add(7, "Other", {{0, 0}, {2000, 1200}});
    add(42, "Hidden", {{0, 0}, {2000, 1200}}, false);
    add(42, "Desktop", {{0, 0}, {3000, 2000}}, true, -2147483623);
    add(42, "Far away", {{200000, 0}, {3000, 2000}});
    add(42, "Degenerate", {{0, 0}, {0.5, 4000}});

    struct Case {
        const char* name;
        int32_t pid;
        std::optional<std::string> title;
        std::optional<ScreenRect> frame;
        std::expected<uint32_t, WindowCaptureError> expected;
    };
    const Case cases[] = {
        {"largest plausible", 42, std::nullopt, std::nullopt, main},
        {"by title", 42, "Colors", std::nullopt, palette},
        {"by frame within 3 points", 42, std::nullopt, ScreenRect{{1103, 37}, {147, 153}}, palette},
        {"frame wins over title", 42, "Song - Tracks", ScreenRect{{1100, 40}, {150, 150}}, palette},
        {"frame off by more", 42, std::nullopt, ScreenRect{{1100, 44}, {150, 150}},
         std::unexpected(WindowCaptureError::noLogicWindow())},
        {"no such title", 42, "Mixer", std::nullopt, std::unexpected(WindowCaptureError::noLogicWindow())},
        {"no window of the process", 99, std::nullopt, std::nullopt,
         std::unexpected(WindowCaptureError::noLogicWindow())},
        {"no process", 0, std::nullopt, std::nullopt, std::unexpected(WindowCaptureError::logicNotRunning())},
    };
    for (const auto& c : cases) {
        const auto result = WindowCapture::capture(c.pid, c.title, c.frame, redactor);
        ASSERT_EQ(result.has_value(), c.expected.has_value()) << c.name;
        if (result) {
            EXPECT_EQ(result->windowID, *c.expected) << c.name;
        } else {
            EXPECT_EQ(result.error(), c.expected.error()) << c.name;
        }
    }

    // Only small windows left: none is taken without a title or frame.
    server->removeWindow(main);
    EXPECT_EQ(WindowCapture::capture(42, std::nullopt, std::nullopt, redactor).error(),
              WindowCaptureError::noLogicWindow());
}

TEST_F(WindowCaptureTest, GivesRedactedTitleFrameScaleAndPixels) {
    const ScreenRect bounds{{100, 50}, {400, 300}};
    const auto id = add(42, "My Song - Tracks", bounds);
    server->setRenderer(id, [](platform::WindowImage& image) { image.fill({{110, 60}, {10, 10}}, 200, 10, 20); });

    const auto captured = WindowCapture::capture(42, std::nullopt, std::nullopt, redactor);
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->title, redactor.redactLabel("My Song - Tracks"));
    EXPECT_NE(captured->title, "My Song - Tracks");
    EXPECT_EQ(captured->windowFrame, bounds);
    EXPECT_EQ(captured->scaleFactor, 2);
    EXPECT_EQ(captured->image.width, 800);

    const auto pixels = WindowPixels::fromCapture(*captured);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->colour({115, 65}), (WindowPixels::RGB{200, 10, 20}));
    EXPECT_EQ(pixels->colour({125, 65}), (WindowPixels::RGB{0, 0, 0}));
    EXPECT_EQ(pixels->dominantColourNear({115, 65}, 2), (WindowPixels::RGB{200, 10, 20}));

    auto broken = *captured;
    broken.image.rgba.pop_back();
    EXPECT_FALSE(WindowPixels::fromCapture(broken));
}

TEST_F(WindowCaptureTest, CaptureFailures) {
    add(42, "Song", {{0, 0}, {1000, 700}});
    server->failCaptures(platform::CaptureError::failed);
    const auto failed = WindowCapture::capture(42, std::nullopt, std::nullopt, redactor);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind(), WindowCaptureError::Kind::captureFailed);
    EXPECT_FALSE(failed.error().text().empty());

    server->failCaptures(platform::CaptureError::noSuchWindow);
    EXPECT_EQ(WindowCapture::capture(42, std::nullopt, std::nullopt, redactor).error(),
              WindowCaptureError::noLogicWindow());
}

}  // namespace
}  // namespace tavrel
