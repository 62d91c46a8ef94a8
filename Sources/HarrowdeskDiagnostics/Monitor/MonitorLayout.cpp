#include "Sources/HarrowdeskDiagnostics/Monitor/MonitorLayout.h"

#include <algorithm>
#include <cmath>

namespace tavrel::app::MonitorLayout {

double meterFraction(double level) {
    const double f = (level + 60) / 60;
    if (!(f > 0)) return 0;
    return f > 1 ? 1 : f;
}

QString levelText(double level) {
    if (level <= -89) return QStringLiteral("\u2013");
    return QString::asprintf("%.1f", level);
}

bool isHot(double level) { return level > -1; }

QString meterSpokenLabel(double left, double right) {
    return QString::asprintf("Output peak L %.0f, R %.0f dBFS", left, right);
}

QString maxSpokenLabel(double left, double right) {
    return QString::asprintf("Loudest peak L %.1f, R %.1f dBFS; clear", left, right);
}

std::uint32_t gradientColour(double level) {
    struct Stop {
        double at, r, g, b;
    };
    static constexpr std::array<Stop, 5> stops{{{0, 0.93, 0.92, 0.89},
                                                {3.0 / 14, 0.78, 0.70, 0.60},
                                                {0.5, 0.42, 0.33, 0.22},
                                                {11.0 / 14, 0.14, 0.11, 0.08},
                                                {1, 0.03, 0.02, 0.02}}};
    const double c = std::clamp(level / -84, 0.0, 1.0);
    std::size_t upper = 1;
    while (upper < stops.size() - 1 && stops[upper].at < c) ++upper;
    const Stop& a = stops[upper - 1];
    const Stop& b = stops[upper];
    const double t = (c - a.at) / (b.at - a.at);
    auto channel = [t](double x, double y) {
        return static_cast<std::uint32_t>(std::lround((x + (y - x) * t) * 255));
    };
    return channel(a.r, b.r) << 16 | channel(a.g, b.g) << 8 | channel(a.b, b.b);
}

int segmentCount(double height) { return std::max(1, static_cast<int>(height / 5)); }

int litCount(int segments, double level) {
    return static_cast<int>(std::round(segments * meterFraction(level)));
}

double barHeight(int segments) { return 5.0 * segments - 1.5; }

double segmentTop(int segments, int index) { return (segments - 1 - index) * 5.0; }

double segmentLevel(int segments, int index) { return static_cast<double>(index) / segments * 60 - 60; }

SegmentLook segmentLook(int segments, int lit, int index) {
    if (index >= lit) return SegmentLook::unlit;
    return isHot(segmentLevel(segments, index)) ? SegmentLook::red : SegmentLook::gradient;
}

double scaleMarkOffset(int segments, int mark) {
    return std::max(0.0, (-mark) / 60.0 * 5 * segments - 6);
}

QString scaleMarkText(int mark) {
    if (mark == 0) return QStringLiteral("0");
    return QStringLiteral("\u2212") + QString::number(-mark);
}

double frequencyX(double frequency, double width) { return width * std::log(frequency / 20) / std::log(1000.0); }

Span bandSpan(int band, double width) {
    const auto& b = MonitorChain::bands[static_cast<std::size_t>(band)];
    return {frequencyX(b.low, width), frequencyX(b.high, width)};
}

std::optional<int> bandAt(double x, double width) {
    if (x < 0 || x >= width) return std::nullopt;
    for (int i = 0; i < static_cast<int>(MonitorChain::bands.size()); ++i)
        if (x < bandSpan(i, width).right) return i;
    return static_cast<int>(MonitorChain::bands.size()) - 1;
}

double topMargin(bool large) { return large ? 18 : 0; }

double plotHeight(double height, bool large) { return height - keyStrip - topMargin(large); }

double plotY(double level, double plotHeight) {
    const double d = level <= -84 ? 1 : -std::min(level, 0.0) / 84;
    return 4 + plotHeight * d;
}

std::vector<QPointF> plotPoints(const std::vector<float>& levels, double width, double plotHeight) {
    std::vector<QPointF> points;
    if (levels.size() < 2) return points;
    const double step = width / static_cast<double>(levels.size() - 1);
    for (std::size_t i = 0; i < levels.size(); ++i)
        points.emplace_back(static_cast<double>(i) * step, plotY(levels[i], plotHeight));
    return points;
}

std::vector<int> dbLabels(double plotHeight) {
    if (plotHeight < 140) return {-24, -48, -72};
    return {gridLevels.begin(), gridLevels.end()};
}

QString frequencyLabel(double frequency) {
    if (frequency >= 1000) return QString::number(static_cast<long long>(frequency / 1000)) + "k";
    return QString::number(static_cast<long long>(frequency));
}

QString edgeText(double frequency) {
    if (frequency >= 1000) return QString::number(static_cast<long long>(frequency / 1000)) + " kHz";
    return QString::number(static_cast<long long>(frequency)) + " Hz";
}

QString bandTooltip(int band) {
    const auto& b = MonitorChain::bands[static_cast<std::size_t>(band)];
    return QString::fromUtf8(b.name.data(), static_cast<qsizetype>(b.name.size())) + " \u00B7 " + edgeText(b.low) +
           "\u2013" + edgeText(b.high) + QStringLiteral("  \u00B7  \u2325-click: this band alone");
}

QString channelTooltip(MonitorChain::Channel channel) {
    using C = MonitorChain::Channel;
    switch (channel) {
        case C::stereo: return "The mix as it is";
        case C::left: return "The left channel, in both ears";
        case C::right: return "The right channel, in both ears";
        case C::mid: return QStringLiteral("Mid: what L and R share \u2014 the mix in mono");
        case C::side: return "Side: only what differs between L and R";
        case C::swap: return "Left and right swapped";
    }
    return {};
}

bool isSoloed(int band, std::int64_t soloMask) { return band >= 0 && band < 64 && ((soloMask >> band) & 1) != 0; }

KeyLook keyLook(int band, std::int64_t soloMask) {
    if (isSoloed(band, soloMask)) return KeyLook::soloed;
    return soloMask != 0 ? KeyLook::dimmed : KeyLook::plain;
}

double buttonWidth(int count, double width) {
    if (count <= 0) return 0;
    return std::max(0.0, (width - (count - 1) * buttonSpacing) / count);
}

double buttonLeft(int index, int count, double width) { return index * (buttonWidth(count, width) + buttonSpacing); }

ButtonLook buttonLook(MonitorChain::Channel channel, MonitorChain::Channel selected) {
    if (channel != selected) return ButtonLook::idle;
    return channel == MonitorChain::Channel::stereo ? ButtonLook::raised : ButtonLook::accent;
}

}  // namespace tavrel::app::MonitorLayout
