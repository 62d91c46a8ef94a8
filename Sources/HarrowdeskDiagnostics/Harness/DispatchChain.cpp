#include "Sources/HarrowdeskDiagnostics/Harness/DispatchChain.h"

#include "Sources/HarrowdeskDiagnostics/Brand/AppIconRenderer.h"
#include "Sources/HarrowdeskDiagnostics/Harness/ActionCatalogCheck.h"
#include "Sources/HarrowdeskDiagnostics/Harness/MainThread.h"
#include "Sources/HarrowdeskDiagnostics/Harness/MonitorClickCheck.h"
#include "Sources/HarrowdeskDiagnostics/Harness/RenderUI.h"
#include "Sources/HarrowdeskDiagnostics/Shell/DriveOverlay.h"
#include "Sources/HarrowdeskDiagnostics/Update/UpdateCommandLine.h"

#include <algorithm>
#include <iostream>

namespace tavrel::app {

namespace {
DispatchStep row(std::vector<std::string> flags, DispatchStep::Kind kind, bool mainThread = false) {
    DispatchStep step;
    step.flags = std::move(flags);
    step.kind = kind;
    step.mainThread = mainThread;
    return step;
}
}  // namespace

std::vector<DispatchStep> DispatchChain::table() {
    using K = DispatchStep::Kind;
    // One row a step, in the order the harness asks them. A row lists more
    // than one flag where one command answers to several.
    return {
        row({"--each-colour"}, K::switch_),
        row({"--verify"}, K::switch_),
        row({"--rename-selftest"}, K::value),
        row({"--write-probe"}, K::value),
        row({"--focus-probe"}, K::presence),
        row({"--audio-map-probe"}, K::presence),
        row({"--menu-probe"}, K::presence),
        row({"--rename-probe"}, K::presence),
        row({"--scan-stats"}, K::presence),
        row({"--preview-project"}, K::value),
        row({"--audio-benchmark"}, K::value),
        row({"--list-projects"}, K::presence),
        row({"--open-project"}, K::value),
        row({"--m4-spike"}, K::delegated),
        row({"--scan-selftest"}, K::delegated),
        row({"--export-spike"}, K::delegated),
        row({"--dest-spike"}, K::delegated),
        row({"--export-selftest"}, K::delegated),
        row({"--popup-spike"}, K::delegated),
        row({"--stack-spike"}, K::delegated),
        row({"--undo-spike"}, K::delegated),
        row({"--organize-selftest"}, K::delegated),
        row({"--reset-sandbox"}, K::delegated),
        row({"--revert-spike"}, K::delegated),
        row({"--bounce-selftest"}, K::delegated),
        row({"--prep-selftest"}, K::delegated),
        row({"--open-documents"}, K::delegated),
        row({"--track-list-probe"}, K::delegated),
        row({"--logic-windows", "--continue-alert"}, K::delegated),
        row({"--track-list-shape"}, K::delegated),
        row({"--track-list-move-probe"}, K::delegated),
        row({"--track-list-page-probe"}, K::delegated),
        row({"--find-menu-item"}, K::delegated),
        row({"--track-list-jump-probe"}, K::delegated),
        row({"--tracks-menu-probe"}, K::delegated),
        row({"--control-bar-probe"}, K::delegated),
        row({"--key-selftest"}, K::delegated),
        row({"--rename-rescan-selftest"}, K::delegated),
        row({"--folder-undo-probe"}, K::delegated),
        row({"--front-probe"}, K::delegated),
        row({"--region-probe"}, K::delegated),
        row({"--menu-buttons-probe"}, K::delegated),
        row({"--select-tracks-probe"}, K::delegated),
        row({"--inspector-probe"}, K::delegated),
        row({"--cleanup-selftest"}, K::delegated),
        row({"--logic-regions-selftest"}, K::delegated),
        row({"--logic-color-probe"}, K::delegated),
        row({"--logic-color-readback"}, K::delegated),
        row({"--replace-pickup-selftest"}, K::delegated),
        row({"--close-sandbox"}, K::delegated),
        row({"--logic-command-map"}, K::delegated),
        row({"--screen-permission"}, K::delegated),
        row({"--logic-color-pixel-probe"}, K::delegated),
        row({"--logic-color-probe2"}, K::delegated),
        row({"--logic-color-selftest"}, K::delegated),
        row({"--logic-region-color-selftest"}, K::delegated),
        row({"--scan-colours-check"}, K::delegated),
        row({"--every-region-colour-check"}, K::delegated),
        row({"--strip-selection-probe"}, K::delegated),
        row({"--mixer-probe"}, K::delegated),
        row({"--missing-plugins-check"}, K::delegated),
        row({"--rename-all-check"}, K::delegated),
        row({"--folder-click-probe"}, K::delegated),
        row({"--activation-probe"}, K::delegated),
        row({"--name-shape-probe"}, K::delegated),
        row({"--colour-all-check"}, K::delegated),
        row({"--region-read-probe"}, K::delegated),
        row({"--track-regions-probe"}, K::delegated),
        row({"--region-shade-probe"}, K::delegated),
        row({"--save-probe"}, K::delegated),
        row({"--bip-ok-probe"}, K::delegated),
        row({"--live-suite"}, K::delegated),
        row({"--logic-palette-dump"}, K::delegated),
        row({"--kind-colour-check"}, K::delegated),
        row({"--row-indent-probe"}, K::delegated),
        row({"--bounce-regions-check"}, K::delegated),
        row({"--click-owner-probe"}, K::delegated),
        row({"--strip-visibility-probe"}, K::delegated),
        row({"--folder-memory-check"}, K::delegated),
        row({"--tuner-file-check"}, K::delegated),
        row({"--press-esc-after"}, K::delegated),
        row({"--tuner-glow-check"}, K::delegated, true),
        row({"--prep-organize-check"}, K::delegated),
        row({"--tidy-check"}, K::delegated),
        row({"--region-gain-spike"}, K::delegated),
        row({"--place-audio-spike"}, K::delegated),
        row({"--option-click-spike"}, K::delegated),
        row({"--automation-spike"}, K::delegated),
        row({"--goto-spike"}, K::delegated),
        row({"--preset-check2"}, K::delegated),
        row({"--save-spike"}, K::delegated),
        row({"--save-check"}, K::delegated),
        row({"--length-check"}, K::delegated),
        row({"--watch-check"}, K::delegated),
        row({"--stop-check"}, K::delegated),
        row({"--esc-probe"}, K::delegated),
        row({"--scan-time"}, K::delegated),
        row({"--jiggle"}, K::delegated),
        row({"--yield-check"}, K::delegated),
        row({"--colour-probe"}, K::delegated),
        row({"--logic-alerts"}, K::delegated),
        row({"--account-check"}, K::delegated),
        row({"--live-tidy-check"}, K::delegated),
        row({"--app-windows"}, K::delegated),
        row({"--app-press"}, K::delegated),
        row({"--ptsl-probe"}, K::delegated),
        row({"--protools-sources-probe"}, K::delegated),
        row({"--protools-colour-probe"}, K::delegated),
        row({"--protools-colour-check"}, K::delegated),
        row({"--rhymes-web-export"}, K::delegated),
        row({"--protools-check"}, K::delegated),
        row({"--protools-tidy-check"}, K::delegated),
        row({"--protools-export-check"}, K::delegated),
        row({"--protools-export-page-check"}, K::delegated),
        row({"--protools-group-stems-check"}, K::delegated),
        row({"--protools-guards-check"}, K::delegated),
        row({"--protools-matrix-check"}, K::delegated),
        row({"--protools-rename-order-check"}, K::delegated),
        row({"--protools-quit"}, K::delegated),
        row({"--protools-hidden-export-check"}, K::delegated),
        row({"--protools-prep-check"}, K::delegated),
        row({"--tell-check"}, K::delegated, true),
        row({"--tell-film"}, K::delegated, true),
        row({"--ax-dump"}, K::delegated),
        row({"--tell-click-check"}, K::delegated, true),
        row({"--protools-stems-live-check"}, K::delegated),
        row({"--protools-prep-queue-check"}, K::delegated),
        row({"--protools-prep-groups-check"}, K::delegated),
        row({"--protools-prep-open-check"}, K::delegated),
        row({"--protools-prep-template-check"}, K::delegated),
        row({"--protools-prep-editor-check"}, K::delegated),
        row({"--protools-prep-into-check"}, K::delegated),
        row({"--protools-clip-spike"}, K::delegated),
        row({"--protools-prep-tracks-check"}, K::delegated),
        row({"--protools-tempo-spike"}, K::delegated),
        row({"--protools-names-back-check"}, K::delegated),
        row({"--listen-walk-check"}, K::delegated, true),
        row({"--monitor-click-check"}, K::delegated, true),
        row({"--live-room-check"}, K::delegated, true),
        row({"--loop-cost"}, K::delegated, true),
        row({"--ab-click-check"}, K::delegated, true),
        row({"--ptx-names"}, K::delegated),
        row({"--prep-plan"}, K::delegated),
        row({"--protools-template-read"}, K::delegated),
        row({"--protools-make-sandboxes"}, K::delegated),
        row({"--protools-launcher-quit"}, K::delegated),
        row({"--protools-batch-export-check"}, K::delegated),
        row({"--protools-targets-check"}, K::delegated),
        row({"--export-live-check"}, K::delegated),
        row({"--export-page-selftest"}, K::delegated),
        row({"--export-mixes-selftest"}, K::delegated),
        row({"--report-check"}, K::delegated),
        row({"--export-gate-selftest"}, K::delegated),
        row({"--menu-why-selftest"}, K::delegated),
        row({"--ax-labels-probe"}, K::delegated),
        row({"--sort-tracks-probe"}, K::delegated),
        row({"--live-api-probe"}, K::delegated),
        row({"--live-ax-tracks"}, K::delegated),
        row({"--live-drag"}, K::delegated),
        row({"--order-selftest-logic"}, K::delegated),
        row({"--order-selftest"}, K::delegated),
        row({"--protools-bounce-source-probe"}, K::delegated),
        row({"--live-sets-selftest"}, K::delegated),
        row({"--live-launch-selftest"}, K::delegated),
        row({"--live-sandbox-tidy"}, K::delegated),
        row({"--export-mute-selftest"}, K::delegated),
        row({"--connected-page"}, K::delegated),
        row({"--protools-start-hidden"}, K::delegated),
        row({"--protools-windows"}, K::delegated),
        row({"--print-page-selftest"}, K::delegated),
        row({"--protools-question-check"}, K::delegated),
        row({"--export-question-selftest"}, K::delegated),
        row({"--protools-answer-check"}, K::delegated),
        row({"--keep-awake-check"}, K::delegated),
        row({"--settings-guard-check"}, K::delegated),
        row({"--select-two-spike"}, K::delegated),
        row({"--track-state-spike"}, K::delegated),
        row({"--live-export-dialog-spike"}, K::delegated),
        row({"--live-export-check"}, K::delegated),
        row({"--logic-missing-file-spike"}, K::delegated),
        row({"--logic-test-cleanup"}, K::delegated),
        row({"--menu-bar-check"}, K::delegated),
        row({"--tuner-spike"}, K::delegated),
        row({"--live-tuner-check"}, K::delegated),
        row({"--tavrel-state"}, K::delegated),
        row({"--menu-bar-settings-selftest"}, K::delegated),
        row({"--protools-methods-check"}, K::delegated),
        row({"--protools-rate-check"}, K::delegated),
        row({"--protools-device-probe"}, K::delegated),
        row({"--edition-check"}, K::delegated),
        row({"--tour-check"}, K::verdict),
        row({"--brisolt-learn-check"}, K::verdict),
        row({"--name-files-carry-check"}, K::verdict),
        row({"--plugin-add-check"}, K::delegated),
        row({"--plugin-catalog-dump"}, K::delegated),
        row({"--library-spike"}, K::delegated),
        row({"--chain-spike"}, K::delegated),
        row({"--chain-selftest"}, K::delegated),
        row({"--preset-check"}, K::delegated),
        row({"--preset-spike"}, K::delegated),
        row({"--stack-colour-report"}, K::delegated),
        row({"--folder-tree-check"}, K::delegated),
        row({"--press-alert-button"}, K::delegated),
        row({"--region-inspector-probe"}, K::delegated),
        row({"--phrase-gain-check"}, K::delegated),
        row({"--cancel-alternative-dialog", "--cancel-dialog"}, K::delegated),
        row({"--release-modifiers"}, K::delegated),
        row({"--automation-spike2"}, K::delegated),
        row({"--region-gain-spike2"}, K::delegated),
        row({"--split-spike"}, K::delegated),
        row({"--missing-plugins"}, K::value),
        row({"--bip-dialog-probe"}, K::delegated),
        row({"--logic-clean-tracks-selftest"}, K::delegated),
        row({"--compare-audio"}, K::delegated),
        row({"--hub-serve-test"}, K::delegated),
        row({"--hub-clip-test"}, K::delegated),
        row({"--hub-usual-test"}, K::delegated),
        row({"--clip-blame-check"}, K::delegated),
        row({"--tracks-menu-find"}, K::delegated),
        row({"--remove-silence-probe"}, K::delegated),
        row({"--ableton-selftest"}, K::delegated),
        row({"--live-aupreset-check"}, K::delegated),
        row({"--live-dont-save-sandbox"}, K::delegated),
        row({"--live-chain-check"}, K::delegated),
        row({"--render-cleanup-mockup"}, K::delegated, true),
        row({"--render-export-options"}, K::delegated),
        row({"--track-rows-probe"}, K::delegated),
        row({"--audio-start-probe", "--play-latency-probe"}, K::delegated),
        row({"--sound-player-selftest", "--sound-latency-probe"}, K::delegated, true),
        row({"--file-drag-selftest"}, K::delegated, true),
        row({"--like-this-selftest"}, K::delegated, true),
        row({"--freshness-selftest"}, K::delegated, true),
        row({"--export-waves-presets"}, K::value),
        row({"--open-projects"}, K::delegated),
        row({"--keep-both-open"}, K::delegated),
        row({"--protools-open-sandbox"}, K::delegated),
        row({"--scan-whats-open-check"}, K::delegated),
        row({"--drive-diagnose"}, K::delegated),
        row({"--dropbox-diagnose"}, K::delegated),
        row({"--mute-probe"}, K::delegated),
        row({"--drive-folder-probe"}, K::delegated),
        row({"--drive-upload-probe"}, K::delegated),
        row({"--dropbox-upload-probe"}, K::delegated),
        row({"--card-play-probe"}, K::delegated),
        row({"--ableton-delete-selftest"}, K::delegated),
        row({"--logic-delete-selftest"}, K::delegated),
        row({"--track-list-top-probe"}, K::delegated),
        row({"--track-list-read-probe"}, K::delegated),
        row({"--key-truth"}, K::delegated),
        row({"--a2m-dump"}, K::delegated),
        row({"--sound-class-data"}, K::delegated),
        row({"--sound-print"}, K::delegated),
        row({"--sound-recognize-check"}, K::delegated),
        row({"--sound-listen"}, K::delegated),
        row({"--track-preview-selftest"}, K::delegated, true),
        row({"--stem-sync-check"}, K::delegated),
        row({"--sounds-click-probe"}, K::delegated, true),
        row({"--arrangement-map-probe"}, K::delegated),
        row({"--continue-missing-plugins"}, K::delegated),
        row({"--arrangement-dump"}, K::delegated),
        row({"--drop-midi-selftest"}, K::delegated, true),
        row({"--drum-replace-selftest"}, K::delegated),
        row({"--drum-replace-demo"}, K::delegated),
        row({"--kit-choice-selftest"}, K::delegated),
        row({"--kit-ab"}, K::delegated),
        row({"--a2m-files"}, K::delegated),
        row({"--ab-selftest"}, K::delegated, true),
        row({"--skey-parity"}, K::delegated),
        row({"--skey-stability"}, K::delegated),
        row({"--session-key-detail"}, K::delegated),
        row({"--track-list-selftest"}, K::delegated),
        row({"--cleanup-logic-spike"}, K::delegated),
        row({"--stems-preview-selftest"}, K::delegated),
        row({"--export-dialogs-spike"}, K::delegated),
        row({"--export-batch-selftest"}, K::delegated),
        row({"--write-report"}, K::remember),
        row({"--classify-corpus"}, K::value),
        row({"--cli"}, K::presence),
        row({"--als-corpus"}, K::presence),
        row({"--hear-folder"}, K::value),
        row({"--key-features"}, K::value),
        row({"--session-key-benchmark"}, K::presence),
        row({"--live-key-benchmark"}, K::presence),
        row({"--cleanup-audit"}, K::presence),
        row({"--music-benchmark"}, K::presence),
        row({"--sounds-benchmark"}, K::value),
        row({"--render-icon"}, K::delegated),
        row({"--render-icon-candidates"}, K::delegated),
        row({"--render-glow-loop"}, K::delegated),
        row({"--render-motion"}, K::delegated, true),
        row({"--render-launch"}, K::delegated, true),
        row({"--render-account"}, K::delegated, true),
        row({"--render-ui", "--render-picture", "--orvi-frames", "--render-library"}, K::delegated, true),
        row({"--catalog-selftest", "--update-selftest", "--update-relaunch"}, K::delegated, true),
        row({"--account-gate-check"}, K::delegated, true),
        row({"--daw-links-check"}, K::delegated, true),
        row({"--schedule-check"}, K::delegated, true),
        row({"--cloud-check"}, K::delegated, true),
        row({"--cloud-stream-check"}, K::delegated, true),
        row({"--relay-check"}, K::delegated, true),
        row({"--palette-grid-check"}, K::delegated, true),
        row({"--backup-selftest"}, K::delegated),
        row({"--orvi-decide"}, K::value),
        row({"--orvi-name-try"}, K::presence),
        row({"--folder-colour-probe"}, K::presence),
        row({"--colour-strip-probe"}, K::presence),
        row({"--action-catalog-check"}, K::presence, true),
        row({"--rename-flow-selftest"}, K::delegated, true),
        row({"--shimmer-selftest"}, K::delegated, true),
        row({"--drive-overlay-test"}, K::delegated, true),
        row({"--workflow-selftest"}, K::delegated, true),
        row({"--selection-selftest"}, K::delegated, true),
        row({"--even-bench"}, K::delegated),
        row({"--swap-bench"}, K::delegated),
        row({"--tab-size-probe"}, K::delegated, true),
        row({"--library-time"}, K::delegated),
        row({"--session-clean-selftest"}, K::delegated, true),
        row({"--live-ax-probe"}, K::delegated, true),
        row({"--live-settings-probe"}, K::delegated, true),
        row({"--live-connect"}, K::delegated, true),
        row({"--live-disconnect"}, K::delegated, true),
        row({"--live-quit"}, K::delegated, true),
        row({"--live-update-script"}, K::delegated, true),
        row({"--ableton-style-selftest"}, K::delegated, true),
        row({"--render-candidates"}, K::delegated, true),
    };
}

DispatchChain DispatchChain::standard() {
    DispatchChain chain(table());
    chain.step("--render-icon")->check = [](const Arguments& arguments) {
        return AppIconRenderer::writeIconSet(arguments, std::cout);
    };
    chain.step("--render-icon-candidates")->check = [](const Arguments& arguments) {
        return AppIconRenderer::writeCandidates(arguments, std::cout);
    };
    chain.step("--update-selftest")->check = [](const Arguments& arguments) {
        const auto status = UpdateCommandLine::handle(arguments, UpdateModel::shared(), std::cout);
        if (!status) return false;
        // The self-test ends the process itself, with its own status.
        if (*status != 0) {
            std::cout.flush();
            std::_Exit(*status);
        }
        return true;
    };
    chain.step("--monitor-click-check")->check = [](const Arguments& arguments) {
        return M4::monitorClickCheck(arguments);
    };
    chain.step("--drive-overlay-test")->check = [](const Arguments& arguments) {
        return DriveOverlayCheck::driveOverlayTest(arguments);
    };
    chain.step("--render-ui")->check = [](const Arguments& arguments) {
        return RenderUI::renderScreens(arguments, std::cout);
    };
    chain.step("--action-catalog-check")->command = [](const Arguments&, const std::string&) {
        return ActionCatalogCheck::run();
    };
    return chain;
}

DispatchStep* DispatchChain::step(std::string_view flag) {
    for (auto& step : steps_)
        if (std::ranges::find(step.flags, flag) != step.flags.end()) return &step;
    return nullptr;
}

bool DispatchChain::holds(const Arguments& arguments, std::string_view flag) {
    return arguments.size() > 1 && std::find(arguments.begin() + 1, arguments.end(), flag) != arguments.end();
}

std::optional<std::string> DispatchChain::valueAfter(const Arguments& arguments, std::string_view flag) {
    if (arguments.size() < 2) return std::nullopt;
    auto it = std::find(arguments.begin() + 1, arguments.end(), flag);
    if (it == arguments.end() || std::next(it) == arguments.end()) return std::nullopt;
    return *std::next(it);
}

std::optional<int> DispatchChain::dispatch(const Arguments& arguments) const {
    using K = DispatchStep::Kind;
    for (const auto& step : steps_) {
        if (!step.hasHandler()) continue;
        const bool present = std::ranges::any_of(step.flags, [&](const std::string& f) { return holds(arguments, f); });
        if (!present) continue;
        auto onThread = [&](auto&& job) {
            return step.mainThread ? MainThread::call([&] { return job(); }) : job();
        };
        switch (step.kind) {
        case K::switch_:
        case K::remember: break;
        case K::presence:
            if (step.command) {
                int status = 0;
                onThread([&] {
                    status = step.command(arguments, {});
                    return true;
                });
                return status;
            }
            break;
        case K::value:
            if (auto value = valueAfter(arguments, step.flags.front()); value && step.command) {
                int status = 0;
                onThread([&] {
                    status = step.command(arguments, *value);
                    return true;
                });
                return status;
            }
            break;
        case K::delegated:
            if (step.check && onThread([&] { return step.check(arguments); })) return 0;
            break;
        case K::verdict:
            if (step.check) return onThread([&] { return step.check(arguments); }) ? 0 : 1;
            break;
        }
    }
    return std::nullopt;
}

bool DispatchChain::mayAnswer(const Arguments& arguments) const {
    return std::ranges::any_of(steps_, [&](const DispatchStep& step) {
        return step.hasHandler() &&
               std::ranges::any_of(step.flags, [&](const std::string& f) { return holds(arguments, f); });
    });
}

}  // namespace tavrel::app
