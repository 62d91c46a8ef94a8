#pragma once

#include "Platform/Accessibility/MemoryAX.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tavrel::platform {

namespace simlogic {
class Host;
}

// A handle to one document window of the simulated Logic: the project
// window or one added with SimulatedLogic::addWindow. The application lists
// its windows front to back in "AXWindows"; the front one that is neither
// minimized nor away is "AXMainWindow" (with "AXMain" true) and is ticked in
// the Window menu, which lists every document window by title. Once the
// window is closed, setters do nothing.
class SimulatedWindow {
public:
    SimulatedWindow() = default;

    SimulatedWindow& title(std::string title);
    // "AXDocument" exactly as given ("file:///Users/me/Song.logicx/", a bare
    // path ...); none removes it.
    SimulatedWindow& document(std::optional<std::string> text);
    // "AXEdited" of the window and of its close button.
    SimulatedWindow& edited(bool on = true);
    SimulatedWindow& minimized(bool on = true);
    // On another desktop (full screen elsewhere): out of "AXWindows" and
    // never main, until the Window menu or a raise brings it here.
    SimulatedWindow& away(bool on = true);
    // Without one, the window has no "AXCloseButton".
    SimulatedWindow& closeButton(bool on = true);
    // As choosing it in the Window menu: here, not minimized, in front.
    SimulatedWindow& toFront();
    // Closes it (the project window too: Logic then shows no project).
    void close();

    bool isOpen() const;
    bool isMain() const;
    MemoryAXNode::Ptr node() const;
    // Its id in the window list; 0 before install or once closed.
    uint32_t windowID() const;
    int id() const { return id_; }
    explicit operator bool() const { return isOpen(); }

private:
    friend class SimulatedLogic;
    SimulatedWindow(std::weak_ptr<simlogic::Host> host, int id) : host_(std::move(host)), id_(id) {}
    template <class F>
    SimulatedWindow& edit(F&& change);

    std::weak_ptr<simlogic::Host> host_;
    int id_ = 0;
};

}  // namespace tavrel::platform
