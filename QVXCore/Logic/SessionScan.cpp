#include "QVXCore/Logic/SessionScan.h"

#include <fmt/format.h>

namespace tavrel {

SessionScan::SessionScan(std::vector<LiveTrack> tracks, std::optional<int> projectTrackCount,
                         std::optional<std::string> projectName, std::optional<std::filesystem::path> projectURL,
                         std::vector<int> collapsedFolders, std::optional<std::string> anchorStrategy,
                         bool fingerprintPassed, double elapsedSeconds, std::vector<std::string> warnings,
                         std::optional<std::string> failure)
    : tracks(std::move(tracks)),
      projectTrackCount(projectTrackCount),
      projectName(std::move(projectName)),
      projectURL(std::move(projectURL)),
      collapsedFolders(std::move(collapsedFolders)),
      anchorStrategy(std::move(anchorStrategy)),
      fingerprintPassed(fingerprintPassed),
      elapsedSeconds(elapsedSeconds),
      warnings(std::move(warnings)),
      failure(std::move(failure)) {}

std::string SessionScan::summary() const {
    if (failure) return *failure;
    const auto read = tracks.size();
    if (!projectTrackCount)
        return fmt::format("{} track(s) read. Total unknown \u2014 the project file was not confirmed.", read);
    if (static_cast<long long>(read) < *projectTrackCount)
        return fmt::format("{} of {} track(s) read.", read, *projectTrackCount);
    return fmt::format("{} track(s) read.", read);
}

}  // namespace tavrel
