#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

// The one place where gzip-compressed set files are recognised and inflated.
// Nothing in the application compresses.
namespace tavrel::Gzip {

enum class Failure {
    corrupt,   // not a complete gzip or zlib stream
    tooLarge,  // would inflate beyond the caller's limit
};

// The first two bytes of every gzip file.
inline constexpr std::array<unsigned char, 2> magic{0x1F, 0x8B};

// The largest set, inflated (or plain XML), that any caller accepts: 512 MiB.
inline constexpr std::size_t setSizeLimit = 536'870'912;

// zlib counts input in 32 bits and is handed the whole input at once, so
// anything this size or larger is refused as corrupt.
inline constexpr std::uint64_t inputLimit = std::uint64_t(1) << 32;

// Whether the data begins with `magic`; callers inflate only then.
bool hasMagic(std::string_view data);

// Inflates the first gzip (or zlib-wrapped) member of `data`; bytes after it
// are ignored. Never holds more than `limit` inflated bytes.
std::expected<std::string, Failure> gunzip(std::string_view data, std::size_t limit);

}  // namespace tavrel::Gzip
