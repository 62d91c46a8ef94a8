#include "QVXCore/Live/Gzip.h"

#include <zlib.h>

#include <algorithm>

namespace tavrel::Gzip {

namespace {

constexpr std::size_t bufferSize = 65536;
// 15 (the largest window) + 32: zlib tells gzip from zlib wrapping by the header.
constexpr int windowBits = 47;

class InflateStream {
public:
    InflateStream() = default;
    ~InflateStream() {
        if (open_) inflateEnd(&stream_);
    }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    bool open() {
        open_ = inflateInit2(&stream_, windowBits) == Z_OK;
        return open_;
    }
    z_stream& operator*() { return stream_; }

private:
    z_stream stream_{};
    bool open_ = false;
};

}  // namespace

bool hasMagic(std::string_view data) {
    return data.size() >= magic.size() && static_cast<unsigned char>(data[0]) == magic[0] &&
           static_cast<unsigned char>(data[1]) == magic[1];
}

std::expected<std::string, Failure> gunzip(std::string_view data, std::size_t limit) {
    if (data.empty() || data.size() >= inputLimit) return std::unexpected(Failure::corrupt);

    InflateStream inflater;
    if (!inflater.open()) return std::unexpected(Failure::corrupt);
    z_stream& stream = *inflater;
    // zlib never writes through next_in; the cast only satisfies its signature.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());

    std::string result;
    unsigned char buffer[bufferSize];
    for (;;) {
        stream.next_out = buffer;
        stream.avail_out = bufferSize;
        const int status = inflate(&stream, Z_NO_FLUSH);
        const std::size_t produced = bufferSize - stream.avail_out;
        // Tested before appending, so an oversized stream never holds more than the limit.
        if (produced > limit - result.size()) return std::unexpected(Failure::tooLarge);
        if (result.size() + produced > result.capacity())
            result.reserve(std::min(std::max(result.capacity() * 2, result.size() + produced), limit));
        result.append(reinterpret_cast<const char*>(buffer), produced);

        if (status == Z_STREAM_END) return result;
        if (status == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0)) continue;
        // A zlib error, or all input used with room to spare: the stream stops short.
        return std::unexpected(Failure::corrupt);
    }
}

}  // namespace tavrel::Gzip
