// The accessibility tree of the simulated Logic, made to follow the model.

#include "Platform/SimulatedLogic/LogicHost.h"
#include "Platform/SimulatedLogic/LogicBouncing.h"
#include "Platform/SimulatedLogic/LogicInspector.h"
#include "Platform/SimulatedLogic/LogicMasterBounce.h"
#include "Platform/SimulatedLogic/LogicStemExporting.h"
#include "Platform/SimulatedLogic/LogicTitles.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tavrel::platform::simlogic {

namespace {

constexpr double kControlBarHeight = 52;
constexpr double kToolbarHeight = 48;
constexpr double kFooterHeight = 60;
constexpr double kIndent = 14;

MemoryAXNode::Ptr make(std::string role) { return MemoryAXNode::make(std::move(role)); }

// Runs a change on the host, if it is still there, and lets the tree follow.
template <class F>
MemoryAXNode::ActionHandler onHost(const std::weak_ptr<Host>& weak, F change) {
    return [weak, change]() -> AXError {
        auto host = weak.lock();
        if (!host) return AXError::invalidUIElement;
        return change(*host);
    };
}

}  // namespace

ScreenRect Geometry::row(std::size_t index) const {
    return {{area.minX(), area.minY() + static_cast<double>(index) * rowHeight - scrollTop}, {area.size.width, rowHeight}};
}

ScreenRect Geometry::content() const {
    return {{area.minX(), area.minY() - scrollTop}, {area.size.width, static_cast<double>(shown.size()) * rowHeight}};
}

bool Geometry::onScreen(const ScreenRect& r) const {
    const double middle = r.minY() + r.size.height / 2;
    return middle >= area.minY() && middle <= area.maxY();
}

ScreenRect triangleRect(const ScreenRect& row, int depth) {
    return {{row.minX() + 14 + depth * kIndent, row.minY() + row.size.height / 2 - 6}, {12, 12}};
}

ScreenRect nameFieldRect(const ScreenRect& row, int depth) {
    return {{row.minX() + 30 + depth * kIndent, row.minY() + row.size.height / 2 - 9}, {100, 18}};
}

ScreenRect controlRect(const ScreenRect& row, int slot) {
    return {{row.minX() + 190 + slot * 24, row.minY() + row.size.height / 2 - 8}, {16, 16}};
}

ScreenRect laneRect(const ScreenRect& row, const ScreenRect& arrange) {
    return {{arrange.minX(), row.minY()}, {arrange.size.width, row.size.height}};
}

ScreenRect regionRect(const ScreenRect& lane, const Region& region) {
    // A point of the lane shows above and below every region.
    return {{lane.minX() + region.start, lane.minY() + 1}, {region.length, std::max(1.0, lane.size.height - 2)}};
}

double Host::clampScroll(double top) const {
    const auto g = geometry();
    return std::clamp(top, 0.0, g.maxScroll);
}

Geometry Host::geometry() const {
    Geometry g;
    const int visible = std::max(1, layout.visibleRows);
    const double areaHeight = visible * layout.rowHeight;
    const auto origin = layout.windowOrigin;
    const double mixerHeight = mixerSpec.shown ? std::max(0.0, mixerSpec.height) : 0.0;
    g.window = {origin,
                {layout.windowWidth, layout.windowHeight.value_or(kControlBarHeight + kToolbarHeight + areaHeight +
                                                                  mixerHeight + kFooterHeight)}};
    g.controlBar = {origin, {layout.windowWidth, kControlBarHeight}};
    g.toolbar = {{origin.x, origin.y + kControlBarHeight}, {layout.headerWidth, kToolbarHeight}};
    g.area = {{origin.x, g.toolbar.maxY()}, {layout.headerWidth, areaHeight}};
    g.arrange = {{g.area.maxX(), g.area.minY()}, {std::max(0.0, g.window.maxX() - g.area.maxX()), areaHeight}};
    if (mixerSpec.shown) g.mixer = ScreenRect{{origin.x, g.area.maxY()}, {layout.windowWidth, mixerHeight}};
    g.hideButton = {{g.toolbar.maxX() - 26, g.toolbar.minY() + 16}, {16, 16}};
    g.rowHeight = layout.rowHeight;
    g.shown = model.shown();
    g.maxScroll = std::max(0.0, static_cast<double>(g.shown.size()) * g.rowHeight - areaHeight);
    g.scrollTop = std::clamp(scrollTop, 0.0, g.maxScroll);

    const auto count = g.shown.size();
    const auto first = static_cast<std::size_t>(std::floor(g.scrollTop / g.rowHeight));
    const auto end = std::min(count, static_cast<std::size_t>(std::ceil((g.scrollTop + areaHeight) / g.rowHeight)));
    g.firstHeld = first > static_cast<std::size_t>(std::max(0, layout.heldAbove))
                      ? first - static_cast<std::size_t>(std::max(0, layout.heldAbove))
                      : 0;
    g.endHeld = std::min(count, end + static_cast<std::size_t>(std::max(0, layout.heldBelow)));
    g.firstHeld = std::min(g.firstHeld, g.endHeld);
    placeInspector(*this, g);
    return g;
}

// --- Building ------------------------------------------------------------------

void Host::buildApplication() {
    app = ax.addApplication(pid);
    app->set("AXTitle", "Logic Pro").set("AXHidden", false).set("AXEnhancedUserInterface", false);
    std::weak_ptr<Host> weak = weak_from_this();
    app->onSet("AXFrontmost", [weak](const AXValue& value) -> AXError {
        auto host = weak.lock();
        if (!host) return AXError::invalidUIElement;
        const bool* on = value.as<bool>();
        if (!on) return AXError::illegalArgument;
        Lock lock(host->mutex);
        // Asking an application to come forward brings it in its own time;
        // asking it to go back is not something it can do by itself. Until
        // then the attribute reads what Logic says, not the value set.
        if (*on) host->requestActivation();
        host->after(Seconds{0}, [weak] {
            if (auto h = weak.lock()) {
                Lock relock(h->mutex);
                h->refresh();
            }
        });
        return AXError::success;
    });

    ensureMenus();
    app->addChild(menuBar);
    app->set("AXMenuBar", menuBar->element());
    if (findWindow(1)) buildProjectWindow();
}

void Host::buildProjectWindow() {
    wireDocumentNode(window, 1);
    controlBar = window->addChild(make("AXGroup"));
    controlBar->set("AXDescription", "Control Bar");
    std::weak_ptr<Host> weak = weak_from_this();
    mixerButton = controlBar->addChild(make("AXCheckBox"));
    mixerButton->set("AXDescription", "Mixer").set("AXHelp", "Mixer (X)").set("AXValue", 0);
    mixerButton->onAction("AXPress", onHost(weak, [](Host& host) { return host.pressMixerButton(); }));
    keyDisplay = controlBar->addChild(make("AXPopUpButton"));
    keyDisplay->set("AXDescription", "Key Signature").set("AXValue", keySpec.value);
    keyDisplay->onAction("AXPress", onHost(weak, [](Host& host) { return host.openKeyMenu(); }));
    keyDisplay->onAction("AXShowMenu", onHost(weak, [](Host& host) { return host.openKeyMenu(); }));
    keyDisplay->onAction("AXCancel", onHost(weak, [](Host& host) {
        Lock lock(host.mutex);
        host.closeOpenMenu("key");
        return AXError::success;
    }));
    buildTracksArea();
}

void Host::buildTracksArea() {
    // Showing or hiding hidden tracks rebuilds the list: the old elements go.
    if (toolbar) toolbar->destroy();
    if (area) area->destroy();
    if (arrange) arrange->destroy();
    rows.clear();
    lanes.clear();
    areaButtons.clear();

    std::weak_ptr<Host> weak = weak_from_this();
    // After the control bar, whatever else the window holds.
    const auto kids = window->children();
    auto at = static_cast<std::size_t>(std::ranges::find(kids, controlBar) - kids.begin()) + 1;
    toolbar = window->insertChild(at, make("AXGroup"));
    toolbar->set("AXDescription", "Track Header Controls");
    hideButton = toolbar->addChild(make("AXCheckBox"));
    hideButton->set("AXDescription", "Show/Hide Hidden Tracks").set("AXHelp", "Show/Hide Hidden Tracks (H)");
    hideButton->onAction("AXPress", onHost(weak, [](Host& host) {
        host.requestHiddenToggle();
        return AXError::success;
    }));

    area = window->insertChild(at + 1, make("AXScrollArea"));
    area->set("AXDescription", "Tracks");
    header = area->addChild(make("AXGroup"));
    header->set("AXDescription", "Tracks header").set("AXSelectedChildren", std::vector<AXElement>{});
    header->onSet("AXSelectedChildren", [weak](const AXValue& value) -> AXError {
        auto host = weak.lock();
        if (!host) return AXError::invalidUIElement;
        const auto* chosen = value.as<std::vector<AXElement>>();
        if (!chosen) return AXError::illegalArgument;
        Lock lock(host->mutex);
        for (auto& [id, nodes] : host->rows) {
            auto* track = host->model.find(id);
            if (!track) continue;
            const auto element = nodes.row->element();
            track->selected = std::ranges::find(*chosen, element) != chosen->end();
        }
        // Rows not held cannot be chosen; Logic drops them from the selection.
        for (int id : host->model.order())
            if (!host->rows.contains(id)) host->model.find(id)->selected = false;
        host->followTrackSelection();
        host->refresh();
        return AXError::success;
    });

    scrollBar = area->addChild(make("AXScrollBar"));
    scrollBar->set("AXOrientation", "AXVerticalOrientation").set("AXValue", 0.0);
    scrollBar->onSet("AXValue", [weak](const AXValue& value) -> AXError {
        auto host = weak.lock();
        if (!host) return AXError::invalidUIElement;
        const double* fraction = value.as<double>();
        if (!fraction || !(*fraction >= 0 && *fraction <= 1)) return AXError::illegalArgument;
        double top;
        {
            Lock lock(host->mutex);
            if (!host->scrollable) return AXError::cannotComplete;
            top = *fraction * host->geometry().maxScroll;
        }
        host->scrollTo(top);
        return AXError::success;
    });
    area->set("AXVerticalScrollBar", scrollBar->element());
    area->onAction("AXScrollDownByPage", onHost(weak, [](Host& host) {
        host.requestPage(+1);
        return AXError::success;
    }));
    area->onAction("AXScrollUpByPage", onHost(weak, [](Host& host) {
        host.requestPage(-1);
        return AXError::success;
    }));

    // The lanes beside the rows, where the regions are.
    arrange = window->insertChild(at + 2, make("AXScrollArea"));
    arrange->set("AXDescription", "Tracks contents");
    buildAreaMenus();
}

void Host::ensureMenus() {
    if (menus) return;
    menuBar = make("AXMenuBar");
    menus = std::make_unique<SimulatedMenuBar>(menuBar);
    std::weak_ptr<Host> weak = weak_from_this();
    auto& bar = *menus;
    using Bar = SimulatedMenuBar;
    // Key commands as Logic shows them: modifier bits 1 Shift, 2 Option, 8 no Command.
    bar.addItem({"Logic Pro"}, "About Logic Pro");
    bar.addSeparator({"Logic Pro"});
    Bar::setShortcut(bar.addItem({"Logic Pro"}, "Quit Logic Pro"), "q");

    Bar::setShortcut(bar.addItem({"File"}, "New…"), "n");
    Bar::setShortcut(bar.addItem({"File"}, "Open…"), "o");
    closeItem = bar.addItem({"File"}, "Close Project", onHost(weak, [](Host& host) { return host.requestClose(); }));
    Bar::setShortcut(closeItem, "w", 2);
    bar.addSeparator({"File"});
    saveItem = bar.addItem({"File"}, "Save", onHost(weak, [](Host& host) { return host.save(false); }));
    Bar::setShortcut(saveItem, "s");
    saveAsItem = bar.addItem({"File"}, "Save As…", onHost(weak, [](Host& host) { return host.save(true); }));
    Bar::setShortcut(saveAsItem, "s", 1);
    revertItem = bar.addItem({"File"}, "Revert to Saved", onHost(weak, [](Host& host) { return host.revertToSaved(); }));

    undoItem = bar.addItem({"Edit"}, "Undo", onHost(weak, [](Host& host) { return host.undo(); }), false);
    Bar::setShortcut(undoItem, "z");
    redoItem = bar.addItem({"Edit"}, "Redo", onHost(weak, [](Host& host) { return host.redo(); }), false);
    Bar::setShortcut(redoItem, "z", 1);
    bar.addSeparator({"Edit"});
    Bar::setShortcut(bar.addItem({"Edit"}, "Cut"), "x");
    Bar::setShortcut(bar.addItem({"Edit"}, "Copy"), "c");
    Bar::setShortcut(bar.addItem({"Edit"}, "Paste"), "v");
    // The Delete key: a control character shown through its glyph.
    Bar::setShortcut(bar.addItem({"Edit"}, "Delete"), "\x7f", 8, 23);
    Bar::setShortcut(bar.addItem({"Edit"}, "Select All", onHost(weak, [](Host& host) {
                         host.selectAllRegions();
                         return AXError::success;
                     })),
                     "a");
    bar.addItem({"Edit", "Select"}, "Deselect All", onHost(weak, [](Host& host) {
        host.deselectAll();
        return AXError::success;
    }));
    for (std::string kind : {"Audio", "Instrument", "Unused"})
        bar.addItem({"Edit", "Select Tracks"}, kind,
                    onHost(weak, [kind](Host& host) { return host.pressSelectTracks(kind); }));

    auto toggleHide = bar.addItem({"Track"}, "Toggle Hide View", onHost(weak, [](Host& host) {
        host.requestHiddenToggle();
        return AXError::success;
    }));
    Bar::setShortcut(toggleHide, "h", 8);
    Bar::setShortcut(bar.addItem({"Track"}, "Assign Track Color\u2026",
                                 onHost(weak, [](Host& host) { return host.requestColourWindow(); })),
                     "c", 10);
    // Pressed with no track selected it does nothing.
    Bar::setShortcut(
        bar.addItem({"Track"}, "Delete Track", onHost(weak, [](Host& host) { return host.deleteSelectedTracks(); })),
        "\x7f", 0, 23);

    Bar::setShortcut(bar.addItem({"Navigate", "Go To"}, "Position\u2026",
                                 onHost(weak, [](Host& host) { return host.requestGoToPosition(); })),
                     "/", 8);

    Bar::setShortcut(bar.addItem({"Window"}, "Minimize", onHost(weak, [](Host& host) {
                         Lock lock(host.mutex);
                         auto* main = host.mainWindow();
                         if (!main) return AXError::cannotComplete;
                         main->minimized = true;
                         host.refresh();
                         return AXError::success;
                     })),
                     "m");
    bar.addItem({"Window"}, "Zoom");
    bar.addSeparator({"Window"});
    bar.addItem({"Window"}, "Bring All to Front");
    bar.addSeparator({"Window"});

    bar.addItem({"Help"}, "Logic Pro Help");
    addInspectorMenus(*this);
    applyLanguage();
}

void Host::applyLanguage() {
    if (!menus) return;
    const std::string code = language;
    menus->setTranslator([code](const std::string& title) { return translatedTitle(title, code); });
}

std::string Host::shownUndoTitle(const std::string& title) const {
    // "Undo Close/Disclose Track Stack": the word is Logic's, the action stays as recorded.
    for (std::string_view word : {"Undo", "Redo"})
        if (title.starts_with(word)) return translatedTitle(word, language) + title.substr(word.size());
    return title;
}

Host::RowNodes Host::makeRow(const Track& track) {
    std::weak_ptr<Host> weak = weak_from_this();
    const int id = track.id;
    RowNodes nodes;
    nodes.row = make("AXLayoutItem");
    nodes.row->set("AXDescription", "").set("AXSelected", false);
    nodes.row->onSet("AXSelected", [weak, id](const AXValue& value) -> AXError {
        auto host = weak.lock();
        if (!host) return AXError::invalidUIElement;
        const bool* on = value.as<bool>();
        if (!on) return AXError::illegalArgument;
        Lock lock(host->mutex);
        if (auto* t = host->model.find(id)) t->selected = *on;
        host->followTrackSelection();
        host->refresh();
        return AXError::success;
    });
    nodes.row->onAction("AXScrollToVisible", onHost(weak, [id](Host& host) {
        double top;
        {
            Lock lock(host.mutex);
            const auto g = host.geometry();
            auto it = std::ranges::find(g.shown, id, &ShownRow::id);
            if (it == g.shown.end()) return AXError::cannotComplete;
            const double y = static_cast<double>(it - g.shown.begin()) * g.rowHeight;
            top = g.scrollTop;
            if (y < top) top = y;
            if (y + g.rowHeight > top + g.area.size.height) top = y + g.rowHeight - g.area.size.height;
        }
        host.scrollTo(top);
        return AXError::success;
    }));

    if (track.isStack) {
        nodes.triangle = nodes.row->addChild(make("AXDisclosureTriangle"));
        nodes.triangle->set("AXDescription", "Track Stack").set("AXValue", 0);
        nodes.triangle->onAction("AXPress", onHost(weak, [id](Host& host) {
            host.requestToggle(id, false);
            return AXError::success;
        }));
    }
    nodes.field = nodes.row->addChild(make("AXTextField"));
    // Focusing the name field opens Logic's name editor inside it.
    nodes.field->set("AXFocused", false);
    nodes.field->onSet("AXFocused", [weak, id](const AXValue& value) -> AXError {
        auto host = weak.lock();
        if (!host) return AXError::invalidUIElement;
        const bool* on = value.as<bool>();
        if (!on) return AXError::illegalArgument;
        Lock lock(host->mutex);
        if (!*on) {
            if (host->editor && host->editor->trackId == id) host->closeNameEditor();
            return AXError::success;
        }
        if (host->nameEditorSpec.focusError) return *host->nameEditorSpec.focusError;
        host->requestNameEditor(id);
        return AXError::success;
    });

    // Logic's header switches: each press flips the track's flag.
    auto control = [&](std::string role, std::string description, bool Track::*flag) {
        auto node = nodes.row->addChild(make(std::move(role)));
        node->set("AXDescription", std::move(description)).set("AXValue", 0);
        node->onAction("AXPress", onHost(weak, [id, flag](Host& host) {
            Lock lock(host.mutex);
            if (auto* t = host.model.find(id)) t->*flag = !(t->*flag);
            host.refresh();
            return AXError::success;
        }));
        return node;
    };
    nodes.mute = control("AXCheckBox", "Mute", &Track::muted);
    nodes.mute->onAction("AXPress", onHost(weak, [id](Host& host) { return host.pressMute(id); }));
    nodes.solo = control("AXCheckBox", "Solo", &Track::soloed);
    nodes.solo->onAction("AXPress", onHost(weak, [id](Host& host) {
        Lock lock(host.mutex);
        if (auto* t = host.model.find(id)) t->soloed = !t->soloed && !t->soloWillNotStay;
        host.refresh();
        return AXError::success;
    }));
    if (!track.isStack) nodes.record = control("AXCheckBox", "Record Enable", &Track::recordEnabled);
    nodes.focus = control("AXRadioButton", "Has Focus", &Track::hasFocus);
    return nodes;
}

void Host::updateRow(RowNodes& nodes, const Track& track, const ShownRow& shown, const ScreenRect& frame,
                     const Geometry&) {
    const std::string description =
        track.description.value_or(track.name.empty() ? fmt::format("Track {}", shown.number)
                                                      : fmt::format("Track {} \u201C{}\u201D", shown.number, track.name));
    nodes.row->set("AXDescription", description).set("AXSelected", track.selected).frame(frame);
    if (nodes.triangle) nodes.triangle->set("AXValue", track.open ? 1 : 0).frame(triangleRect(frame, shown.depth));
    nodes.field->set("AXDescription", track.name)
        .set("AXValue", track.name)
        .set("AXFocused", editor && editor->trackId == track.id)
        .frame(track.headerCovered ? frame : nameFieldRect(frame, shown.depth));
    if (editor && editor->trackId == track.id) editor->node->frame(nameFieldRect(frame, shown.depth));
    nodes.mute->set("AXValue", track.muted ? 1 : 0).frame(controlRect(frame, 0));
    nodes.solo->set("AXValue", track.soloed ? 1 : 0).frame(controlRect(frame, 1));
    if (nodes.record) nodes.record->set("AXValue", track.recordEnabled ? 1 : 0).frame(controlRect(frame, 2));
    nodes.focus->set("AXValue", track.hasFocus ? 1 : 0).frame(controlRect(frame, 3));
}

void Host::applyCost(const MemoryAXNode::Ptr& node) const {
    node->callCost(callCost);
    for (const auto& child : node->children()) applyCost(child);
}

// --- Following the model -------------------------------------------------------

void Host::refresh() {
    if (!installed) return;
    scrollTop = clampScroll(scrollTop);
    const auto g = geometry();
    const bool projectOpen = findWindow(1) != nullptr;

    app->set("AXFrontmost", frontmost);
    if (frontmost && !wasFrontmost) raiseWanted = true;  // coming forward brings the windows along
    wasFrontmost = frontmost;
    menuBar->frame({{0, 0}, {g.window.maxX(), 25}});

    SimulatedMenuBar::setTitle(undoItem, undoItemTitle());
    SimulatedMenuBar::setEnabled(undoItem, model.canUndo());
    SimulatedMenuBar::setTitle(redoItem, shownUndoTitle(model.redoTitle()));
    SimulatedMenuBar::setEnabled(redoItem, model.canRedo());
    // A sheet or a modal dialog holds the document commands back.
    const bool blocked = documentCommandsBlocked();
    SimulatedMenuBar::setEnabled(saveItem, projectOpen && !blocked);
    SimulatedMenuBar::setEnabled(saveAsItem, projectOpen && !blocked);
    SimulatedMenuBar::setEnabled(closeItem, projectOpen && !blocked);
    const auto file = projectFile();
    SimulatedMenuBar::setEnabled(revertItem, projectOpen && !blocked && edited && file && files.contains(*file));

    if (projectOpen) refreshTracks(g);
    if (bouncing) refreshBounceMenus(*this);
    if (mastering) refreshMasterBounce(*this);
    if (stemExporting) refreshStemExport(*this);
    if (editor && (!editor->node->isValid() || !rows.contains(editor->trackId))) {
        // Its row went (scrolled away, or the list was rebuilt): so did the editor.
        editor->node->destroy();
        editor.reset();
    }
    // The focus goes with the element that held it.
    if (auto held = focusNode.lock(); held && !held->isValid()) setFocus(nullptr);
    if (focusNode.expired() && app->get("AXFocusedUIElement")) setFocus(nullptr);
    refreshGoToPosition();

    refreshWindows();
    syncWorkspace();
    syncWindowServer();
    applyCost(app);
}

void Host::refreshTracks(const Geometry& g) {
    window->frame(g.window);
    controlBar->frame(g.controlBar);
    mixerButton->set("AXValue", mixerSpec.shown ? 1 : 0)
        .frame({{g.controlBar.minX() + 20, g.controlBar.minY() + 16}, {22, 20}});
    keyDisplay->set("AXValue", keySpec.value)
        .frame({{g.controlBar.minX() + g.controlBar.size.width / 2 + 60, g.controlBar.minY() + 14}, {90, 24}});
    toolbar->frame(g.toolbar);
    hideButton->set("AXValue", model.hiddenShown ? 1 : 0).frame(g.hideButton);
    area->frame(g.area);
    header->frame(g.content());
    scrollBar->set("AXValue", g.maxScroll > 0 ? g.scrollTop / g.maxScroll : 0.0)
        .frame({{g.area.maxX() - 12, g.area.minY()}, {12, g.area.size.height}});

    // Rows that are no longer held go (their elements become invalid); the
    // rest keep their elements and take their new places.
    std::map<int, RowNodes> held;
    for (std::size_t i = g.firstHeld; i < g.endHeld; ++i) {
        const int id = g.shown[i].id;
        auto it = rows.find(id);
        if (it != rows.end()) {
            held.emplace(id, it->second);
            rows.erase(it);
        }
    }
    for (auto& [id, nodes] : rows) nodes.row->destroy();
    rows.clear();

    std::vector<AXElement> selected;
    std::size_t position = 0;
    for (std::size_t i = g.firstHeld; i < g.endHeld; ++i) {
        const auto& shown = g.shown[i];
        const auto* track = model.find(shown.id);
        auto it = held.find(shown.id);
        if (it == held.end()) it = held.emplace(shown.id, makeRow(*track)).first;
        updateRow(it->second, *track, shown, g.row(i), g);
        header->insertChild(position++, it->second.row);
        if (track->selected) selected.push_back(it->second.row->element());
    }
    rows = std::move(held);
    header->set("AXSelectedChildren", std::move(selected));
    refreshLanes(g);
    refreshMixer(g);
    refreshInspector(g);
    simlogic::refreshInspector(*this, g);
}

}  // namespace tavrel::platform::simlogic
