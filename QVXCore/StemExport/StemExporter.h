#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Delivery/DeliverySpec.h"
#include "QVXCore/StemExport/StemExportResult.h"

#include <cstdint>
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

    // How a path goes into a Go to Folder sheet's field.
    enum class PathEntry {
        // Put on the general pasteboard and pasted with Command-A, Command-V;
        // the pasteboard's items are written back after.
        paste,
        // The field's value set to the path and "/", then Delete typed, so
        // the application sees a keystroke in the field.
        setAndBackspace,
    };

    // Points an open save panel at `destination` (a folder that exists)
    // through its Go to Folder sheet: none when the panel's Where: then shows
    // the folder, else a lower-case sentence saying what went wrong. Opening
    // the sheet is tried three times (with `paste`, the third with "/");
    // once it opened, a failure cancels the sheet and answers at once. The
    // panel is left open either way. Blocks for seconds.
    static std::optional<std::string> goToFolder(const std::filesystem::path& destination,
                                                 const platform::AXElement& panel, int32_t pid, PathEntry entry);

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
