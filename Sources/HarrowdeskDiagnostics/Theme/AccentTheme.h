#pragma once

#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"

#include <QColor>
#include <QObject>

#include <array>
#include <cstdint>
#include <string_view>

namespace tavrel::app {

// The application's one accent colour (0xRRGGBB), kept in the setting
// "accentColor". Presets are light colours made for the dark palette; in the
// light appearance the accent is darkened until it reads on white.
class AccentTheme final : public QObject {
    Q_OBJECT
public:
    struct Preset {
        std::string_view name;
        std::uint32_t hex;
        constexpr bool operator==(const Preset&) const = default;
    };
    static constexpr std::array<Preset, 6> presets{{{"ice", 0x7CC8FF},
                                                    {"mint", 0x5EE0A8},
                                                    {"lime", 0xC6F05A},
                                                    {"lilac", 0xAC9CFF},
                                                    {"rose", 0xFF82A9},
                                                    {"white", 0xF2F2F2}}};

    static AccentTheme& shared();
    std::uint32_t hex() const { return hex_; }
    // Keeps the low 24 bits; an equal value changes and stores nothing.
    // Otherwise updates currentHex, emits changed, and stores the setting.
    void setHex(std::uint32_t hex);
    // From a colour's sRGB components, rounded; an invalid colour changes nothing.
    void setColor(const QColor& colour);

    // The accent now, for drawing code: the stored "accentColor" when it is
    // an integer, else defaultHex. Read once, then kept by setHex.
    static std::uint32_t currentHex();
    // 0xF2F2F2 ("white") in the pro-tools edition, 0x7CC8FF ("ice") otherwise.
    static std::uint32_t defaultHex();

    // WCAG relative luminance and contrast ratio (1…21).
    static double luminance(std::uint32_t hex);
    static double contrastRatio(std::uint32_t a, std::uint32_t b);
    // Darkened step by step (red and green × 0.88, blue × 0.9; at most 20
    // steps) until its contrast on white reaches 3.2.
    static std::uint32_t readableOnWhite(std::uint32_t hex);
    // 0x0B0B0B or 0xFFFFFF, whichever contrasts more with `accent`; a tie is near-black.
    static std::uint32_t inkOn(std::uint32_t accent);

    // The accent fill: currentHex in dark, readableOnWhite of it in light.
    static ThemeColour color();
    // Text and glyphs on that fill.
    static ThemeColour inkOnAccent();

    // Tests: forget the current accent so the next read takes the setting again.
    static void resetForTests();

signals:
    void changed();

private:
    AccentTheme();
    std::uint32_t hex_;
};

}  // namespace tavrel::app
