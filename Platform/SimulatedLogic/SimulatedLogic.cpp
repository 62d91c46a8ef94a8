#include "Platform/SimulatedLogic/SimulatedLogic.h"

#include "Platform/SimulatedLogic/LogicHost.h"

#include <algorithm>

namespace tavrel::platform {

using simlogic::Host;
using Lock = Host::Lock;

// --- SimulatedTrack ------------------------------------------------------------

template <class F>
SimulatedTrack& SimulatedTrack::edit(F&& change) {
    if (auto host = host_.lock()) {
        Lock lock(host->mutex);
        if (auto* track = host->model.find(id_)) {
            change(*track);
            host->refresh();
        }
    }
    return *this;
}

SimulatedTrack& SimulatedTrack::colour(uint32_t rgb) {
    return edit([&](simlogic::Track& t) { t.colour = rgb & 0xFFFFFF; });
}
SimulatedTrack& SimulatedTrack::rename(std::string name) {
    return edit([&](simlogic::Track& t) { t.name = std::move(name); });
}
SimulatedTrack& SimulatedTrack::muted(bool on) {
    return edit([&](simlogic::Track& t) { t.muted = on; });
}
SimulatedTrack& SimulatedTrack::soloed(bool on) {
    return edit([&](simlogic::Track& t) { t.soloed = on; });
}
SimulatedTrack& SimulatedTrack::soloWillNotStay(bool on) {
    return edit([&](simlogic::Track& t) { t.soloWillNotStay = on; });
}
SimulatedTrack& SimulatedTrack::recordEnabled(bool on) {
    return edit([&](simlogic::Track& t) { t.recordEnabled = on; });
}
SimulatedTrack& SimulatedTrack::hasFocus(bool on) {
    return edit([&](simlogic::Track& t) { t.hasFocus = on; });
}
SimulatedTrack& SimulatedTrack::selected(bool on) {
    return edit([&](simlogic::Track& t) { t.selected = on; });
}
SimulatedTrack& SimulatedTrack::hidden(bool on) {
    return edit([&](simlogic::Track& t) { t.hidden = on; });
}
SimulatedTrack& SimulatedTrack::open(bool on) {
    return edit([&](simlogic::Track& t) { t.open = t.isStack && on; });
}
SimulatedTrack& SimulatedTrack::refusesToggle(bool on) {
    return edit([&](simlogic::Track& t) { t.refusesToggle = on; });
}
SimulatedTrack& SimulatedTrack::headerCovered(bool on) {
    return edit([&](simlogic::Track& t) { t.headerCovered = on; });
}
SimulatedTrack& SimulatedTrack::description(std::string raw) {
    return edit([&](simlogic::Track& t) { t.description = std::move(raw); });
}

SimulatedTrack& SimulatedTrack::kind(SimulatedTrackKind kind) {
    return edit([&](simlogic::Track& t) { t.kind = kind; });
}
SimulatedTrack& SimulatedTrack::regions(int count) {
    if (auto host = host_.lock()) {
        Lock lock(host->mutex);
        if (auto* track = host->model.find(id_)) {
            track->regions.clear();
            for (int i = 0; i < count; ++i) host->model.addRegion(id_, {.start = 10.0 + 90.0 * i, .length = 80});
            host->refresh();
        }
    }
    return *this;
}

SimulatedTrack& SimulatedTrack::addRegion(SimulatedRegion region) {
    if (auto host = host_.lock()) {
        Lock lock(host->mutex);
        host->model.addRegion(id_, std::move(region));
        host->refresh();
    }
    return *this;
}

SimulatedTrack& SimulatedTrack::editRegion(std::size_t index, const std::function<void(SimulatedRegion&)>& change) {
    return edit([&](simlogic::Track& t) {
        if (index >= t.regions.size()) return;
        auto& region = t.regions[index];
        const int id = region.id;
        change(region);
        region.id = id;
        region.length = std::max(1.0, region.length);
        if (region.colour) *region.colour &= 0xFFFFFF;
    });
}

SimulatedTrack& SimulatedTrack::inserts(std::vector<std::string> plugins) {
    return edit([&](simlogic::Track& t) { t.inserts = std::move(plugins); });
}

SimulatedTrack SimulatedTrack::addTrack(std::string name) {
    auto host = host_.lock();
    if (!host) return {};
    Lock lock(host->mutex);
    const auto* stack = host->model.find(id_);
    if (!stack || !stack->isStack) return {};
    const int id = host->model.add(std::move(name), false, id_);
    host->refresh();
    return {host_, id};
}

SimulatedTrack SimulatedTrack::addStack(std::string name, std::initializer_list<std::string> members) {
    auto host = host_.lock();
    if (!host) return {};
    Lock lock(host->mutex);
    const auto* stack = host->model.find(id_);
    if (!stack || !stack->isStack) return {};
    const int id = host->model.add(std::move(name), true, id_);
    for (const auto& member : members) host->model.add(member, false, id);
    host->refresh();
    return {host_, id};
}

void SimulatedTrack::remove() {
    if (auto host = host_.lock()) {
        Lock lock(host->mutex);
        host->model.remove(id_);
        host->refresh();
    }
}

int SimulatedTrack::number() const {
    auto host = host_.lock();
    if (!host) return 0;
    Lock lock(host->mutex);
    return host->model.number(id_);
}

bool SimulatedTrack::exists() const { return number() != 0; }

// --- SimulatedLogic --------------------------------------------------------------

SimulatedLogic::SimulatedLogic(MemoryAXSystem& ax, MemoryWindowServer& windows, RecordingEventPoster& events,
                               int32_t pid)
    : host_(std::make_shared<Host>(ax, windows, events, pid)) {}

SimulatedLogic::~SimulatedLogic() { host_->quit(); }

SimulatedTrack SimulatedLogic::handle(int id) const { return SimulatedTrack(host_, id); }

SimulatedTrack SimulatedLogic::addTrack(std::string name) {
    Lock lock(host_->mutex);
    const int id = host_->model.add(std::move(name), false);
    host_->refresh();
    return handle(id);
}

SimulatedTrack SimulatedLogic::addStack(std::string name, std::initializer_list<std::string> members) {
    Lock lock(host_->mutex);
    const int id = host_->model.add(std::move(name), true);
    for (const auto& member : members) host_->model.add(member, false, id);
    host_->refresh();
    return handle(id);
}

SimulatedTrack SimulatedLogic::insertTrack(int number, std::string name) {
    Lock lock(host_->mutex);
    int id;
    if (auto before = host_->model.idOfNumber(number))
        id = host_->model.add(std::move(name), false, host_->model.find(*before)->parent, *before);
    else
        id = host_->model.add(std::move(name), false);
    host_->refresh();
    return handle(id);
}

SimulatedTrack SimulatedLogic::track(int number) const {
    Lock lock(host_->mutex);
    auto id = host_->model.idOfNumber(number);
    return id ? handle(*id) : SimulatedTrack();
}

SimulatedTrack SimulatedLogic::trackNamed(const std::string& name) const {
    Lock lock(host_->mutex);
    auto id = host_->model.idOfName(name);
    return id ? handle(*id) : SimulatedTrack();
}

void SimulatedLogic::removeTrack(int number) { track(number).remove(); }

void SimulatedLogic::setProjectName(std::string name) {
    Lock lock(host_->mutex);
    host_->projectRecord().title = name + " - Tracks";
    host_->projectName = std::move(name);
    host_->refresh();
}

void SimulatedLogic::setProjectPath(std::string path) {
    Lock lock(host_->mutex);
    host_->projectRecord().documentText = "file://" + path + (path.ends_with('/') ? "" : "/");
    host_->keepSaved();
    host_->refresh();
}

SimulatedWindow SimulatedLogic::projectWindow() { return SimulatedWindow(host_, 1); }

SimulatedWindow SimulatedLogic::addWindow(std::string title, std::optional<std::string> document) {
    Lock lock(host_->mutex);
    return SimulatedWindow(host_, host_->addDocumentWindow(std::move(title), std::move(document)));
}

SimulatedDialog SimulatedLogic::showDialog(DialogSpec spec) {
    Lock lock(host_->mutex);
    return SimulatedDialog(host_, host_->openDialog(std::move(spec)));
}

SimulatedDialog SimulatedLogic::showSavePanel(SavePanelSpec spec) {
    Lock lock(host_->mutex);
    return SimulatedDialog(host_, host_->openSavePanel(std::move(spec)));
}

SimulatedDialog SimulatedLogic::showSavePanel() { return showSavePanel(SavePanelSpec{}); }

SimulatedDialog SimulatedLogic::startBounce() { return startBounce(BounceSpec{}); }

SimulatedDialog SimulatedLogic::startBounce(BounceSpec spec) {
    Lock lock(host_->mutex);
    return SimulatedDialog(host_, host_->openBounce(spec));
}

std::vector<SimulatedDialog> SimulatedLogic::dialogs() const {
    Lock lock(host_->mutex);
    std::vector<SimulatedDialog> out;
    for (auto it = host_->dialogs.rbegin(); it != host_->dialogs.rend(); ++it) out.push_back({host_, it->first});
    return out;
}

void SimulatedLogic::setEdited(bool edited) {
    Lock lock(host_->mutex);
    host_->edited = edited;
    if (!edited) host_->keepSaved();
    host_->refresh();
}

void SimulatedLogic::setNameEditor(NameEditor editor) {
    Lock lock(host_->mutex);
    host_->nameEditorSpec = std::move(editor);
}

void SimulatedLogic::onRename(std::function<void(int number, const std::string& name)> hook) {
    Lock lock(host_->mutex);
    host_->renameHook = std::move(hook);
}

void SimulatedLogic::setSelectTracksDelay(Seconds delay) {
    Lock lock(host_->mutex);
    host_->selectTracksDelay = delay;
}

void SimulatedLogic::setProjectTiming(ProjectTiming timing) {
    Lock lock(host_->mutex);
    host_->projectTiming = timing;
}

void SimulatedLogic::setSaveTiming(SaveTiming timing) {
    Lock lock(host_->mutex);
    host_->saveTiming = timing;
}

void SimulatedLogic::setUndoTiming(UndoTiming timing) {
    Lock lock(host_->mutex);
    host_->undoTiming = timing;
    host_->refresh();
}

bool SimulatedLogic::openProject(const std::string& path) { return host_->openProject(path); }

void SimulatedLogic::setColourWindow(ColourWindow spec) {
    Lock lock(host_->mutex);
    host_->colourSpec = std::move(spec);
    host_->swatchClicks = 0;  // ignored clicks count from now
}

void SimulatedLogic::setTracksAreaMenus(TracksAreaMenus spec) {
    Lock lock(host_->mutex);
    host_->areaSpec = std::move(spec);
    // The buttons are made afresh for the new set.
    if (host_->installed && host_->findWindow(1)) {
        for (auto& [title, button] : host_->areaButtons) button->destroy();
        host_->areaButtons.clear();
        host_->openMenus.clear();
        host_->buildAreaMenus();
    }
    host_->refresh();
}

void SimulatedLogic::setRegionsFollowTracks(RegionsFollow follow) {
    Lock lock(host_->mutex);
    host_->regionsFollow = follow;
}

void SimulatedLogic::setRegionSelectionSettable(bool settable) {
    Lock lock(host_->mutex);
    host_->regionSelectionSettable = settable;
    host_->refresh();
}

void SimulatedLogic::onRegionCommand(std::function<void(bool colour)> hook) {
    Lock lock(host_->mutex);
    host_->regionCommandHook = std::move(hook);
}

void SimulatedLogic::setMixer(Mixer spec) {
    Lock lock(host_->mutex);
    const bool wasShown = host_->mixerSpec.shown;
    host_->mixerSpec = std::move(spec);
    const bool shown = host_->mixerSpec.shown;
    host_->mixerSpec.shown = wasShown;
    host_->showMixer(shown);
}

void SimulatedLogic::addChannel(std::string name, std::vector<std::string> inserts) {
    Lock lock(host_->mutex);
    host_->model.channels.push_back({std::move(name), std::move(inserts)});
    host_->refresh();
}

void SimulatedLogic::setDeleteDelay(Seconds delay) {
    Lock lock(host_->mutex);
    host_->deleteDelay = delay;
}

void SimulatedLogic::setKeySignature(KeySignature spec) {
    Lock lock(host_->mutex);
    host_->keySpec = std::move(spec);
    host_->refresh();
}

void SimulatedLogic::setGoToPosition(GoToPosition spec) {
    Lock lock(host_->mutex);
    host_->gotoSpec = std::move(spec);
}

void SimulatedLogic::setPlayhead(std::vector<int> position) {
    Lock lock(host_->mutex);
    if (position.size() != 4) return;
    host_->playheadPosition = std::move(position);
    host_->refresh();
}

void SimulatedLogic::setKeyboardFocus(MemoryAXNode::Ptr node) {
    Lock lock(host_->mutex);
    host_->setFocus(node);
    host_->refresh();
}

void SimulatedLogic::setRaisesOverOthers(bool raises) {
    Lock lock(host_->mutex);
    host_->raisesOverOthers = raises;
}

void SimulatedLogic::setLayout(const Layout& layout) {
    Lock lock(host_->mutex);
    host_->layout = layout;
    host_->layout.visibleRows = std::max(1, layout.visibleRows);
    host_->layout.rowHeight = std::max(1.0, layout.rowHeight);
    host_->refresh();
}

SimulatedLogic::Layout SimulatedLogic::layout() const {
    Lock lock(host_->mutex);
    return host_->layout;
}

void SimulatedLogic::setVisibleRows(int rows) {
    Lock lock(host_->mutex);
    host_->layout.visibleRows = std::max(1, rows);
    host_->refresh();
}

void SimulatedLogic::setCallCost(Seconds cost) {
    Lock lock(host_->mutex);
    host_->callCost = cost;
    host_->refresh();
}

void SimulatedLogic::setScrollable(bool scrollable) {
    Lock lock(host_->mutex);
    host_->scrollable = scrollable;
}

void SimulatedLogic::setFrontmost(bool frontmost) {
    Lock lock(host_->mutex);
    host_->frontmost = frontmost;
    host_->activationPending = false;
    host_->refresh();
}

void SimulatedLogic::setActivationDelay(std::optional<Seconds> delay) {
    Lock lock(host_->mutex);
    host_->activationDelay = delay;
}

void SimulatedLogic::attach(MemoryWorkspace& workspace, std::string bundlePath, std::string version) {
    Lock lock(host_->mutex);
    host_->workspace = &workspace;
    host_->identity = {host_->pid, "com.apple.logic10", std::move(bundlePath), std::move(version), "Logic Pro",
                       host_->frontmost, false};
    // Activations made before now are history.
    host_->seenActivations = workspace.activations().size();
    std::weak_ptr<simlogic::Host> weak = host_;
    workspace.setOpenHandler([weak](const MemoryWorkspace::OpenRequest& request) {
        // Files for other applications open elsewhere.
        if (request.bundleIdentifier && *request.bundleIdentifier != "com.apple.logic10") return true;
        auto host = weak.lock();
        return host && host->openProject(request.path);
    });
    if (host_->installed) host_->watchWorkspace();
    host_->refresh();
}

void SimulatedLogic::setLanguage(std::string code) {
    Lock lock(host_->mutex);
    host_->language = std::move(code);
    host_->applyLanguage();
    host_->refresh();
}

void SimulatedLogic::after(Seconds delay, std::function<void()> change) { host_->after(delay, std::move(change)); }

void SimulatedLogic::setHiddenShown(bool shown) { host_->setHiddenShown(shown); }

void SimulatedLogic::setListMotion(ListMotion motion) {
    simlogic::Host::Lock lock(host_->mutex);
    host_->motion = motion;
}

SimulatedLogic::ListMotion SimulatedLogic::listMotion() const {
    simlogic::Host::Lock lock(host_->mutex);
    return host_->motion;
}

void SimulatedLogic::setDragging(Dragging dragging) {
    simlogic::Host::Lock lock(host_->mutex);
    host_->dragging = dragging;
}

SimulatedLogic::Dragging SimulatedLogic::dragging() const {
    simlogic::Host::Lock lock(host_->mutex);
    return host_->dragging;
}

int SimulatedLogic::rowMoves() const {
    simlogic::Host::Lock lock(host_->mutex);
    return host_->rowMoves;
}

void SimulatedLogic::pushUndo(std::string action, std::function<void()> undo, std::function<void()> redo) {
    Lock lock(host_->mutex);
    host_->model.pushUndo({std::move(action), std::move(undo), std::move(redo)});
    host_->edited = true;
    host_->refresh();
}

void SimulatedLogic::onScroll(std::function<void()> hook) {
    Lock lock(host_->mutex);
    host_->scrollHook = std::move(hook);
}

void SimulatedLogic::onToggle(std::function<void(int number)> hook) {
    Lock lock(host_->mutex);
    host_->toggleHook = std::move(hook);
}

void SimulatedLogic::install() { host_->install(); }

void SimulatedLogic::quit() { host_->quit(); }

void SimulatedLogic::handleEvent(const InputEvent& event) { host_->handleEvent(event); }

int32_t SimulatedLogic::pid() const { return host_->pid; }

uint32_t SimulatedLogic::windowID() const {
    Lock lock(host_->mutex);
    return host_->windowID;
}

std::string SimulatedLogic::undoTitle() const {
    Lock lock(host_->mutex);
    return host_->shownUndoTitle(host_->model.undoTitle());
}

std::string SimulatedLogic::undoItemTitle() const {
    Lock lock(host_->mutex);
    if (!host_->installed || !host_->undoItem) return host_->shownUndoTitle(host_->model.undoTitle());
    return host_->undoItem->getAs<std::string>("AXTitle").value_or("");
}

std::string SimulatedLogic::redoTitle() const {
    Lock lock(host_->mutex);
    return host_->shownUndoTitle(host_->model.redoTitle());
}

bool SimulatedLogic::projectOpen() const {
    Lock lock(host_->mutex);
    return host_->findWindow(1) != nullptr;
}

std::optional<int> SimulatedLogic::editingTrack() const {
    Lock lock(host_->mutex);
    if (!host_->editor) return std::nullopt;
    return host_->model.number(host_->editor->trackId);
}

int SimulatedLogic::renameCount() const {
    Lock lock(host_->mutex);
    return host_->renames;
}

int SimulatedLogic::saveCount() const {
    Lock lock(host_->mutex);
    return host_->saves;
}

std::vector<std::string> SimulatedLogic::savedFiles() const {
    Lock lock(host_->mutex);
    std::vector<std::string> out;
    for (const auto& [path, saved] : host_->files) out.push_back(path);
    return out;
}

bool SimulatedLogic::edited() const {
    Lock lock(host_->mutex);
    return host_->edited;
}

std::optional<std::string> SimulatedLogic::document() const {
    Lock lock(host_->mutex);
    const auto* project = host_->findWindow(1);
    return project ? project->documentText : std::nullopt;
}

int SimulatedLogic::bounceStops() const {
    Lock lock(host_->mutex);
    return host_->bounceStops;
}

int SimulatedLogic::toggleCount() const {
    Lock lock(host_->mutex);
    return host_->model.toggles;
}

int SimulatedLogic::undoCount() const {
    Lock lock(host_->mutex);
    return host_->model.undos;
}

bool SimulatedLogic::stackOpen(int number) const {
    Lock lock(host_->mutex);
    auto id = host_->model.idOfNumber(number);
    const auto* track = id ? host_->model.find(*id) : nullptr;
    return track && track->isStack && track->open;
}

std::vector<std::string> SimulatedLogic::soloedTracks() const {
    Lock lock(host_->mutex);
    std::vector<std::string> names;
    for (int id : host_->model.order())
        if (const auto* track = host_->model.find(id); track && track->soloed) names.push_back(track->name);
    return names;
}

bool SimulatedLogic::hiddenShown() const {
    Lock lock(host_->mutex);
    return host_->model.hiddenShown;
}

bool SimulatedLogic::frontmost() const {
    Lock lock(host_->mutex);
    return host_->frontmost;
}

double SimulatedLogic::scrollPosition() const {
    Lock lock(host_->mutex);
    return host_->geometry().scrollTop;
}

int SimulatedLogic::pageMoves() const {
    Lock lock(host_->mutex);
    return host_->pageMoves;
}

std::vector<int> SimulatedLogic::listedNumbers() const {
    Lock lock(host_->mutex);
    std::vector<int> out;
    for (const auto& shown : host_->model.shown()) out.push_back(shown.number);
    return out;
}

std::vector<int> SimulatedLogic::heldNumbers() const {
    Lock lock(host_->mutex);
    const auto g = host_->geometry();
    std::vector<int> out;
    for (std::size_t i = g.firstHeld; i < g.endHeld; ++i) out.push_back(g.shown[i].number);
    return out;
}

std::vector<int> SimulatedLogic::visibleNumbers() const {
    Lock lock(host_->mutex);
    const auto g = host_->geometry();
    std::vector<int> out;
    for (std::size_t i = g.firstHeld; i < g.endHeld; ++i)
        if (g.onScreen(g.row(i))) out.push_back(g.shown[i].number);
    return out;
}

std::optional<std::string> SimulatedLogic::trackName(int number) const {
    Lock lock(host_->mutex);
    auto id = host_->model.idOfNumber(number);
    if (!id) return std::nullopt;
    return host_->model.find(*id)->name;
}

std::optional<uint32_t> SimulatedLogic::trackColour(int number) const {
    Lock lock(host_->mutex);
    auto id = host_->model.idOfNumber(number);
    if (!id) return std::nullopt;
    return host_->model.find(*id)->colour;
}

std::vector<int> SimulatedLogic::selectedNumbers() const {
    Lock lock(host_->mutex);
    std::vector<int> out;
    const auto order = host_->model.order();
    for (std::size_t i = 0; i < order.size(); ++i)
        if (host_->model.find(order[i])->selected) out.push_back(static_cast<int>(i) + 1);
    return out;
}

SimulatedDialog SimulatedLogic::colourWindow() const {
    Lock lock(host_->mutex);
    return host_->colourDialog ? SimulatedDialog(host_, host_->colourDialog) : SimulatedDialog();
}

int SimulatedLogic::colourWindowOpenings() const {
    Lock lock(host_->mutex);
    return host_->colourOpenings;
}

std::vector<uint32_t> SimulatedLogic::swatchColours() const {
    Lock lock(host_->mutex);
    return host_->swatchColours();
}

std::optional<ScreenRect> SimulatedLogic::swatchFrame(int index) const { return host_->swatchRect(index); }

std::vector<SimulatedRegion> SimulatedLogic::regions(int number) const {
    Lock lock(host_->mutex);
    auto id = host_->model.idOfNumber(number);
    if (!id) return {};
    return host_->model.find(*id)->regions;
}

std::optional<ScreenRect> SimulatedLogic::regionFrame(int number, std::size_t index) const {
    Lock lock(host_->mutex);
    const auto g = host_->geometry();
    for (std::size_t i = g.firstHeld; i < g.endHeld; ++i) {
        if (g.shown[i].number != number) continue;
        const auto& regions = host_->model.find(g.shown[i].id)->regions;
        if (index >= regions.size()) return std::nullopt;
        return simlogic::regionRect(simlogic::laneRect(g.row(i), g.arrange), regions[index]);
    }
    return std::nullopt;
}

int SimulatedLogic::regionCommandCount() const {
    Lock lock(host_->mutex);
    return host_->regionCommands;
}

bool SimulatedLogic::mixerShown() const {
    Lock lock(host_->mutex);
    return host_->mixerSpec.shown;
}

double SimulatedLogic::mixerScroll() const {
    Lock lock(host_->mutex);
    return host_->mixerLeft;
}

std::optional<ScreenRect> SimulatedLogic::mixerFrame() const {
    Lock lock(host_->mutex);
    return host_->geometry().mixer;
}

std::vector<SimulatedChannel> SimulatedLogic::strips() const {
    Lock lock(host_->mutex);
    std::vector<SimulatedChannel> out;
    for (auto& strip : host_->stripList()) out.push_back({std::move(strip.name), std::move(strip.inserts)});
    return out;
}

std::optional<ScreenRect> SimulatedLogic::stripFrame(std::size_t index) const {
    Lock lock(host_->mutex);
    const auto g = host_->geometry();
    if (!g.mixer || index >= host_->stripList().size()) return std::nullopt;
    return host_->stripRect(g, index);
}

std::string SimulatedLogic::keySignature() const {
    Lock lock(host_->mutex);
    return host_->keySpec.value;
}

std::vector<int> SimulatedLogic::playhead() const {
    Lock lock(host_->mutex);
    return host_->playheadPosition;
}

SimulatedDialog SimulatedLogic::goToPositionDialog() const {
    Lock lock(host_->mutex);
    return host_->gotoDialog ? SimulatedDialog(host_, host_->gotoDialog) : SimulatedDialog();
}

MemoryAXNode::Ptr SimulatedLogic::keyboardFocus() const {
    Lock lock(host_->mutex);
    return host_->focus();
}

ScreenRect SimulatedLogic::windowFrame() const {
    Lock lock(host_->mutex);
    return host_->geometry().window;
}

ScreenRect SimulatedLogic::tracksArea() const {
    Lock lock(host_->mutex);
    return host_->geometry().area;
}

std::optional<ScreenRect> SimulatedLogic::rowFrame(int number) const {
    Lock lock(host_->mutex);
    const auto g = host_->geometry();
    for (std::size_t i = 0; i < g.shown.size(); ++i)
        if (g.shown[i].number == number) return g.row(i);
    return std::nullopt;
}

std::optional<ScreenPoint> SimulatedLogic::triangleCentre(int number) const {
    Lock lock(host_->mutex);
    const auto g = host_->geometry();
    for (std::size_t i = 0; i < g.shown.size(); ++i) {
        if (g.shown[i].number != number) continue;
        if (!host_->model.find(g.shown[i].id)->isStack) return std::nullopt;
        const auto r = simlogic::triangleRect(g.row(i), g.shown[i].depth);
        return ScreenPoint{r.minX() + r.size.width / 2, r.minY() + r.size.height / 2};
    }
    return std::nullopt;
}

ScreenPoint SimulatedLogic::hideButtonCentre() const {
    Lock lock(host_->mutex);
    const auto r = host_->geometry().hideButton;
    return {r.minX() + r.size.width / 2, r.minY() + r.size.height / 2};
}

MemoryAXNode::Ptr SimulatedLogic::applicationNode() const {
    Lock lock(host_->mutex);
    return host_->app;
}

MemoryAXNode::Ptr SimulatedLogic::windowNode() const {
    Lock lock(host_->mutex);
    return host_->window;
}

MemoryAXNode::Ptr SimulatedLogic::headerNode() const {
    Lock lock(host_->mutex);
    return host_->header;
}

MemoryAXNode::Ptr SimulatedLogic::scrollAreaNode() const {
    Lock lock(host_->mutex);
    return host_->area;
}

MemoryAXNode::Ptr SimulatedLogic::rowNode(int number) const {
    Lock lock(host_->mutex);
    auto id = host_->model.idOfNumber(number);
    if (!id) return nullptr;
    auto it = host_->rows.find(*id);
    return it == host_->rows.end() ? nullptr : it->second.row;
}

SimulatedInspector SimulatedLogic::inspector() { return SimulatedInspector(host_); }

SimulatedMenuBar& SimulatedLogic::menus() {
    Lock lock(host_->mutex);
    host_->ensureMenus();
    return *host_->menus;
}

}  // namespace tavrel::platform
