#pragma once

#include <optional>
#include <string_view>

namespace tavrel::OskivaDrive {

// A file of a song version on the maker's drive.
struct File {
    // Stored as "stem", "master", "other".
    enum class Kind { stem, master, other };
};

std::string_view rawValue(File::Kind kind);
std::optional<File::Kind> fileKindFromRawValue(std::string_view raw);

}  // namespace tavrel::OskivaDrive
