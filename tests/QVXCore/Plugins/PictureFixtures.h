#pragma once

#include "QVXCore/Plugins/PluginImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace tavrel::test {

// Generated pictures for the plug-in picture tests (colours are opaque
// unless an alpha is given, so stored and straight values agree).
struct Pictures {
    static PluginImage::Bitmap flat(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        PluginImage::Bitmap image{w, h, {}};
        image.rgba.reserve(std::size_t(w) * std::size_t(h) * 4);
        for (int i = 0; i < w * h; ++i) image.rgba.insert(image.rgba.end(), {r, g, b, a});
        return image;
    }
    // Black and white squares of `block` pixels: half the pixels in each of
    // two buckets, and steps that survive a thumbnail.
    static PluginImage::Bitmap checker(int w, int h, int block) {
        auto image = flat(w, h, 0, 0, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (((x / block) + (y / block)) % 2)
                    for (int c = 0; c < 3; ++c) image.rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4 + std::size_t(c)] = 255;
        return image;
    }
    // Columns alternating between black and a grey level: every horizontal
    // step is `step`, every vertical one 0.
    static PluginImage::Bitmap stripes(int w, int h, uint8_t step) {
        auto image = flat(w, h, 0, 0, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 1; x < w; x += 2)
                for (int c = 0; c < 3; ++c) image.rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4 + std::size_t(c)] = step;
        return image;
    }
    static PluginImage::Bitmap noise(int w, int h, unsigned seed) {
        std::mt19937 random(seed);
        auto image = flat(w, h, 0, 0, 0);
        for (std::size_t i = 0; i < image.rgba.size(); i += 4)
            for (std::size_t c = 0; c < 3; ++c) image.rgba[i + c] = static_cast<uint8_t>(random() & 0xFF);
        return image;
    }

    static void write(const std::filesystem::path& file, const PluginImage::Bitmap& image) {
        const auto png = PluginImage::encodePNG(image);
        ASSERT_TRUE(png);
        writeBytes(file, *png);
    }
    static void writeBytes(const std::filesystem::path& file, std::string_view bytes) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
};

}  // namespace tavrel::test
