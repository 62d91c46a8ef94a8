#include "Platform/WindowServer/WindowServer.h"

#include "Platform/System/ServiceSlot.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace tavrel::platform {

WindowImage WindowImage::blank(ScreenRect frame, double scale) {
    WindowImage image;
    image.frame = frame;
    image.scale = scale;
    image.width = std::max(0, static_cast<int>(std::lround(frame.size.width * scale)));
    image.height = std::max(0, static_cast<int>(std::lround(frame.size.height * scale)));
    image.rgba.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4, 0);
    return image;
}

bool WindowImage::isWellFormed() const {
    return width >= 0 && height >= 0 && scale > 0 &&
           rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

std::optional<std::array<uint8_t, 4>> WindowImage::pixel(int column, int row) const {
    if (!isWellFormed() || column < 0 || row < 0 || column >= width || row >= height) return std::nullopt;
    const std::size_t at = (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + column) * 4;
    return std::array<uint8_t, 4>{rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

std::optional<std::array<uint8_t, 4>> WindowImage::pixelAt(ScreenPoint point) const {
    const double column = std::floor((point.x - frame.origin.x) * scale);
    const double row = std::floor((point.y - frame.origin.y) * scale);
    if (column < 0 || row < 0 || column >= width || row >= height) return std::nullopt;
    return pixel(static_cast<int>(column), static_cast<int>(row));
}

void WindowImage::fill(ScreenRect rect, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (!isWellFormed()) return;
    auto toPixels = [&](double points, double origin, int limit) {
        return static_cast<int>(std::clamp(std::floor((points - origin) * scale), 0.0, static_cast<double>(limit)));
    };
    const int left = toPixels(rect.minX(), frame.origin.x, width);
    const int right = toPixels(rect.maxX(), frame.origin.x, width);
    const int top = toPixels(rect.minY(), frame.origin.y, height);
    const int bottom = toPixels(rect.maxY(), frame.origin.y, height);
    auto premultiply = [a](uint8_t c) { return static_cast<uint8_t>((c * a + 127) / 255); };
    const std::array<uint8_t, 4> colour{premultiply(r), premultiply(g), premultiply(b), a};
    for (int row = top; row < bottom; ++row)
        for (int column = left; column < right; ++column)
            std::ranges::copy(colour, rgba.begin() + (static_cast<std::ptrdiff_t>(row) * width + column) * 4);
}

namespace {

class NoWindowServer final : public WindowServer {
public:
    std::vector<WindowInfo> windows() override { return {}; }
    bool preflightScreenCapture() override { return false; }
    bool requestScreenCapture() override { return false; }
    std::expected<WindowImage, CaptureError> capture(uint32_t) override {
        return std::unexpected(CaptureError::permissionDenied);
    }
};

ServiceSlot<WindowServer>& slot() {
    static ServiceSlot<WindowServer> instance([] { return std::make_shared<NoWindowServer>(); });
    return instance;
}
}  // namespace

WindowServer& windowServer() { return slot().get(); }

void setWindowServer(std::shared_ptr<WindowServer> server) { slot().set(std::move(server)); }

void resetWindowServer() { slot().reset(); }

}  // namespace tavrel::platform
