#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tavrel::ProToolsFileNames {

// A session or track name Pro Tools can write as a file name: "/" and ":"
// become "-", spaces and tabs at the ends go (line breaks stay), and nothing
// left gives "Untitled".
std::string fileSafeName(std::string_view name);

// `base`, or `base` with " 2", " 3"... after it: the first that no name in
// `folder` begins with, followed by ".", so no extension is overwritten.
// Case-sensitive; a folder that cannot be listed counts as empty.
std::string freeBaseName(std::string_view base, const std::filesystem::path& folder);

}  // namespace tavrel::ProToolsFileNames
