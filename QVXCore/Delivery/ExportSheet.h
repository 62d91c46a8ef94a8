#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/Delivery/DeliveryNotes.h"
#include "QVXCore/Delivery/ReportFile.h"
#include "QVXCore/StemExport/StemFile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::ExportSheet {

// The one-page HTML delivery report of a project, written beside the
// Markdown report in the delivery notes store.
inline constexpr std::string_view fileName = DeliveryNotes::htmlReportName;

struct Stop {
    std::string step;
    std::string reason;
    std::vector<std::string> details;

    bool operator==(const Stop&) const = default;
};

struct Project {
    std::string name;
    std::string daw;
    bool finished = false;
    std::optional<Stop> stopped;
    std::vector<StemCheck> checks;   // of the exported files
    std::vector<ReportFile> files;
    std::vector<StemCheck> asks;     // of what the receiver asks for
    std::optional<std::string> asker;
    std::vector<std::string> warnings;  // may begin "Warning — "
    std::vector<std::string> mixes;
    std::vector<std::string> leftOut;
    platform::WallTime date{};

    bool operator==(const Project&) const = default;

    // The failed checks of `checks` then `asks`, failures before warnings.
    std::vector<StemCheck> problems() const;
};

// Escapes &, <, > and " for text and attribute values alike.
std::string escaped(std::string_view text);

// The whole self-contained document.
std::string html(const Project& project);

// Writes the document atomically into the notes folder of `destination`,
// replacing an earlier one; its location, or none when it could not be
// written (nothing partial is left behind).
std::optional<std::filesystem::path> write(const Project& project, const std::filesystem::path& destination);

}  // namespace tavrel::ExportSheet
