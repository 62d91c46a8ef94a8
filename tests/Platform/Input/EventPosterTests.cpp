#include "Platform/Input/EventPoster.h"

#include <gtest/gtest.h>

namespace tavrel::platform {
namespace {

constexpr int64_t kMarker = 0x4F525649;
constexpr uint16_t kLeftOptionKey = 58;
constexpr uint16_t kEscape = 53;

TEST(RecordingEventPoster, ClickRoutedToSimulatedHost) {
    RecordingEventPoster poster;
    // A host that notes where it was clicked.
    std::vector<ScreenPoint> clicks;
    poster.setHandler([&](const InputEvent& e) {
        if (e.type == InputEventType::leftMouseUp && e.clickCount == 1) clicks.push_back(e.location);
    });
    poster.setMouseLocation({5, 5});
    const ScreenPoint target{120, 40};
    ASSERT_TRUE(poster.post(InputEvent::mouse(InputEventType::mouseMoved, target)));
    poster.post(InputEvent::mouse(InputEventType::leftMouseDown, target).withFlags(ModifierFlag::option));
    poster.post(InputEvent::mouse(InputEventType::leftMouseUp, target));
    EXPECT_EQ(poster.mouseLocation(), target);
    EXPECT_EQ(clicks, std::vector<ScreenPoint>{target});

    const auto events = poster.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].clickCount, 0);  // a move is no click
    EXPECT_EQ(events[1].flags, ModifierFlag::option);

    // A scroll or an event for one process leaves the pointer alone.
    poster.post(InputEvent::scroll(ScrollUnit::pixel, 0, -300, {1, 1}));
    poster.post(InputEvent::mouse(InputEventType::mouseMoved, {9, 9}).toProcess(77));
    EXPECT_EQ(poster.mouseLocation(), target);
    EXPECT_EQ(poster.events()[3].scrollHorizontal, -300);
    EXPECT_EQ(poster.events()[4].targetPid, 77);
}

TEST(RecordingEventPoster, KeysModifiersAndMarkers) {
    RecordingEventPoster poster;
    const uint64_t leftOptionDown = ModifierFlag::option | ModifierFlag::leftOption;
    poster.post(InputEvent::modifierChange(kLeftOptionKey, leftOptionDown));
    EXPECT_EQ(poster.modifierFlags(), leftOptionDown);
    EXPECT_TRUE(poster.isKeyDown(kLeftOptionKey));
    poster.post(InputEvent::modifierChange(kLeftOptionKey, 0));
    EXPECT_EQ(poster.modifierFlags(), 0u);
    EXPECT_FALSE(poster.isKeyDown(kLeftOptionKey));

    // A key event's flags say how it is typed, not what is held.
    poster.post(InputEvent::key(kEscape, true, ModifierFlag::command).withUserData(kMarker));
    EXPECT_TRUE(poster.isKeyDown(kEscape));
    EXPECT_EQ(poster.modifierFlags(), 0u);
    poster.post(InputEvent::key(kEscape, false).withUserData(kMarker));
    EXPECT_FALSE(poster.isKeyDown(kEscape));
    for (const auto& e : poster.events()) {
        if (e.keyCode == kEscape) {
            EXPECT_EQ(e.userData, kMarker);
        }
    }

    poster.setRefusing(true);
    poster.clear();
    EXPECT_FALSE(poster.post(InputEvent::key(kEscape, true)));
    EXPECT_TRUE(poster.events().empty());
}

TEST(RecordingEventPoster, HandlerMayPostInTurn) {
    RecordingEventPoster poster;
    poster.setHandler([&](const InputEvent& e) {
        if (e.type == InputEventType::keyDown) poster.post(InputEvent::key(e.keyCode, false));
    });
    EXPECT_TRUE(poster.post(InputEvent::key(kEscape, true)));
    ASSERT_EQ(poster.events().size(), 2u);
    EXPECT_EQ(poster.events()[1].type, InputEventType::keyUp);
}

TEST(EventPosterRegistry, DefaultRefuses) {
    resetEventPoster();
    EXPECT_FALSE(eventPoster().post(InputEvent::key(kEscape, true)));
    EXPECT_FALSE(eventPoster().mouseLocation());
    auto recording = std::make_shared<RecordingEventPoster>();
    setEventPoster(recording);
    EXPECT_TRUE(eventPoster().post(InputEvent::key(kEscape, true)));
    EXPECT_EQ(recording->events().size(), 1u);
    resetEventPoster();
    EXPECT_FALSE(eventPoster().post(InputEvent::key(kEscape, true)));
}

}  // namespace
}  // namespace tavrel::platform
