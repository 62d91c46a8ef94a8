#pragma once

#include "QVXCore/Cleanup/AudioLayout.h"
#include "QVXCore/Support/Json.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace tavrel::AudioReplacement {

namespace fs = std::filesystem;

struct Plan {
    fs::path original;
    fs::path cleaned;
    bool operator==(const Plan&) const = default;
};

// One row of the originals list.
struct Entry {
    std::string original;  // full path
    std::string backup;    // kept copy's name in the originals folder
    std::string originalSHA256;
    std::string cleanedSHA256;
    bool operator==(const Entry&) const = default;
};

struct Result {
    std::vector<Entry> replaced;
    std::optional<std::string> stoppedAt;
    fs::path originals;
};

inline constexpr std::string_view listName = "tavrel-originals.json";

// Swaps each plan's cleaned audio into its original, in place, keeping the
// original in `originals` and listing it there. Stops at the first failure.
Result apply(const std::vector<Plan>& plans, const std::vector<fs::path>& projectFolders, const fs::path& originals);

// Puts back every listed original still holding its cleaned audio; one
// changed since is left alone and named.
std::pair<int, std::optional<std::string>> restore(const fs::path& originals);

std::vector<fs::path> projectRoot(const fs::path& project);
std::optional<std::string> outsideProjectProblem(const fs::path& file, const std::vector<fs::path>& projectFolders);
std::optional<std::string> cleanedFileProblem(const fs::path& original, const fs::path& cleaned);
// SHA-256 as 64 lower-case hex digits.
std::expected<std::string, std::error_code> fileDigest(const fs::path& file);
// A temporary file holding the original's container around the cleaned
// audio data; none when their data differ in format or size.
std::expected<std::optional<fs::path>, std::error_code> splice(const fs::path& original, const fs::path& cleaned);
// Replaces the target's contents by the source's, in place.
std::expected<void, std::error_code> overwrite(const fs::path& target, const fs::path& source);

// The list's stored form; reading throws nlohmann::json::exception on a
// list that is not one.
std::string encodeList(const std::vector<Entry>& entries);
std::vector<Entry> decodeList(std::string_view text);

// Tests: called after each original is overwritten, before it is read
// back; may spoil the file to stand for a write that did not land.
using AfterOverwriteHook = std::function<void(const fs::path& original)>;
void setAfterOverwriteHookForTests(AfterOverwriteHook hook);

}  // namespace tavrel::AudioReplacement
