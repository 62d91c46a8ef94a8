#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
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

// Inflates the first gzip (or zlib-wrapped) member of `data` piece by piece
// into buffers of the caller's, so the whole text need never be held; bytes
// after the member are ignored. `data` must outlive the inflater.
class Inflater {
public:
    Inflater(std::string_view data, std::size_t limit);
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    struct Piece {
        std::size_t size = 0;  // bytes written
        bool last = false;     // the end of the stream was reached
    };
    // Writes up to `room` bytes to `out`. Fails as gunzip does, and for
    // good once the stream is found corrupt or beyond the limit.
    std::expected<Piece, Failure> next(char* out, std::size_t room);

private:
    std::expected<Piece, Failure> inflateInto(char* out, std::size_t room);

    struct Stream;
    std::unique_ptr<Stream> stream_;
    std::size_t limit_;
    std::size_t total_ = 0;
    bool finished_ = false;
    std::optional<Failure> failure_;
};

// The inflated size a gzip stream states in its trailer, when believable
// (modulo 4 GiB, as gzip keeps it); 0 when there is none. A hint for sizing
// buffers, never a promise.
std::size_t statedSize(std::string_view data);

// Whether the data begins with `magic`; callers inflate only then.
bool hasMagic(std::string_view data);

// Inflates the first gzip (or zlib-wrapped) member of `data`; bytes after it
// are ignored. Never holds more than `limit` inflated bytes.
std::expected<std::string, Failure> gunzip(std::string_view data, std::size_t limit);

}  // namespace tavrel::Gzip
