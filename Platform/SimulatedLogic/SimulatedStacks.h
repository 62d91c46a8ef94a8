#pragma once

// The simulated Logic's Create Track Stack, for tests of the stack drivers.
//
// A handle made by SimulatedLogic::stacks() adds Track › "Create Track
// Stack…" to the menu bar. Its press (with at least one track selected; with
// none it answers cannotComplete) opens, after the open delay, a dialog
// window titled "Create Track Stack": the radio buttons "Folder stack" and
// "Summing stack" (one selected as it opens), "Cancel" and the create button
// ("Create" unless set, "OK" in some builds). The create button makes one
// stack of the selected tracks where the first of them stood, in the same
// stack as that track, and leaves it open, with the undo step "Undo Create
// Track Stack". Logic names it "Track Stack", "Track Stack 2" ... unless the
// spec gives a name.

#include "Platform/SimulatedLogic/SimulatedLogic.h"
#include "Platform/System/Clock.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::platform {

namespace simlogic {
class Host;
struct StackingState;
}

class SimulatedStacks {
public:
    struct Spec {
        bool opens = true;                     // false: the press is taken and no dialog shows
        Seconds openDelay{0.2};
        bool ellipsis = true;                  // the item reads "Create Track Stack…", else without it
        std::string createButton = "Create";
        std::string selected = "Folder stack";  // the radio button selected as the dialog opens
        bool hasRadios = true;                 // false: a dialog without the two radio buttons
        // Presses on this radio button are taken but change nothing (a radio
        // that will not stay).
        std::optional<std::string> stuckRadio{};
        // The new stack takes these tracks as well, by name (a stack holding
        // other tracks than were selected).
        std::vector<std::string> alsoTakes{};
        // The name Logic gives the new stack (one like an existing stack's).
        std::optional<std::string> name{};
        bool recordsUndo = true;               // false: the Undo item stays as it was
    };

    // One stack the dialog made.
    struct Made {
        std::string kind;                  // "Folder stack" or "Summing stack"
        std::string name;                  // as Logic named it
        std::vector<std::string> members;  // in list order
    };

    SimulatedStacks() = default;

    void setSpec(Spec spec);
    Spec spec() const;
    std::vector<Made> made() const;
    // Presses of the menu item.
    int presses() const;

private:
    friend class SimulatedLogic;
    explicit SimulatedStacks(std::weak_ptr<simlogic::Host> host) : host_(std::move(host)) {}
    std::weak_ptr<simlogic::Host> host_;
};

}  // namespace tavrel::platform
