#include "Platform/SimulatedLogic/SimulatedWindow.h"

#include "Platform/SimulatedLogic/LogicHost.h"

namespace tavrel::platform {

using simlogic::Host;
using simlogic::WindowRecord;
using Lock = Host::Lock;

template <class F>
SimulatedWindow& SimulatedWindow::edit(F&& change) {
    if (auto host = host_.lock()) {
        Lock lock(host->mutex);
        if (auto* record = host->findWindow(id_)) {
            change(*host, *record);
            host->refresh();
        }
    }
    return *this;
}

SimulatedWindow& SimulatedWindow::title(std::string title) {
    return edit([&](Host&, WindowRecord& w) { w.title = std::move(title); });
}

SimulatedWindow& SimulatedWindow::document(std::optional<std::string> text) {
    return edit([&](Host&, WindowRecord& w) { w.documentText = std::move(text); });
}

SimulatedWindow& SimulatedWindow::edited(bool on) {
    // The project window's state is the session's.
    return edit([&](Host& host, WindowRecord& w) { (w.id == 1 ? host.edited : w.edited) = on; });
}

SimulatedWindow& SimulatedWindow::minimized(bool on) {
    return edit([&](Host&, WindowRecord& w) { w.minimized = on; });
}

SimulatedWindow& SimulatedWindow::away(bool on) {
    return edit([&](Host&, WindowRecord& w) { w.away = on; });
}

SimulatedWindow& SimulatedWindow::closeButton(bool on) {
    return edit([&](Host&, WindowRecord& w) { w.hasCloseButton = on; });
}

SimulatedWindow& SimulatedWindow::toFront() {
    return edit([&](Host& host, WindowRecord& w) { host.toFront(w.id); });
}

void SimulatedWindow::close() {
    if (auto host = host_.lock()) {
        Lock lock(host->mutex);
        host->closeWindow(id_);
    }
}

bool SimulatedWindow::isOpen() const {
    auto host = host_.lock();
    if (!host) return false;
    Lock lock(host->mutex);
    return host->findWindow(id_) != nullptr;
}

bool SimulatedWindow::isMain() const {
    auto host = host_.lock();
    if (!host) return false;
    Lock lock(host->mutex);
    const auto* main = host->mainWindow();
    return main && main->id == id_;
}

uint32_t SimulatedWindow::windowID() const {
    auto host = host_.lock();
    if (!host) return 0;
    Lock lock(host->mutex);
    if (!host->findWindow(id_)) return 0;
    if (id_ == 1) return host->windowID;
    auto it = host->serverIds.find(id_);
    return it == host->serverIds.end() ? 0 : it->second;
}

MemoryAXNode::Ptr SimulatedWindow::node() const {
    auto host = host_.lock();
    if (!host) return nullptr;
    Lock lock(host->mutex);
    const auto* record = host->findWindow(id_);
    return record ? record->node : nullptr;
}

}  // namespace tavrel::platform
