#pragma once

#include "QVXCore/Delivery/DeliverySpec.h"
#include "QVXCore/StemExport/StemExportResult.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// Exports the tracks of the open project as stems and describes the
// delivery.
struct StemExporter {
    DeliverySpec spec;
    double timeout = 900;  // seconds for the written files to appear

    // Writes the read-me "_DELIVERY-REPORT.md" and the manifest
    // "_manifest.json" into the notes folder of the result's folder, each
    // replacing an earlier one. Gives the read-me's location (also when a
    // write failed), or none without a folder, when nothing is written.
    // `daw` is the name the user knows: "Logic", "Pro Tools", "Live".
    static std::optional<std::filesystem::path> writeReadMe(const StemExportResult& result, const DeliverySpec& spec,
                                                            std::string_view projectName, std::string_view daw);

    // The read-me's text, dated now by the process clock.
    static std::string readMe(const StemExportResult& result, const DeliverySpec& spec, std::string_view projectName,
                              std::string_view daw);
    // The manifest, pretty-printed with sorted keys.
    static std::string manifest(const StemExportResult& result, const DeliverySpec& spec,
                                std::string_view projectName);
};

}  // namespace tavrel
