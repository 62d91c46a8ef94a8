#pragma once

#include "QVXCore/Cleanup/Cleanup.h"
#include "QVXCore/Cleanup/CleanupProcessor.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::Cleanup {

// One file listed for clean-up.
struct Item {
    std::filesystem::path url;
    Kind kind = Kind::instrument;
    bool include = true;
    std::optional<int> trackNumber;
    std::optional<std::string> trackName;

    // "track N" when the track is known, else the file's path.
    std::string id() const;
    bool operator==(const Item&) const = default;
};

// The stems directly inside a folder, each with the kind its name suggests
// (a trailing "_<digits>" take number left out of the guess).
std::vector<Item> itemsInFolder(const std::filesystem::path& folder);

namespace Run {

inline constexpr std::string_view reportName = "_CLEANUP-REPORT.md";

std::vector<Analysis> analyzeItems(const std::vector<Item>& items, const Options& options,
                                   const std::function<void(std::size_t, const std::optional<Analysis>&)>& progress);
std::vector<Written> writeAll(const std::vector<Analysis>& analyses, const Options& options,
                              const std::filesystem::path& folder,
                              const std::function<void(std::size_t, const Written&)>& progress);
// The Markdown report's text, then written atomically; a failure to write
// is let be.
std::string reportText(const std::vector<Written>& written, const std::vector<Analysis>& analyses,
                       const Options& options);
void writeReport(const std::vector<Written>& written, const std::vector<Analysis>& analyses, const Options& options,
                 const std::filesystem::path& folder);

}  // namespace Run

}  // namespace tavrel::Cleanup
