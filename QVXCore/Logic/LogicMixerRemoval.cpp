#include "QVXCore/Logic/LogicMixerRemoval.h"

#include "Platform/Accessibility/AXSystem.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/TracksAreaMenus.h"
#include "QVXCore/Logic/UserActivity.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

namespace tavrel::LogicMixer {

namespace {

using platform::AXError;
using platform::AXObserver;

void sleep(double seconds) { platform::clock().sleep(platform::Seconds(seconds)); }

double secondsSince(platform::MonoTime start) {
    return platform::Seconds(platform::clock().monotonicNow() - start).count();
}

// Where the observer's callback leaves the menu that opened.
struct Box {
    std::optional<AXElement> menu;
};

// The observer and its registration on Logic's application element, for
// the length of one removal.
class MenuWatch {
public:
    MenuWatch(std::unique_ptr<AXObserver> observer, AXElement application)
        : observer_(std::move(observer)), application_(std::move(application)) {}
    ~MenuWatch() {
        if (registered_) (void)observer_->remove(application_, std::string(menuOpenedNotification));
    }
    MenuWatch(const MenuWatch&) = delete;
    MenuWatch& operator=(const MenuWatch&) = delete;

    bool start() {
        registered_ = observer_->add(application_, std::string(menuOpenedNotification)) == AXError::success;
        return registered_;
    }

private:
    std::unique_ptr<AXObserver> observer_;
    AXElement application_;
    bool registered_ = false;
};

std::string position(int64_t index, std::string_view channel) {
    return fmt::format("channel {} \"{}\"", index + 1, channel);
}

// Brings the strip fully on screen and loaded, scrolling at most
// bringScrolls times; false when the user stopped the run.
bool bringOnScreen(const AXElement& area, int64_t index, std::string_view channel) {
    for (int attempt = 0; attempt < bringScrolls; ++attempt) {
        if (DriveStop::isPressed()) return false;
        const auto found = strip(area, index, channel);
        if (!found) return true;
        const auto frame = AXSafe::frame(*found);
        const auto areaFrame = AXSafe::frame(area);
        if (!frame || !areaFrame) return true;
        if (isFullyVisible(*frame, *areaFrame) && isLoaded(*found)) return true;
        int32_t delta = 0;
        if (areaFrame->minX() > frame->minX()) {
            delta = static_cast<int32_t>(std::min(areaFrame->minX() - frame->minX() + bringMargin, double(largestScroll)));
        } else {
            delta = -static_cast<int32_t>(
                std::min(frame->maxX() - areaFrame->maxX() + bringMargin, double(largestScroll)));
        }
        scroll(delta, area);
        sleep(bringSettleSeconds);
    }
    return true;
}

void cancel(const AXElement& menu) { (void)AXSafe::perform(menu, "AXCancel", menuPressTimeoutSeconds); }

}  // namespace

Removal Removal::removed(std::string channel, int64_t slot, std::string plugin) {
    Removal r(Kind::removed);
    r.channel_ = std::move(channel);
    r.slot_ = slot;
    r.plugin_ = std::move(plugin);
    return r;
}

Removal Removal::notFound(std::string fragment) {
    Removal r(Kind::notFound);
    r.text_ = std::move(fragment);
    return r;
}

Removal Removal::mismatch(std::vector<std::string> before, std::vector<std::string> after) {
    Removal r(Kind::mismatch);
    r.before_ = std::move(before);
    r.after_ = std::move(after);
    return r;
}

Removal Removal::menuDidNotOpen() { return Removal(Kind::menuDidNotOpen); }

Removal Removal::noNoPlugInItem() { return Removal(Kind::noNoPlugInItem); }

Removal Removal::stopped(std::string sentence) {
    Removal r(Kind::stopped);
    r.text_ = std::move(sentence);
    return r;
}

std::string Removal::why() const {
    switch (kind_) {
        case Kind::removed: return {};
        case Kind::notFound: return text_ + ".";
        case Kind::mismatch:
            return fmt::format("the channel read back {} (before: {}).", listText(after_), listText(before_));
        case Kind::menuDidNotOpen: return "its plug-in menu did not open.";
        case Kind::noNoPlugInItem: return "its menu had no \"No Plug-in\".";
        case Kind::stopped: return text_;
    }
    return {};
}

std::ostream& operator<<(std::ostream& out, const Removal& removal) {
    switch (removal.kind()) {
        case Removal::Kind::removed:
            return out << "removed(\"" << removal.channel() << "\", " << removal.slot() << ", \"" << removal.plugin()
                       << "\")";
        case Removal::Kind::notFound: return out << "notFound(\"" << removal.text() << "\")";
        case Removal::Kind::mismatch:
            return out << "mismatch(" << listText(removal.before()) << ", " << listText(removal.after()) << ")";
        case Removal::Kind::menuDidNotOpen: return out << "menuDidNotOpen";
        case Removal::Kind::noNoPlugInItem: return out << "noNoPlugInItem";
        case Removal::Kind::stopped: return out << "stopped(\"" << removal.text() << "\")";
    }
    return out;
}

std::string listText(const std::vector<std::string>& names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out += ", ";
        out += '"';
        for (const char c : names[i]) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "]";
}

Removal remove(std::string_view plugin, int64_t index, std::string_view channel, int32_t pid) {
    DriveStop::Drive drive;
    const auto area = mixerArea(pid);
    if (!area) return Removal::notFound(std::string(mixerNotShowing));

    if (!bringOnScreen(*area, index, channel)) return Removal::stopped(std::string(DriveStop::message));

    // Emptying a slot changes the session: the user's hands come first. The
    // strip is looked at after the wait, since the user may have scrolled.
    if (auto wait = UserActivity::waitForStillness(UserActivity::stillSeconds); !wait)
        return Removal::stopped(wait.sentence);

    const auto found = strip(*area, index, channel);
    const auto frame = found ? AXSafe::frame(*found) : std::nullopt;
    const auto areaFrame = AXSafe::frame(*area);
    if (!found || !frame || !areaFrame || !isFullyVisible(*frame, *areaFrame) || !isLoaded(*found))
        return Removal::notFound(position(index, channel) + " could not be brought on screen");

    const auto before = slotNames(*found);
    const auto group = slotNamed(slotGroups(*found), plugin);
    std::optional<AXElement> list;
    if (group) {
        for (const auto& child : AXSafe::children(*group)) {
            if (AXSafe::string(child, "AXDescription") == listDescription) {
                list = child;
                break;
            }
        }
    }
    if (!list) return Removal::notFound(fmt::format("\"{}\" is not on {}", plugin, position(index, channel)));

    const auto first = std::ranges::find(before, plugin);
    const int64_t slot = first == before.end() ? 1 : (first - before.begin()) + 1;

    auto box = std::make_shared<Box>();
    auto observer = platform::accessibility().makeObserver(
        pid, [box](const AXElement& element, const std::string&) {
            if (!box->menu && AXSafe::string(element, "AXRole") == "AXMenu") box->menu = element;
        });
    if (!observer) return Removal::menuDidNotOpen();
    {
        MenuWatch watch(std::move(*observer), AXSafe::application(pid));
        // Without the registration the menu would open unseen and stay open.
        if (!watch.start()) return Removal::menuDidNotOpen();
        {
            ActionMarks::Action action;
            (void)AXSafe::perform(*list, "AXPress", menuPressTimeoutSeconds);
        }
        const auto pressedAt = platform::clock().monotonicNow();
        while (!box->menu && secondsSince(pressedAt) < menuWaitSeconds)
            platform::accessibility().runLoopSlice(platform::Seconds(runLoopSliceSeconds));
    }
    if (!box->menu) return Removal::menuDidNotOpen();
    const AXElement menu = *box->menu;

    const auto item = TracksAreaMenus::matchItem(menu, {std::string(noPlugInTitles[0]), std::string(noPlugInTitles[1])});
    if (!item) {
        ActionMarks::Action action;
        cancel(menu);
        return Removal::noNoPlugInItem();
    }

    // The menu stays open while the user's hands are busy; Esc closes it
    // with nothing chosen.
    if (auto wait = UserActivity::waitForStillness(UserActivity::stillSeconds); !wait) {
        ActionMarks::Action action;
        cancel(menu);
        return Removal::stopped(wait.sentence);
    }
    {
        ActionMarks::Action action;
        (void)AXSafe::perform(*item, "AXPress", menuPressTimeoutSeconds);
    }

    auto expected = before;
    if (auto it = std::ranges::find(expected, plugin); it != expected.end()) expected.erase(it);
    auto after = before;
    for (int attempt = 0; attempt < readBackTries; ++attempt) {
        sleep(readBackSeconds);
        const auto all = strips(*area);
        if (index >= 0 && index < static_cast<int64_t>(all.size())) {
            const auto& now = all[static_cast<std::size_t>(index)];
            if (AXSafe::string(now, "AXDescription") == channel) after = slotNames(now);
        }
        if (after == expected) return Removal::removed(std::string(channel), slot, std::string(plugin));
    }
    return Removal::mismatch(before, after);
}

RemovalReport removeAll(const std::vector<MissingPluginPlan::Item>& plan, int32_t pid) {
    DriveStop::Drive drive;
    RemovalReport report;
    const auto shown = show(pid);
    if (!shown) {
        if (!plan.empty()) report.stoppedAt = plan.front();
        report.why = std::string(couldNotShow);
        return report;
    }
    for (const auto& item : plan) {
        Removal result = DriveStop::isPressed()
                             ? Removal::stopped(std::string(DriveStop::message))
                             : remove(item.plugin, item.channelIndex, item.channelName, pid);
        if (result.kind() == Removal::Kind::removed) {
            report.removed.push_back(item);
            continue;
        }
        report.stoppedAt = item;
        report.why = result.why();
        report.stoppedByUser = result.kind() == Removal::Kind::stopped;
        break;
    }
    hideIfShown(*shown, pid);
    return report;
}

std::vector<std::string> describe(const RemovalReport& report) {
    std::vector<std::string> lines;
    for (const auto& item : report.removed)
        lines.push_back(fmt::format("Removed {} from \"{}\" (insert {}).", item.plugin, item.channelName, item.slot));
    if (report.stoppedAt && report.why) {
        const auto& at = *report.stoppedAt;
        if (report.stoppedByUser) {
            lines.push_back(fmt::format("{} {} stays on \"{}\" (insert {}). Nothing after it was touched.", *report.why,
                                        at.plugin, at.channelName, at.slot));
        } else {
            lines.push_back(fmt::format("Stopped at {} on \"{}\": {} Nothing after it was touched.", at.plugin,
                                        at.channelName, *report.why));
        }
    }
    return lines;
}

}  // namespace tavrel::LogicMixer
