#pragma once

#include <QColor>
#include <QFont>

#include <cstdint>
#include <optional>

namespace tavrel::app {

// Which of its two values a theme colour takes.
enum class ColourScheme { dark, light };

// A colour of the sRGB hex (low 24 bits used) and alpha chosen for a scheme.
QColor dynamicThemeColour(ColourScheme scheme, std::uint32_t darkHex, std::uint32_t lightHex, double darkAlpha,
                          double lightAlpha);

// The scheme the application shows now; set by AppAppearance::apply.
ColourScheme currentColourScheme();
void setCurrentColourScheme(ColourScheme scheme);

// A dark/light pair, resolved each time it is drawn, so a change of
// appearance repaints every window in the other palette.
struct ThemeColour {
    std::uint32_t dark = 0;
    double darkAlpha = 1;
    std::uint32_t light = 0;
    double lightAlpha = 1;

    static constexpr ThemeColour pair(std::uint32_t dark, std::uint32_t light) { return {dark, 1, light, 1}; }
    static constexpr ThemeColour clear() { return {0, 0, 0, 0}; }
    // Both alphas multiplied by `opacity`.
    constexpr ThemeColour opacity(double opacity) const {
        return {dark, darkAlpha * opacity, light, lightAlpha * opacity};
    }
    QColor resolve(ColourScheme scheme) const { return dynamicThemeColour(scheme, dark, light, darkAlpha, lightAlpha); }
    // For the application's appearance now.
    QColor color() const { return resolve(currentColourScheme()); }
    constexpr bool operator==(const ThemeColour&) const = default;
};

// One of the kit's text styles. Sizes are points (one logical pixel).
struct TextStyle {
    double size = 13;
    QFont::Weight weight = QFont::Normal;
    bool monospaced = false;
    bool monospacedDigits = false;
    double tracking = 0;

    constexpr TextStyle withWeight(QFont::Weight w) const {
        TextStyle s = *this;
        s.weight = w;
        return s;
    }
    QFont font() const;
    constexpr bool operator==(const TextStyle&) const = default;
};

// The default line height of a font, rounded up to a whole point.
int themeLineHeight(const QFont& font);

// White at alpha `strength` in dark, black at 0.85 × `strength` in light.
constexpr ThemeColour edgeTint(double strength) { return {0xFFFFFF, strength, 0x000000, 0.85 * strength}; }

namespace Theme {

inline constexpr ThemeColour ground = ThemeColour::pair(0x0B0B0B, 0xF7F6F3);
inline constexpr ThemeColour sideGround = ThemeColour::pair(0x111111, 0xEFEEEA);
inline constexpr ThemeColour card = ThemeColour::pair(0x171717, 0xFFFFFF);
inline constexpr ThemeColour raised = ThemeColour::pair(0x222222, 0xFFFFFF);
inline constexpr ThemeColour moduleTop = ThemeColour::pair(0x1A1A1A, 0xFFFFFF);
inline constexpr ThemeColour moduleBottom = ThemeColour::pair(0x141414, 0xFBFAF8);
inline constexpr ThemeColour well = ThemeColour::pair(0x060606, 0xEDECE8);
inline constexpr ThemeColour wellTop = ThemeColour::pair(0x0D0D0D, 0xE7E6E2);
inline constexpr ThemeColour inset = ThemeColour::pair(0x080808, 0xF1F0EC);
inline constexpr ThemeColour insetDeep = ThemeColour::pair(0x0F0F0F, 0xE6E5E1);
inline constexpr ThemeColour ink = ThemeColour::pair(0xF2F2F2, 0x1A1A1A);
inline constexpr ThemeColour grey = ThemeColour::pair(0xA3A3A3, 0x5C5C5C);
inline constexpr ThemeColour quiet = ThemeColour::pair(0x8E8E8E, 0x6B6B6B);
inline constexpr ThemeColour faint = ThemeColour::pair(0x8C8C8C, 0x8A8A8A);
inline constexpr ThemeColour line{0xFFFFFF, 0.08, 0x000000, 0.09};
inline constexpr ThemeColour lineStrong{0xFFFFFF, 0.18, 0x000000, 0.18};
inline constexpr ThemeColour wash{0xFFFFFF, 0.045, 0x000000, 0.04};
inline constexpr ThemeColour hover{0xFFFFFF, 0.07, 0x000000, 0.05};
inline constexpr ThemeColour traceFade = ThemeColour::pair(0x1E1E1E, 0xE4E3DF);
inline constexpr ThemeColour traceMid = ThemeColour::pair(0x6E6E6E, 0x9A9A9A);
inline constexpr ThemeColour traceLine = ThemeColour::pair(0xE0E0E0, 0x2A2A2A);
inline constexpr ThemeColour solid = ThemeColour::pair(0xFFFFFF, 0x111111);
inline constexpr ThemeColour onSolid = ThemeColour::pair(0x000000, 0xFFFFFF);
inline constexpr ThemeColour cleanupInk = ThemeColour::pair(0xF2F2F2, 0x1A1A1A);
inline constexpr ThemeColour cleanupGrey = ThemeColour::pair(0xB5B5B5, 0x5A5A5A);
inline constexpr ThemeColour cleanupQuiet = ThemeColour::pair(0x858585, 0x8C8C8C);
inline constexpr ThemeColour red = ThemeColour::pair(0xFF5A4E, 0xD7392C);
inline constexpr ThemeColour green = ThemeColour::pair(0x3DD06C, 0x1E9B4B);
inline constexpr ThemeColour amber = ThemeColour::pair(0xF2B544, 0xB97F0E);

inline constexpr TextStyle display{44, QFont::Normal};
inline constexpr TextStyle headline{22, QFont::Normal};
inline constexpr TextStyle label{14, QFont::Medium};
inline constexpr TextStyle body{13};
inline constexpr TextStyle small{12};
inline constexpr TextStyle kicker{10, QFont::DemiBold};
inline constexpr TextStyle mono{11, QFont::Normal, true};
inline constexpr TextStyle figure{30, QFont::Light, false, true};
// Page titles: 22 pt semibold, tracking −0.3, in Theme::ink.
inline constexpr TextStyle title{22, QFont::DemiBold, false, false, -0.3};

int labelLineHeight();
int bodyLineHeight();
int headlineLineHeight();
int monoLineHeight();

}  // namespace Theme

}  // namespace tavrel::app
