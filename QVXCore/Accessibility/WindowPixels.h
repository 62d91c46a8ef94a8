#pragma once

#include "Platform/System/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tavrel {

struct CapturedWindow;

// A captured window held for colour reading: 4 bytes a pixel (red, green,
// blue, premultiplied alpha), rows from the top. A screen point (x, y) is the
// pixel at column floor((x - frame left) * scale), row floor((y - frame top)
// * scale).
struct WindowPixels {
    struct RGB {
        int r = 0, g = 0, b = 0;
        bool operator==(const RGB&) const = default;
    };

    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;
    platform::ScreenRect frame;  // screen points
    double scale = 1;        // pixels per point

    // Draws the capture into sRGB, 8 bits a component, alpha last and
    // premultiplied; none when the picture cannot be converted.
    static std::optional<WindowPixels> fromCapture(const CapturedWindow& capture);

    // The colour under a screen point; none outside the picture.
    std::optional<RGB> colour(platform::ScreenPoint point) const;
    // The most frequent colour of the samples every 0.5 point across the
    // rectangle, edges included; none when no sample falls in the picture.
    std::optional<RGB> dominantColour(platform::ScreenRect rect) const;
    // The same over the square from point - radius to point + radius.
    std::optional<RGB> dominantColourNear(platform::ScreenPoint point, double radius) const;
    // The rounded mean of the same samples; none when the point itself lies
    // outside the picture.
    std::optional<RGB> averageColour(platform::ScreenPoint point, double radius) const;
};

}  // namespace tavrel

template <>
struct std::hash<tavrel::WindowPixels::RGB> {
    std::size_t operator()(const tavrel::WindowPixels::RGB& c) const noexcept {
        return std::hash<int>()((c.r << 16) ^ (c.g << 8) ^ c.b);
    }
};
