#include "Platform/SimulatedLive/SimulatedLive.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace tavrel::platform {

namespace {

using Lock = std::unique_lock<std::recursive_mutex>;

SchedulingClock& redrawClock() {
    auto* scheduling = schedulingClock();
    if (!scheduling)
        throw std::logic_error("SimulatedLive: Live redraws on the sleeps of a scheduling clock; install a "
                               "ScopedManualClock (or a RunningClock) first");
    return *scheduling;
}

}  // namespace

struct SimulatedLive::Impl : std::enable_shared_from_this<Impl> {
    Impl(MemoryAXSystem& ax, MemoryWindowServer& windows, RecordingEventPoster& events, int32_t pid)
        : ax(ax), windows(windows), events(events), pid(pid) {}

    MemoryAXSystem& ax;
    MemoryWindowServer& windows;
    RecordingEventPoster& events;
    const int32_t pid;

    mutable std::recursive_mutex mutex;
    Session session;
    Layout layout;
    std::string setName = "Song";
    MemoryWorkspace* workspace = nullptr;
    RunningApplication identity;
    bool installed = false;
    uint32_t windowID = 0;
    SchedulingClock* watched = nullptr;
    SchedulingClock::JobId watchJob = 0;

    MemoryAXNode::Ptr app, window, arrangement;
    std::vector<MemoryAXNode::Ptr> bars;
    std::optional<MonoTime> lookedAt;  // when Live last looked at the set
    std::vector<Track> tracks;
    std::vector<std::size_t> shown;  // the set's indexes of the title bars, top to bottom
    std::optional<std::size_t> selected;
    double scrollTop = 0;
    int dropCount = 0;
    std::function<void(const InputEvent&)> otherEvents;
    std::optional<std::size_t> dragged;  // the set's index the button went down on
    bool stepped = false;

    ScreenRect windowFrame() const {
        return {layout.windowOrigin,
                {layout.windowWidth, layout.arrangementTop + layout.visibleRows * layout.rowHeight + layout.footer}};
    }
    ScreenRect area() const {
        const auto w = windowFrame();
        return {{w.minX() + layout.titleBarX, w.minY() + layout.arrangementTop},
                {layout.titleBarWidth, layout.visibleRows * layout.rowHeight}};
    }
    ScreenRect row(std::size_t at) const {
        const auto a = area();
        return {{a.minX(), a.minY() + static_cast<double>(at) * layout.rowHeight - scrollTop},
                {layout.titleBarWidth, layout.rowHeight}};
    }
    double maxScroll() const {
        return std::max(0.0, static_cast<double>(shown.size()) * layout.rowHeight - area().size.height);
    }
    bool rowShows(std::size_t at) const {
        const auto r = row(at);
        const auto a = area();
        return r.minY() >= a.minY() && r.maxY() <= a.maxY();
    }

    // Reads the set and redraws; scrolls to a newly selected track.
    void reread() {
        if (!installed) return;
        if (session.tracks) tracks = session.tracks();
        const auto nowSelected = session.selected ? session.selected() : std::nullopt;
        shown.clear();
        for (std::size_t i = 0; i < tracks.size(); ++i)
            if (tracks[i].shows) shown.push_back(i);
        if (nowSelected != selected) {
            selected = nowSelected;
            const auto at = selected ? std::ranges::find(shown, *selected) : shown.end();
            if (at != shown.end()) {
                const double middle = (static_cast<double>(at - shown.begin()) + 0.5) * layout.rowHeight;
                scrollTop = std::round((middle - area().size.height / 2) / layout.rowHeight) * layout.rowHeight;
            }
        }
        scrollTop = std::clamp(scrollTop, 0.0, maxScroll());
        draw();
    }

    void draw() {
        window->set("AXTitle", setName).frame(windowFrame());
        arrangement->frame(area());
        // Only the rows in view have title bars; they stay the same elements
        // while their count does.
        std::vector<std::size_t> inView;
        for (std::size_t at = 0; at < shown.size(); ++at)
            if (rowShows(at)) inView.push_back(at);
        while (bars.size() > inView.size()) {
            bars.back()->destroy();
            bars.pop_back();
        }
        while (bars.size() < inView.size()) bars.push_back(arrangement->addChild(MemoryAXNode::make("AXGroup")));
        for (std::size_t k = 0; k < inView.size(); ++k)
            bars[k]
                ->set("AXDescription", "Track Title Bar")
                .set("AXValue", tracks[shown[inView[k]]].name)
                .frame(row(inView[k]));
        WindowInfo info{.windowID = windowID, .ownerPid = pid, .ownerName = "Live", .title = setName,
                        .bounds = windowFrame()};
        if (windowID)
            windows.updateWindow(info);
        else
            windowID = windows.addWindow(info);
    }

    std::optional<std::size_t> rowAt(ScreenPoint p) const {
        if (!area().contains(p)) return std::nullopt;
        for (std::size_t at = 0; at < shown.size(); ++at)
            if (rowShows(at) && row(at).contains(p)) return at;
        return std::nullopt;
    }

    // What a drop asks of the set, worked out with the lock held.
    struct Drop {
        std::size_t index;
        std::optional<std::size_t> before;
        int scroll = 0;
    };
    std::optional<Drop> release(ScreenPoint p) {
        const auto from = std::exchange(dragged, std::nullopt);
        if (!from || !std::exchange(stepped, false)) return std::nullopt;
        const auto at = rowAt(p);
        if (!at) return std::nullopt;
        const auto r = row(*at);
        const double zone = layout.rowHeight / 4;
        const bool top = p.y < r.minY() + zone;
        const bool bottom = p.y >= r.maxY() - zone;
        if (!top && !bottom) return std::nullopt;
        Drop drop{*from, std::nullopt, 0};
        const std::size_t next = top ? *at : *at + 1;
        if (next < shown.size()) drop.before = shown[next];
        if (top && (*at == 0 || !rowShows(*at - 1))) drop.scroll = -1;
        if (bottom && (*at + 1 >= shown.size() || !rowShows(*at + 1))) drop.scroll = 1;
        return drop;
    }
};

SimulatedLive::SimulatedLive(MemoryAXSystem& ax, MemoryWindowServer& windows, RecordingEventPoster& events,
                             int32_t pid)
    : impl_(std::make_shared<Impl>(ax, windows, events, pid)) {}

SimulatedLive::~SimulatedLive() { quit(); }

void SimulatedLive::setSession(Session session) {
    Lock lock(impl_->mutex);
    impl_->session = std::move(session);
    impl_->reread();
}

void SimulatedLive::setLayout(Layout layout) {
    Lock lock(impl_->mutex);
    impl_->layout = layout;
    if (impl_->installed) impl_->reread();
}

void SimulatedLive::setSetName(std::string name) {
    Lock lock(impl_->mutex);
    impl_->setName = std::move(name);
    if (impl_->installed) impl_->draw();
}

void SimulatedLive::attach(MemoryWorkspace& workspace, std::string bundleIdentifier, std::string version,
                           std::optional<WallTime> launched) {
    Lock lock(impl_->mutex);
    impl_->workspace = &workspace;
    impl_->identity = {impl_->pid, std::move(bundleIdentifier), "/Applications/Ableton Live 12 Suite.app",
                       std::move(version), "Live", false, false, launched};
    workspace.add(impl_->identity);
}

void SimulatedLive::install() {
    auto& clock = redrawClock();
    Lock lock(impl_->mutex);
    if (impl_->installed) return;
    auto& i = *impl_;
    i.app = i.ax.addApplication(i.pid);
    i.app->set("AXTitle", "Live");
    i.window = i.app->addChild(MemoryAXNode::make("AXWindow"));
    i.window->set("AXSubrole", "AXStandardWindow").set("AXMain", true);
    i.arrangement = i.window->addChild(MemoryAXNode::make("AXGroup"));
    i.arrangement->set("AXDescription", "Arrangement");
    i.app->set("AXWindows", std::vector<AXElement>{i.window->element()});
    i.app->set("AXMainWindow", i.window->element());
    i.installed = true;
    std::weak_ptr<Impl> weak = impl_;
    // quit() takes the handler back before this object goes.
    i.events.setHandler([this](const InputEvent& event) { handleEvent(event); });
    i.watched = &clock;
    // Every call on Live's elements sleeps (for no time): Live looks again
    // only once time has moved since it last did.
    i.watchJob = clock.onEverySleep([weak, &clock] {
        if (auto self = weak.lock()) {
            Lock relock(self->mutex);
            if (self->lookedAt == clock.monotonicNow()) return;
            self->lookedAt = clock.monotonicNow();
            self->reread();
        }
    });
    i.reread();
}

void SimulatedLive::quit() {
    Lock lock(impl_->mutex);
    auto& i = *impl_;
    if (!i.installed) return;
    i.installed = false;
    if (i.watched) i.watched->cancel(i.watchJob);
    i.watched = nullptr;
    i.events.setHandler({});
    i.ax.removeApplication(i.pid);
    i.bars.clear();
    if (i.windowID) i.windows.removeWindow(std::exchange(i.windowID, 0));
    if (i.workspace) i.workspace->remove(i.pid);
}

void SimulatedLive::refresh() {
    Lock lock(impl_->mutex);
    impl_->reread();
}

void SimulatedLive::handleEvent(const InputEvent& event) {
    if (event.targetPid && *event.targetPid != impl_->pid) return;
    std::optional<Impl::Drop> drop;
    std::function<void(std::size_t, std::optional<std::size_t>)> move;
    {
        Lock lock(impl_->mutex);
        auto& i = *impl_;
        if (!i.installed) return;
        switch (event.type) {
            case InputEventType::leftMouseDown: {
                i.dragged.reset();
                i.stepped = false;
                if (const auto at = i.rowAt(event.location)) i.dragged = i.shown[*at];
                break;
            }
            case InputEventType::leftMouseDragged:
                if (i.dragged) i.stepped = true;
                break;
            case InputEventType::leftMouseUp:
                drop = i.release(event.location);
                break;
            default: {
                auto other = i.otherEvents;
                lock.unlock();
                if (other) other(event);
                return;
            }
        }
        if (!drop) return;
        ++i.dropCount;
        move = i.session.move;
    }
    // The set is changed outside the lock: it may take its time.
    if (move && drop->before != drop->index) move(drop->index, drop->before);
    Lock lock(impl_->mutex);
    auto& i = *impl_;
    if (drop->scroll != 0)
        i.scrollTop += drop->scroll * std::max(1, i.layout.visibleRows / 2) * i.layout.rowHeight;
    i.reread();
}

int32_t SimulatedLive::pid() const { return impl_->pid; }

void SimulatedLive::setOtherEventHandler(std::function<void(const InputEvent& event)> handler) {
    Lock lock(impl_->mutex);
    impl_->otherEvents = std::move(handler);
}

MemoryAXNode::Ptr SimulatedLive::applicationNode() const {
    Lock lock(impl_->mutex);
    return impl_->app;
}

double SimulatedLive::scrollPosition() const {
    Lock lock(impl_->mutex);
    return impl_->scrollTop;
}

int SimulatedLive::drops() const {
    Lock lock(impl_->mutex);
    return impl_->dropCount;
}

std::optional<ScreenRect> SimulatedLive::titleBarFrame(std::size_t index) const {
    Lock lock(impl_->mutex);
    const auto at = std::ranges::find(impl_->shown, index);
    if (at == impl_->shown.end()) return std::nullopt;
    const auto position = static_cast<std::size_t>(at - impl_->shown.begin());
    if (!impl_->rowShows(position)) return std::nullopt;
    return impl_->row(position);
}

MemoryAXNode::Ptr SimulatedLive::windowNode() const {
    Lock lock(impl_->mutex);
    return impl_->window;
}

}  // namespace tavrel::platform
