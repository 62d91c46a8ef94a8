#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::ArrangementPicture {

// The unsigned 64-bit FNV-1a hash of the text's UTF-8 bytes.
std::uint64_t pathHash(std::string_view text);

// TAVREL_PICTURE_CACHE when set and not empty, else the product caches
// folder's "Arrangement Pictures". Creates nothing.
std::filesystem::path cacheFolder();

// One block of a decoded Pro Tools session.
struct PTBlock {
    int contentType = 0;
    std::int64_t offset = 0;  // byte position in the decoded data
    std::int64_t size = 0;
    std::vector<PTBlock> children;
    bool operator==(const PTBlock&) const = default;
};

// The plain content of a Pro Tools session file, as long as the file; none
// for data of 20 bytes or fewer, a format byte (byte 18) other than 1 or 5,
// or a session whose encoding this reader does not know. Never throws.
std::optional<std::string> decodedProToolsSession(std::string_view data);

// The top-level blocks of decoded session data, each with its children; none
// for data shorter than 32 bytes or laid out in a way this reader does not
// know.
std::vector<PTBlock> proToolsBlocks(std::string_view decoded);

// The output names in a session's plain content: printable ASCII runs of at
// least 3 bytes that look like an output ("Main Out L/R", "Out 1-2"), most
// frequent first, equal counts in ascending text order.
std::vector<std::string> outputNamesInPlainBytes(std::string_view plain);

// outputNamesInPlainBytes of the session file's plain content; no names
// when it cannot be read. Never fails.
std::vector<std::string> proToolsOutputNames(std::string_view sessionFile);

}  // namespace tavrel::ArrangementPicture
