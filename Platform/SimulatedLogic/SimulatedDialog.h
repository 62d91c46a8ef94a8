#pragma once

#include "Platform/Accessibility/MemoryAX.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::platform {

namespace simlogic {
class Host;
}

// A handle to one dialog the simulated Logic shows: a sheet on the main
// window, a dialog or floating window, a save panel or the bounce window
// (see SimulatedLogic::showDialog and friends). Controls are laid out in
// rows: a text starts a new row and the controls after it sit beside it,
// left to right; buttons line the bottom. Titles given in English show in
// Logic's language where the title table has them.
//
//   auto sheet = logic.showDialog({.texts = {"Do you want to save the project?"}});
//   sheet.addButton("Don’t Save", [&] { ... });
//   sheet.addButton("Cancel");
//   ... drive it ...
//   EXPECT_EQ(sheet.answer(), "Don’t Save");
//
// Pressing a button answers the dialog and closes it: "AXUIElementDestroyed"
// is posted on the dialog, then its elements become invalid. Once closed,
// adding does nothing and gives null.
class SimulatedDialog {
public:
    struct TextField {
        std::string value{};
        std::optional<std::string> identifier{};  // "AXIdentifier"
        std::optional<std::string> subrole{};     // "AXSearchField" ...
        std::optional<std::string> description{};
        bool settable = true;
    };

    SimulatedDialog() = default;

    // A static text ("AXStaticText" with the text as "AXValue") starting a row.
    MemoryAXNode::Ptr addText(std::string text);
    // Starts a row without a text.
    void newRow();
    // A button; its press runs `onPress` and, when `closes`, closes the dialog
    // (after the dialog's close delay). "Cancel" becomes "AXCancelButton".
    MemoryAXNode::Ptr addButton(std::string title, std::function<void()> onPress = {}, bool closes = true);
    // "AXValue" 1 or 0; each press flips it.
    MemoryAXNode::Ptr addCheckBox(std::string title, bool checked = false);
    // "AXValue" 1 for the one selected button of its group, 0 for the
    // others; a press selects it alone in its group.
    MemoryAXNode::Ptr addRadioButton(std::string title, std::string group, bool selected = false);
    // Greys a control out ("AXEnabled" false): presses on it change nothing.
    void setEnabled(const MemoryAXNode::Ptr& control, bool enabled);
    // Presses on the control (by its English title) are taken but change nothing.
    void setStuck(std::string title);
    // English titles of the buttons, boxes, radio buttons and pop-ups pressed,
    // in order; presses on greyed controls are not listed.
    std::vector<std::string> presses() const;
    // "AXValue" is the chosen item. A press opens its "AXMenu" of items
    // (posting "AXMenuOpened"); pressing an item chooses it and closes the
    // menu; "AXCancel" on the menu or the button closes it.
    MemoryAXNode::Ptr addPopUp(std::vector<std::string> items, std::string selected, std::string title = {});
    MemoryAXNode::Ptr addTextField(TextField field);
    // One "AXIncrementor" per step size, all reading the control's value;
    // "AXIncrement"/"AXDecrement" move it by the stepper's size, unless that
    // would leave [min, max].
    std::vector<MemoryAXNode::Ptr> addSteppers(double value, std::vector<double> steps, double min, double max);

    // As the user dismissing it: closes without an answer.
    void close();

    bool isOpen() const;
    // The English title of the button that answered it (for the bounce
    // window stopped by the key: "Command-Period"); none while unanswered.
    std::optional<std::string> answer() const;
    MemoryAXNode::Ptr node() const;
    // Its id in the window list; 0 for a sheet (part of its window) or once closed.
    uint32_t windowID() const;
    int id() const { return id_; }
    explicit operator bool() const { return isOpen(); }

    // Save panels: the name field, and the folder and file the panel shows.
    MemoryAXNode::Ptr nameField() const;
    std::string folder() const;
    std::string fileName() const;

private:
    friend class SimulatedLogic;
    SimulatedDialog(std::weak_ptr<simlogic::Host> host, int id) : host_(std::move(host)), id_(id) {}
    template <class F>
    auto with(F&& work) const;

    std::weak_ptr<simlogic::Host> host_;
    int id_ = 0;
};

}  // namespace tavrel::platform
