#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::LiveControlSurface {

// The rules for choosing our script in one of the numbered Control Surface
// slots of Live's settings window. Pure functions of the texts read from that
// window; they read nothing else but the DAW names (for the tab titles).

// What to do about the slots. Slots are numbered from 1, as Live numbers them.
class Plan {
public:
    enum class Case {
        alreadyThere,  // the script is chosen in `slot`; nothing to change
        use,           // `slot` is empty; choose the script there
        full,          // every slot holds another surface; change nothing
    };

    static Plan alreadyThere(int slot) { return {Case::alreadyThere, slot}; }
    static Plan use(int slot) { return {Case::use, slot}; }
    static Plan full() { return {Case::full, std::nullopt}; }

    Case kind() const { return case_; }
    // None for `full`.
    std::optional<int> slot() const { return slot_; }
    bool operator==(const Plan&) const = default;

private:
    Plan(Case c, std::optional<int> slot) : case_(c), slot_(slot) {}
    Case case_;
    std::optional<int> slot_;
};

std::ostream& operator<<(std::ostream& out, const Plan& plan);

// An empty slot's pop-up shows this.
inline constexpr std::string_view emptySlotText = "None";

// Whether a tab of Live's settings window is the one with the MIDI and
// control-surface settings: one of the DAW names' MIDI tab titles in any
// letter case, or a title that mentions midi along with tempo, or that
// begins with link.
bool isMIDITab(std::string_view title);

// The slot whose control-surface choice a pop-up holds, from its
// accessibility description "Remote Script <n> Type"; none for the slot's
// input and output pop-ups and anything else.
std::optional<int> slotNumber(const std::optional<std::string>& description);

// From the texts the slots' control-surface pop-ups show, in slot order (an
// unreadable pop-up gives an empty text). A slot that already holds the script
// wins over an earlier empty one. Texts are compared exactly.
Plan plan(const std::vector<std::string>& slotTexts);

}  // namespace tavrel::LiveControlSurface
