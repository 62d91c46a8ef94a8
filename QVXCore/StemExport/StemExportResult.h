#pragma once

#include "QVXCore/StemExport/StemFile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// What one export of stems gives back.
struct StemExportResult {
    std::optional<std::filesystem::path> folder;  // none when nothing was written
    std::vector<StemFile> files;                  // as measured; empty on failure
    std::vector<StemCheck> checks;                // empty on failure
    std::optional<std::string> failure;           // a finished sentence
    // What was set, read back and done. Lines beginning "left out — " name
    // what was not delivered, "Warning — " what to listen to.
    std::vector<std::string> settingsReadBack;
    double elapsedSeconds = 0;
    std::optional<std::filesystem::path> reportURL;  // the read-me

    bool operator==(const StemExportResult&) const = default;

    // No failure, some checks, and every one passed or only a warning.
    bool passed() const;
};

}  // namespace tavrel
