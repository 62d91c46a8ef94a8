#include "QVXCore/Organise/SlowDrag.h"

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/UserActivity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tavrel {
namespace {

using namespace platform;

constexpr int32_t dawPid = 500;
constexpr int32_t otherPid = 600;

// A DAW whose rows sit where the test puts them; nothing moves when dragged.
class FixedRows final : public TrackMoveSurface {
public:
    std::vector<std::optional<ScreenRect>> frames;
    int reveals = 0;

    std::string dawName() const override { return "Logic"; }
    std::expected<std::vector<std::string>, std::string> readNames() override { return std::vector<std::string>{}; }
    std::vector<std::optional<ScreenRect>> rowFrames() override { return frames; }
    bool reveal(int) override {
        ++reveals;
        return true;
    }
    bool bringToFront() override { return true; }
    ScreenPoint dragPoint(bool, const ScreenRect& f) override { return {f.minX() + f.size.width / 2, f.minY() + 5}; }
    bool undoLast() override { return false; }
    int32_t pid() const override { return dawPid; }
};

// Rows 300 wide and 32 high from y = 100, down the screen.
std::vector<std::optional<ScreenRect>> column(int count, int firstShown = 0, int shown = 100) {
    std::vector<std::optional<ScreenRect>> frames(static_cast<std::size_t>(count));
    for (int i = firstShown; i < std::min(count, firstShown + shown); ++i)
        frames[static_cast<std::size_t>(i)] = ScreenRect{{0, 100.0 + 32 * (i - firstShown)}, {300, 32}};
    return frames;
}

class SlowDragTest : public ::testing::Test {
protected:
    SlowDragTest() {
        setEventPoster(events);
        DriveStop::resetForTests();
        UserActivity::resetForTests();
        auto daw = ax->addApplication(dawPid);
        auto other = ax->addApplication(otherPid);
        ax->setHitTest([this, daw, other](const MemoryAXNode::Ptr&, AXPoint point) {
            return cover && cover->contains(point) ? other : daw;
        });
        events->setMouseLocation({5, 5});
    }
    ~SlowDragTest() override {
        ax->setHitTest({});
        resetEventPoster();
        DriveStop::resetForTests();
        UserActivity::resetForTests();
    }

    std::vector<InputEvent> ofType(InputEventType type) const {
        std::vector<InputEvent> out;
        for (const auto& e : events->events())
            if (e.type == type) out.push_back(e);
        return out;
    }

    ScopedManualClock clock;
    ScopedMemoryAccessibility ax;
    std::shared_ptr<RecordingEventPoster> events = std::make_shared<RecordingEventPoster>();
    std::optional<ScreenRect> cover;  // another application's window
    FixedRows surface;
};

TEST_F(SlowDragTest, APlaceOnScreenTakesOneSlowDrag) {
    surface.frames = column(10);
    // Esc during the drag: no check while the place is on screen.
    events->setHandler([](const InputEvent& e) {
        if (e.type == InputEventType::leftMouseDown) DriveStop::press();
    });
    const auto start = clock->elapsed();
    EXPECT_EQ(SlowDrag::move(6, 2, false, 10, surface), std::nullopt);
    EXPECT_DOUBLE_EQ((clock->elapsed() - start).count(), 0.15 + 0.5 + 12 * 0.06 + 0.3 + 0.6);
    EXPECT_EQ(surface.reveals, 1);
    ASSERT_EQ(ofType(InputEventType::leftMouseDragged).size(), 12u);
    ASSERT_EQ(ofType(InputEventType::leftMouseDown).size(), 1u);
    EXPECT_EQ(ofType(InputEventType::leftMouseDown)[0].location, (ScreenPoint{150, 100 + 6 * 32 + 5}));
    EXPECT_EQ(ofType(InputEventType::leftMouseUp)[0].location, (ScreenPoint{150, 100 + 2 * 32 + 3}));
    EXPECT_EQ(ofType(InputEventType::leftMouseDragged)[5].location.y, (297.0 + 167.0) / 2) << "halfway at the sixth step";
    for (const auto& e : events->events()) EXPECT_TRUE(ActionMarks::isOwn(e));
    EXPECT_EQ(events->mouseLocation(), (ScreenPoint{5, 5})) << "the pointer goes back where the user left it";
}

TEST_F(SlowDragTest, LayoutDecidesTheDropPoint) {
    const struct {
        const char* what;
        ScreenPoint second;  // where the second row sits; the first is at (0, 0)
        bool toEnd;
        ScreenPoint drop;
    } cases[] = {
        {"one above the other", {0, 40}, false, {50, 3}},
        {"side by side", {120, 0}, false, {3, 20}},
        {"equal distances count as vertical", {40, 40}, false, {90, 3}},
        {"side by side, to the end", {120, 0}, true, {120 + 100 - 3, 20}},
        {"one above the other, to the end", {0, 40}, true, {50, 40 + 40 - 3}},
    };
    for (const auto& c : cases) {
        events->clear();
        surface.frames = {ScreenRect{{0, 0}, {100, 40}}, ScreenRect{c.second, {100, 40}}};
        // The grab is the second row (the first to the end); a vertical drop
        // keeps the grab's x.
        EXPECT_EQ(SlowDrag::move(c.toEnd ? 0 : 1, 0, c.toEnd, 2, surface), std::nullopt) << c.what;
        const auto up = ofType(InputEventType::leftMouseUp);
        ASSERT_EQ(up.size(), 1u) << c.what;
        EXPECT_EQ(up[0].location, c.drop) << c.what;
    }
}

TEST_F(SlowDragTest, RefusesWhatCannotBeDoneWithoutPostingAnything) {
    const struct {
        const char* what;
        std::vector<std::optional<ScreenRect>> frames;
        int from, to;
        std::optional<ScreenRect> cover;
        std::string sentence;
    } cases[] = {
        {"the first visible row must go further up", column(40, 10, 12), 10, 2, std::nullopt,
         "track 11 and where it goes couldn't both be reached in Logic."},
        {"nothing on screen", column(40, 0, 0), 10, 2, std::nullopt, "track 11 isn't on screen in Logic."},
        {"a list shorter than the position", column(3), 5, 0, std::nullopt, "track 6 isn't on screen in Logic."},
        {"another window at the grab point", column(10), 6, 2, ScreenRect{{100, 100 + 6 * 32}, {300, 40}},
         "something covers Logic's window, so nothing was dragged."},
        {"another window at the drop point", column(10), 6, 2, ScreenRect{{0, 100 + 2 * 32}, {300, 10}},
         "something covers Logic's window, so nothing was dragged."},
    };
    for (const auto& c : cases) {
        events->clear();
        surface.frames = c.frames;
        cover = c.cover;
        EXPECT_EQ(SlowDrag::move(c.from, c.to, false, static_cast<int>(c.frames.size()), surface), c.sentence)
            << c.what;
        EXPECT_TRUE(events->events().empty()) << c.what;
    }
}

TEST_F(SlowDragTest, WaitsForTheUserAndLooksAgainBeforePressing) {
    surface.frames = column(10);
    // The user moved the mouse just now: the drag waits until they keep still.
    UserActivity::noteInput(clock->monotonicNow());
    const auto start = clock->elapsed();
    EXPECT_EQ(SlowDrag::move(6, 2, false, 10, surface), std::nullopt);
    EXPECT_GE((clock->elapsed() - start).count(), UserActivity::stillSeconds + 2.27);

    // A window comes over the grab point while the pointer settles: the
    // button never goes down.
    events->clear();
    clock->schedule(Seconds(0.1), [this] { cover = ScreenRect{{0, 0}, {1000, 1000}}; });
    EXPECT_EQ(SlowDrag::move(6, 2, false, 10, surface), "something covers Logic's window, so nothing was dragged.");
    EXPECT_TRUE(ofType(InputEventType::leftMouseDown).empty());
    EXPECT_EQ(events->mouseLocation(), (ScreenPoint{5, 5}));
}

}  // namespace
}  // namespace tavrel
