#include "QVXCore/Cleanup/AudioLayout.h"

#include "QVXCore/Support/FileDescriptor.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel::AudioLayout {

namespace {

constexpr uint32_t fourCC(const char (&text)[5]) {
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

constexpr int maximumChunks = 4096;

struct Reader {
    const ReadAt& read;
    uint64_t size;

    bool bytes(uint64_t offset, void* into, std::size_t count) const {
        return offset <= size && count <= size - offset && read(offset, into, count) == count;
    }
    std::optional<uint32_t> u32(uint64_t offset, bool bigEndian) const {
        std::array<uint8_t, 4> b{};
        if (!bytes(offset, b.data(), 4)) return std::nullopt;
        return bigEndian ? (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3])
                         : (uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]);
    }
    std::optional<uint16_t> u16(uint64_t offset, bool bigEndian) const {
        std::array<uint8_t, 2> b{};
        if (!bytes(offset, b.data(), 2)) return std::nullopt;
        return bigEndian ? uint16_t(b[0] << 8 | b[1]) : uint16_t(b[1] << 8 | b[0]);
    }
    std::optional<uint64_t> u64(uint64_t offset, bool bigEndian) const {
        auto a = u32(offset, bigEndian), b = u32(offset + 4, bigEndian);
        if (!a || !b) return std::nullopt;
        return bigEndian ? (uint64_t(*a) << 32 | *b) : (uint64_t(*b) << 32 | *a);
    }
};

bool sane(const Layout& layout, uint64_t fileSize) {
    const auto& f = layout.format;
    return layout.offset >= 0 && layout.byteCount >= 0 && uint64_t(layout.offset) <= fileSize &&
           uint64_t(layout.byteCount) <= fileSize - uint64_t(layout.offset) && std::isfinite(f.sampleRate) &&
           f.sampleRate > 0 && f.channelsPerFrame > 0;
}

std::optional<Layout> parseWave(const Reader& r, bool rf64) {
    std::optional<StreamFormat> format;
    std::optional<uint64_t> bigDataSize;
    std::optional<Layout> layout;
    uint64_t at = 12;
    for (int chunk = 0; chunk < maximumChunks && at + 8 <= r.size; ++chunk) {
        const auto id = r.u32(at, true);
        const auto size32 = r.u32(at + 4, false);
        if (!id || !size32) return std::nullopt;
        uint64_t size = *size32;
        const uint64_t body = at + 8;
        if (*id == fourCC("ds64")) {
            bigDataSize = r.u64(body + 8, false);
            if (!bigDataSize) return std::nullopt;
        } else if (*id == fourCC("fmt ")) {
            const auto tag = r.u16(body, false), channels = r.u16(body + 2, false);
            const auto rate = r.u32(body + 4, false);
            const auto align = r.u16(body + 12, false), bits = r.u16(body + 14, false);
            if (!tag || !channels || !rate || !align || !bits) return std::nullopt;
            uint16_t codec = *tag;
            if (codec == 0xFFFE) {
                const auto sub = r.u16(body + 24, false);
                if (!sub) return std::nullopt;
                codec = *sub;
            }
            StreamFormat f;
            f.sampleRate = *rate;
            f.channelsPerFrame = *channels;
            f.bitsPerChannel = *bits;
            f.bytesPerFrame = *align;
            f.bytesPerPacket = *align;
            f.framesPerPacket = 1;
            if (codec == 1 || codec == 3) {
                f.formatID = fourCC("lpcm");
                f.formatFlags = flagIsPacked | (codec == 3 ? flagIsFloat : (*bits > 8 ? flagIsSignedInteger : 0));
            } else {
                f.formatID = codec;
            }
            format = f;
        } else if (*id == fourCC("data")) {
            if (rf64 && size == 0xFFFFFFFF) {
                if (!bigDataSize) return std::nullopt;
                size = *bigDataSize;
            }
            if (!format) return std::nullopt;
            layout = Layout{int64_t(body), int64_t(std::min<uint64_t>(size, r.size - std::min(body, r.size))), *format};
            return sane(*layout, r.size) ? layout : std::nullopt;
        }
        at = body + size + (size & 1);
        if (at < body) return std::nullopt;
    }
    return std::nullopt;
}

// An 80-bit IEEE extended number, big-endian.
std::optional<double> extended(const Reader& r, uint64_t offset) {
    std::array<uint8_t, 10> b{};
    if (!r.bytes(offset, b.data(), 10)) return std::nullopt;
    const int exponent = ((b[0] & 0x7F) << 8 | b[1]);
    uint64_t mantissa = 0;
    for (int i = 2; i < 10; ++i) mantissa = mantissa << 8 | b[i];
    if (exponent == 0 && mantissa == 0) return 0.0;
    if (exponent == 0x7FFF) return std::nullopt;
    const double value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return (b[0] & 0x80) ? -value : value;
}

std::optional<Layout> parseAiff(const Reader& r, bool aifc) {
    std::optional<StreamFormat> format;
    uint64_t at = 12;
    for (int chunk = 0; chunk < maximumChunks && at + 8 <= r.size; ++chunk) {
        const auto id = r.u32(at, true), size32 = r.u32(at + 4, true);
        if (!id || !size32) return std::nullopt;
        const uint64_t size = *size32, body = at + 8;
        if (*id == fourCC("COMM")) {
            const auto channels = r.u16(body, true), bits = r.u16(body + 6, true);
            const auto rate = extended(r, body + 8);
            if (!channels || !bits || !rate) return std::nullopt;
            uint32_t compression = fourCC("NONE");
            if (aifc) {
                const auto c = r.u32(body + 18, true);
                if (!c) return std::nullopt;
                compression = *c;
            }
            StreamFormat f;
            f.sampleRate = *rate;
            f.channelsPerFrame = *channels;
            f.bitsPerChannel = *bits;
            f.framesPerPacket = 1;
            f.bytesPerFrame = f.bytesPerPacket = *channels * ((*bits + 7u) / 8u);
            if (compression == fourCC("NONE") || compression == fourCC("twos")) {
                f.formatID = fourCC("lpcm");
                f.formatFlags = flagIsBigEndian | flagIsSignedInteger | flagIsPacked;
            } else if (compression == fourCC("sowt")) {
                f.formatID = fourCC("lpcm");
                f.formatFlags = flagIsSignedInteger | flagIsPacked;
            } else if (compression == fourCC("fl32") || compression == fourCC("FL32") ||
                       compression == fourCC("fl64") || compression == fourCC("FL64")) {
                f.formatID = fourCC("lpcm");
                f.formatFlags = flagIsBigEndian | flagIsFloat | flagIsPacked;
            } else {
                f.formatID = compression;
            }
            format = f;
        } else if (*id == fourCC("SSND")) {
            const auto skip = r.u32(body, true);
            if (!skip || !format || size < 8 + uint64_t(*skip)) return std::nullopt;
            const uint64_t offset = body + 8 + *skip;
            Layout layout{int64_t(offset), int64_t(std::min<uint64_t>(size - 8 - *skip, r.size - std::min(offset, r.size))),
                          *format};
            return sane(layout, r.size) ? std::optional(layout) : std::nullopt;
        }
        at = body + size + (size & 1);
        if (at < body) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Layout> parseCaf(const Reader& r) {
    std::optional<StreamFormat> format;
    uint64_t at = 8;
    for (int chunk = 0; chunk < maximumChunks && at + 12 <= r.size; ++chunk) {
        const auto id = r.u32(at, true);
        const auto size64 = r.u64(at + 4, true);
        if (!id || !size64) return std::nullopt;
        const int64_t size = static_cast<int64_t>(*size64);
        const uint64_t body = at + 12;
        if (*id == fourCC("desc")) {
            const auto bits = r.u64(body, true);
            const auto formatID = r.u32(body + 8, true), flags = r.u32(body + 12, true);
            const auto bytesPerPacket = r.u32(body + 16, true), framesPerPacket = r.u32(body + 20, true);
            const auto channels = r.u32(body + 24, true), bitsPerChannel = r.u32(body + 28, true);
            if (!bits || !formatID || !flags || !bytesPerPacket || !framesPerPacket || !channels || !bitsPerChannel) {
                return std::nullopt;
            }
            StreamFormat f;
            std::memcpy(&f.sampleRate, &*bits, sizeof(double));
            f.formatID = *formatID;
            f.formatFlags = *flags;
            f.bytesPerPacket = *bytesPerPacket;
            f.framesPerPacket = *framesPerPacket;
            f.bytesPerFrame = *framesPerPacket == 1 ? *bytesPerPacket : 0;
            f.channelsPerFrame = *channels;
            f.bitsPerChannel = *bitsPerChannel;
            format = f;
        } else if (*id == fourCC("data")) {
            if (!format) return std::nullopt;
            const uint64_t offset = body + 4;  // after the edit count
            if (offset > r.size) return std::nullopt;
            const uint64_t rest = r.size - offset;
            const uint64_t count = size < 0 ? rest : (size < 4 ? 0 : std::min<uint64_t>(uint64_t(size) - 4, rest));
            Layout layout{int64_t(offset), int64_t(count), *format};
            return sane(layout, r.size) ? std::optional(layout) : std::nullopt;
        }
        if (size < 0) return std::nullopt;
        at = body + uint64_t(size);
        if (at < body) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

bool Layout::operator==(const Layout& o) const {
    return offset == o.offset && byteCount == o.byteCount && format.sampleRate == o.format.sampleRate &&
           format.formatID == o.format.formatID && format.formatFlags == o.format.formatFlags &&
           format.bytesPerFrame == o.format.bytesPerFrame && format.channelsPerFrame == o.format.channelsPerFrame;
}

std::optional<Layout> parse(const ReadAt& read, uint64_t fileSize) {
    const Reader r{read, fileSize};
    const auto head = r.u32(0, true);
    if (!head) return std::nullopt;
    if (*head == fourCC("RIFF") || *head == fourCC("RF64")) {
        if (r.u32(8, true) != fourCC("WAVE")) return std::nullopt;
        return parseWave(r, *head == fourCC("RF64"));
    }
    if (*head == fourCC("FORM")) {
        const auto type = r.u32(8, true);
        if (type == fourCC("AIFF")) return parseAiff(r, false);
        if (type == fourCC("AIFC")) return parseAiff(r, true);
        return std::nullopt;
    }
    if (*head == fourCC("caff")) return parseCaf(r);
    return std::nullopt;
}

std::optional<Layout> read(const std::filesystem::path& file) {
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    const int descriptor = fd.get();
    return parse(
        [descriptor](uint64_t offset, void* into, std::size_t count) -> std::size_t {
            std::size_t done = 0;
            while (done < count) {
                const ssize_t got = ::pread(descriptor, static_cast<char*>(into) + done, count - done, off_t(offset + done));
                if (got <= 0) break;
                done += std::size_t(got);
            }
            return done;
        },
        uint64_t(info.st_size));
}

}  // namespace tavrel::AudioLayout
