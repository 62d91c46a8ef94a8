#include "QVXCore/Delivery/DeliveryDate.h"
#include "QVXCore/Delivery/DeliveryNotes.h"
#include "QVXCore/Projects/Product.h"
#include "QVXCore/StemExport/StemExporter.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Json.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel {

namespace {

constexpr std::string_view leftOutPrefix = "left out — ";
constexpr std::string_view warningPrefix = "Warning — ";

std::string_view fileTypeText(DeliverySpec::FileType type) {
    switch (type) {
    case DeliverySpec::FileType::wave: return "WAVE";
    case DeliverySpec::FileType::aiff: return "AIFF";
    case DeliverySpec::FileType::caf: return "CAF";
    }
    return "WAVE";
}

std::string_view depthText(DeliverySpec::BitDepth depth) {
    switch (depth) {
    case DeliverySpec::BitDepth::b16: return "16-bit";
    case DeliverySpec::BitDepth::b24: return "24-bit";
    case DeliverySpec::BitDepth::b32float: return "32-bit float";
    }
    return "24-bit";
}

std::string_view normaliseText(DeliverySpec::Normalize normalize) {
    switch (normalize) {
    case DeliverySpec::Normalize::off: return "off";
    case DeliverySpec::Normalize::overloadProtectionOnly: return "overload protection only";
    case DeliverySpec::Normalize::on: return "on";
    }
    return "off";
}

std::string formatText(const StemFile& file) {
    if (file.isFloat) return "32-bit float";
    return fmt::format("{}-bit", file.bitDepth.value_or(0));
}

std::string peakText(const StemFile& file) {
    if (file.silent) return "silent";
    std::string text = fmt::format("{:.1f} dBFS", file.peakDb);
    if (file.onlyFloorDb) text += " (only a noise floor)";
    return text;
}

}  // namespace

bool StemExportResult::passed() const {
    return !failure && !checks.empty() &&
           std::all_of(checks.begin(), checks.end(), [](const StemCheck& c) { return c.passed || c.warning; });
}

std::string StemExporter::readMe(const StemExportResult& result, const DeliverySpec& spec,
                                 std::string_view projectName, std::string_view daw) {
    std::string text = fmt::format("# Stem delivery — {}\n\n", projectName);
    text += fmt::format("Exported {} with {}.\n\n", DeliveryDate::text(platform::clock().now()), Product::name());

    text += fmt::format("Spec: **{}** — {}, {}, normalise {}", spec.name, fileTypeText(spec.fileType),
                        depthText(spec.bitDepth), normaliseText(spec.normalize));
    if (spec.alignToProjectLength) text += ", every file extended to the project end";
    text += spec.bypassEffects ? ", effects bypassed (dry)" : ", effects printed (wet)";
    if (spec.includeAutomation) text += ", volume/pan automation printed";
    text += ".\n\n";

    std::vector<std::string_view> leftOut, warnings, howExported;
    for (const std::string& line : result.settingsReadBack) {
        const std::string_view view = line;
        if (view.starts_with(leftOutPrefix)) leftOut.push_back(view.substr(leftOutPrefix.size()));
        else if (view.starts_with(warningPrefix)) warnings.push_back(view.substr(warningPrefix.size()));
        else howExported.push_back(view);
    }
    if (!leftOut.empty()) {
        text += "## Left out\n\n";
        for (const auto line : leftOut) text += fmt::format("- {}\n", line);
        text += "\n";
    }
    if (!warnings.empty()) {
        text += "## Warnings\n\n";
        for (const auto line : warnings) text += fmt::format("- ⚠️ {}\n", line);
        text += "\n";
    }

    text += "## Files\n\n| File | Length | Rate | Format | Peak |\n|---|---|---|---|---|\n";
    for (const StemFile& file : result.files)
        text += fmt::format("| {} | {:.2f}s | {:.0f} Hz | {} | {} |\n", file.fileName, file.seconds, file.sampleRate,
                            formatText(file), peakText(file));

    text += "\n## Checks\n\n| | Check | Detail |\n|---|---|---|\n";
    for (const StemCheck& check : result.checks)
        text += fmt::format("| {} | {} | {} |\n", check.mark(), check.name, check.detail);
    if (std::any_of(result.checks.begin(), result.checks.end(), [](const StemCheck& c) { return c.isWarning(); }))
        text += "\n⚠️ is a warning: the delivery went ahead, and the line says what to listen to.\n";

    text += fmt::format("\n## How it was exported from {}\n\n", daw);
    for (const auto line : howExported) text += fmt::format("- {}\n", line);
    return text;
}

std::string StemExporter::manifest(const StemExportResult& result, const DeliverySpec& spec,
                                   std::string_view projectName) {
    Json::Value files = Json::Value::array();
    for (const StemFile& file : result.files) {
        files.push_back({{"file", file.fileName},
                         {"seconds", file.seconds},
                         {"sampleRate", file.sampleRate},
                         {"bitDepth", file.bitDepth.value_or(0)},
                         {"float", file.isFloat},
                         {"peakDb", file.peakDb},
                         {"track", file.matchedTrack ? Json::Value(*file.matchedTrack) : Json::Value(nullptr)}});
    }
    const Json::Value object{{"project", std::string(projectName)},
                             {"spec", spec.name},
                             {"passed", result.passed()},
                             {"files", std::move(files)}};
    return Json::dump(object, true);
}

std::optional<std::filesystem::path> StemExporter::writeReadMe(const StemExportResult& result,
                                                               const DeliverySpec& spec, std::string_view projectName,
                                                               std::string_view daw) {
    if (!result.folder) return std::nullopt;
    const auto readMePath = DeliveryNotes::makeReportsFolder(DeliveryNotes::reportName, *result.folder);
    // The export stands whether or not its description could be written.
    (void)Files::writeAtomically(readMePath, readMe(result, spec, projectName, daw));
    const auto manifestPath = DeliveryNotes::makeReportsFolder(DeliveryNotes::manifestName, *result.folder);
    (void)Files::writeAtomically(manifestPath, manifest(result, spec, projectName));
    return readMePath;
}

}  // namespace tavrel
