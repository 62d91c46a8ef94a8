#include "Platform/SimulatedProTools/Windows/SimulatedProToolsWindows.h"

#include "Platform/SimulatedLogic/SimulatedMenuBar.h"
#include "Platform/SimulatedProTools/SimulatedProTools.h"
#include "Platform/Workspace/MemoryWorkspace.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>

namespace tavrel::platform {

namespace {

using Lock = std::unique_lock<std::mutex>;

ManualClock& manualClock() {
    auto* manual = dynamic_cast<ManualClock*>(&clock());
    if (!manual)
        throw std::logic_error(
            "SimulatedProToolsWindows: changes that take time run on a ManualClock; install a ScopedManualClock "
            "first");
    return *manual;
}

// "TF_Mono" → "Mono"; Pro Tools shows the channel format without its prefix.
std::string formatWord(const std::string& trackFormat) {
    if (trackFormat.starts_with("TF_")) return trackFormat.substr(3);
    return trackFormat.empty() ? std::string("Stereo") : trackFormat;
}

MemoryAXNode::Ptr make(std::string role) { return MemoryAXNode::make(std::move(role)); }

MemoryAXNode::Ptr makeWindow(const std::string& subrole) {
    auto window = make("AXWindow");
    window->set("AXSubrole", subrole).set("AXTitle", "").set("AXMain", false).set("AXMinimized", false);
    return window;
}

}  // namespace

struct SimulatedProToolsWindows::Impl : std::enable_shared_from_this<Impl> {
    Impl(SimulatedProTools& pt, MemoryAXSystem& ax, int32_t pid) : pt(pt), ax(ax), pid(pid) {}

    SimulatedProTools& pt;
    MemoryAXSystem& ax;
    const int32_t pid;

    mutable std::mutex mutex;
    bool gone = false;

    MemoryAXNode::Ptr app;
    MemoryAXNode::Ptr menuBar;
    std::unique_ptr<SimulatedMenuBar> menus;
    MemoryAXNode::Ptr bounceItem;
    MemoryAXNode::Ptr mainWindow, dashboard, editWindow, mixWindow, mixArea;

    // What the windows show of the session.
    bool sessionOpen = false;
    std::string sessionName;
    std::string release;
    std::string mainOutput;
    std::vector<SimulatedProTools::Track> tracks;

    std::optional<std::string> edition = std::string("Studio");
    std::optional<std::string> version;
    std::optional<std::string> titleOverride;
    bool mainShown = true, dashboardShown = false, mixShown = true;
    std::map<std::string, Route> routes;

    BounceMixDialog bounceSpec;
    int bouncePresses = 0;
    std::vector<MemoryAXNode::Ptr> dialogs;  // newest first
    std::vector<std::string> answered;

    // The Mix window on screen and its strips taking drags.
    MixScreen screen;
    double mixLeft = 0;
    MemoryWindowServer* server = nullptr;
    RecordingEventPoster* poster = nullptr;
    uint32_t mixServerId = 0;
    std::optional<std::string> dragged;  // the strip the button went down on
    bool dragStepped = false;
    int stripMoves = 0;
    std::vector<std::pair<std::string, MemoryAXNode::Ptr>> nameButtons;  // strip order

    MemoryWorkspace* workspace = nullptr;
    Seconds hideDelay{0}, unhideDelay{0};
    bool reportsHidden = false;
    bool windowsShown = true;
    int hides = 0, unhides = 0;
    uint64_t visibilityTurn = 0;  // a later hide or unhide voids the pending change

    // Runs `change` with the lock held: now (the caller holds it) or once
    // the clock reaches the delay, unless the windows are gone by then.
    void after(Seconds delay, std::function<void(Impl&)> change) {
        if (delay.count() <= 0) {
            change(*this);
            return;
        }
        std::weak_ptr<Impl> weak = weak_from_this();
        manualClock().schedule(delay, [weak, change = std::move(change)] {
            auto self = weak.lock();
            if (!self) return;
            Lock lock(self->mutex);
            if (!self->gone) change(*self);
        });
    }

    std::string madeMainTitle() const {
        if (titleOverride) return *titleOverride;
        std::string title = "Pro Tools ";
        if (edition && !edition->empty()) title += *edition + " ";
        return title + version.value_or(release);
    }

    void readSession() {
        const auto state = pt.state();
        sessionOpen = state.open;
        sessionName = state.name;
        release = state.release;
        mainOutput = state.mainOutput.name.empty() ? std::string("Out 1-2") : state.mainOutput.name;
        tracks = state.tracks;
    }

    void build() {
        app = ax.addApplication(pid);
        app->set("AXTitle", "Pro Tools");
        menuBar = make("AXMenuBar");
        menus = std::make_unique<SimulatedMenuBar>(menuBar);
        buildMenus();
        app->addChild(menuBar);
        app->set("AXMenuBar", menuBar->element());

        mainWindow = makeWindow("AXStandardWindow");
        dashboard = makeWindow("AXDialog");
        dashboard->set("AXTitle", "Dashboard");
        for (const char* title : {"Create", "Open Recent", "Open from Disk"}) {
            auto button = dashboard->addChild(make("AXButton"));
            button->set("AXTitle", title).onAction("AXPress");
        }
        editWindow = makeWindow("AXStandardWindow");
        auto tracksArea = editWindow->addChild(make("AXScrollArea"));
        tracksArea->set("AXDescription", "Tracks");
        mixWindow = makeWindow("AXStandardWindow");
        mixArea = mixWindow->addChild(make("AXScrollArea"));
        mixArea->set("AXDescription", "Mix");
    }

    void buildMenus() {
        auto& bar = *menus;
        bar.addItem({"Pro Tools"}, "About Pro Tools");
        bar.addItem({"Pro Tools"}, "Quit Pro Tools");
        for (const char* title : {"Create New…", "Open Session…", "Close Session", "Save"})
            bar.addItem({"File"}, title);
        bar.addSeparator({"File"});
        std::weak_ptr<Impl> weak = weak_from_this();
        bounceItem = bar.addItem({"File"}, "Bounce Mix\u2026", [weak]() -> AXError {
            auto self = weak.lock();
            if (!self) return AXError::invalidUIElement;
            Lock lock(self->mutex);
            self->pressBounceMix();
            return AXError::success;
        });
        bar.addItem({"File"}, "Track Bounce\u2026");
        for (const char* title : {"Undo", "Redo", "Select All"}) bar.addItem({"Edit"}, title);
        bar.addItem({"Track"}, "New…");
        bar.addItem({"Window"}, "Mix", [weak]() -> AXError {
            auto self = weak.lock();
            if (!self) return AXError::invalidUIElement;
            Lock lock(self->mutex);
            self->mixShown = true;
            self->refresh();
            return AXError::success;
        });
        bar.addItem({"Window"}, "Edit");
    }

    // Strip i's frame as the window shows it now.
    ScreenRect stripRect(std::size_t i) const {
        return {{screen.frame.minX() + static_cast<double>(i) * screen.stripWidth - mixLeft, screen.frame.minY() + 30},
                {screen.stripWidth, screen.frame.size.height - 40}};
    }
    static ScreenRect nameRect(const ScreenRect& strip) {
        return {{strip.minX() + 5, strip.maxY() - 26}, {strip.size.width - 10, 20}};
    }
    bool stripShows(std::size_t i) const {
        const auto r = stripRect(i);
        return r.minX() >= screen.frame.minX() && r.maxX() <= screen.frame.maxX();
    }
    double maxLeft() const {
        return std::max(0.0, static_cast<double>(nameButtons.size()) * screen.stripWidth - screen.frame.size.width);
    }
    std::optional<std::size_t> stripAt(ScreenPoint p) const {
        if (!sessionOpen || !mixShown || !windowsShown || !screen.frame.contains(p)) return std::nullopt;
        for (std::size_t i = 0; i < nameButtons.size(); ++i)
            if (stripShows(i) && stripRect(i).contains(p)) return i;
        return std::nullopt;
    }

    void handleEvent(const InputEvent& event) {
        if (event.targetPid && *event.targetPid != pid) return;
        switch (event.type) {
            case InputEventType::leftMouseDown: {
                dragged.reset();
                dragStepped = false;
                const auto i = stripAt(event.location);
                if (i && nameRect(stripRect(*i)).contains(event.location)) dragged = nameButtons[*i].first;
                break;
            }
            case InputEventType::leftMouseDragged:
                if (dragged) dragStepped = true;
                break;
            case InputEventType::leftMouseUp: {
                const auto name = std::exchange(dragged, std::nullopt);
                if (!name || !std::exchange(dragStepped, false)) break;
                const auto i = stripAt(event.location);
                if (!i) break;
                const auto r = stripRect(*i);
                const double zone = screen.stripWidth / 4;
                const bool left = event.location.x < r.minX() + zone;
                const bool right = event.location.x >= r.maxX() - zone;
                if (!left && !right) break;
                const std::size_t at = left ? *i : *i + 1;
                std::optional<std::string> before;
                if (at < nameButtons.size()) before = nameButtons[at].first;
                int scroll = 0;
                if (left && (*i == 0 || !stripShows(*i - 1))) scroll = -1;
                if (right && (*i + 1 >= nameButtons.size() || !stripShows(*i + 1))) scroll = 1;
                if (!screen.dropDelay) break;  // stuck: the drop is taken, nothing moves
                after(*screen.dropDelay, [name = *name, before, scroll](Impl& self) {
                    if (name != before && self.pt.moveTrack(name, before)) ++self.stripMoves;
                    if (scroll != 0)
                        self.mixLeft = std::clamp(self.mixLeft + scroll * self.screen.frame.size.width / 2, 0.0,
                                                  std::max(0.0, static_cast<double>(self.nameButtons.size()) *
                                                                        self.screen.stripWidth -
                                                                    self.screen.frame.size.width));
                    self.readSession();
                    self.refresh();
                });
                break;
            }
            default: break;
        }
    }

    void pressBounceMix() {
        ++bouncePresses;
        if (!bounceSpec.opens) return;
        after(bounceSpec.openDelay, [](Impl& self) {
            if (self.sessionOpen) self.openBounceDialog();
        });
    }

    MemoryAXNode::Ptr labelledRow(const MemoryAXNode::Ptr& parent, const std::string& label) {
        auto row = parent->addChild(make("AXGroup"));
        auto text = row->addChild(make("AXStaticText"));
        text->set("AXValue", label);
        return row;
    }

    MemoryAXNode::Ptr popUp(const MemoryAXNode::Ptr& row, const std::string& value) {
        auto button = row->addChild(make("AXPopUpButton"));
        button->set("AXValue", value).set("AXEnabled", true).onAction("AXPress");
        return button;
    }

    void openBounceDialog() {
        auto dialog = makeWindow("AXDialog");
        dialog->set("AXTitle", bounceSpec.title).set("AXModal", true);
        auto settings = dialog->addChild(make("AXGroup"));
        settings->set("AXDescription", "Settings");
        auto nameRow = labelledRow(settings, "File Name:");
        auto field = nameRow->addChild(make("AXTextField"));
        field->set("AXValue", sessionName).settable("AXValue");
        popUp(labelledRow(settings, "File Type:"), "WAV");
        popUp(labelledRow(settings, "Format:"), "Interleaved");
        popUp(labelledRow(settings, "Bit Depth:"), "24 Bit");
        popUp(labelledRow(settings, "Sample Rate:"), "48 kHz");
        if (bounceSpec.hasSourcePopUp) {
            auto source = dialog->addChild(make("AXGroup"));
            source->set("AXDescription", "Mix Source");
            popUp(labelledRow(source, "Mix Source:"), bounceSpec.source.value_or(mainOutput + " (Stereo)"));
        }
        addButtons(dialog, {"Cancel", "Bounce"});
        putUp(dialog);
    }

    void addButtons(const MemoryAXNode::Ptr& dialog, const std::vector<std::string>& titles) {
        std::weak_ptr<Impl> weak = weak_from_this();
        std::weak_ptr<MemoryAXNode> weakDialog = dialog;
        for (const auto& title : titles) {
            auto button = dialog->addChild(make("AXButton"));
            button->set("AXTitle", title).set("AXEnabled", true);
            button->onAction("AXPress", [weak, weakDialog, title]() -> AXError {
                auto self = weak.lock();
                auto node = weakDialog.lock();
                if (!self || !node) return AXError::invalidUIElement;
                Lock lock(self->mutex);
                self->answered.push_back(title);
                self->close(node);
                return AXError::success;
            });
            if (title == "Cancel") dialog->set("AXCancelButton", button->element());
        }
        dialog->onAction("AXCancel", [weak, weakDialog]() -> AXError {
            auto self = weak.lock();
            auto node = weakDialog.lock();
            if (!self || !node) return AXError::invalidUIElement;
            Lock lock(self->mutex);
            self->close(node);
            return AXError::success;
        });
    }

    void putUp(const MemoryAXNode::Ptr& dialog) {
        dialogs.insert(dialogs.begin(), dialog);
        refreshWindows();
    }

    void close(const MemoryAXNode::Ptr& dialog) {
        auto it = std::find(dialogs.begin(), dialogs.end(), dialog);
        if (it == dialogs.end()) return;
        dialogs.erase(it);
        dialog->post("AXUIElementDestroyed");
        dialog->destroy();
        refreshWindows();
    }

    std::string routeText(const SimulatedProTools::Track& track) const {
        Route shown{.path = mainOutput};
        if (auto it = routes.find(track.name); it != routes.end()) shown = it->second;
        if (shown.shownAs) return *shown.shownAs;
        std::string text = shown.path + " (" + shown.format.value_or(formatWord(track.format)) + ")";
        if (shown.reaches) text += " -> " + *shown.reaches;
        return text;
    }

    void buildStrips() {
        for (const auto& child : mixArea->children()) child->destroy();
        nameButtons.clear();
        mixWindow->frame(screen.frame);
        mixArea->frame(screen.frame);
        for (const auto& track : tracks) {
            if (track.type.find("BasicFolder") != std::string::npos) continue;
            auto strip = mixArea->addChild(make("AXGroup"));
            const auto frame = stripRect(nameButtons.size());
            strip->set("AXDescription", track.name).frame(frame);
            auto nameButton = strip->addChild(make("AXPopUpButton"));
            nameButton->set("AXDescription", "Track name").set("AXValue", track.name).frame(nameRect(frame));
            // Scrolls the strips until this one shows in the middle.
            std::weak_ptr<Impl> weak = weak_from_this();
            nameButton->onAction("AXScrollToVisible", [weak, index = nameButtons.size()]() -> AXError {
                auto self = weak.lock();
                if (!self) return AXError::invalidUIElement;
                Lock lock(self->mutex);
                const double middle = (static_cast<double>(index) + 0.5) * self->screen.stripWidth;
                const double left = middle - self->screen.frame.size.width / 2;
                // Whole strips from the left, so none shows cut at the edge.
                self->mixLeft = std::clamp(std::round(left / self->screen.stripWidth) * self->screen.stripWidth, 0.0,
                                           self->maxLeft());
                self->refresh();
                return AXError::success;
            });
            nameButtons.emplace_back(track.name, nameButton);
            strip->addChild(make("AXStaticText"))->set("AXValue", track.name);
            auto io = strip->addChild(make("AXGroup"));
            io->set("AXDescription", "I/O");
            auto input = io->addChild(make("AXPopUpButton"));
            input->set("AXDescription", "Audio Input Path selector")
                .set("AXTitle", "No Input (" + formatWord(track.format) + ")")
                .onAction("AXPress");
            auto output = io->addChild(make("AXPopUpButton"));
            output->set("AXDescription", "Audio Output Path selector").set("AXTitle", routeText(track)).onAction(
                "AXPress");
            for (const char* title : {"S", "M"}) strip->addChild(make("AXButton"))->set("AXTitle", title);
        }
    }

    // Everything that follows from the session and the settings.
    void refresh() {
        mainWindow->set("AXTitle", madeMainTitle());
        editWindow->set("AXTitle", "Edit: " + sessionName);
        mixWindow->set("AXTitle", "Mix: " + sessionName);
        buildStrips();
        SimulatedMenuBar::setEnabled(bounceItem, sessionOpen);
        refreshWindows();
    }

    std::vector<MemoryAXNode::Ptr> listedWindows() const {
        std::vector<MemoryAXNode::Ptr> listed;
        if (!windowsShown) return listed;
        listed = dialogs;
        if (sessionOpen && mixShown) listed.push_back(mixWindow);
        if (sessionOpen) listed.push_back(editWindow);
        if (dashboardShown) listed.push_back(dashboard);
        if (mainShown) listed.push_back(mainWindow);
        return listed;
    }

    void refreshWindows() {
        const auto listed = listedWindows();
        for (const auto& window : {mainWindow, dashboard, editWindow, mixWindow})
            if (std::find(listed.begin(), listed.end(), window) == listed.end()) window->removeFromParent();
        for (const auto& dialog : dialogs)
            if (std::find(listed.begin(), listed.end(), dialog) == listed.end()) dialog->removeFromParent();
        // Children back to front after the menu bar, so the front one is last.
        std::size_t position = 1;
        for (auto it = listed.rbegin(); it != listed.rend(); ++it) app->insertChild(position++, *it);

        std::vector<AXElement> elements;
        MemoryAXNode::Ptr main;
        for (const auto& window : listed) {
            elements.push_back(window->element());
            const bool standard = window->getAs<std::string>("AXSubrole") == "AXStandardWindow";
            if (!main && standard) main = window;
        }
        for (const auto& window : listed) window->set("AXMain", window == main);
        app->set("AXWindows", std::move(elements));
        syncServer(std::find(listed.begin(), listed.end(), mixWindow) != listed.end());
        if (main)
            app->set("AXMainWindow", main->element());
        else
            app->remove("AXMainWindow");
        if (!listed.empty())
            app->set("AXFocusedWindow", listed.front()->element());
        else
            app->remove("AXFocusedWindow");
    }

    // The Mix window in the window list while it shows.
    void syncServer(bool shown) {
        if (!server) return;
        if (!shown) {
            if (mixServerId) server->removeWindow(std::exchange(mixServerId, 0));
            return;
        }
        WindowInfo info{.windowID = mixServerId, .ownerPid = pid, .ownerName = "Pro Tools",
                        .title = "Mix: " + sessionName, .bounds = screen.frame};
        if (mixServerId)
            server->updateWindow(info);
        else
            mixServerId = server->addWindow(info);
    }

    void mirrorHidden() {
        if (!workspace) return;
        auto running = workspace->application(pid);
        if (!running || running->hidden == reportsHidden) return;
        running->hidden = reportsHidden;
        workspace->add(*running);
    }

    // hide() and unhide() with the lock held.
    void hide() {
        ++hides;
        windowsShown = false;
        refreshWindows();
        const uint64_t turn = ++visibilityTurn;
        after(hideDelay, [turn](Impl& self) {
            if (self.visibilityTurn != turn) return;
            self.reportsHidden = true;
            self.mirrorHidden();
        });
    }

    void unhide() {
        ++unhides;
        reportsHidden = false;
        mirrorHidden();
        const uint64_t turn = ++visibilityTurn;
        after(unhideDelay, [turn](Impl& self) {
            if (self.visibilityTurn != turn) return;
            self.windowsShown = true;
            self.refreshWindows();
        });
    }

    // The workspace's hide and show requests for this pid come here; a
    // handler that outlives the windows declines them.
    void attach(MemoryWorkspace* replacement) {
        if (workspace && workspace != replacement) workspace->setHideHandler(pid, nullptr);
        workspace = replacement;
        if (!workspace) return;
        std::weak_ptr<Impl> weak = weak_from_this();
        workspace->setHideHandler(pid, [weak](bool hidden) {
            auto self = weak.lock();
            if (!self) return false;
            Lock lock(self->mutex);
            if (self->gone) return false;
            if (hidden)
                self->hide();
            else
                self->unhide();
            return true;
        });
        mirrorHidden();
    }
};

SimulatedProToolsWindows::SimulatedProToolsWindows(SimulatedProTools& pt, MemoryAXSystem& ax, int32_t pid)
    : impl_(std::make_shared<Impl>(pt, ax, pid)) {
    Lock lock(impl_->mutex);
    impl_->readSession();
    impl_->build();
    impl_->refresh();
}

SimulatedProToolsWindows::~SimulatedProToolsWindows() {
    Lock lock(impl_->mutex);
    impl_->gone = true;
    impl_->attach(nullptr);
    impl_->syncServer(false);
    if (impl_->poster) impl_->poster->setHandler({});
    impl_->ax.removeApplication(impl_->pid);
}

SimulatedProToolsWindows& SimulatedProToolsWindows::setMixScreen(MixScreen screen) {
    Lock lock(impl_->mutex);
    impl_->screen = screen;
    impl_->refresh();
    return *this;
}

void SimulatedProToolsWindows::showOnScreen(MemoryWindowServer& server, RecordingEventPoster& events) {
    std::weak_ptr<Impl> weak = impl_;
    events.setHandler([weak](const InputEvent& event) {
        auto self = weak.lock();
        if (!self) return;
        Lock lock(self->mutex);
        if (!self->gone) self->handleEvent(event);
    });
    Lock lock(impl_->mutex);
    impl_->server = &server;
    impl_->poster = &events;
    impl_->refresh();
}

void SimulatedProToolsWindows::handleEvent(const InputEvent& event) {
    Lock lock(impl_->mutex);
    impl_->handleEvent(event);
}

double SimulatedProToolsWindows::mixScroll() const {
    Lock lock(impl_->mutex);
    return impl_->mixLeft;
}

int SimulatedProToolsWindows::stripMoves() const {
    Lock lock(impl_->mutex);
    return impl_->stripMoves;
}

int32_t SimulatedProToolsWindows::pid() const { return impl_->pid; }

MemoryAXNode::Ptr SimulatedProToolsWindows::applicationNode() const {
    Lock lock(impl_->mutex);
    return impl_->app;
}

void SimulatedProToolsWindows::refresh() {
    Lock lock(impl_->mutex);
    impl_->readSession();
    impl_->refresh();
}

SimulatedProToolsWindows& SimulatedProToolsWindows::setEdition(std::optional<std::string> word) {
    Lock lock(impl_->mutex);
    impl_->edition = std::move(word);
    impl_->refresh();
    return *this;
}

SimulatedProToolsWindows& SimulatedProToolsWindows::setVersion(std::optional<std::string> version) {
    Lock lock(impl_->mutex);
    impl_->version = std::move(version);
    impl_->refresh();
    return *this;
}

SimulatedProToolsWindows& SimulatedProToolsWindows::setMainWindowTitle(std::optional<std::string> title) {
    Lock lock(impl_->mutex);
    impl_->titleOverride = std::move(title);
    impl_->refresh();
    return *this;
}

SimulatedProToolsWindows& SimulatedProToolsWindows::showMainWindow(bool shown) {
    Lock lock(impl_->mutex);
    impl_->mainShown = shown;
    impl_->refreshWindows();
    return *this;
}

SimulatedProToolsWindows& SimulatedProToolsWindows::showDashboard(bool shown) {
    Lock lock(impl_->mutex);
    impl_->dashboardShown = shown;
    impl_->refreshWindows();
    return *this;
}

SimulatedProToolsWindows& SimulatedProToolsWindows::showMixWindow(bool shown) {
    Lock lock(impl_->mutex);
    impl_->mixShown = shown;
    impl_->refreshWindows();
    return *this;
}

std::string SimulatedProToolsWindows::mainWindowTitle() const {
    Lock lock(impl_->mutex);
    return impl_->madeMainTitle();
}

SimulatedProToolsWindows& SimulatedProToolsWindows::route(const std::string& track, std::optional<Route> route) {
    Lock lock(impl_->mutex);
    if (route)
        impl_->routes[track] = std::move(*route);
    else
        impl_->routes.erase(track);
    impl_->readSession();
    impl_->refresh();
    return *this;
}

SimulatedProToolsWindows& SimulatedProToolsWindows::setBounceMixDialog(BounceMixDialog dialog) {
    Lock lock(impl_->mutex);
    impl_->bounceSpec = std::move(dialog);
    return *this;
}

MemoryAXNode::Ptr SimulatedProToolsWindows::showDialog(Dialog dialog) {
    Lock lock(impl_->mutex);
    auto window = makeWindow(dialog.subrole);
    window->set("AXTitle", dialog.title);
    for (const auto& text : dialog.texts) window->addChild(make("AXStaticText"))->set("AXValue", text);
    impl_->addButtons(window, dialog.buttons);
    impl_->putUp(window);
    return window;
}

void SimulatedProToolsWindows::closeDialog(const MemoryAXNode::Ptr& dialog) {
    Lock lock(impl_->mutex);
    impl_->close(dialog);
}

std::vector<MemoryAXNode::Ptr> SimulatedProToolsWindows::openDialogs() const {
    Lock lock(impl_->mutex);
    return impl_->dialogs;
}

std::vector<std::string> SimulatedProToolsWindows::answers() const {
    Lock lock(impl_->mutex);
    return impl_->answered;
}

int SimulatedProToolsWindows::bounceMixPresses() const {
    Lock lock(impl_->mutex);
    return impl_->bouncePresses;
}

void SimulatedProToolsWindows::attach(MemoryWorkspace* workspace) {
    Lock lock(impl_->mutex);
    impl_->attach(workspace);
}

SimulatedProToolsWindows& SimulatedProToolsWindows::setHideDelay(Seconds delay) {
    Lock lock(impl_->mutex);
    impl_->hideDelay = delay;
    return *this;
}

SimulatedProToolsWindows& SimulatedProToolsWindows::setUnhideDelay(Seconds delay) {
    Lock lock(impl_->mutex);
    impl_->unhideDelay = delay;
    return *this;
}

void SimulatedProToolsWindows::hide() {
    Lock lock(impl_->mutex);
    impl_->hide();
}

void SimulatedProToolsWindows::unhide() {
    Lock lock(impl_->mutex);
    impl_->unhide();
}

bool SimulatedProToolsWindows::isHidden() const {
    Lock lock(impl_->mutex);
    return impl_->reportsHidden;
}

int SimulatedProToolsWindows::hideRequests() const {
    Lock lock(impl_->mutex);
    return impl_->hides;
}

int SimulatedProToolsWindows::unhideRequests() const {
    Lock lock(impl_->mutex);
    return impl_->unhides;
}

}  // namespace tavrel::platform
