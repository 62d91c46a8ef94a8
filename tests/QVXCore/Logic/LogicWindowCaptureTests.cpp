#include "QVXCore/Logic/LogicTrackColorCapture.h"

#include "Platform/System/Clock.h"
#include "Platform/WindowServer/MemoryWindowServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

namespace tavrel {
namespace {

using namespace platform;

constexpr int32_t logicPid = 4242;
constexpr int32_t otherPid = 77;

WindowInfo window(int32_t pid, ScreenRect bounds, double alpha = 1, int32_t layer = 0, bool onScreen = true) {
    WindowInfo info;
    info.ownerPid = pid;
    info.ownerName = pid == logicPid ? "Logic Pro" : "Sketchpad";
    info.bounds = bounds;
    info.alpha = alpha;
    info.layer = layer;
    info.onScreen = onScreen;
    return info;
}

// --- Who owns a point -------------------------------------------------------

struct OwnerCase {
    const char* name;
    WindowInfo over;  // in front of Logic's window
    ScreenPoint point;
    std::optional<int32_t> owner;
};

TEST(LogicWindowOwnerTest, TheFirstWindowThatCountsAtThePointAnswers) {
    const ScreenRect logicBounds{{0, 0}, {800, 600}};
    const ScreenRect overBounds{{100, 100}, {200, 200}};
    const OwnerCase cases[] = {
        {"an ordinary window hides Logic", window(otherPid, overBounds), {150, 150}, otherPid},
        {"the point lies beside it", window(otherPid, overBounds), {50, 150}, logicPid},
        {"its right edge is outside it", window(otherPid, overBounds), {300, 150}, logicPid},
        {"its left edge is inside it", window(otherPid, overBounds), {100, 150}, otherPid},
        {"alpha 0.01 is not there", window(otherPid, overBounds, 0.01), {150, 150}, logicPid},
        {"alpha 0.02 is there", window(otherPid, overBounds, 0.02), {150, 150}, otherPid},
        {"layer 20 floats above", window(otherPid, overBounds, 1, 20), {150, 150}, logicPid},
        {"layer 19 counts", window(otherPid, overBounds, 1, 19), {150, 150}, otherPid},
        {"outside every window", window(otherPid, overBounds), {900, 700}, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::vector<WindowInfo> list{c.over, window(logicPid, logicBounds)};
        EXPECT_EQ(LogicTrackColor::windowOwner(list, c.point), c.owner) << c.name;
    }
    EXPECT_EQ(LogicTrackColor::windowOwner({}, {1, 1}), std::nullopt);
}

class LogicWindowListTest : public ::testing::Test {
protected:
    LogicWindowListTest() { setWindowServer(server); }
    ~LogicWindowListTest() override { resetWindowServer(); }

    std::shared_ptr<MemoryWindowServer> server = std::make_shared<MemoryWindowServer>();
};

TEST_F(LogicWindowListTest, TheClickWindowListLeavesOutHiddenWindowsAndTheDesktop) {
    server->addWindow(window(logicPid, {{0, 0}, {800, 600}}));
    server->addWindow(window(otherPid, {{0, 0}, {800, 600}}, 1, 0, false));  // not on screen
    server->addWindow(window(otherPid, {{0, 0}, {1600, 1000}}, 1, -2147483603));  // the desktop picture
    const auto listed = LogicTrackColor::onScreenWindows();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].ownerPid, logicPid);
    EXPECT_EQ(LogicTrackColor::windowOwner(listed, {10, 10}), logicPid);
}

TEST_F(LogicWindowListTest, OurOwnOverlaysArePassedOverOnlyFromTheScreenSaverLevelUp) {
    const auto self = static_cast<int32_t>(::getpid());
    server->addWindow(window(logicPid, {{0, 0}, {800, 600}}));
    const auto overlay = server->addWindow(window(self, {{0, 0}, {800, 600}}, 1, 1000));
    EXPECT_EQ(LogicTrackColor::windowOwnerSkippingOwnOverlays({10, 10}), logicPid);

    server->updateWindow([&] {
        auto w = window(self, {{0, 0}, {800, 600}}, 1, 999);
        w.windowID = overlay;
        return w;
    }());
    EXPECT_EQ(LogicTrackColor::windowOwnerSkippingOwnOverlays({10, 10}), self);

    // Another application's window answers at any layer, unlike for a click.
    server->removeWindow(overlay);
    server->addWindow(window(otherPid, {{0, 0}, {800, 600}}, 1, 25));
    EXPECT_EQ(LogicTrackColor::windowOwnerSkippingOwnOverlays({10, 10}), otherPid);
    EXPECT_EQ(LogicTrackColor::windowOwner(LogicTrackColor::onScreenWindows(), {10, 10}), logicPid);
    // A transparent window does not answer, whoever owns it.
    server->addWindow(window(self, {{0, 0}, {800, 600}}, 0.0));
    EXPECT_EQ(LogicTrackColor::windowOwnerSkippingOwnOverlays({10, 10}), otherPid);
}

// --- Capture ----------------------------------------------------------------

// A window server whose captures take time on the process clock.
class SlowWindowServer final : public WindowServer {
public:
    explicit SlowWindowServer(std::shared_ptr<MemoryWindowServer> inner) : inner_(std::move(inner)) {}
    std::vector<WindowInfo> windows() override { return inner_->windows(); }
    bool preflightScreenCapture() override { return inner_->preflightScreenCapture(); }
    bool requestScreenCapture() override { return inner_->requestScreenCapture(); }
    std::expected<WindowImage, CaptureError> capture(uint32_t windowID) override {
        clock().sleep(delay);
        return inner_->capture(windowID);
    }
    Seconds delay{0};

private:
    std::shared_ptr<MemoryWindowServer> inner_;
};

class LogicCaptureTest : public ::testing::Test {
protected:
    LogicCaptureTest() {
        setWindowServer(slow);
        server->setPermission(true);
        server->setScale(2);
        logicWindow = server->addWindow(window(logicPid, {{0, 25}, {1000, 700}}));
        server->setRenderer(logicWindow, [](WindowImage& image) {
            image.fill(image.frame, 40, 40, 40);
            image.fill({{100, 125}, {20, 20}}, 200, 30, 10);
        });
        palette = server->addWindow(window(logicPid, {{300, 200}, {250, 180}}));
        server->setRenderer(palette, [](WindowImage& image) { image.fill(image.frame, 0, 90, 200); });
    }
    ~LogicCaptureTest() override { resetWindowServer(); }

    ScopedManualClock clock;
    std::shared_ptr<MemoryWindowServer> server = std::make_shared<MemoryWindowServer>();
    std::shared_ptr<SlowWindowServer> slow = std::make_shared<SlowWindowServer>(server);
    uint32_t logicWindow = 0, palette = 0;
};

TEST_F(LogicCaptureTest, CapturesTheWholeWindowOrTheOneAtTheFrame) {
    auto whole = LogicTrackColor::capture(logicPid);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->frame, (ScreenRect{{0, 25}, {1000, 700}}));
    EXPECT_DOUBLE_EQ(whole->scale, 2);
    EXPECT_EQ(whole->width, 2000);
    EXPECT_EQ(whole->colour({110, 135}), (WindowPixels::RGB{200, 30, 10}));
    EXPECT_EQ(whole->colour({50, 50}), (WindowPixels::RGB{40, 40, 40}));

    // The palette is not above 200 by 200 points, so only its frame finds it.
    auto part = LogicTrackColor::captureWindowPixels(logicPid, ScreenRect{{301, 199}, {250, 182}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->frame, (ScreenRect{{300, 200}, {250, 180}}));
    EXPECT_EQ(part->colour({400, 300}), (WindowPixels::RGB{0, 90, 200}));
}

TEST_F(LogicCaptureTest, AFailedCaptureGivesNothingAndSaysWhy) {
    EXPECT_EQ(LogicTrackColor::captureOrWhy(otherPid, std::nullopt).error(), "Logic Pro is running but has no "
                                                                            "capturable on-screen window.");
    EXPECT_FALSE(LogicTrackColor::capture(logicPid, ScreenRect{{0, 0}, {50, 50}}));

    server->failCaptures(CaptureError::failed);
    EXPECT_EQ(LogicTrackColor::captureOrWhy(logicPid, std::nullopt).error(),
              "Capture failed: the window server could not photograph the window");
    server->failCaptures(std::nullopt);

    // Without screen recording there is no picture at all, not an empty one.
    server->setPermission(false);
    const int before = server->captureCount();
    auto denied = LogicTrackColor::captureOrWhy(logicPid, std::nullopt);
    ASSERT_FALSE(denied);
    EXPECT_TRUE(denied.error().starts_with("Screen Recording permission is not available")) << denied.error();
    EXPECT_FALSE(LogicTrackColor::capture(logicPid));
    EXPECT_EQ(server->captureCount(), before);
}

TEST_F(LogicCaptureTest, ACaptureThatComesLaterThanTheLimitIsDropped) {
    slow->delay = Seconds(LogicTrackColor::captureLimitSeconds);
    EXPECT_TRUE(LogicTrackColor::capture(logicPid)) << "exactly at the limit still counts";

    slow->delay = Seconds(LogicTrackColor::captureLimitSeconds + 0.5);
    auto late = LogicTrackColor::captureOrWhy(logicPid, std::nullopt);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error(), "The capture of Logic's window did not come within 10 seconds.");
    EXPECT_FALSE(LogicTrackColor::capture(logicPid));

    slow->delay = Seconds(3);
    EXPECT_EQ(LogicTrackColor::captureOrWhy(logicPid, std::nullopt, 2).error(),
              "The capture of Logic's window did not come within 2 seconds.");
}

}  // namespace
}  // namespace tavrel
