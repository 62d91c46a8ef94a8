#include "Sources/HarrowdeskDiagnostics/Scan/OpenProjectsWatcher.h"

#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Support/SerialQueue.h"
#include "QVXCore/Support/Settings.h"
#include "Sources/HarrowdeskDiagnostics/Scan/BackgroundTasks.h"
#include "Sources/HarrowdeskDiagnostics/Scan/ScanViewModel.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"

#include <algorithm>
#include <memory>

namespace tavrel::app {

namespace {

constexpr const char* recentKey = "recentDAWs";
constexpr double workspaceLookSeconds = 0.5;

std::unique_ptr<OpenProjectsWatcher>& instance() {
    static std::unique_ptr<OpenProjectsWatcher> watcher;
    return watcher;
}

constexpr DAWKind allDAWs[] = {DAWKind::logic, DAWKind::ableton, DAWKind::proTools};

}  // namespace

OpenProjectsWatcher& OpenProjectsWatcher::shared() {
    auto& watcher = instance();
    if (!watcher) watcher.reset(new OpenProjectsWatcher());
    return *watcher;
}

void OpenProjectsWatcher::resetForTests() { instance().reset(); }

OpenProjectsWatcher::OpenProjectsWatcher() {
    if (!isCheckRun()) recent_ = readStoredJSON<std::vector<DAWKind>>(recentKey).value_or(std::vector<DAWKind>{});
    for (const auto& application : platform::workspace().runningApplications()) {
        const auto daw = application.bundleIdentifier ? dawKindFromBundleID(*application.bundleIdentifier) : std::nullopt;
        if (!daw) continue;
        running_.insert(*daw);
        if (application.active) {
            front_ = daw;
            std::erase(recent_, *daw);
            recent_.insert(recent_.begin(), *daw);  // not written back
        }
    }
}

std::string OpenProjectsWatcher::displayName(DAWKind daw) {
    switch (daw) {
    case DAWKind::logic: return "Logic Pro";
    case DAWKind::ableton: return "Ableton Live";
    case DAWKind::proTools: return "Pro Tools";
    }
    return {};
}

void OpenProjectsWatcher::setSession(ScanViewModel* session) { session_ = session; }

void OpenProjectsWatcher::setProjects(std::vector<OpenProject> projects) {
    projects_ = std::move(projects);
    emit changed();
}

void OpenProjectsWatcher::setNote(std::optional<std::string> note) {
    note_ = std::move(note);
    emit changed();
}

void OpenProjectsWatcher::addUser(const std::string& key) {
    users_.insert(key);
    if (pollJob_) return;
    refresh();
    // One job at a time, each scheduling the next while users remain.
    std::weak_ptr<bool> alive = alive_;
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [this, alive, weakPoll = std::weak_ptr<std::function<void()>>(poll)] {
        if (alive.expired() || !pollJob_) return;
        refresh();
        if (auto next = weakPoll.lock()) pollJob_ = MainScheduler::after(platform::Seconds(pollSeconds), *next);
    };
    pollFunction_ = poll;
    pollJob_ = MainScheduler::after(platform::Seconds(pollSeconds), *poll);
}

void OpenProjectsWatcher::removeUser(const std::string& key) {
    users_.erase(key);
    if (!users_.empty() || !pollJob_) return;
    MainScheduler::cancel(*pollJob_);
    pollJob_.reset();
    pollFunction_.reset();
}

std::vector<OpenProject> OpenProjectsWatcher::onlyOfEdition(std::vector<OpenProject> projects) const {
    const auto scope = Edition::current().dawScope();
    std::erase_if(projects, [&](const OpenProject& p) { return !scope.contains(p.daw); });
    return projects;
}

void OpenProjectsWatcher::refresh() {
    if (busy_) return;
    busy_ = true;
    const auto t = tick_++;
    const bool askProTools = t % 3 == 0;
    std::vector<OpenProject> keptProTools;
    for (const auto& project : projects_)
        if (project.daw == DAWKind::proTools) keptProTools.push_back(project);
    std::weak_ptr<bool> alive = alive_;
    BackgroundTasks::run([this, alive, askProTools, keptProTools] {
        auto found = OpenProjects::current(askProTools);
        if (!askProTools && OpenProjects::runningApplication(DAWKind::proTools))
            found.insert(found.end(), keptProTools.begin(), keptProTools.end());
        MainQueue::post([this, alive, found = std::move(found)] {
            if (alive.expired()) return;
            auto listed = onlyOfEdition(found);
            if (listed != projects_) projects_ = std::move(listed);
            busy_ = false;
            emit changed();
        });
    });
}

void OpenProjectsWatcher::open(const OpenProject& project, ScanViewModel& model) {
    pressed_ = project.id();
    emit changed();
    switch (project.daw) {
    case DAWKind::ableton: model.scanLiveThroughScript(project.url, project.name); return;
    case DAWKind::proTools: model.startProToolsScan(); return;
    case DAWKind::logic: break;
    }
    if (project.front) {
        model.update([](ScanViewModel::State& s) { s.sessionDAW = DAWKind::logic; });
        model.scan();
        return;
    }
    if (!project.url || !OpenProjects::runningApplication(DAWKind::logic)) return;
    // Bringing another of Logic's windows forward needs more than one
    // project open at once, which the simulated Logic does not do.
    note_ = "Logic did not bring " + project.name + " to the front. Click its window in Logic, then scan.";
    emit changed();
}

void OpenProjectsWatcher::scanWhatIsOpen(ScanViewModel& model, std::optional<DAWKind> daw) {
    if (model->isScanning) return;
    if (!daw) daw = Edition::current().dawScope().onlyDAW();
    auto order = recent_;
    order.push_back(model->sessionDAW);
    note_.reset();
    emit changed();
    openBest(daw, std::move(order), model);
}

void OpenProjectsWatcher::openBest(std::optional<DAWKind> daw, std::vector<DAWKind> order, ScanViewModel& model) {
    const bool askProTools = !daw || *daw == DAWKind::proTools;
    std::weak_ptr<bool> alive = alive_;
    QPointer<ScanViewModel> target(&model);
    BackgroundTasks::run([this, alive, target, daw, order, askProTools] {
        auto found = OpenProjects::current(askProTools);
        MainQueue::post([this, alive, target, daw, order, found = std::move(found)] {
            if (alive.expired() || !target) return;
            if (!daw) setProjects(found);
            if (auto best = OpenProjects::pick(found, order, daw)) {
                open(*best, *target);
                return;
            }
            if (daw && *daw != DAWKind::logic) {
                setNote(displayName(*daw) + " has no project open.");
                return;
            }
            if (OpenProjects::runningApplication(DAWKind::logic)) {
                target->update([](ScanViewModel::State& s) { s.sessionDAW = DAWKind::logic; });
                target->scan();
                return;
            }
            setNote(daw ? displayName(*daw) + " has no project open." : "Nothing is open in Logic, Live or Pro Tools.");
        });
    });
}

void OpenProjectsWatcher::recordRecent(DAWKind daw) {
    std::erase(recent_, daw);
    recent_.insert(recent_.begin(), daw);
    storeRecent();
}

void OpenProjectsWatcher::storeRecent() {
    if (isCheckRun()) return;
    auto list = Json::Value::array();
    for (auto daw : recent_) list.push_back(std::string(rawValue(daw)));
    setSettingValue(recentKey, list);
}

void OpenProjectsWatcher::refreshNowAndLater() {
    refresh();
    std::weak_ptr<bool> alive = alive_;
    MainScheduler::after(platform::Seconds(afterLaunchOrQuitSeconds), [this, alive] {
        if (!alive.expired()) refresh();
    });
}

void OpenProjectsWatcher::dawLaunched(DAWKind) {
    if (note_ && note_->ends_with(" quit.")) note_.reset();
    emit changed();
    refreshNowAndLater();
}

void OpenProjectsWatcher::dawQuit(DAWKind daw) {
    std::erase(recent_, daw);
    storeRecent();
    std::erase_if(projects_, [daw](const OpenProject& p) { return p.daw == daw; });
    emit changed();
    settleAfterQuit(daw);
    refreshNowAndLater();
}

void OpenProjectsWatcher::settleAfterQuit(DAWKind daw) {
    if (!session_ || session_->state().isSample || session_->state().isDemo) return;
    const auto& s = session_->state();
    const auto decision = OpenProjects::afterQuit(daw, s.sessionDAW, s.scan.has_value(),
                                                  OpenProjects::runningApplication(daw).has_value(), session_->isBusy());
    switch (decision) {
    case OpenProjects::AfterQuit::keep: return;
    case OpenProjects::AfterQuit::waitForRun: {
        std::weak_ptr<bool> alive = alive_;
        MainScheduler::after(platform::Seconds(busyRecheckSeconds), [this, alive, daw] {
            if (!alive.expired()) settleAfterQuit(daw);
        });
        return;
    }
    case OpenProjects::AfterQuit::forget:
        session_->clearSession();
        setNote(displayName(daw) + " quit.");
        return;
    }
}

void OpenProjectsWatcher::noticeWorkspace() {
    std::set<DAWKind> running;
    std::optional<DAWKind> front;
    for (const auto& application : platform::workspace().runningApplications()) {
        const auto daw = application.bundleIdentifier ? dawKindFromBundleID(*application.bundleIdentifier) : std::nullopt;
        if (!daw) continue;
        running.insert(*daw);
        if (application.active) front = daw;
    }
    const auto before = running_;
    running_ = running;
    for (auto daw : allDAWs) {
        if (running.contains(daw) && !before.contains(daw)) dawLaunched(daw);
        if (!running.contains(daw) && before.contains(daw)) dawQuit(daw);
    }
    if (front && front != front_) recordRecent(*front);
    front_ = front;
}

void OpenProjectsWatcher::watchWorkspace() {
    if (watching_) return;
    watching_ = true;
    std::weak_ptr<bool> alive = alive_;
    auto look = std::make_shared<std::function<void()>>();
    *look = [this, alive, weakLook = std::weak_ptr<std::function<void()>>(look)] {
        if (alive.expired()) return;
        noticeWorkspace();
        if (auto next = weakLook.lock()) MainScheduler::after(platform::Seconds(workspaceLookSeconds), *next);
    };
    lookFunction_ = look;
    MainScheduler::after(platform::Seconds(workspaceLookSeconds), *look);
}

}  // namespace tavrel::app
