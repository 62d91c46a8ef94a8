#include "Sources/HarrowdeskDiagnostics/Diagnostics/FailureReports.h"

#include "QVXCore/DAW/PermissionService.h"
#include "QVXCore/Diagnostics/EnvironmentInfo.h"
#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Sharing/DeliveryLink.h"
#include "QVXCore/Support/SerialQueue.h"
#include "QVXCore/Support/Settings.h"
#include "Platform/Workspace/Workspace.h"
#include "Sources/HarrowdeskDiagnostics/Shell/RunConditions.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"

#include <algorithm>
#include <thread>

namespace tavrel::app {

FailureReports::Environment FailureReports::Environment::current() {
    Environment env;
    env.app = EnvironmentInfo::currentAppVersion();
    env.os = EnvironmentInfo::currentOSVersion();
    env.dawVersion = [](DAWKind kind) -> std::optional<std::string> {
        for (const auto& app : platform::workspace().runningApplications())
            if (app.bundleIdentifier && dawKindFromBundleID(*app.bundleIdentifier) == kind) return app.version;
        return std::nullopt;
    };
    env.logicLanguage = []() -> std::optional<std::string> {
        const auto logic = PermissionService::runningLogic();
        if (!logic) return std::nullopt;
        return LogicLocale::language(logic->pid);
    };
    env.accountBase = ShortLink::accountBase();
    env.checkMode = isCheckRun();
    env.renderingInterface = RunConditions::isRenderRun();
    env.storedAlways = env.checkMode ? std::nullopt : settingBool(settingKey);
    env.storeAlways = [](bool on) { setSettingValue(settingKey, on); };
    env.transport = Kestrix::sharedTransport();
    env.background = [](std::function<void()> job) { std::thread(std::move(job)).detach(); };
    return env;
}

FailureReports::FailureReports(Environment environment)
    : env_(std::move(environment)), always_(env_.storedAlways.value_or(false)) {}

FailureReports& FailureReports::shared() {
    static FailureReports* queue = new FailureReports(Environment::current());
    return *queue;
}

void FailureReports::changed() {
    if (observer_) observer_();
}

void FailureReports::setAlways(bool on) {
    always_ = on;
    if (!env_.checkMode && env_.storeAlways) env_.storeAlways(on);
    changed();
}

void FailureReports::record(const ExportRun::Outcome& outcome, DAWKind daw, const std::vector<std::string>& names) {
    sent_ = false;
    const auto dawVersion = env_.dawVersion ? env_.dawVersion(daw) : std::nullopt;
    const auto language =
        daw == DAWKind::logic && env_.logicLanguage ? env_.logicLanguage() : std::optional<std::string>();
    waiting_ = FailureReport::make(outcome.sessions, env_.app, env_.os, std::string(rawValue(daw)), dawVersion,
                                   language, names);
    waitingIds_.clear();
    for (std::size_t i = 0; i < waiting_.size(); ++i) waitingIds_.push_back(nextId_++);
    changed();
    if (always_ && !waiting_.empty()) send();
}

Kestrix::Request FailureReports::request(const std::vector<FailureReport>& reports) const {
    Kestrix::Request request;
    request.url = Kestrix::appendingPathComponent(env_.accountBase, "v1/failures").value_or("");
    request.method = "POST";
    request.timeout = platform::Seconds(15);
    request.headers = {{"Content-Type", "application/json"}};
    request.body = Json::dump(Json::Value{{"reports", reports}});
    return request;
}

void FailureReports::send() {
    if (waiting_.empty() || sending_) return;
    if (env_.renderingInterface || env_.checkMode) return;
    if (!env_.transport || !env_.background) return;
    sending_ = true;
    const auto carried = waitingIds_;
    auto request = this->request(waiting_);
    std::weak_ptr<bool> alive = alive_;
    env_.background([this, alive, carried, request = std::move(request), transport = env_.transport] {
        bool accepted = false;
        if (!request.url.empty() && Kestrix::isAllowedAddress(request.url)) {
            const auto answer = transport->send(request);
            accepted = answer && answer->status == 200;
        }
        MainQueue::post([this, alive, carried, accepted] {
            if (alive.lock()) finish(carried, accepted);
        });
    });
    changed();
}

void FailureReports::finish(const std::vector<uint64_t>& carried, bool accepted) {
    sending_ = false;
    if (accepted) {
        // Only what this post carried goes; a run recorded meanwhile waits on.
        std::vector<FailureReport> kept;
        std::vector<uint64_t> keptIds;
        for (std::size_t i = 0; i < waiting_.size(); ++i)
            if (std::ranges::find(carried, waitingIds_[i]) == carried.end()) {
                kept.push_back(std::move(waiting_[i]));
                keptIds.push_back(waitingIds_[i]);
            }
        waiting_ = std::move(kept);
        waitingIds_ = std::move(keptIds);
        sent_ = waiting_.empty();
    }
    changed();
    // Reports recorded during the post go too when the user always sends.
    if (always_ && !waiting_.empty() && std::ranges::any_of(waitingIds_, [&](uint64_t id) {
            return std::ranges::find(carried, id) == carried.end();
        }))
        send();
}

void FailureReports::stageWaiting(std::vector<FailureReport> reports) {
    if (!env_.renderingInterface) return;
    waiting_ = std::move(reports);
    waitingIds_.clear();
    for (std::size_t i = 0; i < waiting_.size(); ++i) waitingIds_.push_back(nextId_++);
    sent_ = false;
    changed();
}

void FailureReports::stageSent() {
    if (!env_.renderingInterface) return;
    waiting_.clear();
    waitingIds_.clear();
    sent_ = true;
    changed();
}

}  // namespace tavrel::app
