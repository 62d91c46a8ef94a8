#include "Sources/HarrowdeskDiagnostics/Diagnostics/FeedbackModel.h"

#include "QVXCore/DAW/PermissionService.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Settings.h"
#include "QVXCore/Support/Text.h"

#include <QString>
#include <QSysInfo>

#include <algorithm>

#ifndef TAVREL_APP_VERSION
#define TAVREL_APP_VERSION ""
#endif

namespace tavrel::app {

FeedbackSystem FeedbackSystem::current() {
    FeedbackSystem system;
    // The build carries one version; it has no separate build number.
    if (const std::string_view built = TAVREL_APP_VERSION; !built.empty()) system.shortVersion = std::string(built);
    system.osVersion = QSysInfo::prettyProductName().toStdString();
    system.permissions = PermissionService::snapshot(SettingsStore::shared());
    return system;
}

FeedbackModel::FeedbackModel() = default;

FeedbackModel& FeedbackModel::shared() {
    static FeedbackModel model;
    return model;
}

void FeedbackModel::changed() {
    // An observer may forget itself while it runs.
    const auto observers = observers_;
    for (const auto& [token, observer] : observers) observer();
}

void FeedbackModel::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    changed();
}

void FeedbackModel::setIncludeSystem(bool on) {
    if (on == includeSystem_) return;
    includeSystem_ = on;
    changed();
}

void FeedbackModel::setIncludeReport(bool on) {
    if (on == includeReport_) return;
    includeReport_ = on;
    changed();
}

void FeedbackModel::setSaved(std::optional<std::string> note) {
    saved_ = std::move(note);
    changed();
}

bool FeedbackModel::hasWords() const { return !Text::trimmed(text_).empty(); }

std::string FeedbackModel::systemBlock(const FeedbackSystem& system) {
    std::vector<std::string> versions;
    for (const auto& version : {system.shortVersion, system.bundleVersion})
        if (version) versions.push_back(*version);
    std::string app;
    for (const auto& version : versions) app += (app.empty() ? "" : " / ") + version;
    if (app.empty()) app = "?";

    const auto& permissions = system.permissions;
    const std::string logic = permissions.logicVersion ? *permissions.logicVersion
                              : permissions.logicRunning ? "?"
                                                         : "not running";
    const std::string inputMonitoring =
        permissions.inputMonitoring ? std::string(rawValue(*permissions.inputMonitoring)) : "?";

    return "\u2014\nTavrel " + app + "\nmacOS " + system.osVersion + "\nLogic " + logic + "\naccessibility " +
           std::string(rawValue(permissions.accessibility)) + ", input monitoring " + inputMonitoring;
}

std::string FeedbackModel::message(std::string_view text, bool includeSystem, bool includeReport,
                                   const FeedbackSystem& system, const std::optional<std::string>& report) {
    std::string message = Text::trimmed(text);
    if (includeSystem) message += "\n\n" + systemBlock(system);
    if (includeReport && report) message += "\n\n\u2014\n" + *report;
    return message;
}

std::string FeedbackModel::message(const std::optional<std::string>& report) const {
    // The system's facts only when they are written: a snapshot asks the
    // workspace.
    const FeedbackSystem system =
        includeSystem_ ? (systemSource_ ? systemSource_() : FeedbackSystem::current()) : FeedbackSystem{};
    return message(text_, includeSystem_, includeReport_, system, report);
}

void FeedbackModel::copy(const std::optional<std::string>& report,
                         const std::function<void(const std::string&)>& put) {
    put(message(report));
    setSaved(std::string(copiedNote));
}

void FeedbackModel::save(const std::filesystem::path& path, const std::optional<std::string>& report) {
    const auto written = Files::writeAtomically(path, message(report));
    setSaved(std::string(written ? savedNote : couldNotSaveNote));
}

int FeedbackModel::observe(std::function<void()> observer) {
    observers_.emplace_back(++nextToken_, std::move(observer));
    return nextToken_;
}

void FeedbackModel::forget(int token) {
    std::erase_if(observers_, [token](const auto& entry) { return entry.first == token; });
}

}  // namespace tavrel::app
