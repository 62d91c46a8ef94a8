#include "QVXCore/Live/Gzip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace tavrel::Gzip {

namespace {

// 15 (the largest window) + 32: zlib tells gzip from zlib wrapping by the header.
constexpr int windowBits = 47;
// Output handed to zlib at most at a time: its counts are 32-bit.
constexpr std::size_t maximumPiece = std::size_t(1) << 30;
// Deflate packs at most about 1032 to 1; a gzip trailer claiming more than
// that is not believed.
constexpr std::size_t maximumRatio = 1032;

}  // namespace

std::size_t statedSize(std::string_view data) {
    if (data.size() < 18 || data.size() >= inputLimit || static_cast<unsigned char>(data[0]) != magic[0] ||
        static_cast<unsigned char>(data[1]) != magic[1])
        return 0;
    const auto* tail = reinterpret_cast<const unsigned char*>(data.data() + data.size() - 4);
    const std::size_t size = std::size_t(tail[0]) | std::size_t(tail[1]) << 8 | std::size_t(tail[2]) << 16 |
                             std::size_t(tail[3]) << 24;
    return size / maximumRatio <= data.size() ? size : 0;
}

struct Inflater::Stream {
    z_stream z{};
};

Inflater::Inflater(std::string_view data, std::size_t limit) : limit_(limit) {
    if (data.empty() || data.size() >= inputLimit) return;
    auto stream = std::make_unique<Stream>();
    if (inflateInit2(&stream->z, windowBits) != Z_OK) return;
    // zlib never writes through next_in; the cast only satisfies its signature.
    stream->z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream->z.avail_in = static_cast<uInt>(data.size());
    stream_ = std::move(stream);
}

Inflater::~Inflater() {
    if (stream_) inflateEnd(&stream_->z);
}

std::expected<Inflater::Piece, Failure> Inflater::next(char* out, std::size_t room) {
    if (failure_) return std::unexpected(*failure_);
    auto piece = inflateInto(out, room);
    if (!piece) failure_ = piece.error();
    return piece;
}

std::expected<Inflater::Piece, Failure> Inflater::inflateInto(char* out, std::size_t room) {
    if (finished_) return Piece{0, true};
    if (!stream_) return std::unexpected(Failure::corrupt);
    z_stream& z = stream_->z;
    room = std::min({room, maximumPiece, std::size_t(UINT_MAX)});
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = static_cast<uInt>(room);
    const int status = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = room - z.avail_out;
    // Tested before the status, so an oversized stream is told as such.
    if (produced > limit_ - total_) return std::unexpected(Failure::tooLarge);
    total_ += produced;
    if (status == Z_STREAM_END) {
        finished_ = true;
        return Piece{produced, true};
    }
    if (status == Z_OK && (z.avail_in > 0 || z.avail_out == 0)) return Piece{produced, false};
    // A zlib error, or all input used with room to spare: the stream stops short.
    return std::unexpected(Failure::corrupt);
}

bool hasMagic(std::string_view data) {
    return data.size() >= magic.size() && static_cast<unsigned char>(data[0]) == magic[0] &&
           static_cast<unsigned char>(data[1]) == magic[1];
}

std::expected<std::string, Failure> gunzip(std::string_view data, std::size_t limit) {
    Inflater inflater(data, limit);
    std::string result;
    // The size the trailer states saves growing and copying; one byte more
    // leaves room to see the end of the stream.
    std::size_t capacity = std::min(statedSize(data), limit) + 1;
    std::expected<Inflater::Piece, Failure> piece;
    for (bool last = false; !last;) {
        const std::size_t start = result.size();
        // Never more than one byte beyond the limit: the inflater refuses that byte.
        if (start == capacity) capacity = std::min(std::max(capacity * 2, capacity + 65536), limit + 1);
        // The new room is written by inflate before anything reads it.
        result.resize_and_overwrite(capacity, [&](char* buffer, std::size_t) {
            piece = inflater.next(buffer + start, capacity - start);
            return piece ? start + piece->size : start;
        });
        if (!piece) return std::unexpected(piece.error());
        last = piece->last;
    }
    return result;
}

}  // namespace tavrel::Gzip
