#pragma once

#include "Platform/System/Clock.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {

// Tells Pro Tools' main window from a question it is waiting on, and keeps
// a question in view until it has stood long enough to act on. Pure: the
// callers read the windows and keep the watch.
namespace ProToolsQuestion {

// One window as the caller read it.
struct Window {
    std::string title;  // "" when it has none
    bool isDialog = false;
    std::vector<std::string> texts;    // static texts, in reading order
    std::vector<std::string> buttons;  // button titles, in reading order

    bool operator==(const Window&) const = default;
};

// The memory of one watched question between polls.
class Watch {
public:
    struct Standing {
        std::string text;
        platform::WallTime at;  // when this text was first seen
        bool operator==(const Standing&) const = default;
    };

    explicit Watch(double patienceSeconds) : patience_(patienceSeconds) {}

    double patience() const { return patience_; }
    const std::optional<Standing>& since() const { return since_; }

    // Notes the question up now (none when nothing is up); gives it back
    // once the same text has stood for the patience. A changed text starts
    // the wait again; no text forgets the question.
    std::optional<std::string> note(const std::optional<std::string>& text, platform::WallTime now);

private:
    double patience_;
    std::optional<Standing> since_;
};

// "Pro Tools", an optional word of letters, a year, a point and further
// numbers, and nothing else: "Pro Tools Ultimate 2024.10.1".
bool matchesMainWindowTitle(std::string_view title);

// The Dashboard, or a title of the main-window form.
bool isMainWindow(std::string_view title);

// One line for a window: its title and texts (first three non-empty ones,
// joined with " — "), else "a dialog with no words (" + its buttons + ")".
std::string describe(const Window& window);

// The description of the first dialog that is neither the Dashboard nor the
// main window, in the caller's order.
std::optional<std::string> firstDialog(const std::vector<Window>& windows);

}  // namespace ProToolsQuestion
}  // namespace tavrel
