#include "QVXCore/Plugins/PluginImage.h"

#include "QVXCore/Support/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>

namespace tavrel::PluginImage {

namespace {

bool withinLimits(int width, int height) {
    return width > 0 && height > 0 && width <= maximumSide && height <= maximumSide &&
           int64_t(width) * height <= maximumPixels;
}

// The first bytes of a regular file, opened without waiting; none for a
// pipe, device or folder under an image's name.
std::optional<std::string> readPrefix(const std::filesystem::path& file, std::size_t limit, bool& whole) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        std::string buffer(std::min<std::size_t>(limit, static_cast<std::size_t>(info.st_size)), '\0');
        std::size_t done = 0;
        while (done < buffer.size()) {
            const auto n = ::read(fd, buffer.data() + done, buffer.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        buffer.resize(done);
        whole = static_cast<std::size_t>(info.st_size) <= limit;
        bytes = std::move(buffer);
    }
    ::close(fd);
    return bytes;
}

// Headers sit at the start; a JPEG's size may follow long metadata.
constexpr std::size_t headerPrefix = std::size_t(1) << 20;

// One column or row of the area average: the source pixels under one
// output pixel and their share of it.
struct Span {
    int first = 0;
    std::vector<double> weights;
};

std::vector<Span> spans(int from, int to) {
    std::vector<Span> result(static_cast<std::size_t>(to));
    const double step = double(from) / to;
    for (int i = 0; i < to; ++i) {
        const double start = i * step, end = std::min(double(from), (i + 1) * step);
        auto& span = result[static_cast<std::size_t>(i)];
        span.first = static_cast<int>(std::floor(start));
        for (int s = span.first; s < from && s < end; ++s) {
            const double overlap = std::min(end, s + 1.0) - std::max(start, double(s));
            if (overlap > 0) span.weights.push_back(overlap / step);
            else span.weights.push_back(0);
        }
    }
    return result;
}

}  // namespace

bool Bitmap::isWellFormed() const {
    return width > 0 && height > 0 && rgba.size() == std::size_t(width) * std::size_t(height) * 4;
}

std::optional<Size> headerSize(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > std::size_t(INT32_MAX)) return std::nullopt;
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w, &h,
                               &channels))
        return std::nullopt;
    if (!withinLimits(w, h)) return std::nullopt;
    return Size{w, h};
}

std::optional<Size> fileHeaderSize(const std::filesystem::path& file) {
    bool whole = false;
    const auto prefix = readPrefix(file, headerPrefix, whole);
    if (!prefix) return std::nullopt;
    if (auto size = headerSize(*prefix); size || whole) return size;
    const auto bytes = Files::read(file, std::uintmax_t(256) << 20);
    return bytes ? headerSize(*bytes) : std::nullopt;
}

std::optional<Bitmap> decode(std::string_view bytes) {
    if (!headerSize(bytes)) return std::nullopt;
    int w = 0, h = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w, &h,
                              &channels, 4),
        stbi_image_free);
    if (!pixels || !withinLimits(w, h)) return std::nullopt;
    Bitmap image{w, h, {}};
    const std::size_t count = std::size_t(w) * std::size_t(h);
    image.rgba.assign(pixels.get(), pixels.get() + count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        auto* p = &image.rgba[i * 4];
        const unsigned a = p[3];
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * a + 127) / 255);
    }
    return image;
}

std::optional<Bitmap> decodeFile(const std::filesystem::path& file) {
    const auto bytes = Files::read(file, std::uintmax_t(256) << 20);
    if (!bytes) return std::nullopt;
    return decode(*bytes);
}

std::optional<Bitmap> thumbnail(const Bitmap& image, int maxSide) {
    if (!image.isWellFormed() || maxSide < 1) return std::nullopt;
    const int longer = std::max(image.width, image.height);
    if (longer <= maxSide) return image;
    const double scale = double(maxSide) / longer;
    const int w = std::clamp(static_cast<int>(std::lround(image.width * scale)), 1, maxSide);
    const int h = std::clamp(static_cast<int>(std::lround(image.height * scale)), 1, maxSide);
    const auto columns = spans(image.width, w);
    const auto rows = spans(image.height, h);

    Bitmap result{w, h, std::vector<uint8_t>(std::size_t(w) * std::size_t(h) * 4)};
    std::vector<double> line(std::size_t(image.width) * 4);
    for (int y = 0; y < h; ++y) {
        const auto& row = rows[std::size_t(y)];
        std::fill(line.begin(), line.end(), 0.0);
        for (std::size_t k = 0; k < row.weights.size(); ++k) {
            const uint8_t* src = &image.rgba[std::size_t(row.first + int(k)) * std::size_t(image.width) * 4];
            for (std::size_t i = 0; i < line.size(); ++i) line[i] += src[i] * row.weights[k];
        }
        for (int x = 0; x < w; ++x) {
            const auto& column = columns[std::size_t(x)];
            double sum[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < column.weights.size(); ++k)
                for (int c = 0; c < 4; ++c) sum[c] += line[std::size_t(column.first + int(k)) * 4 + std::size_t(c)] * column.weights[k];
            auto* out = &result.rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>(std::clamp(std::lround(sum[c]), 0L, 255L));
        }
    }
    return result;
}

Grey grey(const Bitmap& image) {
    Grey result{image.width, image.height, {}};
    if (!image.isWellFormed()) return {};
    result.values.resize(std::size_t(image.width) * std::size_t(image.height));
    for (std::size_t i = 0; i < result.values.size(); ++i) {
        const auto* p = &image.rgba[i * 4];
        result.values[i] = static_cast<uint8_t>(std::lround(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]));
    }
    return result;
}

std::optional<std::string> encodePNG(const Bitmap& image) {
    if (!image.isWellFormed() || !withinLimits(image.width, image.height)) return std::nullopt;
    // PNG holds straight alpha.
    std::vector<uint8_t> straight(image.rgba);
    for (std::size_t i = 0; i < straight.size(); i += 4) {
        const unsigned a = straight[i + 3];
        for (std::size_t c = 0; c < 3; ++c)
            straight[i + c] = a == 0 ? 0 : static_cast<uint8_t>(std::min(255u, (straight[i + c] * 255u + a / 2) / a));
    }
    std::string out;
    const auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), std::size_t(size));
    };
    if (!stbi_write_png_to_func(append, &out, image.width, image.height, 4, straight.data(), image.width * 4) ||
        out.empty())
        return std::nullopt;
    return out;
}

}  // namespace tavrel::PluginImage
