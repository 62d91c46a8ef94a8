#include "QVXCore/ProTools/ProToolsExportEnvironment.h"

#include "Platform/System/Clock.h"
#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Support/Files.h"

#include <chrono>
#include <mutex>

namespace tavrel {

namespace fs = std::filesystem;

namespace {

std::optional<platform::RunningApplication> runningProTools() {
    for (const auto& application : platform::workspace().runningApplications())
        if (application.bundleIdentifier == ProToolsExportEnvironment::bundleIdentifier) return application;
    return std::nullopt;
}

std::shared_ptr<DAWAnswerer> proToolsAnswerer(bool openedHere) {
    const auto windows = [] {
        const auto application = runningProTools();
        if (!application) return std::vector<platform::AXElement>{};
        return DAWAnswerer::dialogWindows(application->pid);
    };
    const auto forward = [] {
        const auto application = runningProTools();
        if (!application) return;
        if (application->hidden) (void)platform::workspace().setHidden(application->pid, false);
        activateApplication(application->pid);
    };
    return std::make_shared<DAWAnswerer>("Pro Tools", openedHere, windows, forward);
}

}  // namespace

PTSLClient::WaitCheck proToolsWaitCheck(const std::shared_ptr<DAWAnswerer>& answerer) {
    // The client asks on every receive pass; a look at Pro Tools' windows a
    // second is plenty and keeps a long bounce cheap.
    struct Looks {
        std::mutex lock;
        std::optional<platform::MonoTime> last;
    };
    auto looks = std::make_shared<Looks>();
    std::weak_ptr<DAWAnswerer> weak = answerer;
    return [weak, looks]() -> std::optional<std::string> {
        const auto held = weak.lock();
        if (!held) return std::nullopt;
        const auto now = platform::clock().monotonicNow();
        bool look = false;
        {
            std::lock_guard guard(looks->lock);
            if (!looks->last || now - *looks->last >= std::chrono::seconds(1)) {
                looks->last = now;
                look = true;
            }
        }
        if (look) (void)held->answerOnce(now);
        return held->stuckText();
    };
}

ProToolsExportEnvironment::ProToolsExportEnvironment(std::shared_ptr<ProTools> pt, bool openedHere)
    : pt_(std::move(pt)), answerer_(proToolsAnswerer(openedHere)),
      routingReader_([](const std::optional<std::string>& path, std::optional<int32_t> pid, bool allowDialog) {
          return ProToolsRouting::read(path, pid, allowDialog);
      }) {}

std::optional<std::string> ProToolsExportEnvironment::sessionPath() {
    auto path = pt_->sessionPath();
    if (!path || !*path) return std::nullopt;
    return **path;
}

ExportRun::Front ProToolsExportEnvironment::front() {
    ExportRun::Front front;
    if (auto path = sessionPath()) front.url = fs::path(*path);
    if (auto name = pt_->sessionName(); name && *name) front.name = **name;
    return front;
}

ExportRun::Report ProToolsExportEnvironment::unsupportedStep(std::string_view stepText) {
    return ExportRun::Report(false, std::string(stepText) + " is for Logic for now.");
}

ExportRun::Report ProToolsExportEnvironment::open(const URL&) {
    return unsupportedStep("Exporting several sessions one after another");
}

bool ProToolsExportEnvironment::save() {
    // The run takes a true save as the version to go back to; nothing was saved.
    runNote_ = std::string(notSavedNote);
    return false;
}

ExportRun::Report ProToolsExportEnvironment::printTracksInPlace(const std::vector<std::string>&, const BounceSpec&) {
    return unsupportedStep("Printing tracks in place");
}

ExportRun::Report ProToolsExportEnvironment::printRegionsInPlace(const BounceSpec&, bool) {
    return unsupportedStep("Printing regions in place");
}

ExportRun::Report ProToolsExportEnvironment::groupLooseTracks() {
    return unsupportedStep("Grouping tracks into folders");
}

ExportRun::Report ProToolsExportEnvironment::close(bool) {
    return unsupportedStep("Closing a session after exporting");
}

std::vector<ProTools::MixSource> ProToolsExportEnvironment::preferredMixSources() {
    if (source_) return {};
    if (preferredRead_) return preferredSources_;
    preferredRead_ = true;
    const auto application = runningProTools();
    const auto path = sessionPath();
    std::optional<int32_t> pid;
    bool allowWindow = false;
    if (application) {
        pid = application->pid;
        const auto& client = *pt_->client();
        // From 2025.6 Pro Tools lists its mix sources itself.
        allowWindow = !application->hidden &&
                      (client.serverVersion <= 0 || !client.release || *client.release < 202506);
    }
    preferredSources_ = routingReader_(path, pid, allowWindow).sources;
    return preferredSources_;
}

void ProToolsExportEnvironment::takeSource(const ProTools::MixSource& reported) {
    const auto previous = std::exchange(source_, reported);
    if (previous && *previous == *source_) return;
    const auto path = sessionPath();
    if (!path) return;
    ProToolsRouting::remembered(*source_, *path, ProToolsRouting::standardDefaults());
}

std::string ProToolsExportEnvironment::bounceFailureText(const PTSLClient::Failure& failure) const {
    if (auto stuck = answerer_->stuckText())
        return *stuck + " \u2014 answer it in Pro Tools (it is in front now), then run again.";
    return "Pro Tools stopped the bounce: " + failure.description();
}

std::optional<ProToolsExportEnvironment::URL> ProToolsExportEnvironment::moveBouncedFile(const URL& file,
                                                                                        const URL& folder,
                                                                                        const std::string& baseName,
                                                                                        const ProTools::Bounce& bounce) {
    const std::string fileName = file.filename().string();
    const std::string rest = fileName.size() >= bounce.name.size() ? fileName.substr(bounce.name.size()) : "";
    const URL target = folder / (baseName + rest);
    // Two tracks of one name must not end as one file: a taken name leaves
    // the bounce where Pro Tools wrote it.
    if (!Files::moveNoReplace(file, target)) return std::nullopt;
    return target;
}

void ProToolsExportEnvironment::noteFailedTrack(const std::string& name, const std::string& reason,
                                                std::vector<std::string>& list) {
    list.push_back(name + ": " + reason);
}

}  // namespace tavrel
