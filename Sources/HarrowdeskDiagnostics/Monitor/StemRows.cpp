#include "Sources/HarrowdeskDiagnostics/Monitor/StemRows.h"

#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/Naming/KindColours.h"
#include "QVXCore/Naming/TrackClassifier.h"
#include "Sources/HarrowdeskDiagnostics/Listen/PlayerParts.h"
#include "Sources/HarrowdeskDiagnostics/Listen/StreakMaterial.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"
#include "Sources/HarrowdeskDiagnostics/Theme/AccentTheme.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"
#include "Sources/HarrowdeskDiagnostics/Theme/RuleAndTag.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace tavrel::app {

namespace StemRowLayout {

std::vector<QRectF> waveformBars(const std::vector<float>& peaks, const QRectF& rect) {
    std::vector<QRectF> bars;
    if (peaks.empty() || rect.width() <= 0) return bars;
    const double step = rect.width() / static_cast<double>(peaks.size());
    const double barWidth = std::max(step * 0.7, 1.0);
    const double centre = rect.center().y();
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        const float p = peaks[i];
        const float v = p > 1 ? 1.0f : (p > 0 ? p : 0.0f);  // NaN falls to 0
        const double h = std::max(static_cast<double>(std::sqrt(v)) * rect.height(), 1.0);
        bars.emplace_back(rect.left() + static_cast<double>(i) * step, centre - h / 2, barWidth, h);
    }
    return bars;
}

double spanWidth(double span, double width) { return std::clamp(span, 0.0, 1.0) * width; }

double playedWidth(double progress, double width, double spanWidth) {
    return std::max(0.0, std::min(width * progress, spanWidth));
}

bool showsTail(double width, double spanWidth) { return width - 1 > spanWidth; }

double seekFraction(double x, double width) { return x / std::max(width, 1.0); }

PeakReading peakReading(std::optional<double> peakDb, bool isFloat) {
    if (!peakDb) return {PeakKind::none, QStringLiteral("\u2013")};
    if (!isFloat && *peakDb >= -0.01) return {PeakKind::clips, "clips"};
    if (*peakDb < -70) return {PeakKind::silent, "silent"};
    return {PeakKind::number, QString::asprintf("%.1f", *peakDb)};
}

std::uint32_t squareInk(std::uint32_t accent) { return AccentTheme::inkOn(accent); }

namespace {
std::mutex cacheLock;
std::map<std::string, std::optional<std::uint32_t>>& kindColourCache() {
    static std::map<std::string, std::optional<std::uint32_t>> cache;
    return cache;
}
}  // namespace

std::optional<std::uint32_t> stemKindColour(const std::string& name) {
    {
        std::lock_guard lock(cacheLock);
        if (auto it = kindColourCache().find(name); it != kindColourCache().end()) return it->second;
    }
    const KindColours colours = readStoredJSON<KindColours>(std::string(KindColours::settingsKey)).value_or(KindColours{});
    const auto role = TrackClassifier::classify(name).role;
    std::optional<std::uint32_t> colour;
    if (const auto rgb = colours.colourForRole(role, DAWKind::proTools)) colour = static_cast<std::uint32_t>(*rgb) & 0xFFFFFF;
    std::lock_guard lock(cacheLock);
    kindColourCache()[name] = colour;
    return colour;
}

void resetKindColourCacheForTests() {
    std::lock_guard lock(cacheLock);
    kindColourCache().clear();
}

}  // namespace StemRowLayout

namespace {

constexpr ThemeColour faintLine{0xFFFFFF, 0.08, 0x000000, 0.09};
constexpr ThemeColour squareIdle{0xFFFFFF, 0.07, 0x000000, 0.05};
constexpr ThemeColour stripGround{0xFFFFFF, 0.025, 0x000000, 0.02125};
constexpr double nameColumnWidth = 186;
constexpr double peakColumnWidth = 56;

QColor rgb(std::uint32_t hex, double alpha = 1) {
    QColor c = QColor::fromRgb(hex);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

ThemeColour squareInkColour() {
    const auto hex = AccentTheme::currentHex();
    return {StemRowLayout::squareInk(hex), 1, StemRowLayout::squareInk(AccentTheme::readableOnWhite(hex)), 1};
}

}  // namespace

ToggleSquare::ToggleSquare(QString letter, QString help, QWidget* parent) : QAbstractButton(parent) {
    setText(std::move(letter));
    setToolTip(help);
    setAccessibleName(help);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(28, 28);
}

void ToggleSquare::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    setAccessibleDescription(on ? "selected" : "");
    update();
}

void ToggleSquare::enterEvent(QEnterEvent*) {
    hover_ = true;
    update();
}

void ToggleSquare::leaveEvent(QEvent*) {
    hover_ = false;
    update();
}

void ToggleSquare::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    ThemeColour fill = squareIdle, ink = Theme::grey;
    if (on_) {
        fill = AccentTheme::color();
        ink = squareInkColour();
    } else if (hover_) {
        fill = Theme::raised;
        ink = Theme::ink;
    }
    const QRectF box(2, 2, 24, 24);
    Paint::fill(painter, Paint::rounded(box, 6), fill);
    painter.setFont(TextStyle{11, QFont::Bold}.font());
    painter.setPen(ink.color());
    painter.drawText(box, Qt::AlignCenter, text());
}

WaveformStrip::WaveformStrip(QWidget* parent) : QWidget(parent) { setCursor(Qt::PointingHandCursor); }

void WaveformStrip::setValues(Values values) {
    if (values == values_) return;
    values_ = std::move(values);
    update();
}

void WaveformStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && seek)
        seek(StemRowLayout::seekFraction(event->position().x(), width()));
}

void WaveformStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double W = width(), H = height();
    if (!values_.peaks || values_.peaks->empty()) {
        painter.fillRect(QRectF(0, H / 2, W, 1), Theme::line.color());
        return;
    }
    const double spanW = StemRowLayout::spanWidth(values_.span, W);
    if (StemRowLayout::showsTail(W, spanW)) painter.fillRect(QRectF(spanW, H / 2 - 0.5, W - spanW, 1), faintLine.color());
    QPainterPath shape;
    for (const auto& bar : StemRowLayout::waveformBars(*values_.peaks, QRectF(0, 0, spanW, H))) shape.addRect(bar);
    shape.setFillRule(Qt::WindingFill);
    const double played = StemRowLayout::playedWidth(values_.progress, W, spanW);
    if (!values_.audible) {
        painter.fillPath(shape, faintLine.color());
    } else if (values_.colour) {
        painter.fillPath(shape, rgb(*values_.colour, 0.42));
    } else {
        painter.fillPath(shape, Theme::ink.opacity(0.2).color());
    }
    if (played <= 0) return;
    painter.save();
    painter.setClipRect(QRectF(0, 0, played, H));
    if (!values_.audible) {
        painter.fillPath(shape, Theme::grey.opacity(0.6).color());
    } else if (values_.colour) {
        painter.fillPath(shape, rgb(*values_.colour, 0.9));
    } else {
        painter.setClipPath(shape, Qt::IntersectClip);
        StreakMaterial::paint(painter, QRectF(0, 0, spanW, H),
                              {values_.material, StreakFill::Palette::bronze, true, 34, 14});
    }
    painter.restore();
}

StemRow::StemRow(QWidget* parent)
    : QWidget(parent),
      solo_(new ToggleSquare("S", "Solo", this)),
      mute_(new ToggleSquare("M", "Mute", this)),
      strip_(new WaveformStrip(this)),
      tag_(new Tag("", Theme::ink, this)) {
    tag_->hide();
    connect(solo_, &QAbstractButton::clicked, this, [this] {
        if (solo) solo();
    });
    connect(mute_, &QAbstractButton::clicked, this, [this] {
        if (mute) mute();
    });
    strip_->seek = [this](double fraction) {
        if (seek) seek(fraction);
    };
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString StemRow::shownName() const {
    return values_.prepName ? *values_.prepName : QString::fromStdString(values_.stem.trackName);
}

QString StemRow::peakText() const {
    const auto reading = StemRowLayout::peakReading(values_.peakDb, values_.stem.isFloat);
    return tag_->isVisibleTo(this) ? tag_->shownText() : reading.text;
}

void StemRow::setValues(Values values) {
    values_ = std::move(values);
    setFixedHeight(static_cast<int>(values_.height));
    colour_ = StemRowLayout::stemKindColour(shownName().toStdString());
    solo_->setOn(values_.soloed);
    mute_->setOn(values_.muted);
    strip_->setValues({values_.peaks, values_.span, values_.progress, values_.audible,
                       values_.song + QStringLiteral("\u00B7") + QString::number(values_.lane % 4), colour_});
    const auto reading = StemRowLayout::peakReading(values_.peakDb, values_.stem.isFloat);
    const bool tagged = reading.kind == StemRowLayout::PeakKind::clips || reading.kind == StemRowLayout::PeakKind::silent;
    tag_->setText(reading.text);
    tag_->setVisible(tagged);
    setToolTip(QString::fromStdString(values_.stem.fileName));
    place();
    update();
}

void StemRow::resizeEvent(QResizeEvent*) { place(); }

void StemRow::place() {
    const double inset = listenHorizontalInset;
    const int h = height();
    solo_->move(static_cast<int>(inset), (h - 28) / 2);
    mute_->move(static_cast<int>(inset) + 28, (h - 28) / 2);
    const double left = inset + nameColumnWidth, right = width() - inset - peakColumnWidth;
    strip_->setGeometry(static_cast<int>(left), 9, static_cast<int>(std::max(0.0, right - left)), std::max(0, h - 18));
    const QSize tag = tag_->sizeHint();
    tag_->setGeometry(static_cast<int>(width() - inset - tag.width()), (h - tag.height()) / 2, tag.width(), tag.height());
}

void StemRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double W = width(), H = height(), inset = listenHorizontalInset;
    if (values_.soloed) painter.fillRect(rect(), AccentTheme::color().opacity(0.05).color());
    // The waveform's ground, insets included.
    const double left = inset + nameColumnWidth, right = W - inset - peakColumnWidth;
    Paint::fill(painter, Paint::rounded(QRectF(left, 0, std::max(0.0, right - left), H), 6), stripGround);
    // The name, cut in the middle.
    const TextStyle nameStyle{13, QFont::Medium};
    const QFontMetricsF metrics(nameStyle.font());
    const QRectF nameBox(inset + 56 + 8, 0, 110, H);
    painter.setFont(nameStyle.font());
    painter.setPen((values_.audible ? Theme::ink : Theme::quiet).color());
    painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(shownName(), Qt::ElideMiddle, 110));
    // The peak as a number or a dash.
    const auto reading = StemRowLayout::peakReading(values_.peakDb, values_.stem.isFloat);
    if (reading.kind == StemRowLayout::PeakKind::none || reading.kind == StemRowLayout::PeakKind::number) {
        const bool dash = reading.kind == StemRowLayout::PeakKind::none;
        const TextStyle style{dash ? 11.0 : 12.0, QFont::Normal, true};
        painter.setFont(style.font());
        painter.setPen((dash || !values_.audible ? Theme::quiet : Theme::grey).color());
        painter.drawText(QRectF(right, 0, peakColumnWidth, H), Qt::AlignRight | Qt::AlignVCenter, reading.text);
    }
    if (colour_) painter.fillRect(QRectF(0, 1, 3, H - 2), rgb(*colour_));
    if (!values_.last) painter.fillRect(QRectF(0, H - 1, W, 1), Theme::line.color());
}

}  // namespace tavrel::app
