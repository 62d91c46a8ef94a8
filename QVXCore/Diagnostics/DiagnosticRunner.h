#pragma once

#include "QVXCore/Accessibility/AXTreeDumper.h"
#include "QVXCore/Accessibility/TrackListProbes.h"
#include "QVXCore/Accessibility/WindowCapture.h"
#include "QVXCore/Diagnostics/DiagnosticReport.h"
#include "QVXCore/Naming/NamingTemplate.h"
#include "QVXCore/Projects/LocatedProject.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// Makes one redacted DiagnosticReport a run: the environment and the
// permissions, the project bundle [A], Logic's accessibility tree and track
// list [B], and on request one window capture read by text recognition [C],
// with notes wherever a figure is a guess, a limit was hit or something was
// not put back. Synchronous on the caller's thread (the application runs it
// on a worker); keeps no state between runs and never throws.
class DiagnosticRunner {
public:
    struct Options {
        bool includeWindowCapture = false;
        bool scrollWholeList = false;
        bool expandFolders = false;
        std::optional<NamingTemplate> namingTemplate;
        bool keepAudioFileNames = false;
        AXTreeDumper::Options axOptions;
    };

    // What a run asks of the system; the real layer unless a test puts in
    // its own.
    struct Probes {
        std::function<PermissionSnapshot()> snapshot;
        std::function<EnvironmentInfo()> environment;
        std::function<std::optional<std::string>(int32_t pid)> windowTitle;
        std::function<std::optional<LocatedProject>(std::optional<int32_t>, const std::optional<std::string>&,
                                                    const std::vector<std::filesystem::path>&)>
            locate;
        std::function<std::expected<ProjectBundleInfo, ProjectBundleError>(const std::filesystem::path&,
                                                                           const Redactor&)>
            readBundle;
        std::function<AXApplicationProbe(int32_t)> applicationProbe;
        std::function<AXTreeDumpResult(int32_t, const Redactor&, const AXTreeDumper::Options&)> dump;
        std::function<TrackAnchorProbeResult(int32_t, std::optional<int>, bool, const Redactor&)> anchorProbe;
        std::function<ScrollProbeResult(int32_t)> scrollProbe;
        std::function<ScrollTraversalResult(int32_t, std::optional<int>, bool, const Redactor&,
                                            const ScrollTraversal::Options&)>
            traverse;
        std::function<std::expected<CapturedWindow, WindowCaptureError>(int32_t, const Redactor&)> capture;
        std::function<OCRResult(const platform::WindowImage&, const Redactor&)> recognizeText;

        static Probes system();
    };

    DiagnosticRunner() : probes_(Probes::system()) {}
    explicit DiagnosticRunner(Probes probes) : probes_(std::move(probes)) {}

    DiagnosticReport run(const Options& options) const;

    // The traversal's fixed limits; expandFolders comes from the run.
    static ScrollTraversal::Options traversalOptions(bool expandFolders);
    // Logic's main window title (2-second time-out); none without one.
    static std::optional<std::string> logicWindowTitle(int32_t pid);
    // The recognition languages of a run.
    static const std::vector<std::string>& recognitionLanguages();

private:
    void projectStage(DiagnosticReport& report, const Redactor& redactor, std::optional<LocatedProject>& located) const;
    void accessibilityStage(DiagnosticReport& report, const Options& options, const Redactor& redactor,
                            const std::optional<LocatedProject>& located) const;
    void captureStage(DiagnosticReport& report, const Redactor& redactor) const;

    Probes probes_;
};

}  // namespace tavrel
