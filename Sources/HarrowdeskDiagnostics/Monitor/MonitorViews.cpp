#include "Sources/HarrowdeskDiagnostics/Monitor/MonitorViews.h"
#include "Sources/HarrowdeskDiagnostics/Monitor/QueuedRefresh.h"

#include "Sources/HarrowdeskDiagnostics/Listen/ClickTargets.h"
#include "Sources/HarrowdeskDiagnostics/Listen/StreakMaterial.h"
#include "Sources/HarrowdeskDiagnostics/Monitor/MonitorLayout.h"
#include "Sources/HarrowdeskDiagnostics/Monitor/MonitorModel.h"
#include "Sources/HarrowdeskDiagnostics/Theme/AccentTheme.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tavrel::app {

namespace L = MonitorLayout;

void observeMonitor(MonitorModel& model, QWidget* widget, std::function<void()> refresh) {
    observeQueued(model, widget, std::move(refresh));
}

namespace {

constexpr TextStyle letterStyle{11, QFont::DemiBold};
constexpr TextStyle numberStyle{11, QFont::Normal, true};
constexpr TextStyle scaleStyle{10, QFont::Normal, true};
constexpr TextStyle captionStyle{10, QFont::DemiBold, false, false, 0.8};
constexpr TextStyle maxStyle{17, QFont::Medium, true};

QColor rgb(std::uint32_t hex, double alpha = 1) {
    QColor c = QColor::fromRgb(hex);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

void centredText(QPainter& painter, const QRectF& box, const QString& text, const TextStyle& style,
                 const QColor& colour) {
    painter.setFont(style.font());
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

// The compact meter.

OutputMeter::OutputMeter(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(31);
    setAccessibleName(L::meterSpokenLabel(left_, right_));
}

void OutputMeter::setLevels(float left, float right) {
    if (left == left_ && right == right_) return;
    left_ = left;
    right_ = right;
    setAccessibleName(L::meterSpokenLabel(left_, right_));
    update();
}

QRectF OutputMeter::barRect(int row) const {
    const double rowTop = row * 18.0;
    return {12 + 8, rowTop + 4.5, std::max(0.0, width() - 12.0 - 8 - 8 - 38), 4};
}

void OutputMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int row = 0; row < 2; ++row) {
        const double level = row == 0 ? left_ : right_;
        const double rowTop = row * 18.0;
        centredText(painter, QRectF(0, rowTop, 12, 13), row == 0 ? "L" : "R", letterStyle, Theme::grey.color());
        const QRectF bar = barRect(row);
        Paint::fill(painter, Paint::capsule(bar), Theme::hover);
        const double fraction = L::meterFraction(level);
        if (fraction > 0 && bar.width() > 0) {
            const QRectF shown(bar.left(), bar.top(), bar.width() * fraction, bar.height());
            if (L::isHot(level)) {
                Paint::fill(painter, Paint::capsule(shown), Theme::red);
            } else {
                // The pattern stays put while the bar grows.
                painter.save();
                painter.setClipPath(Paint::capsule(shown));
                StreakMaterial::paint(painter, bar, {"meter", StreakFill::Palette::bronze, true, 34, 14});
                painter.restore();
            }
        }
        painter.setFont(numberStyle.font());
        painter.setPen(Theme::grey.color());
        painter.drawText(QRectF(width() - 38, rowTop, 38, 13), Qt::AlignRight | Qt::AlignVCenter,
                         L::levelText(level));
    }
}

// The tall meter.

namespace {

class MaxButton final : public QAbstractButton {
public:
    MaxButton(MonitorModel& model, QWidget* parent) : QAbstractButton(parent), model_(model) {
        setToolTip(QStringLiteral("Loudest peak since played \u00B7 click to clear"));
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this] { model_.resetMaxima(); });
        ClickTargets::record(this, "max");
    }
    QSize sizeHint() const override {
        const QSizeF value = Paint::textSize("-88.8", maxStyle);
        return {static_cast<int>(std::ceil(16 + value.width())) + 2, static_cast<int>(std::ceil(14 + 2 * (6 + value.height()) + 2))};
    }
    void refresh() {
        setAccessibleName(L::maxSpokenLabel(model_.maxLeft(), model_.maxRight()));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Paint::text(painter, QPointF(0, 0), "MAX", captionStyle, Theme::grey);
        const double rowHeight = Paint::textSize("0", maxStyle).height();
        const QFontMetricsF big(maxStyle.font()), small(letterStyle.font());
        for (int row = 0; row < 2; ++row) {
            const double top = 14 + 6 + row * (rowHeight + 6);
            const double value = row == 0 ? model_.maxLeft() : model_.maxRight();
            const double baseline = top + big.ascent();
            painter.setFont(letterStyle.font());
            painter.setPen(Theme::grey.color());
            painter.drawText(QPointF(0, baseline), row == 0 ? "L" : "R");
            painter.setFont(maxStyle.font());
            painter.setPen((L::isHot(value) ? Theme::red : Theme::ink).color());
            painter.drawText(QPointF(16, baseline), L::levelText(value));
        }
    }

private:
    MonitorModel& model_;
};

constexpr double lettersRowHeight = 14;

}  // namespace

TallMeter::TallMeter(MonitorModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* button = new MaxButton(model, this);
    maxButton_ = button;
    observeMonitor(model, this, [this, button] {
        setAccessibleName(L::meterSpokenLabel(model_.meterLeft(), model_.meterRight()));
        button->refresh();
        update();
    });
    button->refresh();
    setAccessibleName(L::meterSpokenLabel(model_.meterLeft(), model_.meterRight()));
}

double TallMeter::readerHeight() const { return std::max(0.0, height() - 8 - lettersRowHeight); }

void TallMeter::resizeEvent(QResizeEvent*) {
    const QSize hint = maxButton_->sizeHint();
    maxButton_->setGeometry(106 + 22, height() - hint.height(), hint.width(), hint.height());
}

void TallMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double H = readerHeight();
    const int n = L::segmentCount(H);
    for (int bar = 0; bar < 2; ++bar) {
        const double x = bar * 40.0;
        const double level = bar == 0 ? model_.meterLeft() : model_.meterRight();
        const int lit = L::litCount(n, level);
        for (int i = 0; i < n; ++i) {
            const QRectF segment(x, L::segmentTop(n, i), 30, 3.5);
            QColor colour;
            switch (L::segmentLook(n, lit, i)) {
                case L::SegmentLook::unlit: colour = Theme::hover.color(); break;
                case L::SegmentLook::red: colour = Theme::red.color(); break;
                case L::SegmentLook::gradient: colour = rgb(L::gradientColour(L::segmentLevel(n, i))); break;
            }
            painter.fillPath(Paint::rounded(segment, 1), colour);
        }
        centredText(painter, QRectF(x, H + 8, 30, lettersRowHeight), bar == 0 ? "L" : "R", letterStyle,
                    Theme::grey.color());
    }
    for (int mark : L::scaleMarks)
        Paint::text(painter, QPointF(80, L::scaleMarkOffset(n, mark)), L::scaleMarkText(mark), scaleStyle, Theme::grey);
}

// Channel buttons.

namespace {

class ChannelButton final : public QAbstractButton {
public:
    ChannelButton(MonitorModel& model, MonitorChain::Channel channel, QWidget* parent)
        : QAbstractButton(parent), model_(model), channel_(channel) {
        const auto label = MonitorModel::shortLabel(channel);
        setText(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
        setToolTip(L::channelTooltip(channel));
        setAccessibleName(text());
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this] { model_.setChannel(channel_); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto look = L::buttonLook(channel_, model_.channel());
        ThemeColour fill = Theme::hover, ink = Theme::grey;
        if (look == L::ButtonLook::raised) {
            fill = Theme::raised;
            ink = Theme::ink;
        } else if (look == L::ButtonLook::accent) {
            fill = AccentTheme::color();
            ink = AccentTheme::inkOnAccent();
        }
        const QRectF box(0, (height() - 30) / 2.0, width(), 30);
        Paint::fill(painter, Paint::rounded(box, 8), fill);
        const TextStyle style{12, look == L::ButtonLook::idle ? QFont::Medium : QFont::DemiBold};
        painter.setFont(style.font());
        painter.setPen(ink.color());
        painter.drawText(box, Qt::AlignCenter, painter.fontMetrics().elidedText(text(), Qt::ElideRight, width() - 4));
    }

private:
    MonitorModel& model_;
    MonitorChain::Channel channel_;
};

}  // namespace

ChannelButtons::ChannelButtons(MonitorModel& model, std::vector<MonitorChain::Channel> order, QWidget* parent)
    : QWidget(parent), model_(model), order_(std::move(order)) {
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (auto channel : order_) buttons_.push_back(new ChannelButton(model, channel, this));
    observeMonitor(model, this, [this] {
        for (auto* b : buttons_) b->update();
    });
}

void ChannelButtons::resizeEvent(QResizeEvent*) {
    const int count = static_cast<int>(buttons_.size());
    for (int i = 0; i < count; ++i) {
        const double left = L::buttonLeft(i, count, width());
        const double right = left + L::buttonWidth(count, width());
        buttons_[static_cast<std::size_t>(i)]->setGeometry(static_cast<int>(std::lround(left)), 0,
                                                           static_cast<int>(std::lround(right) - std::lround(left)), 30);
    }
}

// The band spectrum.

BandSpectrum::BandSpectrum(MonitorModel& model, bool large, QWidget* parent)
    : QWidget(parent), model_(model), large_(large) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName("Band spectrum");
    observeMonitor(model, this, [this] { update(); });
}

void BandSpectrum::setHover(std::optional<int> band) {
    if (band == hover_) return;
    hover_ = band;
    update();
}

void BandSpectrum::mouseMoveEvent(QMouseEvent* event) { setHover(L::bandAt(event->position().x(), width())); }

void BandSpectrum::leaveEvent(QEvent*) { setHover(std::nullopt); }

void BandSpectrum::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton ? L::bandAt(event->position().x(), width()) : std::nullopt;
}

void BandSpectrum::mouseReleaseEvent(QMouseEvent* event) {
    const auto band = L::bandAt(event->position().x(), width());
    const bool inside = rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton && pressed_ && band == pressed_ && inside)
        model_.toggleBand(*band, event->modifiers().testFlag(Qt::AltModifier));
    pressed_.reset();
}

bool BandSpectrum::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const auto band = L::bandAt(help->pos().x(), width()))
            QToolTip::showText(help->globalPos(), L::bandTooltip(*band), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void BandSpectrum::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double W = width(), H = height();
    const double T = L::topMargin(large_), P = L::plotHeight(H, large_);
    const std::int64_t mask = model_.soloMask();
    const int bandCount = static_cast<int>(MonitorChain::bands.size());
    const QPainterPath outline = Paint::rounded(QRectF(0, 0, W, H), 12);
    painter.setClipPath(outline);
    Paint::fill(painter, outline, Theme::well);

    for (int i = 0; i < bandCount; ++i) {
        const auto span = L::bandSpan(i, W);
        const QRectF wash(span.left, 0, span.width(), H);
        if (L::isSoloed(i, mask))
            painter.fillRect(wash, AccentTheme::color().opacity(0.13).color());
        else if (hover_ == i)
            painter.fillRect(wash, Theme::wash.color());
    }
    for (double f : MonitorChain::crossovers)
        painter.fillRect(QRectF(L::frequencyX(f, W), 0, 1, H - 28), Theme::line.color());

    // The plot.
    painter.save();
    painter.translate(0, T);
    for (int level : L::gridLevels) painter.fillRect(QRectF(0, L::plotY(level, P), W, 1), Theme::line.color());
    const auto points = L::plotPoints(model_.spectrum(), W, P);
    if (points.size() >= 2) {
        QPainterPath line;
        line.moveTo(points.front());
        for (std::size_t i = 1; i < points.size(); ++i) line.lineTo(points[i]);
        QPainterPath area;
        area.moveTo(0, P + 4);
        for (const auto& p : points) area.lineTo(p);
        area.lineTo(W, P + 4);
        area.closeSubpath();
        QLinearGradient gradient(0, H * 4 / (P + 4), 0, H);
        const std::array<double, 5> at{0, 3.0 / 14, 0.5, 11.0 / 14, 1};
        const std::array<double, 5> alpha{0.95, 0.9, 0.75, 0.55, 0.3};
        for (std::size_t i = 0; i < at.size(); ++i)
            gradient.setColorAt(at[i], rgb(L::gradientColour(at[i] * -84), alpha[i]));
        painter.fillPath(area, gradient);
        auto stroke = [&](const QPainterPath& path, const QColor& colour, double width) {
            QPen pen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            pen.setMiterLimit(10);
            painter.strokePath(path, pen);
        };
        const auto hold = L::plotPoints(model_.hold(), W, P);
        if (hold.size() == points.size()) {
            QPainterPath holdLine;
            holdLine.moveTo(hold.front());
            for (std::size_t i = 1; i < hold.size(); ++i) holdLine.lineTo(hold[i]);
            stroke(holdLine, Theme::ink.opacity(0.3).color(), 1);
        }
        stroke(line, Theme::ink.opacity(mask == 0 ? 0.75 : 0.3).color(), 1.2);
        if (mask != 0) {
            QPainterPath soloed;
            for (int i = 0; i < bandCount; ++i) {
                if (!L::isSoloed(i, mask)) continue;
                const auto span = L::bandSpan(i, W);
                soloed.addRect(QRectF(span.left, 0, span.width(), P + 8));
            }
            painter.save();
            painter.setClipPath(soloed, Qt::IntersectClip);
            stroke(line, AccentTheme::color().color(), 1.4);
            painter.restore();
        }
    }
    if (large_) {
        const TextStyle label{10, QFont::Normal, true};
        for (int level : L::dbLabels(P)) {
            const QString text = QString::asprintf("%lld", static_cast<long long>(level));
            const QSizeF size = Paint::textSize(text, label);
            const QRectF chip(W - 8 - size.width() - 6, L::plotY(level, P) + 2, size.width() + 6, size.height());
            Paint::fill(painter, Paint::rounded(chip, 3), Theme::raised.opacity(0.92));
            Paint::text(painter, chip.topLeft() + QPointF(3, 0), text, label, Theme::grey);
        }
    }
    painter.restore();

    if (large_) {
        const TextStyle label{10, QFont::Normal, true};
        for (double f : L::labelFrequencies)
            Paint::text(painter, QPointF(L::frequencyX(f, W) + 3, 4), L::frequencyLabel(f), label, Theme::grey);
    }

    // Band keys.
    for (int i = 0; i < bandCount; ++i) {
        const auto span = L::bandSpan(i, W);
        const QRectF key(span.left + 2, H - 26, std::max(0.0, span.width() - 4), 20);
        const auto look = L::keyLook(i, mask);
        ThemeColour fill = hover_ == i ? Theme::raised : Theme::hover;
        ThemeColour ink = look == L::KeyLook::dimmed ? Theme::quiet : Theme::grey;
        if (look == L::KeyLook::soloed) {
            fill = AccentTheme::color();
            ink = AccentTheme::inkOnAccent();
        }
        Paint::fill(painter, Paint::rounded(key, 6), fill);
        const auto name = MonitorChain::bands[static_cast<std::size_t>(i)].name;
        const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        TextStyle style{11, QFont::DemiBold, false, false, 0.3};
        const double room = std::max(0.0, key.width() - 4);
        const double natural = Paint::textSize(text, style).width();
        if (natural > room && natural > 0) style.size = std::max(11 * 0.6, 11 * room / natural);
        painter.setFont(style.font());
        painter.setPen(ink.color());
        painter.drawText(key, Qt::AlignCenter, text);
    }
    painter.setClipping(false);
    Paint::strokeInside(painter, QRectF(0, 0, W, H), 12, 1, Theme::line);
}

// The panel.

MonitorPanel::MonitorPanel(MonitorModel& model, bool showsSpectrum, bool showsMeter, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    if (showsSpectrum) {
        spectrum_ = new BandSpectrum(model, false, this);
        spectrum_->setFixedHeight(spectrumHeight);
        layout->addWidget(spectrum_);
    }
    buttons_ = new ChannelButtons(model, {MonitorChain::allChannels.begin(), MonitorChain::allChannels.end()}, this);
    layout->addWidget(buttons_);
    if (showsMeter) {
        meter_ = new OutputMeter(this);
        meter_->setLevels(model.meterLeft(), model.meterRight());
        layout->addWidget(meter_);
        observeMonitor(model, meter_, [this] { meter_->setLevels(model_.meterLeft(), model_.meterRight()); });
    }
    layout->addStretch(1);
}

}  // namespace tavrel::app
