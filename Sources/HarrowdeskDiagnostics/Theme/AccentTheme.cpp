#include "Sources/HarrowdeskDiagnostics/Theme/AccentTheme.h"

#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Appearance.h"

#include <cmath>
#include <mutex>
#include <optional>

namespace tavrel::app {

namespace {

constexpr const char* settingKey = "accentColor";
constexpr std::uint32_t nearBlack = 0x0B0B0B;
constexpr std::uint32_t white = 0xFFFFFF;

std::mutex currentMutex;
std::optional<std::uint32_t> current;

double linear(std::uint32_t channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

}  // namespace

AccentTheme::AccentTheme() : hex_(currentHex()) {}

AccentTheme& AccentTheme::shared() {
    static AccentTheme* instance = new AccentTheme;  // lives for the process
    return *instance;
}

std::uint32_t AccentTheme::defaultHex() {
    return Edition::current() == Edition::Case::proTools ? 0xF2F2F2 : 0x7CC8FF;
}

std::uint32_t AccentTheme::currentHex() {
    std::lock_guard lock(currentMutex);
    if (!current) {
        auto stored = settingInteger(settingKey);
        current = stored ? static_cast<std::uint32_t>(*stored) & 0xFFFFFF : defaultHex();
    }
    return *current;
}

void AccentTheme::setHex(std::uint32_t hex) {
    hex &= 0xFFFFFF;
    if (hex == hex_) return;
    currentHex();  // initialise first, so the assignment below is not overwritten
    {
        std::lock_guard lock(currentMutex);
        current = hex;
    }
    hex_ = hex;
    emit changed();
    // Every control reads the accent when it draws.
    AppAppearance::repaintAll();
    setSettingValue(settingKey, static_cast<std::int64_t>(hex));
}

void AccentTheme::setColor(const QColor& colour) {
    if (!colour.isValid()) return;
    const QColor rgb = colour.toRgb();
    auto channel = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0)); };
    setHex((channel(rgb.redF()) << 16) | (channel(rgb.greenF()) << 8) | channel(rgb.blueF()));
}

double AccentTheme::luminance(std::uint32_t hex) {
    return 0.2126 * linear((hex >> 16) & 0xFF) + 0.7152 * linear((hex >> 8) & 0xFF) + 0.0722 * linear(hex & 0xFF);
}

double AccentTheme::contrastRatio(std::uint32_t a, std::uint32_t b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::uint32_t AccentTheme::readableOnWhite(std::uint32_t hex) {
    double r = (hex >> 16) & 0xFF, g = (hex >> 8) & 0xFF, b = hex & 0xFF;
    std::uint32_t colour = hex & 0xFFFFFF;
    for (int step = 0; step < 20; ++step) {
        if (1.05 / (luminance(colour) + 0.05) >= 3.2) continue;
        r *= 0.88;
        g *= 0.88;
        b *= 0.9;
        colour = (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
                 static_cast<std::uint32_t>(b);
    }
    return colour;
}

std::uint32_t AccentTheme::inkOn(std::uint32_t accent) {
    return contrastRatio(accent, white) <= contrastRatio(accent, nearBlack) ? nearBlack : white;
}

ThemeColour AccentTheme::color() {
    const std::uint32_t hex = currentHex();
    return ThemeColour::pair(hex, readableOnWhite(hex));
}

ThemeColour AccentTheme::inkOnAccent() {
    const std::uint32_t hex = currentHex();
    return ThemeColour::pair(inkOn(hex), inkOn(readableOnWhite(hex)));
}

void AccentTheme::resetForTests() {
    {
        std::lock_guard lock(currentMutex);
        current.reset();
    }
    shared().hex_ = currentHex();
}

}  // namespace tavrel::app
