#pragma once

#include "QVXCore/StemExport/StemExportResult.h"
#include "QVXCore/StemExport/StemExporter.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tavrel {

// How the tidy reaches the export of stems from Logic: one process-wide
// exporter that the Logic stem export installs, so the tidy does not depend
// on it (tests install a scripted one).
namespace LogicStemExport {

struct Request {
    int32_t pid = 0;
    std::filesystem::path parent;  // the new folder goes under it
    std::vector<std::string> allTracks;
    std::vector<std::string> tracksWithRegions;
    std::vector<std::string> stackTracks;
    std::vector<std::string> menuTitles;  // Logic's export command
};

// Exports and checks; never throws (a failure is the result's `failure`).
using Exporter = std::function<StemExportResult(const StemExporter& exporter, const Request& request)>;

// The installed exporter: Logic's File › Export (logicExporter) unless
// another was installed; an empty one gives a result whose failure says that
// this build cannot export from Logic.
StemExportResult run(const StemExporter& exporter, const Request& request);
void install(Exporter exporter);
// Puts Logic's File › Export back.
void reset();
// StemExporter::exportStems with the request's tracks and menu titles.
Exporter logicExporter();

inline constexpr std::string_view notAvailable = "Exporting stems from Logic is not available in this build.";

// The menu titles of Logic's export command (StemExporter::exportAllTracksPath).
std::vector<std::string> menuTitles();
const std::vector<std::vector<std::string>>& knownMenuTitles();

}  // namespace LogicStemExport
}  // namespace tavrel
