#pragma once

namespace tavrel::platform {

// Global screen coordinates in points: origin at the top left of the main
// screen, y growing downwards.
struct ScreenPoint {
    double x = 0, y = 0;
    bool operator==(const ScreenPoint&) const = default;
};

struct ScreenSize {
    double width = 0, height = 0;
    bool operator==(const ScreenSize&) const = default;
};

struct ScreenRect {
    ScreenPoint origin;
    ScreenSize size;
    bool operator==(const ScreenRect&) const = default;

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    // Left and top edges inside, right and bottom edges outside.
    bool contains(ScreenPoint p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
};

}  // namespace tavrel::platform
