#pragma once

#include "QVXCore/Monitor/MonitorChain.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"

#include <QPointF>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// What the output monitor's views draw, as plain functions of their values:
// meter fills and texts, segments and scale, band geometry and the texts of
// the channel buttons and band keys.
namespace tavrel::app::MonitorLayout {

// Meters show 0 dBFS full and −60 dBFS empty.
double meterFraction(double level);
// "–" at −89 or lower (the floor is −90), else "%.1f".
QString levelText(double level);
// Above −1 dBFS is drawn red.
bool isHot(double level);
// "Output peak L %.0f, R %.0f dBFS".
QString meterSpokenLabel(double left, double right);
QString maxSpokenLabel(double left, double right);
// The meter gradient at a level: pale cream near 0 dBFS to dark brown at −84.
std::uint32_t gradientColour(double level);

// The tall meter's bars in a reader `height` points high.
int segmentCount(double height);
int litCount(int segments, double level);
double barHeight(int segments);
// Segment i from the bottom: its top in the bar (0 at the top of the bar).
double segmentTop(int segments, int index);
// Unlit, red, or the gradient at the segment's own level.
enum class SegmentLook { unlit, red, gradient };
SegmentLook segmentLook(int segments, int lit, int index);
double segmentLevel(int segments, int index);
// The scale's marks 0, −12, −24, −48 and how far each sits from the top.
inline constexpr std::array<int, 4> scaleMarks{0, -12, -24, -48};
double scaleMarkOffset(int segments, int mark);
// "0", or "−12" with the true minus sign.
QString scaleMarkText(int mark);

// Band geometry of a spectrum `width` wide.
double frequencyX(double frequency, double width);
struct Span {
    double left;
    double right;
    double width() const { return right - left; }
};
Span bandSpan(int band, double width);
// The band under x, none outside the width.
std::optional<int> bandAt(double x, double width);
inline constexpr double keyStrip = 28;
double topMargin(bool large);
double plotHeight(double height, bool large);
// y in the plot of a level in dB.
double plotY(double level, double plotHeight);
// Points of `levels` across `width`.
std::vector<QPointF> plotPoints(const std::vector<float>& levels, double width, double plotHeight);
// The dB labels the large spectrum shows.
std::vector<int> dbLabels(double plotHeight);
inline constexpr std::array<int, 6> gridLevels{-12, -24, -36, -48, -60, -72};
inline constexpr std::array<double, 8> labelFrequencies{50, 100, 200, 500, 1000, 2000, 5000, 10000};
// "50", "1k", "10k".
QString frequencyLabel(double frequency);
// "20 Hz", "5 kHz".
QString edgeText(double frequency);
// "high · 5 kHz–20 kHz  ·  ⌥-click: this band alone".
QString bandTooltip(int band);
QString channelTooltip(MonitorChain::Channel channel);

// How a band key is coloured.
enum class KeyLook { soloed, dimmed, plain };
KeyLook keyLook(int band, std::int64_t soloMask);
bool isSoloed(int band, std::int64_t soloMask);

// Channel buttons sharing `width` equally, 4 points apart.
inline constexpr double buttonSpacing = 4;
double buttonWidth(int count, double width);
double buttonLeft(int index, int count, double width);
// A selected stereo button is raised; any other selected one takes the accent.
enum class ButtonLook { raised, accent, idle };
ButtonLook buttonLook(MonitorChain::Channel channel, MonitorChain::Channel selected);

}  // namespace tavrel::app::MonitorLayout
