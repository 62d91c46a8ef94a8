#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"

#include <QFontMetricsF>
#include <QStringList>

#include <atomic>
#include <cmath>

namespace tavrel::app {

namespace {
std::atomic<ColourScheme> scheme{ColourScheme::dark};
}

QColor dynamicThemeColour(ColourScheme s, std::uint32_t darkHex, std::uint32_t lightHex, double darkAlpha,
                          double lightAlpha) {
    const bool dark = s == ColourScheme::dark;
    const std::uint32_t hex = dark ? darkHex : lightHex;
    QColor colour((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF);
    colour.setAlphaF(static_cast<float>(std::clamp(dark ? darkAlpha : lightAlpha, 0.0, 1.0)));
    return colour;
}

ColourScheme currentColourScheme() { return scheme.load(); }
void setCurrentColourScheme(ColourScheme s) { scheme.store(s); }

QFont TextStyle::font() const {
    QFont f;
    if (monospaced) {
        f.setFamilies({"DejaVu Sans Mono", "monospace"});
        f.setStyleHint(QFont::Monospace);
    } else {
        // Inter stands in for the system font.
        f.setFamilies({"Inter"});
        f.setStyleHint(QFont::SansSerif);
    }
    f.setPixelSize(static_cast<int>(std::lround(size)));
    f.setWeight(weight);
    if (tracking != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return f;
}

int themeLineHeight(const QFont& font) {
    return static_cast<int>(std::ceil(QFontMetricsF(font).lineSpacing() - 1e-9));
}

namespace Theme {
int labelLineHeight() {
    static const int h = themeLineHeight(label.font());
    return h;
}
int bodyLineHeight() {
    static const int h = themeLineHeight(body.font());
    return h;
}
int headlineLineHeight() {
    static const int h = themeLineHeight(headline.font());
    return h;
}
int monoLineHeight() {
    static const int h = themeLineHeight(mono.font());
    return h;
}
}  // namespace Theme

}  // namespace tavrel::app
