#include "QVXCore/Export/MasterReport.h"

#include "QVXCore/Delivery/DeliveryNotes.h"
#include "QVXCore/Support/Files.h"

#include <fmt/format.h>

namespace tavrel::MasterReport {

std::string section(const MasterBounceResult& result, const MasterSpec& spec) {
    std::string text = "\n## Master\n\nSpec: " + spec.summary() + "\n\n";
    if (result.failure) return text + "Not bounced: " + *result.failure + "\n";
    text += "| | Check | Detail |\n|---|---|---|\n";
    for (const auto& check : result.checks) {
        const char* mark = check.passed ? "\u2705" : check.warning ? "\u26A0\uFE0F" : "\u274C";
        text += fmt::format("| {} | {} | {} |\n", mark, check.name, check.detail);
    }
    text += "\n| File | Length | Rate | Peak |\n|---|---|---|---|\n";
    for (const auto& file : result.files) {
        const std::string bitRate = file.bitRate ? fmt::format(" \u00B7 {} kbps", *file.bitRate) : "";
        const std::string peak = file.peakDb <= -120 ? "silent" : fmt::format("{:.1f} dBFS", file.peakDb);
        text += fmt::format("| {} | {:.2f}s | {} Hz{} | {} |\n", file.url.filename().string(), file.seconds,
                            static_cast<long long>(file.sampleRate), bitRate, peak);
    }
    return text;
}

void appendSection(const MasterBounceResult& result, const MasterSpec& spec, const std::filesystem::path& folder) {
    const auto file = DeliveryNotes::makeReportsFolder(DeliveryNotes::reportName, folder);
    const auto existing = Files::read(file);
    if (!existing) return;
    (void)Files::writeAtomically(file, *existing + section(result, spec));
}

}  // namespace tavrel::MasterReport
