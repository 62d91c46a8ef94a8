#include "QVXCore/Logic/LogicPlayhead.h"

#include "Platform/Input/EventPoster.h"
#include "Platform/System/Clock.h"
#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Export/DriveStop.h"
#include "QVXCore/Logic/ActionMarks.h"
#include "QVXCore/Logic/LogicDialog.h"
#include "QVXCore/Logic/LogicFront.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/UserActivity.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace tavrel::LogicPlayhead {

namespace {

using platform::AXRect;
using platform::InputEvent;
using platform::Seconds;

void pause(double seconds) { platform::clock().sleep(Seconds(seconds)); }

// The phrases of a move that stopped for the user.
constexpr std::string_view stoppedPhrase = "stopped because you pressed Esc";
constexpr std::string_view noPausePhrase = "you did not pause, so nothing was typed";

std::string waitPhrase(const UserActivity::WaitResult& wait) {
    return std::string(wait.stopped() ? stoppedPhrase : noPausePhrase);
}

void cancel(const AXElement& dialog) {
    ActionMarks::Action action;
    (void)LogicDialog::cancel(dialog);
}

std::optional<AXElement> goToPositionWindow(const AXElement& application) {
    for (const auto& window : AXSafe::windows(application))
        if (AXSafe::string(window, "AXTitle") == dialogTitle) return window;
    return std::nullopt;
}

void collectDescendants(const AXElement& element, int level, std::vector<AXElement>& found) {
    for (const auto& child : AXSafe::children(element)) {
        found.push_back(child);
        if (level < fieldSearchDepth) collectDescendants(child, level + 1, found);
    }
}

double middleOf(const std::optional<AXRect>& frame) {
    return frame ? frame->minY() + frame->size.height / 2 : -99;
}

double leftOf(const AXElement& element) {
    const auto frame = AXSafe::frame(element);
    return frame ? frame->minX() : 0;
}

bool isRole(const AXElement& element, std::string_view role) { return AXSafe::string(element, "AXRole") == role; }

// One key stroke as one automated action, from the HID system state with no
// modifiers, marked as the system's own.
bool strike(uint16_t keyCode) {
    ActionMarks::Action action;
    const bool down = ActionMarks::post(InputEvent::key(keyCode, true));
    pause(keyHoldSeconds);
    const bool up = ActionMarks::post(InputEvent::key(keyCode, false));
    pause(keyGapSeconds);
    return down && up;
}

std::vector<uint16_t> keysFor(const Position& position) {
    std::vector<uint16_t> keys;
    for (std::size_t i = 0; i < position.size(); ++i) {
        if (i > 0) keys.push_back(spaceKey);
        for (const char digit : std::to_string(position[i])) keys.push_back(digitKeys[digit - '0']);
    }
    return keys;
}

}  // namespace

std::string Result::description() const {
    if (kind_ == Kind::moved) return fmt::format("moved({})", LogicPosition::text(position_));
    return fmt::format("failed({})", phrase_);
}

std::ostream& operator<<(std::ostream& out, const Result& result) { return out << result.description(); }

std::optional<AXElement> openGoToPosition(int32_t pid) {
    const auto application = AXSafe::application(pid);
    for (const auto& window : AXSafe::windows(application))
        if (AXSafe::string(window, "AXTitle") == dialogTitle) cancel(window);

    LogicMenu::PressResult pressed = LogicMenu::PressResult::notFound({});
    {
        ActionMarks::Action action;
        pressed = LogicMenu::press({"Navigate", "Go To", "Position\u2026"}, pid);
    }
    if (!pressed.wasPressed()) return std::nullopt;
    for (int look = 0; look < openLooks; ++look) {
        pause(openLookSeconds);
        if (auto dialog = goToPositionWindow(application)) return dialog;
    }
    return std::nullopt;
}

std::optional<AXElement> positionField(const AXElement& dialog, std::string_view label) {
    std::vector<AXElement> descendants;
    collectDescendants(dialog, 1, descendants);

    std::optional<double> labelMiddle;
    for (const auto& element : descendants) {
        if (!isRole(element, "AXStaticText") || AXSafe::string(element, "AXValue") != label) continue;
        const auto frame = AXSafe::frame(element);
        if (!frame) return std::nullopt;
        labelMiddle = middleOf(frame);
        break;
    }
    if (!labelMiddle) return std::nullopt;

    std::optional<AXElement> best;
    double bestLeft = 0;
    for (const auto& element : descendants) {
        if (!isRole(element, "AXGroup")) continue;
        const auto children = AXSafe::children(element);
        if (std::ranges::none_of(children, [](const AXElement& child) { return isRole(child, "AXSlider"); }))
            continue;
        if (std::abs(middleOf(AXSafe::frame(element)) - *labelMiddle) >= labelRowTolerance) continue;
        const double left = leftOf(element);
        if (!best || left < bestLeft) {
            best = element;
            bestLeft = left;
        }
    }
    return best;
}

std::vector<AXElement> fieldParts(const AXElement& field) {
    std::vector<std::pair<double, AXElement>> sliders;
    for (const auto& child : AXSafe::children(field))
        if (isRole(child, "AXSlider")) sliders.emplace_back(leftOf(child), child);
    std::ranges::stable_sort(sliders, {}, &std::pair<double, AXElement>::first);
    std::vector<AXElement> parts;
    for (auto& [left, slider] : sliders) parts.push_back(std::move(slider));
    return parts;
}

bool hasKeyboard(int32_t pid, const AXElement& field, const std::vector<AXElement>& parts) {
    const auto focused = AXSafe::attribute(AXSafe::application(pid), "AXFocusedUIElement");
    if (!focused || !focused->is<AXElement>()) return false;
    const auto& element = *focused->as<AXElement>();
    if (!element) return false;
    return element == field || std::ranges::find(parts, element) != parts.end();
}

bool keysReachField(int32_t pid, const AXElement& field, const std::vector<AXElement>& parts) {
    if (!LogicFront::isFrontmost(pid)) return false;
    // The system's active application takes the keys whatever Logic's
    // elements say about their own focus.
    for (const auto& running : platform::workspace().runningApplications())
        if (running.active && running.pid != pid) return false;
    return hasKeyboard(pid, field, parts);
}

std::vector<int64_t> readField(const AXElement& field) {
    std::vector<int64_t> numbers;
    const auto value = AXSafe::string(field, "AXValue");
    if (!value) return numbers;
    std::string_view rest = *value;
    while (!rest.empty()) {
        const auto start = rest.find_first_not_of(" \t");
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        const auto piece = rest.substr(0, rest.find_first_of(" \t"));
        rest.remove_prefix(piece.size());
        int64_t number = 0;
        const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
        if (error == std::errc{} && end == piece.data() + piece.size()) numbers.push_back(number);
    }
    return numbers;
}

std::optional<std::vector<int64_t>> currentPosition(int32_t pid) {
    const auto dialog = openGoToPosition(pid);
    if (!dialog) return std::nullopt;
    const auto field = positionField(*dialog, currentLabel);
    std::optional<std::vector<int64_t>> numbers;
    if (field) numbers = readField(*field);
    cancel(*dialog);
    return numbers;
}

Result goTo(const Position& position, int32_t pid) {
    if (!LogicPosition::isPosition(position)) return Result::failed("not a position");
    DriveStop::Drive drive;
    if (!LogicFront::bringForward(pid, bringForwardSeconds))
        return Result::failed("Logic could not be brought to the front");

    if (auto wait = UserActivity::waitForStillness(UserActivity::stillSeconds); !wait)
        return Result::failed(waitPhrase(wait));
    const auto dialog = openGoToPosition(pid);
    if (!dialog) return Result::failed("Go To Position did not open");
    auto fail = [&](std::string phrase) {
        cancel(*dialog);
        return Result::failed(std::move(phrase));
    };

    const auto field = positionField(*dialog, newLabel);
    const auto parts = field ? fieldParts(*field) : std::vector<AXElement>{};
    if (parts.empty()) return fail("the New position field was not found");

    {
        ActionMarks::Action action;
        (void)parts.front().setAttribute("AXFocused", true);
    }
    pause(focusSettleSeconds);
    if (auto wait = UserActivity::waitForStillness(UserActivity::stillSeconds); !wait) return fail(waitPhrase(wait));
    if (!keysReachField(pid, *field, parts)) return fail("the New position field did not take the keyboard");

    // The keys reach whichever application has the keyboard: each one goes
    // only while the field still has it.
    for (const auto key : keysFor(position)) {
        if (DriveStop::isPressed()) return fail(std::string(stoppedPhrase));
        if (!keysReachField(pid, *field, parts)) return fail("the New position field lost the keyboard while typing");
        if (!strike(key)) return fail("the keys could not be typed");
    }

    pause(typedSettleSeconds);
    const auto typed = readField(*field);
    if (typed != position)
        return fail(fmt::format("the field read {} after typing {}", LogicPosition::text(typed),
                                LogicPosition::text(position)));
    if (DriveStop::isPressed()) return fail(std::string(stoppedPhrase));
    if (!keysReachField(pid, *field, parts)) return fail("the field lost the keyboard before OK");

    if (!strike(returnKey)) return fail("the keys could not be typed");
    if (!LogicDialog::waitUntilGone(*dialog, closeOnReturnSeconds)) return fail("Go To Position did not close on Return");

    const auto again = openGoToPosition(pid);
    if (!again) return Result::failed("where the playhead went could not be read");
    const auto current = positionField(*again, currentLabel);
    const auto read = current ? readField(*current) : std::vector<int64_t>{};
    cancel(*again);
    if (!current) return Result::failed("where the playhead went could not be read");
    if (read != position)
        return Result::failed(
            fmt::format("the playhead is at {}, not {}", LogicPosition::text(read), LogicPosition::text(position)));
    return Result::moved(read);
}

}  // namespace tavrel::LogicPlayhead
