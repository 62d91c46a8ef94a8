// What the simulated Logic does when it is driven: scrolling, stacks,
// undo, the hidden-tracks view and mouse input.

#include "Platform/SimulatedLogic/LogicHost.h"
#include "Platform/SimulatedLogic/LogicInspector.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tavrel::platform::simlogic {

namespace {

// Points one wheel line moves the list.
constexpr double kLinePoints = 10;

// Virtual key codes Logic answers.
constexpr uint16_t kSKey = 1;
constexpr uint16_t kGKey = 5;
constexpr uint16_t kReturnKey = 36;
constexpr uint16_t kSlashKey = 44;
constexpr uint16_t kPeriodKey = 47;
constexpr uint16_t kEscapeKey = 53;
constexpr uint16_t kEnterKey = 76;

// Windows that let clicks through: transparent ones and overlays from
// layer 20 up.
constexpr double kClearAlpha = 0.01;
constexpr int32_t kOverlayLayer = 20;

std::optional<ScreenRect> frameOf(const MemoryAXNode::Ptr& node) {
    auto position = node->getAs<AXPoint>("AXPosition");
    auto size = node->getAs<AXSize>("AXSize");
    if (!position || !size) return std::nullopt;
    return ScreenRect{*position, *size};
}

}  // namespace

MemoryAXNode::Ptr clippedHit(const MemoryAXNode::Ptr& node, ScreenPoint point) {
    if (!node || !node->isValid()) return nullptr;
    const auto frame = frameOf(node);
    if (node->role() == "AXScrollArea" && frame && !frame->contains(point)) return nullptr;
    const auto children = node->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (auto found = clippedHit(*it, point)) return found;
    return frame && frame->contains(point) ? node : nullptr;
}

Host::Host(MemoryAXSystem& ax, MemoryWindowServer& windows, RecordingEventPoster& events, int32_t pid)
    : ax(ax), windows(windows), events(events), pid(pid) {
    // The project window exists from the start, so that it can be set up
    // (and sheets put on it) before Logic is installed.
    window = MemoryAXNode::make("AXWindow");
    WindowRecord project;
    project.id = 1;
    project.node = window;
    project.title = projectName + " - Tracks";
    windowStack.push_back(std::move(project));
}

void Host::install() {
    Lock lock(mutex);
    if (installed || gone) return;
    buildApplication();
    installed = true;
    // A project with a file and no unsaved changes is what the file holds.
    if (!edited) keepSaved();

    std::weak_ptr<Host> weak = weak_from_this();
    events.setHandler([weak](const InputEvent& event) {
        if (auto host = weak.lock()) host->handleEvent(event);
    });
    ax.setHitTest([weak](const MemoryAXNode::Ptr& application, AXPoint point) -> MemoryAXNode::Ptr {
        if (auto host = weak.lock()) return host->hitTest(application, point);
        return application ? clippedHit(application, point) : nullptr;
    });
    if (workspace) watchWorkspace();
    refresh();
}

void Host::quit() {
    Lock lock(mutex);
    // Changes still waiting are dropped.
    ++epoch;
    if (!installed) {
        unwatchWorkspace();
        return;
    }
    installed = false;
    gone = true;
    // Windows away from this desktop are outside the tree: they go as well.
    for (const auto& record : windowStack) record.node->invalidate();
    for (const auto& [id, dialog] : dialogs) dialog.node->invalidate();
    ax.removeApplication(pid);
    ax.setHitTest({});
    windows.removeWindow(windowID);
    windowID = 0;
    for (const auto& [id, serverId] : serverIds) windows.removeWindow(serverId);
    serverIds.clear();
    editor.reset();
    events.setHandler({});
    if (workspace) workspace->remove(pid);
    activationPending = false;
    unwatchWorkspace();
    rows.clear();
}

AXError Host::save(bool askWhere) {
    Lock lock(mutex);
    if (!findWindow(1)) return AXError::cannotComplete;
    if (!askWhere && projectRecord().documentText) {
        requestWrite();
        return AXError::success;
    }
    for (const auto& [id, dialog] : dialogs)
        if (dialog.savePanel) return AXError::success;
    requestSavePanel();
    return AXError::success;
}

bool Host::documentCommandsBlocked() const {
    return std::ranges::any_of(dialogs, [](const auto& entry) {
        return entry.second.isSheet || entry.second.spec.modal;
    });
}

std::optional<WindowInfo> Host::windowAt(ScreenPoint point) const {
    for (const auto& info : windows.windows()) {
        if (!info.onScreen || !info.bounds.contains(point)) continue;
        if (info.alpha <= kClearAlpha || info.layer >= kOverlayLayer) continue;
        return info;
    }
    return std::nullopt;
}

int Host::logicWindowAt(ScreenPoint point) const {
    for (const auto& info : windows.windows()) {
        if (info.ownerPid != pid || !info.onScreen || !info.bounds.contains(point)) continue;
        if (info.alpha <= kClearAlpha || info.layer >= kOverlayLayer) continue;
        if (info.windowID == windowID) return 1;
        for (const auto& [id, serverId] : serverIds)
            if (serverId == info.windowID) return id;
    }
    return 0;
}

bool Host::ownsPoint(ScreenPoint point) const {
    const auto top = windowAt(point);
    return top && top->ownerPid == pid;
}

MemoryAXNode::Ptr Host::hitTest(const MemoryAXNode::Ptr& application, ScreenPoint point) {
    MemoryAXNode::Ptr root;
    std::vector<std::pair<uint32_t, MemoryAXNode::Ptr>> listed;  // Logic's windows by list id
    {
        Lock lock(mutex);
        root = app;
        if (windowID != 0) listed.emplace_back(windowID, window);
        for (const auto& [id, serverId] : serverIds) {
            if (auto* record = findWindow(id)) listed.emplace_back(serverId, record->node);
        }
    }
    auto nodeOf = [&](uint32_t serverId) -> MemoryAXNode::Ptr {
        for (const auto& [id, node] : listed)
            if (id == serverId) return node;
        return nullptr;
    };
    if (application && application != root) return clippedHit(application, point);

    if (application) {
        // Within Logic: its front window at the point, whatever covers it.
        for (const auto& info : windows.windows()) {
            if (info.ownerPid != pid || !info.onScreen || !info.bounds.contains(point)) continue;
            if (auto node = nodeOf(info.windowID))
                if (auto hit = clippedHit(node, point)) return hit;
        }
        return clippedHit(root, point);
    }
    // System-wide: whoever's window takes the click there.
    const auto top = windowAt(point);
    if (!top) return clippedHit(root, point);  // the menu bar, or nothing
    if (top->ownerPid != pid) {
        auto other = ax.applicationNode(top->ownerPid);
        return other ? clippedHit(other, point) : nullptr;
    }
    if (auto node = nodeOf(top->windowID))
        if (auto hit = clippedHit(node, point)) return hit;
    return clippedHit(root, point);
}

bool Host::scrollTo(double top) {
    std::function<void()> hook;
    {
        Lock lock(mutex);
        if (!scrollable) return false;
        const double wanted = clampScroll(top);
        if (wanted == scrollTop) return false;
        scrollTop = wanted;
        refresh();
        hook = scrollHook;
    }
    if (hook) hook();
    return true;
}

bool Host::page(int direction) {
    double top;
    {
        Lock lock(mutex);
        const auto g = geometry();
        const double step = layout.pageRows ? *layout.pageRows * g.rowHeight : g.area.size.height;
        top = g.scrollTop + direction * step;
    }
    const bool moved = scrollTo(top);
    if (moved) {
        Lock lock(mutex);
        ++pageMoves;
    }
    return moved;
}

void Host::toggleStack(int id, bool allNested) {
    std::function<void(int)> hook;
    int number = 0;
    {
        Lock lock(mutex);
        const auto* stack = model.find(id);
        if (!stack || !stack->isStack) return;
        const bool changes = !stack->refusesToggle;
        model.toggle(id, allNested);
        if (changes) edited = true;
        refresh();
        hook = toggleHook;
        number = model.number(id);
    }
    if (hook) hook(number);
}

AXError Host::undo() {
    Lock lock(mutex);
    if (!model.undo()) return AXError::cannotComplete;
    undoStampPressed = model.historyStamp();
    edited = true;
    refresh();
    return AXError::success;
}

AXError Host::redo() {
    Lock lock(mutex);
    if (!model.redo()) return AXError::cannotComplete;
    undoStampPressed = model.historyStamp();
    edited = true;
    refresh();
    return AXError::success;
}

void Host::setHiddenShown(bool shown) {
    Lock lock(mutex);
    if (model.hiddenShown == shown) return;
    model.hiddenShown = shown;
    if (installed) buildTracksArea();
    refresh();
}

std::optional<int> Host::clickTarget(ScreenPoint point) const {
    const auto g = geometry();
    if (g.hideButton.contains(point)) return -1;
    if (!g.area.contains(point)) return std::nullopt;
    for (std::size_t i = g.firstHeld; i < g.endHeld; ++i) {
        const auto& shown = g.shown[i];
        const auto* track = model.find(shown.id);
        if (track && track->isStack && triangleRect(g.row(i), shown.depth).contains(point)) return shown.id;
    }
    return std::nullopt;
}

void Host::handleEvent(const InputEvent& event) {
    if (event.targetPid && *event.targetPid != pid) return;
    std::optional<int> target;
    bool allNested = false;
    double scrollTarget = 0;
    bool scroll = false;
    bool stopKey = false;
    MemoryAXNode::Ptr defaultButton;
    std::optional<int> editName;
    bool commitName = false, cancelName = false;
    std::optional<bool> saveAsking;
    double mixerDelta = 0;
    std::optional<RowDrop> rowDrop;
    std::function<void()> inspectorAction;
    {
        Lock lock(mutex);
        if (!installed) return;
        // A click or a wheel turn goes to the window that takes it there.
        const bool pointed = event.isMouse() || event.type == InputEventType::scrollWheel;
        if (pointed && !event.targetPid && !ownsPoint(event.location)) return;
        const auto g = geometry();
        const uint64_t keyFlags = event.flags | events.modifierFlags();
        const bool command = (keyFlags & ModifierFlag::command) != 0;
        // Keys reach Logic when aimed at it or while it is in front.
        const bool keyForLogic = event.type == InputEventType::keyDown && (event.targetPid || frontmost);
        // The Go To Position dialog takes its keys while it has the keyboard.
        if (keyForLogic && !command && typeIntoPosition(event.keyCode)) return;
        if (keyForLogic && !command && typeIntoGoToFolder(event.keyCode)) return;
        if (keyForLogic && command && pasteIntoFocus(event.keyCode)) return;
        // Which of Logic's windows a pointer event is for: the colour window
        // takes its own clicks; the rest go to the project window.
        const int hitWindow = pointed ? logicWindowAt(event.location) : 0;
        const bool inColours = colourDialog != 0 && hitWindow == colourDialog;
        const bool inProject = !inColours && (hitWindow == 1 || (hitWindow == 0 && event.targetPid));
        if (inColours && event.type == InputEventType::leftMouseDown) swatchPressed = swatchAt(event.location);
        if (inColours && event.type == InputEventType::leftMouseUp) {
            // A swatch clicks when the press is released on it.
            const auto pressed = std::exchange(swatchPressed, std::nullopt);
            if (pressed && swatchAt(event.location) == pressed) clickSwatch(*pressed);
        }
        if (inProject) inspectorAction = inspectorClick(*this, event, g);
        if (inspectorAction) {
            // Clicks in the inspector and the Library are theirs alone.
            if (event.type == InputEventType::leftMouseDown && g.window.contains(event.location)) frontmost = true;
        } else if (pointed && !inProject) {
            if (event.type == InputEventType::leftMouseUp) {
                pressTarget_.reset();
                draggedRow.reset();
            }
            return;
        }
        if (keyForLogic && event.keyCode == kPeriodKey && command) stopKey = true;
        // The name editor takes Escape and Return before anything else.
        if (keyForLogic && editor && event.keyCode == kEscapeKey) cancelName = true;
        if (keyForLogic && editor && (event.keyCode == kReturnKey || event.keyCode == kEnterKey)) commitName = true;
        if (keyForLogic && event.keyCode == kSKey && command && findWindow(1) && !documentCommandsBlocked())
            saveAsking = (keyFlags & ModifierFlag::shift) != 0;
        if (keyForLogic && ((event.keyCode == kGKey && command && (keyFlags & ModifierFlag::shift)) ||
                            (event.keyCode == kSlashKey && !command))) {
            // The latest save panel without one gets its Go to Folder sheet.
            for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
                if (it->second.savePanel && !it->second.goToFolder) {
                    openGoToFolder(it->first);
                    break;
                }
        }
        // Return presses the default button of the latest dialog that has one.
        if (keyForLogic && !commitName && (event.keyCode == kReturnKey || event.keyCode == kEnterKey))
            for (auto it = dialogs.rbegin(); it != dialogs.rend() && !defaultButton; ++it)
                // Go To Position answers Return only while it has the keyboard.
                if (it->first != gotoDialog) defaultButton = it->second.defaultButton;
        if (!inspectorAction) switch (event.type) {
            case InputEventType::leftMouseDown:
                if (g.window.contains(event.location)) frontmost = true;
                if (g.arrange.contains(event.location)) clickRegions(event.location, keyFlags);
                if (g.area.contains(event.location) && clickMute(event.location, g)) break;
                if (event.clickCount >= 2 && g.area.contains(event.location))
                    for (std::size_t i = g.firstHeld; i < g.endHeld; ++i)
                        if (nameFieldRect(g.row(i), g.shown[i].depth).contains(event.location))
                            editName = g.shown[i].id;
                pressTarget_ = clickTarget(event.location);
                if (!pressTarget_) pressRow(event.location, g);
                // The flags the event carries, or the keys the user holds.
                pressFlags_ = event.flags | events.modifierFlags();
                break;
            case InputEventType::leftMouseUp:
                // A click acts when it is released on what it went down on.
                if (pressTarget_ && clickTarget(event.location) == pressTarget_) {
                    target = pressTarget_;
                    allNested = (pressFlags_ & ModifierFlag::option) != 0;
                }
                pressTarget_.reset();
                rowDrop = releaseRow(event.location, g);
                break;
            case InputEventType::leftMouseDragged:
                dragRow(event.location, g);
                break;
            case InputEventType::scrollWheel: {
                const double unit = event.scrollUnit == ScrollUnit::line ? kLinePoints : 1;
                if (g.mixer && g.mixer->contains(event.location)) {
                    // The second wheel moves the strips sideways.
                    mixerDelta = event.scrollHorizontal * unit;
                } else if (g.area.contains(event.location) || g.arrange.contains(event.location)) {
                    // A positive wheel delta moves the view toward the top.
                    scrollTarget = g.scrollTop - event.scrollVertical * unit;
                    scroll = true;
                }
                break;
            }
            default: break;
        }
    }
    if (inspectorAction) {
        inspectorAction();
        return;
    }
    if (mixerDelta != 0) scrollMixer(mixerDelta);
    if (stopKey) stopBounceByKey();
    if (cancelName) closeNameEditor();
    if (commitName) commitNameEditor();
    if (editName) requestNameEditor(*editName);
    if (saveAsking) save(*saveAsking);
    if (defaultButton) defaultButton->element().performAction("AXPress");
    if (scroll) scrollTo(scrollTarget);
    if (rowDrop) requestRowMove(*rowDrop);
    if (!target) return;
    if (*target == -1) {
        requestHiddenToggle();
    } else {
        requestToggle(*target, allNested);
    }
}

}  // namespace tavrel::platform::simlogic
