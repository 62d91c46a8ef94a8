#include "Platform/SimulatedLogic/SimulatedDialog.h"

#include "Platform/SimulatedLogic/LogicHost.h"

namespace tavrel::platform {

using simlogic::DialogRecord;
using simlogic::Host;
using Lock = Host::Lock;

// Runs work(host, record) on the open dialog under the host's lock; the
// result of a default-made value when the dialog is gone.
template <class F>
auto SimulatedDialog::with(F&& work) const {
    using Result = decltype(work(std::declval<Host&>(), std::declval<DialogRecord&>()));
    auto host = host_.lock();
    if (!host) return Result{};
    Lock lock(host->mutex);
    auto* dialog = host->findDialog(id_);
    if (!dialog) return Result{};
    return work(*host, *dialog);
}

MemoryAXNode::Ptr SimulatedDialog::addText(std::string text) {
    return with([&](Host& host, DialogRecord& d) {
        auto node = host.addText(d, std::move(text));
        host.refresh();
        return node;
    });
}

void SimulatedDialog::newRow() {
    with([](Host& host, DialogRecord& d) {
        host.newRow(d);
        host.refresh();
        return 0;
    });
}

MemoryAXNode::Ptr SimulatedDialog::addButton(std::string title, std::function<void()> onPress, bool closes) {
    return with([&](Host& host, DialogRecord& d) {
        auto node = host.addButton(d, std::move(title), std::move(onPress), closes);
        host.refresh();
        return node;
    });
}

MemoryAXNode::Ptr SimulatedDialog::addCheckBox(std::string title, bool checked) {
    return with([&](Host& host, DialogRecord& d) {
        auto node = host.addCheckBox(d, std::move(title), checked);
        host.refresh();
        return node;
    });
}

MemoryAXNode::Ptr SimulatedDialog::addRadioButton(std::string title, std::string group, bool selected) {
    return with([&](Host& host, DialogRecord& d) {
        auto node = host.addRadioButton(d, std::move(title), std::move(group), selected);
        host.refresh();
        return node;
    });
}

void SimulatedDialog::setEnabled(const MemoryAXNode::Ptr& control, bool enabled) {
    with([&](Host& host, DialogRecord&) {
        if (control) control->set("AXEnabled", enabled);
        host.refresh();
        return 0;
    });
}

void SimulatedDialog::setStuck(std::string title) {
    with([&](Host&, DialogRecord& d) {
        d.stuck.insert(std::move(title));
        return 0;
    });
}

std::vector<std::string> SimulatedDialog::presses() const {
    auto host = host_.lock();
    if (!host) return {};
    Lock lock(host->mutex);
    if (auto* open = host->findDialog(id_)) return open->presses;
    auto it = host->closedDialogs.find(id_);
    return it == host->closedDialogs.end() ? std::vector<std::string>{} : it->second.presses;
}

MemoryAXNode::Ptr SimulatedDialog::addPopUp(std::vector<std::string> items, std::string selected, std::string title) {
    return with([&](Host& host, DialogRecord& d) {
        auto node = host.addPopUp(d, std::move(items), std::move(selected), std::move(title));
        host.refresh();
        return node;
    });
}

MemoryAXNode::Ptr SimulatedDialog::addTextField(TextField field) {
    return with([&](Host& host, DialogRecord& d) {
        auto node = host.addTextField(d, field);
        host.refresh();
        return node;
    });
}

std::vector<MemoryAXNode::Ptr> SimulatedDialog::addSteppers(double value, std::vector<double> steps, double min,
                                                            double max) {
    return with([&](Host& host, DialogRecord& d) {
        auto nodes = host.addSteppers(d, value, std::move(steps), min, max);
        host.refresh();
        return nodes;
    });
}

void SimulatedDialog::close() {
    with([&](Host& host, DialogRecord&) {
        host.closeDialog(id_);
        return 0;
    });
}

bool SimulatedDialog::isOpen() const {
    return with([](Host&, DialogRecord&) { return true; });
}

std::optional<std::string> SimulatedDialog::answer() const {
    auto host = host_.lock();
    if (!host) return std::nullopt;
    Lock lock(host->mutex);
    if (auto* open = host->findDialog(id_)) return open->answer;
    auto it = host->closedDialogs.find(id_);
    return it == host->closedDialogs.end() ? std::nullopt : it->second.answer;
}

MemoryAXNode::Ptr SimulatedDialog::node() const {
    return with([](Host&, DialogRecord& d) { return d.node; });
}

uint32_t SimulatedDialog::windowID() const {
    return with([](Host& host, DialogRecord& d) -> uint32_t {
        auto it = host.serverIds.find(d.id);
        return it == host.serverIds.end() ? 0 : it->second;
    });
}

MemoryAXNode::Ptr SimulatedDialog::nameField() const {
    return with([](Host&, DialogRecord& d) { return d.nameField; });
}

std::string SimulatedDialog::folder() const {
    auto host = host_.lock();
    if (!host) return {};
    Lock lock(host->mutex);
    const DialogRecord* d = host->findDialog(id_);
    if (!d) {
        auto it = host->closedDialogs.find(id_);
        d = it == host->closedDialogs.end() ? nullptr : &it->second;
    }
    return d && d->savePanel ? d->panel.folder : std::string();
}

std::string SimulatedDialog::fileName() const {
    auto host = host_.lock();
    if (!host) return {};
    Lock lock(host->mutex);
    const DialogRecord* d = host->findDialog(id_);
    if (!d) {
        auto it = host->closedDialogs.find(id_);
        d = it == host->closedDialogs.end() ? nullptr : &it->second;
    }
    if (!d || !d->nameField) return {};
    return d->nameField->getAs<std::string>("AXValue").value_or("");
}

}  // namespace tavrel::platform
