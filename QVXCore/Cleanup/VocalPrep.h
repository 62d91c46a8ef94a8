#pragma once

#include "QVXCore/Cleanup/CleanupRun.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::VocalPrep {

struct Result {
    std::vector<std::string> prepared;
    std::vector<std::string> leftAlone;
    std::vector<std::string> changes;
    bool operator==(const Result&) const = default;
};

inline constexpr std::string_view folderName = "Vocals as recorded";

// The options vocal preparation cleans with.
Cleanup::Options options();

// Cleans the vocal stems of an exported folder in place; each recording is
// kept in "Vocals as recorded". Never fails; problems end in leftAlone.
Result run(const std::filesystem::path& folder, const Cleanup::Options& options);
std::string summary(const std::vector<std::string>& prepared, const std::vector<std::string>& leftAlone);

}  // namespace tavrel::VocalPrep
