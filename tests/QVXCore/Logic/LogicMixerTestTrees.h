#pragma once

// A hand-built Logic mixer on the in-memory accessibility service: a main
// window with the Mixer button and (while shown) the mixer area, whose strips
// move sideways with the wheel events posted over it. Strips off screen read
// "audio plug-in" in their slots until they come into view; each slot has
// its "open" child and its "list" menu control, whose menu offers
// "No Plug-in". Everything happens on the test's thread and the manual clock.

#include "Platform/Accessibility/MemoryAX.h"
#include "Platform/Input/EventPoster.h"
#include "Platform/Session/UserSession.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/LogicMixer.h"
#include "QVXCore/Logic/UserActivity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::test {

struct TestStrip {
    std::string name;
    std::vector<std::string> inserts;
};

class TestMixer {
public:
    using Node = platform::MemoryAXNode::Ptr;
    using Seconds = platform::Seconds;

    struct Options {
        platform::ScreenRect area{{100, 300}, {500, 400}};
        double stripWidth = 80;
        double inset = 0;  // the first strip's distance from the area's left edge at rest
        bool showing = true;
        bool hasButton = true;
        std::optional<Seconds> appearDelay = Seconds{0.3};  // after pressing the button; none: never
        std::optional<Seconds> loadDelay;                   // a strip coming into view loads this late
        bool scrollable = true;
        std::string noPlugInTitle = "No Plug-in";         // empty: the menu has no such item
        std::optional<Seconds> menuDelay = Seconds{0.2};  // none: the menu never opens
        bool choosingEmpties = true;                      // false: the choice changes nothing
        std::optional<Seconds> emptyDelay;                // the slot empties this late
    };

    struct Slot {
        std::string plugin;
        Node group, open, list;
        bool emptied = false;
    };
    struct Strip {
        std::string name;
        Node node;
        std::vector<Slot> slots;
        bool loaded = false;
        bool neverLoads = false;
    };

    static constexpr int32_t pid = 4242;

    TestMixer(platform::MemoryAXSystem& ax, platform::RecordingEventPoster& poster, std::vector<TestStrip> strips)
        : TestMixer(ax, poster, std::move(strips), Options()) {}
    TestMixer(platform::MemoryAXSystem& ax, platform::RecordingEventPoster& poster, std::vector<TestStrip> strips,
              Options options)
        : options_(std::move(options)) {
        app = ax.addApplication(pid);
        window = app->addChild(platform::MemoryAXNode::make("AXWindow"));
        window->set("AXTitle", "Song - Tracks").frame({{0, 25}, {1000, 800}});
        app->set("AXMainWindow", window->element());
        auto toolbar = window->addChild(platform::MemoryAXNode::make("AXGroup"));
        if (options_.hasButton) {
            button = toolbar->addChild(platform::MemoryAXNode::make("AXCheckBox"));
            button->set("AXDescription", "Mixer").onAction("AXPress", [this] {
                ++buttonPresses;
                toggle();
                return platform::AXError::success;
            });
        }
        holder = window->addChild(platform::MemoryAXNode::make("AXGroup"));
        area = platform::MemoryAXNode::make("AXLayoutArea");
        area->set("AXDescription", "Mixer").frame(options_.area);
        for (auto& spec : strips) addStrip(std::move(spec));
        layout();
        for (auto& strip : this->strips) strip.loaded = visible(strip) && !strip.neverLoads;
        render();
        if (options_.showing) holder->addChild(area);
        poster.setHandler([this](const platform::InputEvent& event) {
            if (event.type == platform::InputEventType::scrollWheel && options_.area.contains(event.location))
                wheel(event.scrollHorizontal);
        });
    }

    // --- Changing it ---------------------------------------------------------
    void neverLoads(std::size_t index) {
        strips.at(index).neverLoads = true;
        strips.at(index).loaded = false;
        render();
    }
    void setScrollable(bool on) { options_.scrollable = on; }
    // Called when a slot's menu control is pressed, when its menu opens,
    // when "No Plug-in" is chosen, and after every wheel event over the mixer.
    std::function<void()> onListPress, onMenuOpen, onChoose, onWheel;

    // --- Reading it ----------------------------------------------------------
    bool showing() const { return area->parent() != nullptr; }
    double offset() const { return offset_; }
    platform::ScreenRect stripFrame(std::size_t index) const {
        return {{options_.area.minX() + options_.inset + offset_ + options_.stripWidth * double(index),
                 options_.area.minY()},
                {options_.stripWidth, options_.area.size.height}};
    }
    // The plug-ins the strip holds now.
    std::vector<std::string> plugins(std::size_t index) const {
        std::vector<std::string> out;
        for (const auto& slot : strips.at(index).slots)
            if (!slot.emptied) out.push_back(slot.plugin);
        return out;
    }
    std::vector<Node> openMenus() const {
        std::vector<Node> out;
        for (const auto& child : app->children())
            if (child->role() == "AXMenu") out.push_back(child);
        return out;
    }
    const Slot& slot(std::size_t strip, std::size_t index) const { return strips.at(strip).slots.at(index); }

    Node app, window, button, holder, area;
    std::vector<Strip> strips;
    int buttonPresses = 0, wheels = 0, menusOpened = 0, cancels = 0, choices = 0;
    std::vector<int32_t> wheelDeltas;

private:
    void addStrip(TestStrip spec) {
        Strip strip;
        strip.name = spec.name;
        strip.node = area->addChild(platform::MemoryAXNode::make("AXLayoutItem"));
        if (!spec.name.empty()) strip.node->set("AXDescription", spec.name);
        // Controls of the strip that are not insert slots.
        strip.node->addChild(platform::MemoryAXNode::make("AXButton"))->set("AXDescription", "open");
        for (auto& plugin : spec.inserts) {
            Slot slot;
            slot.plugin = plugin;
            slot.group = strip.node->addChild(platform::MemoryAXNode::make("AXGroup"));
            slot.open = slot.group->addChild(platform::MemoryAXNode::make("AXButton"));
            slot.open->set("AXDescription", "open");
            slot.list = slot.group->addChild(platform::MemoryAXNode::make("AXPopUpButton"));
            slot.list->set("AXDescription", "list");
            strip.slots.push_back(std::move(slot));
        }
        // The empty slot every strip shows below its inserts.
        strip.node->addChild(platform::MemoryAXNode::make("AXGroup"))->set("AXDescription", "");
        const std::size_t s = strips.size();
        for (std::size_t i = 0; i < strip.slots.size(); ++i)
            strip.slots[i].list->onAction("AXPress", [this, s, i] {
                pressList(s, i);
                return platform::AXError::success;
            });
        strips.push_back(std::move(strip));
    }

    double leftmostOffset() const {
        const double content = options_.inset + options_.stripWidth * double(strips.size());
        return std::min(0.0, options_.area.size.width - content);
    }
    bool visible(const Strip& strip) const {
        const auto index = static_cast<std::size_t>(&strip - strips.data());
        return LogicMixer::isFullyVisible(stripFrame(index), options_.area);
    }
    void layout() {
        for (std::size_t i = 0; i < strips.size(); ++i) strips[i].node->frame(stripFrame(i));
    }
    void render() {
        for (auto& strip : strips)
            for (auto& slot : strip.slots)
                slot.group->set("AXDescription", strip.loaded ? slot.plugin : std::string("audio plug-in"));
    }
    void loadVisible() {
        for (auto& strip : strips)
            if (visible(strip) && !strip.neverLoads) strip.loaded = true;
        render();
    }

    void wheel(int32_t delta) {
        ++wheels;
        wheelDeltas.push_back(delta);
        if (!options_.scrollable) {
            if (onWheel) onWheel();
            return;
        }
        offset_ = std::clamp(offset_ + delta, leftmostOffset(), 0.0);
        layout();
        if (options_.loadDelay)
            schedule(*options_.loadDelay, [this] { loadVisible(); });
        else
            loadVisible();
        if (onWheel) onWheel();
    }

    void toggle() {
        if (showing()) {
            area->removeFromParent();
            return;
        }
        if (!options_.appearDelay) return;
        schedule(*options_.appearDelay, [this] {
            if (!showing()) holder->addChild(area);
        });
    }

    void pressList(std::size_t s, std::size_t i) {
        if (onListPress) onListPress();
        if (!options_.menuDelay) return;
        auto open = [this, s, i] {
            auto menu = app->addChild(platform::MemoryAXNode::make("AXMenu"));
            menu->addChild(platform::MemoryAXNode::make("AXMenuItem"))->set("AXTitle", "Channel EQ");
            if (!options_.noPlugInTitle.empty()) {
                auto item = menu->addChild(platform::MemoryAXNode::make("AXMenuItem"));
                item->set("AXTitle", options_.noPlugInTitle);
                item->onAction("AXPress", [this, menu, s, i] {
                    menu->destroy();
                    choose(s, i);
                    return platform::AXError::cannotComplete;  // the menu went before the answer
                });
            }
            menu->onAction("AXCancel", [this, menu] {
                ++cancels;
                menu->destroy();
                return platform::AXError::success;
            });
            ++menusOpened;
            menu->post("AXMenuOpened");
            if (onMenuOpen) onMenuOpen();
        };
        if (*options_.menuDelay == Seconds(0))
            open();
        else
            schedule(*options_.menuDelay, open);
    }

    void choose(std::size_t s, std::size_t i) {
        ++choices;
        if (onChoose) onChoose();
        if (!options_.choosingEmpties) return;
        auto empty = [this, s, i] {
            auto& slot = strips.at(s).slots.at(i);
            slot.emptied = true;
            slot.open->removeFromParent();
        };
        if (options_.emptyDelay)
            schedule(*options_.emptyDelay, empty);
        else
            empty();
    }

    static void schedule(Seconds after, std::function<void()> job) {
        auto* manual = dynamic_cast<platform::ManualClock*>(&platform::clock());
        if (manual) manual->schedule(after, std::move(job));
    }

    Options options_;
    double offset_ = 0;
};

// The services a hand-built mixer test needs: the manual clock, an
// accessibility tree, a recording event poster and a user session.
class HandMixerTest : public ::testing::Test {
public:
    void SetUp() override {
        UserActivity::resetForTests();
        DriveStop::resetForTests();
        platform::setEventPoster(poster);
        platform::setUserSession(session);
    }
    void TearDown() override {
        UserActivity::resetForTests();
        DriveStop::resetForTests();
        platform::resetUserSession();
        platform::resetEventPoster();
    }

    platform::ScopedManualClock clock;
    platform::ScopedMemoryAccessibility ax;
    std::shared_ptr<platform::RecordingEventPoster> poster = std::make_shared<platform::RecordingEventPoster>();
    std::shared_ptr<platform::MemoryUserSession> session = std::make_shared<platform::MemoryUserSession>();
};

}  // namespace tavrel::test
