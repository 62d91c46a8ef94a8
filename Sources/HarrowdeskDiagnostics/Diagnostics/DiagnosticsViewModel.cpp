#include "Sources/HarrowdeskDiagnostics/Diagnostics/DiagnosticsViewModel.h"

#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/DAW/PermissionService.h"
#include "QVXCore/Live/AbletonBridge.h"
#include "QVXCore/Live/RemoteScriptInstaller.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/SerialQueue.h"
#include "QVXCore/Support/Settings.h"
#include "Platform/Workspace/Workspace.h"

#include <thread>

namespace tavrel::app {

namespace {

bool running(DAWKind kind) {
    for (const auto& app : platform::workspace().runningApplications())
        if (app.bundleIdentifier && dawKindFromBundleID(*app.bundleIdentifier) == kind) return true;
    return false;
}

}  // namespace

DiagnosticsViewModel::Environment DiagnosticsViewModel::Environment::current() {
    Environment env;
    env.snapshot = [] { return PermissionService::snapshot(SettingsStore::shared()); };
    // This platform has no registry of installed applications: one that
    // runs counts as installed.
    env.liveStatus = [] {
        LiveStatus status;
        status.running = running(DAWKind::ableton);
        status.installed = status.running;
        status.scriptInstalled = RemoteScriptInstaller::isInstalled();
        status.scriptListening = AbletonBridge::isAvailable(AbletonBridge::directory());
        return status;
    };
    env.proToolsStatus = [] {
        ProToolsStatus status;
        status.running = running(DAWKind::proTools);
        status.installed = status.running;
        return status;
    };
    auto runner = std::make_shared<DiagnosticRunner>();
    env.run = [runner](const DiagnosticRunner::Options& options) { return runner->run(options); };
    env.background = [](std::function<void()> job) { std::thread(std::move(job)).detach(); };
    env.updateLiveScript = [] { return RemoteScriptInstaller::updateIfNewer(RemoteScriptInstaller::bundledFolder()); };
    return env;
}

DiagnosticsViewModel::DiagnosticsViewModel(Environment environment, bool updatesLiveScript)
    : env_(std::move(environment)) {
    refreshPermissions();
    if (updatesLiveScript && env_.updateLiveScript && env_.updateLiveScript()) scriptUpdated_ = true;
    refreshDAWStatus();
}

void DiagnosticsViewModel::changed() {
    if (observer_) observer_();
    const auto observers = observers_;
    for (const auto& [token, observer] : observers) observer();
}

int DiagnosticsViewModel::observe(std::function<void()> observer) {
    observers_.emplace_back(++nextToken_, std::move(observer));
    return nextToken_;
}

void DiagnosticsViewModel::forget(int token) {
    std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

void DiagnosticsViewModel::setIncludeWindowCapture(bool on) { publish(includeWindowCapture_, on); }
void DiagnosticsViewModel::setKeepAudioFileNames(bool on) { publish(keepAudioFileNames_, on); }
void DiagnosticsViewModel::setReportMarkdown(std::optional<std::string> markdown) {
    reportMarkdown_ = std::move(markdown);
    changed();
}

void DiagnosticsViewModel::refreshPermissions() {
    publish(permissions_, pinnedPermissions_ ? *pinnedPermissions_ : env_.snapshot());
    refreshDAWStatus();
}

void DiagnosticsViewModel::refreshDAWStatus() {
    if (pinnedLive_) {
        publish(live_, *pinnedLive_);
        return;
    }
    publish(live_, env_.liveStatus());
    publish(proTools_, pinnedProTools_ ? *pinnedProTools_ : env_.proToolsStatus());
}

void DiagnosticsViewModel::refresh() {
    const auto permissions = pinnedPermissions_;
    const auto proTools = pinnedProTools_;
    const auto live = pinnedLive_;
    std::weak_ptr<bool> alive = alive_;
    env_.background([this, alive, permissions, proTools, live, env = env_] {
        const auto snapshot = permissions ? *permissions : env.snapshot();
        LiveStatus liveNow;
        ProToolsStatus proToolsNow;
        if (!live) {
            liveNow = env.liveStatus();
            proToolsNow = proTools ? *proTools : env.proToolsStatus();
        } else {
            liveNow = *live;
            proToolsNow = proTools.value_or(ProToolsStatus{});
        }
        MainQueue::post([this, alive, snapshot, liveNow, proToolsNow] {
            if (!alive.lock()) return;
            publish(permissions_, snapshot);
            publish(live_, liveNow);
            publish(proTools_, proToolsNow);
        });
    });
}

DiagnosticRunner::Options DiagnosticsViewModel::runOptions() const {
    DiagnosticRunner::Options options;
    options.includeWindowCapture = includeWindowCapture_;
    options.keepAudioFileNames = keepAudioFileNames_;
    options.scrollWholeList = false;
    options.expandFolders = false;
    options.axOptions = {18, 400, 15.0, 20000, true};
    return options;
}

void DiagnosticsViewModel::run() {
    if (isRunning_) return;
    isRunning_ = true;
    lastError_.reset();
    changed();
    refreshPermissions();
    const auto options = runOptions();
    std::weak_ptr<bool> alive = alive_;
    env_.background([this, alive, options, run = env_.run] {
        auto report = run(options);
        MainQueue::post([this, alive, report = std::move(report)]() mutable {
            if (!alive.lock()) return;
            report_ = std::move(report);
            reportMarkdown_ = report_->markdown();
            isRunning_ = false;
            changed();
            refreshPermissions();
        });
    });
}

std::filesystem::path DiagnosticsViewModel::jsonPathBeside(const std::filesystem::path& markdown) {
    auto json = markdown;
    return json.replace_extension(".json");
}

void DiagnosticsViewModel::saveReport() {
    if (!report_ || !reportMarkdown_ || !env_.chooseSaveLocation) return;
    const auto chosen = env_.chooseSaveLocation(SaveRequest{});
    if (!chosen) return;
    auto fail = [&](const std::string& reason) {
        lastError_ = "Could not save: " + reason;
        changed();
    };
    if (auto written = Files::writeAtomically(*chosen, *reportMarkdown_); !written) return fail(written.error());
    const auto json = report_->jsonData();
    if (!json) return fail(json.error());
    if (auto written = Files::writeAtomically(jsonPathBeside(*chosen), *json); !written) return fail(written.error());
    publish(lastError_, std::optional<std::string>());
}

void DiagnosticsViewModel::pinPermissions(std::optional<PermissionSnapshot> snapshot) {
    pinnedPermissions_ = snapshot;
    if (!snapshot) return refreshPermissions();
    permissions_ = *snapshot;
    changed();
}

void DiagnosticsViewModel::pinProTools(std::optional<ProToolsStatus> status) {
    pinnedProTools_ = status;
    proTools_ = status.value_or(ProToolsStatus{});
    changed();
}

void DiagnosticsViewModel::pinLive(LiveStatus status) {
    pinnedLive_ = status;
    live_ = status;
    proTools_ = {};
    changed();
}

}  // namespace tavrel::app
