#pragma once

// Writing documents as their programs do: XML text, gzip compression, and a
// file replaced whole. Used by the simulated hosts and the core alike.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel::platform {

// `text` with "&", "<", ">" and '"' as entities: safe in element text and in
// a double-quoted attribute.
std::string xmlEscaped(std::string_view text);

// `data` deflated; `windowBits` 31 wraps it as gzip, 15 as zlib, -15 not at
// all. None when zlib refuses.
std::optional<std::string> deflated(std::string_view data, int windowBits = 31);

// Writes `bytes` to a temporary file beside `file`, flushed, then renamed
// over it (its folders made first); a reader sees the old file or the new
// one, never part of one. Whether `file` now holds `bytes`.
bool replaceFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace tavrel::platform
