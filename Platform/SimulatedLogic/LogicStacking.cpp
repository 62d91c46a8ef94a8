// Track › Create Track Stack… and its dialog.

#include "Platform/SimulatedLogic/LogicHost.h"
#include "Platform/SimulatedLogic/SimulatedStacks.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel::platform {

using simlogic::Host;
using Lock = Host::Lock;

namespace simlogic {

struct StackingState {
    SimulatedStacks::Spec spec;
    MemoryAXNode::Ptr item;
    std::vector<SimulatedStacks::Made> made;
    int presses = 0;
};

namespace {

constexpr const char* folderTitle = "Folder stack";
constexpr const char* summingTitle = "Summing stack";

std::string freeStackName(const LogicModel& model) {
    std::string name = "Track Stack";
    for (int n = 2; model.idOfName(name); ++n) name = fmt::format("Track Stack {}", n);
    return name;
}

// The create button: one stack of the selected tracks (and any the spec
// adds) where the first of them stood.
void makeStack(Host& host, const std::string& kind) {
    auto& state = *host.stacking;
    std::vector<int> members;
    for (int id : host.model.order())
        if (const auto* t = host.model.find(id); t && t->selected) members.push_back(id);
    for (const auto& name : state.spec.alsoTakes)
        if (const auto id = host.model.idOfName(name); id && std::ranges::find(members, *id) == members.end())
            members.push_back(*id);
    if (members.empty()) return;
    // Members in list order, and none inside another member.
    const auto order = host.model.order();
    std::ranges::sort(members, {}, [&](int id) { return std::ranges::find(order, id) - order.begin(); });
    std::erase_if(members, [&](int id) {
        for (int p = host.model.find(id)->parent; p != 0; p = host.model.find(p)->parent)
            if (std::ranges::find(members, p) != members.end()) return true;
        return false;
    });

    const auto before = host.model.table();
    const auto* first = host.model.find(members.front());
    const std::string name = state.spec.name.value_or(freeStackName(host.model));
    const int stack = host.model.add(name, true, first->parent, members.front());
    for (int id : members) host.model.move(id, stack);
    host.model.find(stack)->open = true;

    SimulatedStacks::Made made{kind, name, {}};
    for (int id : members) made.members.push_back(host.model.find(id)->name);
    state.made.push_back(std::move(made));
    if (state.spec.recordsUndo) {
        host.recordStep("Create Track Stack", before);
    } else {
        host.edited = true;
    }
    host.refresh();
}

void openDialog(Host& host) {
    const auto spec = host.stacking->spec;
    const int id = host.openDialog({.kind = SimulatedLogic::DialogSpec::Kind::dialog, .title = "Create Track Stack"});
    auto* dialog = host.findDialog(id);
    if (!dialog) return;
    MemoryAXNode::Ptr folder, summing;
    if (spec.hasRadios) {
        host.addText(*dialog, "Create a stack of the selected tracks:");
        folder = host.addRadioButton(*dialog, folderTitle, "kind", spec.selected == folderTitle);
        summing = host.addRadioButton(*dialog, summingTitle, "kind", spec.selected == summingTitle);
        if (spec.stuckRadio) dialog->stuck.insert(*spec.stuckRadio);
    }
    host.addButton(*dialog, "Cancel", {}, true);
    std::weak_ptr<Host> weak = host.weak_from_this();
    std::weak_ptr<MemoryAXNode> weakSumming = summing;
    host.addButton(*dialog, spec.createButton, [weak, weakSumming] {
        auto h = weak.lock();
        if (!h) return;
        Lock lock(h->mutex);
        const auto radio = weakSumming.lock();
        const bool sums = radio && radio->getAs<double>("AXValue").value_or(0) != 0;
        makeStack(*h, sums ? summingTitle : folderTitle);
    }, true);
    host.refresh();
}

AXError pressCreate(Host& host) {
    auto& state = *host.stacking;
    ++state.presses;
    const auto order = host.model.order();
    if (std::ranges::none_of(order, [&](int id) { return host.model.find(id)->selected; }))
        return AXError::cannotComplete;
    if (!state.spec.opens) return AXError::success;
    std::weak_ptr<Host> weak = host.weak_from_this();
    host.later(state.spec.openDelay, [weak] {
        if (auto h = weak.lock()) openDialog(*h);
    });
    return AXError::success;
}

StackingState& stackingState(Host& host) {
    if (!host.stacking) {
        host.stacking = std::make_shared<StackingState>();
        host.ensureMenus();
        std::weak_ptr<Host> weak = host.weak_from_this();
        host.stacking->item = host.menus->addItem({"Track"}, "Create Track Stack\u2026", [weak] {
            auto h = weak.lock();
            if (!h) return AXError::invalidUIElement;
            Lock lock(h->mutex);
            return pressCreate(*h);
        });
    }
    return *host.stacking;
}

}  // namespace
}  // namespace simlogic

SimulatedStacks SimulatedLogic::stacks() {
    Lock lock(host_->mutex);
    simlogic::stackingState(*host_);
    host_->refresh();
    return SimulatedStacks(host_);
}

void SimulatedStacks::setSpec(Spec spec) {
    auto host = host_.lock();
    if (!host) return;
    Lock lock(host->mutex);
    auto& state = simlogic::stackingState(*host);
    state.spec = std::move(spec);
    SimulatedMenuBar::setTitle(state.item, state.spec.ellipsis ? "Create Track Stack\u2026" : "Create Track Stack");
}

SimulatedStacks::Spec SimulatedStacks::spec() const {
    auto host = host_.lock();
    if (!host) return {};
    Lock lock(host->mutex);
    return simlogic::stackingState(*host).spec;
}

std::vector<SimulatedStacks::Made> SimulatedStacks::made() const {
    auto host = host_.lock();
    if (!host) return {};
    Lock lock(host->mutex);
    return simlogic::stackingState(*host).made;
}

int SimulatedStacks::presses() const {
    auto host = host_.lock();
    if (!host) return 0;
    Lock lock(host->mutex);
    return simlogic::stackingState(*host).presses;
}

}  // namespace tavrel::platform
