#include "QVXCore/Accessibility/WindowPixels.h"

#include "QVXCore/Accessibility/WindowCapture.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tavrel {

namespace {

constexpr double step = 0.5;

// Visits the sample points every half point across [x0, x0 + w] x [y0, y0 + h],
// rows from the top, skipping the columns and rows that cannot touch the
// picture so a huge rectangle costs no more than the picture itself.
template <class Visit>
void forEachSample(const WindowPixels& pixels, double x0, double y0, double w, double h, Visit visit) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(w) || !std::isfinite(h) || w < 0 || h < 0) return;
    const auto& f = pixels.frame;
    auto range = [](double start, double extent, double lo, double hi) {
        const double last = std::floor(extent / step + 1e-9);
        const double first = std::max(0.0, std::ceil((lo - start) / step) - 1);
        const double end = std::min(last, std::floor((hi - start) / step) + 1);
        return std::pair{first, end};
    };
    const auto [i0, i1] = range(x0, w, f.origin.x, f.origin.x + f.size.width);
    const auto [j0, j1] = range(y0, h, f.origin.y, f.origin.y + f.size.height);
    for (double j = j0; j <= j1; ++j) {
        for (double i = i0; i <= i1; ++i) visit(platform::ScreenPoint{x0 + i * step, y0 + j * step});
    }
}

std::optional<WindowPixels::RGB> mostFrequent(const WindowPixels& pixels, double x0, double y0, double w, double h) {
    std::unordered_map<WindowPixels::RGB, int> counts;
    std::vector<WindowPixels::RGB> order;
    forEachSample(pixels, x0, y0, w, h, [&](platform::ScreenPoint p) {
        if (auto c = pixels.colour(p)) {
            if (counts[*c]++ == 0) order.push_back(*c);
        }
    });
    if (order.empty()) return std::nullopt;
    // Among equal counts the colour sampled first wins.
    WindowPixels::RGB best = order.front();
    for (const auto& c : order) {
        if (counts[c] > counts[best]) best = c;
    }
    return best;
}

}  // namespace

std::optional<WindowPixels> WindowPixels::fromCapture(const CapturedWindow& capture) {
    const auto& image = capture.image;
    // The capture already holds 8-bit sRGB with premultiplied alpha last.
    if (!image.isWellFormed() || !(capture.scaleFactor > 0)) return std::nullopt;
    return WindowPixels{image.width, image.height, image.rgba, capture.windowFrame, capture.scaleFactor};
}

std::optional<WindowPixels::RGB> WindowPixels::colour(platform::ScreenPoint point) const {
    const double column = std::floor((point.x - frame.origin.x) * scale);
    const double row = std::floor((point.y - frame.origin.y) * scale);
    if (!(column >= 0 && column < width && row >= 0 && row < height)) return std::nullopt;
    const std::size_t offset = (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(column)) * 4;
    if (offset + 2 >= bytes.size()) return std::nullopt;  // a short buffer holds no such pixel
    return RGB{bytes[offset], bytes[offset + 1], bytes[offset + 2]};
}

std::optional<WindowPixels::RGB> WindowPixels::dominantColour(platform::ScreenRect rect) const {
    return mostFrequent(*this, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}

std::optional<WindowPixels::RGB> WindowPixels::dominantColourNear(platform::ScreenPoint point, double radius) const {
    return mostFrequent(*this, point.x - radius, point.y - radius, 2 * radius, 2 * radius);
}

std::optional<WindowPixels::RGB> WindowPixels::averageColour(platform::ScreenPoint point, double radius) const {
    if (!colour(point)) return std::nullopt;
    long long r = 0, g = 0, b = 0, n = 0;
    forEachSample(*this, point.x - radius, point.y - radius, 2 * radius, 2 * radius, [&](platform::ScreenPoint p) {
        if (auto c = colour(p)) {
            r += c->r;
            g += c->g;
            b += c->b;
            ++n;
        }
    });
    if (n == 0) return std::nullopt;
    auto mean = [n](long long sum) { return static_cast<int>((sum + n / 2) / n); };
    return RGB{mean(r), mean(g), mean(b)};
}

}  // namespace tavrel
