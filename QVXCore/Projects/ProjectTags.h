#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tavrel {

// The short tags a user puts on projects ("mastering", "stems sent"). No
// store of its own: a project's tags are the file system's tags on its
// bundle or file, the comma-separated "user.xdg.tags" extended attribute
// that file managers show. Keeps no state; may run on any thread.
namespace ProjectTags {

inline constexpr const char* attribute = "user.xdg.tags";
inline constexpr std::size_t maximumLength = 40;  // characters of a typed tag

// The tags on the file, in their stored order, taken as they are; empty
// when it has none or they cannot be read.
std::vector<std::string> tags(const std::filesystem::path& file);

// Replaces the file's tags as a whole; an empty list removes them. The
// file system's error when they cannot be written. A tag that could not
// come back as itself (empty, or holding the comma that separates tags) is
// refused with invalid_argument before anything is written.
std::expected<void, std::error_code> setTags(const std::vector<std::string>& tags,
                                             const std::filesystem::path& file);

// The sentence that tells why a typed text cannot become a tag; none when it
// can. A comma is refused: it separates the stored tags, and there is no one
// way of escaping it that every file manager reads.
std::optional<std::string> problem(std::string_view typed);

// A typed text as a tag: its white-space-separated pieces joined by single
// spaces, cut to the first 40 characters; none when nothing is left or when
// it cannot be a tag (see problem).
std::optional<std::string> clean(std::string_view typed);

// The list with the cleaned tag appended, unless it cleans to nothing or the
// list already holds it ignoring case. Every list it gives can be stored.
std::vector<std::string> adding(std::string_view typed, const std::vector<std::string>& tags);

// Tags to offer for the current project: the tags of all projects, most used
// first (ties in text order), then the defaults; never one the project has,
// never two that differ only in case; at most `limit`.
std::vector<std::string> suggestions(const std::vector<std::vector<std::string>>& allTags,
                                     const std::vector<std::string>& current, std::size_t limit);

// "mixing session", "mastering", "demo", "final", "stems sent".
const std::vector<std::string>& defaults();

}  // namespace ProjectTags
}  // namespace tavrel
