// Logic's top-level windows: document windows with their state, dialog
// windows, which of them is main and focused, and the Window menu that
// lists the document windows.

#include "Platform/SimulatedLogic/LogicHost.h"

#include <algorithm>

namespace tavrel::platform::simlogic {

WindowRecord& Host::projectRecord() {
    if (auto* record = findWindow(1)) return *record;
    // Closed: a stand-in that nothing lists.
    static thread_local WindowRecord closed;
    closed = WindowRecord{};
    return closed;
}

WindowRecord* Host::findWindow(int id) {
    auto it = std::ranges::find(windowStack, id, &WindowRecord::id);
    return it == windowStack.end() ? nullptr : &*it;
}

WindowRecord* Host::findWindow(const MemoryAXNode::Ptr& node) {
    auto it = std::ranges::find(windowStack, node, &WindowRecord::node);
    return it == windowStack.end() ? nullptr : &*it;
}

WindowRecord* Host::mainWindow() {
    for (auto& record : windowStack)
        if (record.document && !record.minimized && !record.away) return &record;
    return nullptr;
}

void Host::wireDocumentNode(const MemoryAXNode::Ptr& node, int id) {
    std::weak_ptr<Host> weak = weak_from_this();
    node->set("AXSubrole", "AXStandardWindow").set("AXMain", false).set("AXFocused", false);
    node->set("AXMinimized", false).set("AXEdited", false);
    node->onSet("AXMinimized", [weak, id](const AXValue& value) -> AXError {
        auto host = weak.lock();
        if (!host) return AXError::invalidUIElement;
        const bool* on = value.as<bool>();
        if (!on) return AXError::illegalArgument;
        Lock lock(host->mutex);
        if (auto* record = host->findWindow(id)) record->minimized = *on;
        host->refresh();
        return AXError::success;
    });
    node->onSet("AXMain", [weak, id](const AXValue& value) -> AXError {
        auto host = weak.lock();
        if (!host) return AXError::invalidUIElement;
        const bool* on = value.as<bool>();
        if (!on) return AXError::illegalArgument;
        Lock lock(host->mutex);
        if (*on) host->toFront(id);
        return AXError::success;
    });
    node->onAction("AXRaise", [weak, id]() -> AXError {
        auto host = weak.lock();
        if (!host) return AXError::invalidUIElement;
        Lock lock(host->mutex);
        host->toFront(id);
        return AXError::success;
    });
}

int Host::addDocumentWindow(std::string title, std::optional<std::string> documentText) {
    const int id = nextId++;
    WindowRecord record;
    record.id = id;
    record.node = MemoryAXNode::make("AXWindow");
    wireDocumentNode(record.node, id);
    record.title = std::move(title);
    record.documentText = std::move(documentText);
    windowStack.insert(windowStack.begin(), std::move(record));
    refresh();
    return id;
}

void Host::toFront(int id) {
    auto it = std::ranges::find(windowStack, id, &WindowRecord::id);
    if (it == windowStack.end()) return;
    it->minimized = false;
    it->away = false;
    std::rotate(windowStack.begin(), it, it + 1);
    raiseWanted = true;
    refresh();
}

void Host::closeWindow(int id) {
    auto it = std::ranges::find(windowStack, id, &WindowRecord::id);
    if (it == windowStack.end()) return;
    // Sheets on the window go with it.
    std::vector<int> sheets;
    for (const auto& [dialogId, dialog] : dialogs)
        if (dialog.isSheet && dialog.node->parent() == it->node) sheets.push_back(dialogId);
    for (int sheet : sheets) closeDialog(sheet);
    it = std::ranges::find(windowStack, id, &WindowRecord::id);
    auto record = std::move(*it);
    windowStack.erase(it);
    record.node->post("AXUIElementDestroyed");
    if (record.menuEntry) record.menuEntry->destroy();
    record.node->destroy();
    if (id == 1 && windowID != 0) {
        windows.removeWindow(windowID);
        windowID = 0;
    }
    if (id == 1) {
        // The project goes with its window, and so do the windows and menus
        // that work on it; Logic keeps running without one.
        for (int dialog : {colourDialog, gotoDialog})
            if (dialog) closeDialog(dialog);
        while (!openMenus.empty()) closeOpenMenu(openMenus.front().owner);
        lanes.clear();
        areaButtons.clear();
        stripNodes.clear();
        mixerArea = nullptr;
        const int toggles = model.toggles, undos = model.undos;
        model = LogicModel{};
        model.toggles = toggles;
        model.undos = undos;
        rows.clear();
        edited = false;
        scrollTop = 0;
        closeAlert = 0;
    }
    refresh();
}

void Host::refreshWindows() {
    // Listed windows, front to back; the front one of them is focused unless
    // it merely floats.
    std::vector<AXElement> listed;
    MemoryAXNode::Ptr focused;
    for (const auto& record : windowStack) {
        if (record.away) continue;
        listed.push_back(record.node->element());
        const bool floats = !record.document && record.node->getAs<std::string>("AXSubrole") == "AXFloatingWindow";
        if (!focused && !record.minimized && !floats) focused = record.node;
    }
    auto* main = mainWindow();

    // Children back to front, so that the front window is drawn (and hit) last.
    std::size_t position = 1;  // after the menu bar
    for (auto it = windowStack.rbegin(); it != windowStack.rend(); ++it) {
        if (it->away)
            it->node->removeFromParent();
        else
            app->insertChild(position++, it->node);
    }
    app->set("AXWindows", std::move(listed));
    if (main)
        app->set("AXMainWindow", main->node->element());
    else
        app->remove("AXMainWindow");
    if (focused)
        app->set("AXFocusedWindow", focused->element());
    else
        app->remove("AXFocusedWindow");

    const auto projectFrame = geometry().window;
    double extraOffset = 0;
    for (auto& record : windowStack) {
        if (!record.document) continue;
        const bool isProject = record.id == 1;
        const bool recordEdited = isProject ? edited : record.edited;
        auto& node = *record.node;
        node.set("AXTitle", record.title)
            .set("AXEdited", recordEdited)
            .set("AXMain", &record == main)
            .set("AXFocused", record.node == focused)
            .set("AXMinimized", record.minimized);
        if (record.documentText)
            node.set("AXDocument", *record.documentText);
        else
            node.remove("AXDocument");
        if (!isProject) {
            extraOffset += 30;
            node.frame({{projectFrame.minX() + extraOffset, projectFrame.minY() + extraOffset}, {900, 600}});
        }

        if (!record.closeButton) {
            record.closeButton = MemoryAXNode::make("AXButton");
            record.closeButton->set("AXSubrole", "AXCloseButton");
            const int id = record.id;
            std::weak_ptr<Host> weak = weak_from_this();
            record.closeButton->onAction("AXPress", [weak, id]() -> AXError {
                auto host = weak.lock();
                if (!host) return AXError::invalidUIElement;
                Lock lock(host->mutex);
                // The project window's button closes the project, asking first.
                if (id == 1) return host->requestClose();
                host->closeWindow(id);
                return AXError::success;
            });
        }
        const auto frame = node.getAs<AXPoint>("AXPosition").value_or(AXPoint{});
        record.closeButton->set("AXEdited", recordEdited).frame({{frame.x + 8, frame.y + 4}, {14, 14}});
        if (record.hasCloseButton) {
            if (record.closeButton->parent() != record.node) record.node->insertChild(0, record.closeButton);
            node.set("AXCloseButton", record.closeButton->element());
        } else {
            record.closeButton->removeFromParent();
            node.remove("AXCloseButton");
        }

        // The Window menu lists it by title, ticking the main window.
        if (menus) {
            if (!record.menuEntry) {
                const int id = record.id;
                std::weak_ptr<Host> weak = weak_from_this();
                record.menuEntry = menus->appendItem({"Window"}, record.title, [weak, id]() -> AXError {
                    auto host = weak.lock();
                    if (!host) return AXError::invalidUIElement;
                    Lock lock(host->mutex);
                    host->toFront(id);
                    return AXError::success;
                });
            }
            SimulatedMenuBar::setTitle(record.menuEntry, record.title);
            SimulatedMenuBar::setMarked(record.menuEntry, &record == main);
        }
    }
}

void Host::syncWindowServer() {
    auto frameOf = [](const MemoryAXNode::Ptr& node) {
        return ScreenRect{node->getAs<AXPoint>("AXPosition").value_or(AXPoint{}),
                          node->getAs<AXSize>("AXSize").value_or(AXSize{})};
    };
    auto floats = [](const WindowRecord& record) {
        return !record.document && record.node->getAs<std::string>("AXSubrole") == "AXFloatingWindow";
    };
    auto infoOf = [&](const WindowRecord& record) {
        WindowInfo info;
        info.ownerPid = pid;
        info.ownerName = "Logic Pro";
        info.title = record.document ? record.title : record.node->getAs<std::string>("AXTitle").value_or("");
        info.bounds = record.id == 1 ? geometry().window : frameOf(record.node);
        info.alpha = 1;
        info.layer = floats(record) ? 3 : 0;
        info.onScreen = !record.minimized && !record.away;
        return info;
    };
    std::weak_ptr<Host> weak = weak_from_this();
    auto place = [&](WindowInfo info, int recordId) {
        const uint32_t id = windows.addWindow(std::move(info));
        windows.setRenderer(id, [weak, recordId](WindowImage& image) {
            if (auto host = weak.lock()) host->renderWindow(recordId, image);
        });
        return id;
    };

    for (auto it = serverIds.begin(); it != serverIds.end();) {
        if (findWindow(it->first)) {
            ++it;
            continue;
        }
        windows.removeWindow(it->second);
        it = serverIds.erase(it);
    }
    // Back to front, so that a window new to the list ends in front.
    for (auto it = windowStack.rbegin(); it != windowStack.rend(); ++it) {
        const bool isProject = it->id == 1;
        uint32_t known = isProject ? windowID : (serverIds.contains(it->id) ? serverIds.at(it->id) : 0);
        auto info = infoOf(*it);
        if (known != 0) {
            info.windowID = known;
            windows.updateWindow(info);
            continue;
        }
        known = place(std::move(info), it->id);
        if (isProject)
            windowID = known;
        else
            serverIds[it->id] = known;
        if (frontmost) raiseWanted = true;
    }

    if (raiseWanted && raisesOverOthers) {
        // Logic's windows in front of everyone's, floating ones on top.
        for (const bool floating : {false, true})
            for (auto it = windowStack.rbegin(); it != windowStack.rend(); ++it) {
                if (floats(*it) != floating) continue;
                const bool isProject = it->id == 1;
                const uint32_t known = isProject ? windowID : serverIds[it->id];
                auto info = infoOf(*it);
                info.windowID = known;
                windows.removeWindow(known);
                place(std::move(info), it->id);
            }
    }
    raiseWanted = false;
}

}  // namespace tavrel::platform::simlogic
