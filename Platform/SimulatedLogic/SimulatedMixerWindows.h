#pragma once

// The plug-in windows that the simulated mixer's insert slots open, for
// tests of the tuner drivers.
//
// A slot's "open" button opens the window of the plug-in the slot holds
// when a test has added that plug-in here (the slot's name is the key), and
// closes it when it is open already. The window is a dialog window titled
// with the plug-in's full name, holding its "close" button, the full name as
// an "AXStaticText", and the View pop-up with its views (no View pop-up when
// the face lists none). In "Controls" it shows the face's rows as the
// inspector's plug-in windows do (SimulatedInspector.h): sliders with a
// display text per position, pop-ups, check boxes, each with the knobs
// listed there; the state of a control reads through
// SimulatedInspector::control under the face's name.
//
//   SimulatedMixerWindows::Plugin tune{.shown = "Auto-Tune Pro",
//                                      .fullName = "Auto-Tune Pro X (Mono)"};
//   tune.face.name = "Auto-Tune Pro";
//   tune.face.controls = {{"Key:", {keyPopUp}}, {"Scale:", {scalePopUp}}};
//   logic.mixerWindows().addPlugin(tune);

#include "Platform/SimulatedLogic/SimulatedInspector.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace tavrel::platform {

namespace simlogic {
class Host;
}

class SimulatedMixerWindows {
public:
    struct Plugin {
        std::string shown;     // the name its slots show
        std::string fullName;  // the window's title and static text; `shown` when empty
        SimulatedInspector::MenuPlugin face{};
        bool opens = true;     // false: the open button is taken and nothing opens
    };

    // Adds or replaces the plug-in of that slot name.
    void addPlugin(Plugin plugin);
    // Presses the open button of the slot (strip index in mixer order) as
    // the user would; whether the mixer showed that slot.
    bool pressOpen(std::size_t strip, std::size_t slot);
    // Titles of the slot windows open now, newest first.
    std::vector<std::string> openWindows() const;
    // Presses of open buttons, windows opened, windows closed by a press
    // of their slot's open button or of their close button.
    int openPresses() const;
    int openings() const;
    int closings() const;

private:
    friend class SimulatedLogic;
    explicit SimulatedMixerWindows(std::weak_ptr<simlogic::Host> host) : host_(std::move(host)) {}
    std::weak_ptr<simlogic::Host> host_;
};

}  // namespace tavrel::platform
