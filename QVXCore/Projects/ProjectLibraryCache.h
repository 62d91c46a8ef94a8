#pragma once

#include "QVXCore/Projects/ProjectSummary.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The last library scan, kept in one file so that the library shows at once
// when the application starts, before a new scan has finished. Nothing
// here reports a failure: a cache that cannot be used is simply absent, and
// the next save replaces it.
namespace tavrel::ProjectLibraryCache {

// The file's content.
struct Stored {
    std::vector<std::string> roots;         // standardised paths, in the order given
    std::vector<ProjectSummary> projects;   // newest first
    bool operator==(const Stored&) const = default;
};

// "library-cache.json" in the product's support folder.
std::filesystem::path fileURL();

// Each root's path, lexically standardised ("." and ".." resolved, no
// trailing "/"), in order.
std::vector<std::string> rootPaths(const std::vector<std::filesystem::path>& roots);

// {"roots": [...], "projects": [...]}.
std::string encode(const Stored& stored);
// None unless the text is one object with both keys and every member is of
// its kind; one bad summary spoils the whole file.
std::optional<Stored> decode(std::string_view text);

// The cached projects when the file reads, decodes and was made for the
// same roots, in the same order.
std::optional<std::vector<ProjectSummary>> load(const std::filesystem::path& file,
                                                const std::vector<std::filesystem::path>& roots);
// Replaces the file whole; failures leave the old file in place.
void save(const std::vector<ProjectSummary>& projects, const std::vector<std::filesystem::path>& roots,
          const std::filesystem::path& file);

}  // namespace tavrel::ProjectLibraryCache
