#pragma once

#include "QVXCore/DAW/PermissionSnapshot.h"
#include "QVXCore/Diagnostics/DiagnosticRunner.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::app {

// The application's one model for diagnostics: the permission snapshot and
// the Live and Pro Tools statuses several pages show, a diagnostic run on
// request with its report in both forms, and saving the report as Markdown
// with a JSON copy beside it. Lives on the main thread; reads and runs go to
// `background` and come back through the main queue. Plain C++: the pages
// bind to it.
class DiagnosticsViewModel {
public:
    struct ProToolsStatus {
        bool installed = false;
        bool running = false;
        bool operator==(const ProToolsStatus&) const = default;
    };
    struct LiveStatus {
        bool installed = false;
        bool running = false;
        bool scriptInstalled = false;
        bool scriptListening = false;
        bool operator==(const LiveStatus&) const = default;
    };

    struct SaveRequest {
        std::string proposedName = "harrowdesk-diagnostics.md";
        std::string message =
            "The report is redacted and stays on this Mac. A .json copy is written alongside it.";
    };

    // What the model asks of the platform; the application fills it at
    // start-up, tests by hand.
    struct Environment {
        std::function<PermissionSnapshot()> snapshot;
        std::function<LiveStatus()> liveStatus;
        std::function<ProToolsStatus()> proToolsStatus;
        std::function<DiagnosticReport(const DiagnosticRunner::Options&)> run;
        std::function<void(std::function<void()>)> background;
        // The save panel: a path, or none when the user cancels.
        std::function<std::optional<std::filesystem::path>(const SaveRequest&)> chooseSaveLocation;
        // Reinstalls the Live script when the bundled copy is newer; whether it did.
        std::function<bool()> updateLiveScript;

        static Environment current();
    };

    DiagnosticsViewModel(Environment environment, bool updatesLiveScript);

    const PermissionSnapshot& permissions() const { return permissions_; }
    bool isRunning() const { return isRunning_; }
    const std::optional<std::string>& reportMarkdown() const { return reportMarkdown_; }
    const std::optional<DiagnosticReport>& report() const { return report_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    bool includeWindowCapture() const { return includeWindowCapture_; }
    void setIncludeWindowCapture(bool on);
    bool keepAudioFileNames() const { return keepAudioFileNames_; }
    void setKeepAudioFileNames(bool on);
    const LiveStatus& live() const { return live_; }
    const ProToolsStatus& proTools() const { return proTools_; }
    bool scriptUpdated() const { return scriptUpdated_; }
    // The render harnesses show a sample report.
    void setReportMarkdown(std::optional<std::string> markdown);

    // Re-reads the three statuses away from the main thread.
    void refresh();
    void refreshPermissions();
    void refreshDAWStatus();
    // Starts one run unless one is under way.
    void run();
    // Asks where, then writes the Markdown and the JSON copy beside it.
    void saveReport();
    // The JSON copy's place: the chosen file's last extension replaced.
    static std::filesystem::path jsonPathBeside(const std::filesystem::path& markdown);

    void pinPermissions(std::optional<PermissionSnapshot> snapshot);
    void pinProTools(std::optional<ProToolsStatus> status);
    void pinLive(LiveStatus status);

    // The run's options as a run captures them now.
    DiagnosticRunner::Options runOptions() const;

    // Called on the main thread after every published change.
    void onChange(std::function<void()> observer) { observer_ = std::move(observer); }
    // Further observers beside it (the feedback window); a view forgets its
    // own when it goes.
    int observe(std::function<void()> observer);
    void forget(int token);

private:
    void changed();
    template <class T>
    void publish(T& member, const T& value) {
        if (member == value) return;
        member = value;
        changed();
    }

    Environment env_;
    PermissionSnapshot permissions_;
    bool isRunning_ = false;
    std::optional<std::string> reportMarkdown_;
    std::optional<DiagnosticReport> report_;
    std::optional<std::string> lastError_;
    bool includeWindowCapture_ = false;
    bool keepAudioFileNames_ = false;
    LiveStatus live_;
    ProToolsStatus proTools_;
    bool scriptUpdated_ = false;
    std::optional<PermissionSnapshot> pinnedPermissions_;
    std::optional<ProToolsStatus> pinnedProTools_;
    std::optional<LiveStatus> pinnedLive_;
    std::function<void()> observer_;
    std::vector<std::pair<int, std::function<void()>>> observers_;
    int nextToken_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavrel::app
