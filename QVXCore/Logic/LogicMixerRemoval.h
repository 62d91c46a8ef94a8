#pragma once

#include "QVXCore/Logic/LogicMixer.h"
#include "QVXCore/Plugins/MissingPluginPlan.h"

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {
namespace LogicMixer {

// The result of taking one plug-in out of a strip.
class Removal {
public:
    enum class Kind {
        removed,         // taken out, and the strip read back as expected
        notFound,        // the strip, the slot or its menu control was not reached
        mismatch,        // the strip's slot names did not change as expected
        menuDidNotOpen,  // the slot's plug-in menu did not open
        noNoPlugInItem,  // the menu had no "No Plug-in" item (it was cancelled)
        stopped,         // the user pressed Esc, or never kept still; nothing changed
    };

    static Removal removed(std::string channel, int64_t slot, std::string plugin);
    // A fragment without final full stop.
    static Removal notFound(std::string fragment);
    static Removal mismatch(std::vector<std::string> before, std::vector<std::string> after);
    static Removal menuDidNotOpen();
    static Removal noNoPlugInItem();
    // The stillness wait's sentence ("Stopped: you pressed Esc." ...).
    static Removal stopped(std::string sentence);

    Kind kind() const { return kind_; }
    const std::string& channel() const { return channel_; }
    int64_t slot() const { return slot_; }
    const std::string& plugin() const { return plugin_; }
    // The notFound fragment, or the stopped sentence.
    const std::string& text() const { return text_; }
    const std::vector<std::string>& before() const { return before_; }
    const std::vector<std::string>& after() const { return after_; }

    // The full sentence a run stopped by this result gives; "" for removed.
    std::string why() const;

    bool operator==(const Removal&) const = default;

private:
    explicit Removal(Kind kind) : kind_(kind) {}
    Kind kind_;
    std::string channel_;
    int64_t slot_ = 0;
    std::string plugin_;
    std::string text_;
    std::vector<std::string> before_, after_;
};
std::ostream& operator<<(std::ostream& out, const Removal& removal);

// What a run over a plan did.
struct RemovalReport {
    std::vector<MissingPluginPlan::Item> removed;        // in plan order
    std::optional<MissingPluginPlan::Item> stoppedAt;    // none when the run went through
    std::optional<std::string> why;                      // the full sentence of the stop
    // The user's Esc (or a user who never kept still) ended the run, and the
    // item it stopped at was left as it was.
    bool stoppedByUser = false;
    bool operator==(const RemovalReport&) const = default;
};

// The slot's menu control, a child of the slot group.
inline constexpr std::string_view listDescription = "list";
inline constexpr std::string_view menuOpenedNotification = "AXMenuOpened";
inline constexpr std::array<std::string_view, 2> noPlugInTitles{"No Plug-in", "No Plug-In"};

inline constexpr int bringScrolls = 30;
inline constexpr double bringMargin = 40;
inline constexpr double bringSettleSeconds = 0.4;
// The press opens a menu: a short time-out, -25204 counting as done.
inline constexpr float menuPressTimeoutSeconds = 0.35f;
inline constexpr double menuWaitSeconds = 2.0;
inline constexpr double runLoopSliceSeconds = 0.1;
inline constexpr int readBackTries = 20;
inline constexpr double readBackSeconds = 0.15;

inline constexpr std::string_view mixerNotShowing = "the mixer is not showing";
inline constexpr std::string_view couldNotShow = "Logic's mixer could not be shown.";

// Takes the plug-in out of the strip at `index` named `channel` by choosing
// "No Plug-in" in its slot's own menu, then reads the strip back. Waits for
// the user's stillness before every change and stops on Esc.
Removal remove(std::string_view plugin, int64_t index, std::string_view channel, int32_t pid);

// Shows the mixer, removes the plan's items in order until one fails or the
// user presses Esc, and hides the mixer again when it had to show it.
RemovalReport removeAll(const std::vector<MissingPluginPlan::Item>& plan, int32_t pid);

// The report's lines for the user: one per removed item, then the stop.
std::vector<std::string> describe(const RemovalReport& report);

// ["a", "b \"c\""]: each name quoted, quotes and backslashes escaped.
std::string listText(const std::vector<std::string>& names);

}  // namespace LogicMixer
}  // namespace tavrel
