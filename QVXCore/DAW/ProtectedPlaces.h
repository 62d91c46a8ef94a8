#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel::ProtectedPlaces {

// Folders the system guards with its own permission prompt. Paths keep the
// home-relative layout of the DAWs' own machines.
enum class Kind { desktop, documents, downloads, iCloud, cloud, volume };

struct Place {
    std::string root;  // standardised
    Kind kind;
    bool operator==(const Place&) const = default;
};

// A path in, the destination of the symbolic link at that path (as stored,
// possibly relative) or none out.
using LinkResolver = std::function<std::optional<std::string>(const std::string& path)>;

// Lexical: "." and ".." resolved, repeated and trailing "/" removed; links
// are not followed.
std::string standardised(std::string_view path);

// The symbolic link's destination as the system stores it; none when the
// path is no link or cannot be read.
std::optional<std::string> linkDestination(const std::string& path);

// The protected place that holds `path` (the root itself or anything below
// it), tried in this order: home's Desktop, Documents, Downloads,
// "Library/Mobile Documents" (iCloud), a folder directly under
// "Library/CloudStorage" (cloud), a folder directly under "/Volumes/"
// (volume; a volume that resolves to "/" is the start-up disk and no place).
// When nothing matches, the first ancestor from the top that is a link is
// replaced by its destination and the result tried again, following at most
// three links.
std::optional<Place> root(const std::string& path, const std::string& home,
                          const LinkResolver& resolve = linkDestination);

// The name a place is shown by: its last component, except "Google Drive"
// for one beginning with "GoogleDrive" and "iCloud Drive" for
// "Mobile Documents". An empty path gives "".
std::string displayName(std::string_view path);

}  // namespace tavrel::ProtectedPlaces
