// The project as a file: what each saved file holds, closing the project
// (asking about unsaved changes), opening a saved file again and reverting.

#include "Platform/SimulatedLogic/LogicHost.h"

namespace tavrel::platform::simlogic {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A path or a file URL, as one key: no scheme, no escapes, no trailing slash.
std::string normalisedPath(std::string_view text) {
    std::string path;
    if (text.starts_with("file://")) {
        text.remove_prefix(7);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size()) {
                const int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
                if (high >= 0 && low >= 0) {
                    path += static_cast<char>(high * 16 + low);
                    i += 2;
                    continue;
                }
            }
            path += text[i];
        }
    } else {
        path = std::string(text);
    }
    while (path.size() > 1 && path.ends_with('/')) path.pop_back();
    return path;
}

}  // namespace

std::optional<std::string> Host::projectFile() {
    Lock lock(mutex);
    const auto* project = findWindow(1);
    if (!project || !project->documentText) return std::nullopt;
    return normalisedPath(*project->documentText);
}

void Host::keepSaved() {
    Lock lock(mutex);
    const auto file = projectFile();
    if (!file) return;
    SavedProject saved{model, projectName};
    saved.model.forgetHistory();
    files.insert_or_assign(*file, std::move(saved));
}

AXError Host::requestClose() {
    Lock lock(mutex);
    if (!findWindow(1)) return AXError::cannotComplete;
    if (!edited) {
        closeProject();
        return AXError::success;
    }
    if (closeAlert && findDialog(closeAlert)) return AXError::success;  // asking already
    requestCloseQuestion();
    return AXError::success;
}

void Host::closeProject() {
    Lock lock(mutex);
    if (findWindow(1)) closeWindow(1);
}

bool Host::openProject(const std::string& text) {
    Lock lock(mutex);
    if (!installed || gone) return false;
    const auto path = normalisedPath(text);
    if (!files.contains(path)) return false;
    // Opening a file brings Logic forward.
    requestActivation();
    if (findWindow(1)) {
        if (projectFile() != path) return false;  // one project at a time
        toFront(1);
        return true;
    }
    const auto delay = projectTiming.openDelay;
    if (!delay) return true;  // it never finishes opening
    if (delay->count() <= 0) {
        loadProject(path);
        return true;
    }
    std::weak_ptr<Host> weak = weak_from_this();
    after(*delay, [weak, path] {
        auto host = weak.lock();
        if (!host) return;
        Lock relock(host->mutex);
        if (!host->findWindow(1)) host->loadProject(path);
    });
    return true;
}

void Host::loadProject(const std::string& path) {
    Lock lock(mutex);
    auto it = files.find(path);
    if (it == files.end()) return;
    closeNameEditor();
    const int toggles = model.toggles, undos = model.undos;
    model = it->second.model;
    model.forgetHistory();
    model.toggles = toggles;
    model.undos = undos;
    projectName = it->second.name;
    edited = false;
    scrollTop = 0;

    if (!findWindow(1)) {
        window = MemoryAXNode::make("AXWindow");
        WindowRecord project;
        project.id = 1;
        project.node = window;
        windowStack.insert(windowStack.begin(), std::move(project));
        if (installed) buildProjectWindow();
    } else if (installed) {
        // The rows are made afresh for the session read from the file.
        buildTracksArea();
    }
    auto& project = projectRecord();
    project.title = projectName + " - Tracks";
    project.documentText = "file://" + path + "/";
    refresh();
}

AXError Host::revertToSaved() {
    Lock lock(mutex);
    const auto file = projectFile();
    if (!file || !files.contains(*file)) return AXError::cannotComplete;
    loadProject(*file);
    return AXError::success;
}

}  // namespace tavrel::platform::simlogic
