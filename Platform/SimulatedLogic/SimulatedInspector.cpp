#include "Platform/SimulatedLogic/SimulatedInspector.h"

#include "Platform/SimulatedLogic/LogicInspector.h"

#include <algorithm>

namespace tavrel::platform {

using simlogic::Host;
using simlogic::InspectorState;

namespace {

// Runs a change of the inspector's state on the host, then lets the tree follow.
template <class F>
void change(const std::weak_ptr<Host>& weak, F f) {
    auto host = weak.lock();
    if (!host) return;
    Host::Lock lock(host->mutex);
    f(simlogic::inspectorState(*host));
    host->refresh();
}

template <class F>
auto look(const std::weak_ptr<Host>& weak, F f) -> decltype(f(std::declval<InspectorState&>(), std::declval<Host&>())) {
    auto host = weak.lock();
    if (!host) return {};
    Host::Lock lock(host->mutex);
    return f(simlogic::inspectorState(*host), *host);
}

}  // namespace

void SimulatedInspector::setSpec(Spec spec) {
    change(host_, [&](InspectorState& s) { s.spec = std::move(spec); });
}
SimulatedInspector::Spec SimulatedInspector::spec() const {
    return look(host_, [](InspectorState& s, Host&) { return s.spec; });
}
void SimulatedInspector::show(bool shown) {
    change(host_, [&](InspectorState& s) { s.shown = shown; });
}
bool SimulatedInspector::shown() const {
    return look(host_, [](InspectorState& s, Host&) { return s.shown; });
}
void SimulatedInspector::showLibrary(bool shown) {
    change(host_, [&](InspectorState& s) { s.libraryShown = shown; });
}
bool SimulatedInspector::libraryShown() const {
    return look(host_, [](InspectorState& s, Host&) { return s.libraryShown; });
}
void SimulatedInspector::setMenuPlugins(std::vector<MenuPlugin> plugins) {
    change(host_, [&](InspectorState& s) { s.plugins = std::move(plugins); });
}
void SimulatedInspector::setRecent(std::vector<std::string> names) {
    change(host_, [&](InspectorState& s) { s.recent = std::move(names); });
}
void SimulatedInspector::addSetting(StripSetting setting) {
    change(host_, [&](InspectorState& s) { s.settings.push_back(std::move(setting)); });
}
void SimulatedInspector::addPatch(Patch patch) {
    change(host_, [&](InspectorState& s) { s.patches.push_back(std::move(patch)); });
}
void SimulatedInspector::setOutput(std::string name, std::vector<std::string> inserts) {
    change(host_, [&](InspectorState& s) {
        s.outputName = std::move(name);
        s.outputInserts = std::move(inserts);
    });
}
std::vector<std::string> SimulatedInspector::outputInserts() const {
    return look(host_, [](InspectorState& s, Host&) { return s.outputInserts; });
}
void SimulatedInspector::setInput(const std::string& trackName, std::string input) {
    change(host_, [&](InspectorState& s) { s.inputs[trackName] = std::move(input); });
}
int SimulatedInspector::inspectorToggles() const {
    return look(host_, [](InspectorState& s, Host&) { return s.inspectorToggles; });
}
int SimulatedInspector::libraryToggles() const {
    return look(host_, [](InspectorState& s, Host&) { return s.libraryToggles; });
}
std::vector<std::string> SimulatedInspector::pluginWindows() const {
    return look(host_, [](InspectorState& s, Host& h) {
        std::vector<std::string> titles;
        for (int id : s.pluginWindows)
            if (const auto* dialog = h.findDialog(id)) titles.push_back(dialog->spec.title);
        return titles;
    });
}
std::vector<std::string> SimulatedInspector::savedSettings() const {
    return look(host_, [](InspectorState& s, Host&) { return s.saved; });
}
int SimulatedInspector::settingMenuOpenings() const {
    return look(host_, [](InspectorState& s, Host&) { return s.settingMenus; });
}
int SimulatedInspector::pluginMenuOpenings() const {
    return look(host_, [](InspectorState& s, Host&) { return s.pluginMenus; });
}
bool SimulatedInspector::savePanelOpen() const {
    return look(host_, [](InspectorState& s, Host& h) { return s.savePanel != 0 && h.findDialog(s.savePanel) != nullptr; });
}

std::optional<SimulatedInspector::ControlState> SimulatedInspector::control(const std::string& plugin,
                                                                           const std::string& label, int index) const {
    return look(host_, [&](InspectorState& s, Host&) -> std::optional<ControlState> {
        for (const auto& live : s.controlStates)
            if (live->plugin == plugin && live->label == label && live->index == index) return live->state;
        return std::nullopt;
    });
}
int SimulatedInspector::viewMenuOpenings() const {
    return look(host_, [](InspectorState& s, Host&) { return s.viewMenus; });
}

}  // namespace tavrel::platform
