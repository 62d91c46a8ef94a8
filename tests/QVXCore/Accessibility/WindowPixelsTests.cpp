#include "QVXCore/Accessibility/WindowPixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tavrel {
namespace {

using platform::ScreenPoint;
using platform::ScreenRect;
using RGB = WindowPixels::RGB;

// A capture of the screen rectangle at (100, 50), `w` x `h` points at scale 2;
// `paint` gives the colour of each pixel (column, row).
WindowPixels capture(int w, int h, const std::function<RGB(int, int)>& paint) {
    WindowPixels p;
    p.width = w * 2;
    p.height = h * 2;
    p.frame = ScreenRect{{100, 50}, {double(w), double(h)}};
    p.scale = 2;
    for (int row = 0; row < p.height; ++row) {
        for (int column = 0; column < p.width; ++column) {
            const auto c = paint(column, row);
            p.bytes.insert(p.bytes.end(), {uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), 255});
        }
    }
    return p;
}

// Each pixel's colour encodes where it is.
RGB at(int column, int row) { return {column, row, 7}; }

TEST(WindowPixels, ColourMapsPointsThroughFrameAndScale) {
    const auto p = capture(4, 3, at);
    const std::pair<ScreenPoint, std::optional<RGB>> cases[] = {
        {{100, 50}, at(0, 0)},
        {{100.49, 50.49}, at(0, 0)},
        {{100.5, 50}, at(1, 0)},
        {{101.75, 51.2}, at(3, 2)},
        {{103.99, 52.99}, at(7, 5)},
        {{104, 50}, std::nullopt},
        {{99.99, 50}, std::nullopt},
        {{100, 53}, std::nullopt},
        {{100, 49.9}, std::nullopt},
        {{std::nan(""), 50}, std::nullopt},
    };
    for (const auto& [point, colour] : cases) EXPECT_EQ(p.colour(point), colour) << point.x << "," << point.y;

    auto shortBuffer = p;
    shortBuffer.bytes.resize(shortBuffer.bytes.size() - 4);
    EXPECT_EQ(shortBuffer.colour({103.99, 52.99}), std::nullopt);
    EXPECT_EQ(shortBuffer.colour({100, 50}), at(0, 0));
}

TEST(WindowPixels, DominantColourIsTheMostFrequentSample) {
    const RGB red{255, 0, 0}, blue{0, 0, 255};
    // A blue column on the left third, red elsewhere: the mean would be purple.
    const auto p = capture(6, 4, [&](int column, int) { return column < 4 ? blue : red; });
    EXPECT_EQ(p.dominantColour(ScreenRect{{100, 50}, {6, 4}}), red);
    EXPECT_EQ(p.dominantColour(ScreenRect{{100, 50}, {1.5, 4}}), blue);
    // Samples outside the picture are skipped, not counted.
    EXPECT_EQ(p.dominantColour(ScreenRect{{90, 40}, {11.5, 20}}), blue);
    EXPECT_EQ(p.dominantColour(ScreenRect{{0, 0}, {50, 40}}), std::nullopt);
    EXPECT_EQ(p.dominantColour(ScreenRect{{100, 50}, {-1, 1}}), std::nullopt);
    // A huge rectangle costs no more than the picture.
    EXPECT_EQ(p.dominantColour(ScreenRect{{-1e9, -1e9}, {2e9, 2e9}}), red);

    EXPECT_EQ(p.dominantColourNear({100, 52}, 2), blue);
    EXPECT_EQ(p.dominantColourNear({105, 52}, 2), red);
    EXPECT_EQ(p.dominantColourNear({98, 52}, 2), blue);  // only the right edge of the square is inside
    EXPECT_EQ(p.dominantColourNear({90, 52}, 2), std::nullopt);
}

TEST(WindowPixels, NearSamplesEveryHalfPointEdgesIncluded) {
    // One pixel of a distinct colour at column 4 (x 102 to 102.5): with
    // r = 0.5 the square around x 102.5 samples x 102, 102.5 and 103 over
    // three rows, so the odd column supplies a third of the samples.
    const RGB odd{1, 2, 3}, rest{9, 9, 9};
    const auto p = capture(6, 4, [&](int column, int) { return column == 4 ? odd : rest; });
    EXPECT_EQ(p.dominantColourNear({102.5, 51}, 0.5), rest);
    EXPECT_EQ(p.dominantColourNear({102, 51}, 0), odd);
    EXPECT_EQ(p.averageColour({102.5, 51}, 0.5), (RGB{6, 7, 7}));  // (1 + 2 * 9) / 3 rounded
}

TEST(WindowPixels, AverageNeedsTheCentreInside) {
    const auto p = capture(4, 4, [](int column, int) { return column < 2 ? RGB{0, 0, 0} : RGB{100, 100, 100}; });
    EXPECT_EQ(p.averageColour({99.5, 52}, 2), std::nullopt);
    EXPECT_EQ(p.averageColour({103, 52}, 0), (RGB{100, 100, 100}));
    EXPECT_EQ(p.averageColour({101, 52}, 0.5), (RGB{67, 67, 67}));  // samples at x 100.5, 101, 101.5
}

}  // namespace
}  // namespace tavrel
