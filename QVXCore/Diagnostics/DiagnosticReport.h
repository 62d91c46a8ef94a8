#pragma once

#include "QVXCore/Accessibility/AXTreeDumpResult.h"
#include "QVXCore/Accessibility/ProbeRecords.h"
#include "QVXCore/DAW/PermissionSnapshot.h"
#include "QVXCore/Diagnostics/EnvironmentInfo.h"
#include "QVXCore/Projects/ProjectBundleInfo.h"

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// What one diagnostic run learnt of Logic and what stood in its way: the
// project bundle on disk [A], the accessibility tree [B] and, when asked
// for, one window capture read by text recognition [C]. Every name, path
// and file name in it is already a redactor's token; the writers neither
// redact nor validate.
struct DiagnosticReport {
    int64_t schemaVersion = 1;
    EnvironmentInfo environment;
    PermissionSnapshot permissions;
    std::optional<ProjectBundleInfo> projectBundle;
    std::optional<std::string> projectBundleSource;
    std::optional<std::string> projectBundleError;
    std::optional<AXApplicationProbe> axApplicationProbe;
    std::optional<AXTreeDumpResult> axTree;
    std::optional<std::map<std::string, int>> axRoleHistogram;
    std::optional<TrackAnchorProbeResult> anchorProbe;
    std::optional<ScrollProbeResult> scrollProbe;
    std::optional<ScrollTraversalResult> scrollTraversal;
    std::optional<std::string> axError;
    std::optional<OCRResult> ocr;
    std::optional<std::vector<double>> captureWindowFrame;  // x, y, width, height
    std::optional<std::string> captureTitle;
    std::optional<double> captureScaleFactor;
    std::optional<std::string> captureError;
    std::string redactionSaltFingerprint;
    bool audioFileNamesInPlaintext = false;
    std::vector<std::string> notes;

    bool operator==(const DiagnosticReport&) const = default;

    // Indented JSON, keys of every object sorted without regard to case and
    // "/" written as "\/". A number that is not finite anywhere fails the
    // whole encoding (no partial text), with the reason.
    std::expected<std::string, std::string> jsonData() const;
    // Reads the JSON form back; the six members that are never absent are
    // required, unknown keys are ignored. Fails with the reason.
    static std::expected<DiagnosticReport, std::string> fromJSON(std::string_view text);

    // The readable document. Never fails.
    std::string markdown() const;
};

void to_json(Json::Value& json, const DiagnosticReport& report);
void from_json(const Json::Value& json, DiagnosticReport& report);

// Pretty JSON with keys sorted case-blind at every depth and slashes escaped,
// as the report file is written; an error when a number is not finite.
std::expected<std::string, std::string> sortedCaseBlindJSON(const Json::Value& value);

}  // namespace tavrel
