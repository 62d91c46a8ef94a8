#include "QVXCore/Diagnostics/DiagnosticRunner.h"

#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Accessibility/OCRService.h"
#include "QVXCore/DAW/PermissionService.h"
#include "QVXCore/Projects/ProjectBundleLocator.h"
#include "QVXCore/Projects/ProjectBundleReader.h"
#include "QVXCore/Support/Settings.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tavrel {

DiagnosticRunner::Probes DiagnosticRunner::Probes::system() {
    Probes p;
    p.snapshot = [] { return PermissionService::snapshot(SettingsStore::shared()); };
    p.environment = [] { return EnvironmentInfo::current(); };
    p.windowTitle = &DiagnosticRunner::logicWindowTitle;
    p.locate = &ProjectBundleLocator::locate;
    p.readBundle = &ProjectBundleReader::read;
    p.applicationProbe = &ApplicationProbe::probe;
    p.dump = &AXTreeDumper::dump;
    p.anchorProbe = &TrackAnchorProbe::probe;
    p.scrollProbe = &ScrollProbe::probe;
    p.traverse = &ScrollTraversal::traverse;
    p.capture = [](int32_t pid, const Redactor& redactor) {
        return WindowCapture::capture(pid, std::nullopt, std::nullopt, redactor);
    };
    p.recognizeText = [](const platform::WindowImage& image, const Redactor& redactor) {
        return OCRService::current().recognize(image, redactor, recognitionLanguages(),
                                               OCRService::standardCustomWords(), 0);
    };
    return p;
}

const std::vector<std::string>& DiagnosticRunner::recognitionLanguages() {
    static const std::vector<std::string> languages{"en-US", "zh-Hans"};
    return languages;
}

ScrollTraversal::Options DiagnosticRunner::traversalOptions(bool expandFolders) {
    return {40, 25.0, 0.12, 0.04, expandFolders, 24, 4, true};
}

std::optional<std::string> DiagnosticRunner::logicWindowTitle(int32_t pid) {
    const auto window = AXSafe::mainWindow(AXSafe::application(pid));
    return window ? AXSafe::string(*window, "AXTitle") : std::nullopt;
}

DiagnosticReport DiagnosticRunner::run(const Options& options) const {
    const Redactor redactor(Redactor::newSalt(), options.keepAudioFileNames);
    DiagnosticReport report;
    report.permissions = probes_.snapshot();
    report.environment = probes_.environment();
    report.schemaVersion = 1;
    report.redactionSaltFingerprint = redactor.fingerprint();
    report.audioFileNamesInPlaintext = options.keepAudioFileNames;

    std::optional<LocatedProject> located;
    projectStage(report, redactor, located);
    accessibilityStage(report, options, redactor, located);
    if (options.includeWindowCapture) captureStage(report, redactor);

    // Coverage of the visible rows, against a count only a confirmed bundle gives.
    if (report.anchorProbe && report.anchorProbe->visibleRowCount) {
        const int visible = *report.anchorProbe->visibleRowCount;
        if (located && located->isConfirmed() && report.projectBundle && report.projectBundle->numberOfTracks) {
            const auto total = *report.projectBundle->numberOfTracks;
            const auto percent = static_cast<int64_t>(
                std::trunc(static_cast<double>(visible) / static_cast<double>(std::max<int64_t>(total, 1)) * 100.0));
            report.notes.push_back(
                fmt::format("Visible-track coverage: {} of {} tracks ({}%).", visible, total, percent));
        } else {
            report.notes.push_back(fmt::format("{} track row(s) are visible. Total track count is not "
                                               "available from a confirmed source, so coverage cannot be stated.",
                                               visible));
        }
    }
    return report;
}

void DiagnosticRunner::projectStage(DiagnosticReport& report, const Redactor& redactor,
                                    std::optional<LocatedProject>& located) const {
    const auto& permissions = report.permissions;
    const bool granted = permissions.accessibility == PermissionState::granted;
    std::optional<std::string> title;
    if (granted && permissions.logicPID) title = probes_.windowTitle(*permissions.logicPID);
    located = probes_.locate(permissions.logicPID, title, ProjectBundleLocator::searchRoots());
    if (!located) {
        report.projectBundleError = "No .logicx project found.";
        return;
    }
    using Source = LocatedProject::Source;
    switch (located->source) {
    case Source::windowDocument: report.projectBundleSource = "Logic's main window document (confirmed)"; break;
    case Source::windowTitleMatch: report.projectBundleSource = "Matched against Logic's window title (confirmed)"; break;
    case Source::openFileHandles: report.projectBundleSource = "Found among Logic's open file handles (confirmed)"; break;
    case Source::mostRecentlyModified:
        report.projectBundleSource = "Most recently modified .logicx in the default folders \u2014 A GUESS, NOT CONFIRMED";
        report.notes.push_back(
            std::string("The project bundle was guessed by modification time and is NOT confirmed to be the project "
                        "Logic has open. Every figure in path [A], including the track count, may belong to a "
                        "different project. ") +
            (granted ? "Logic's window title did not match any .logicx in the searched folders."
                     : "Grant Accessibility so the window title can confirm the project."));
        break;
    }
    auto info = probes_.readBundle(located->url, redactor);
    if (info)
        report.projectBundle = std::move(*info);
    else
        report.projectBundleError = info.error().description();
}

void DiagnosticRunner::accessibilityStage(DiagnosticReport& report, const Options& options, const Redactor& redactor,
                                          const std::optional<LocatedProject>& located) const {
    const auto& permissions = report.permissions;
    if (permissions.accessibility != PermissionState::granted) {
        report.axError = "Accessibility permission not granted. Visible track names cannot be read.";
        return;
    }
    if (!permissions.logicPID) {
        report.axError = "Logic Pro is not running.";
        return;
    }
    const int32_t pid = *permissions.logicPID;
    report.axApplicationProbe = probes_.applicationProbe(pid);
    report.axTree = probes_.dump(pid, redactor, options.axOptions);
    report.axRoleHistogram = report.axTree->roleHistogram();
    if (report.axTree->stoppedByTimeBudget) {
        const double budget = std::isfinite(options.axOptions.budgetSeconds) ? options.axOptions.budgetSeconds : 0;
        report.notes.push_back(fmt::format(
            "The Accessibility traversal hit its {}s wall-clock budget. Logic can block AX calls for minutes; the "
            "budget is what keeps the app responsive, but it means this tree is incomplete.",
            static_cast<int64_t>(std::trunc(budget))));
    }
    if (report.axTree->stoppedByNodeBudget)
        report.notes.push_back(fmt::format("The Accessibility traversal hit its {}-node cap; the tree is truncated.",
                                           options.axOptions.maxNodes));

    std::optional<int> expected;
    if (report.projectBundle && report.projectBundle->numberOfTracks)
        expected = static_cast<int>(*report.projectBundle->numberOfTracks);
    const bool confirmed = located && located->isConfirmed();
    report.anchorProbe = probes_.anchorProbe(pid, expected, confirmed, redactor);
    report.scrollProbe = probes_.scrollProbe(pid);

    if (options.scrollWholeList || options.namingTemplate) {
        report.scrollTraversal = probes_.traverse(pid, expected, report.anchorProbe->acceptedStrategy.has_value(),
                                                  redactor, traversalOptions(options.expandFolders));
        const auto& traversal = *report.scrollTraversal;
        if (!traversal.allFoldersRestored) {
            const auto open = std::ranges::count_if(traversal.folderActions,
                                                    [](const FolderAction& f) { return f.expanded && !f.restored; });
            report.notes.push_back(fmt::format("{} folder(s) were opened to read their contents and could NOT be "
                                               "closed again. Collapse them yourself in Logic. No project content "
                                               "was changed.",
                                               open));
        }
        if (!traversal.scrollRestored)
            report.notes.push_back("The track list's scroll position could NOT be restored. Scroll it back yourself; "
                                   "nothing else was changed.");
    }
}

void DiagnosticRunner::captureStage(DiagnosticReport& report, const Redactor& redactor) const {
    const auto& permissions = report.permissions;
    switch (permissions.screenRecording) {
    case PermissionState::granted: break;
    case PermissionState::grantedNeedsRelaunch:
        report.captureError = "Screen Recording was granted but has not taken effect in this process. Relaunch the app.";
        return;
    default: report.captureError = "Screen Recording permission not granted."; return;
    }
    if (!permissions.logicPID) {
        report.captureError = "Logic Pro is not running.";
        return;
    }
    auto window = probes_.capture(*permissions.logicPID, redactor);
    if (!window) {
        report.captureError = window.error().description();
        return;
    }
    const auto& frame = window->windowFrame;
    report.captureWindowFrame = std::vector<double>{frame.origin.x, frame.origin.y, frame.size.width, frame.size.height};
    report.captureTitle = window->title;
    report.captureScaleFactor = window->scaleFactor;
    report.ocr = probes_.recognizeText(window->image, redactor);
    report.notes.push_back("A single Logic window frame was captured for OCR and then discarded. It is not stored and "
                           "not included in this report.");
    // The picture goes with `window` at the end of this scope.
}

}  // namespace tavrel
