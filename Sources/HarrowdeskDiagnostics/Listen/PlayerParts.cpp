#include "Sources/HarrowdeskDiagnostics/Listen/PlayerParts.h"

#include "QVXCore/Monitor/StemFolder.h"
#include "Sources/HarrowdeskDiagnostics/Listen/StreakMaterial.h"
#include "Sources/HarrowdeskDiagnostics/Theme/AccentTheme.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Paint.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Symbols.h"

#include <QEnterEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tavrel::app {

namespace ListenLook {

QString clockText(double seconds) {
    return QString::fromStdString(StemPreview::clock(std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0));
}

QString tenthsClockText(double seconds) {
    const double t = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
    const auto tenths = static_cast<long long>(std::floor(t * 10)) % 10;
    return clockText(t) + "." + QString::number(tenths);
}

double rulerStep(double duration, double width) {
    if (!(duration > 0) || !(width > 0)) return 1;
    for (double step : {1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0})
        if (step / duration * width >= 64) return step;
    return 600;
}

double playheadX(double progress, double width) {
    return std::clamp(width * (std::isfinite(progress) ? progress : 0.0), 0.0, std::max(0.0, width - 1));
}

ThemeColour accentFill() { return AccentTheme::color(); }
ThemeColour inkOnAccent() { return AccentTheme::inkOnAccent(); }

}  // namespace ListenLook

namespace {
constexpr ThemeColour tickStroke{0xFFFFFF, 0.18, 0x000000, 0.18};
constexpr ThemeColour playWell{0xFFFFFF, 0.07, 0x000000, 0.05};
}  // namespace

PlayerCardFrame::PlayerCardFrame(QString seed, double barHeight, QWidget* bar, QWidget* content, QWidget* parent)
    : QWidget(parent), seed_(std::move(seed)), barHeight_(barHeight), bar_(bar), content_(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* band = new QWidget(this);
    band->setFixedHeight(static_cast<int>(barHeight));
    auto* bandLayout = new QVBoxLayout(band);
    bandLayout->setContentsMargins(static_cast<int>(listenHorizontalInset), 0, static_cast<int>(listenHorizontalInset), 0);
    bandLayout->addWidget(bar);
    layout->addWidget(band);
    if (content) layout->addWidget(content, 1);
}

void PlayerCardFrame::setSeed(QString seed) {
    if (seed == seed_) return;
    seed_ = std::move(seed);
    update();
}

void PlayerCardFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole = rect();
    const QPainterPath card = Paint::rounded(whole, ListenLook::cornerRadius);
    QLinearGradient ground(0, 0, 0, whole.height());
    ground.setColorAt(0, Theme::moduleTop.color());
    ground.setColorAt(1, Theme::moduleBottom.color());
    painter.fillPath(card, ground);
    painter.save();
    painter.setClipPath(card);
    const QRectF band(0, 0, whole.width(), barHeight_);
    StreakMaterial::paint(painter, band, {seed_, StreakFill::Palette::bronze, false, 34, 14});
    QLinearGradient shade(0, 0, band.width(), 0);
    shade.setColorAt(0, QColor(0, 0, 0, 219));
    shade.setColorAt(0.5, QColor(0, 0, 0, 168));
    shade.setColorAt(1, QColor(0, 0, 0, 102));
    painter.fillRect(band, shade);
    painter.restore();
    Paint::strokeInside(painter, whole, ListenLook::cornerRadius, 1, Theme::line);
}

PlayCircle::PlayCircle(QWidget* parent) : QAbstractButton(parent) {
    setShortcut(QKeySequence(Qt::Key_Space));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void PlayCircle::setPlaying(bool playing) {
    if (playing == playing_) return;
    playing_ = playing;
    update();
}

// The space bar acts at once, not after the platform's animated press.
bool PlayCircle::event(QEvent* event) {
    if (event->type() == QEvent::Shortcut) {
        if (isEnabled()) click();
        return true;
    }
    return QAbstractButton::event(event);
}

bool PlayCircle::hitButton(const QPoint& pos) const {
    const QPointF c = QRectF(rect()).center();
    return std::hypot(pos.x() - c.x(), pos.y() - c.y()) <= width() / 2.0;
}

void PlayCircle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, 36, 36);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isEnabled() ? ListenLook::accentFill().color() : playWell.color());
    painter.drawEllipse(circle);
    const QColor ink = isEnabled() ? ListenLook::inkOnAccent().color() : Theme::grey.color();
    const double shift = playing_ ? 0 : 1;
    Symbols::paint(painter, symbol(), QRectF(11 + shift, 11, 14, 14), ink);
}

BarIconButton::BarIconButton(std::string symbol, QString help, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)) {
    setToolTip(help);
    setAccessibleName(help);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void BarIconButton::enterEvent(QEnterEvent*) {
    hover_ = true;
    update();
}

void BarIconButton::leaveEvent(QEvent*) {
    hover_ = false;
    update();
}

void BarIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1 : 0.45);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, hover_ ? 41 : 20));
    painter.drawEllipse(QRectF(0, 0, 30, 30));
    Symbols::paint(painter, symbol_, QRectF(9, 9, 12, 12), QColor(255, 255, 255, hover_ ? 255 : 199));
}

namespace {
constexpr TextStyle clockBig{18, QFont::Medium, true};
constexpr TextStyle clockSmall{12, QFont::Normal, true};
}  // namespace

TransportClock::TransportClock(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TransportClock::setTimes(double position, double duration) {
    if (position == position_ && duration == duration_) return;
    position_ = position;
    duration_ = duration;
    setAccessibleName(positionText() + " " + durationText());
    updateGeometry();
    update();
}

QSize TransportClock::sizeHint() const {
    // Room for "0:00:00.0" keeps the bar still while the clock runs.
    const QSizeF a = Paint::textSize(positionText().size() > 6 ? positionText() : "00:00.0", clockBig);
    const QSizeF b = Paint::textSize(durationText(), clockSmall);
    return {static_cast<int>(std::ceil(a.width() + 6 + b.width())), static_cast<int>(std::ceil(a.height()))};
}

void TransportClock::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF a = Paint::textSize(positionText(), clockBig);
    const QSizeF b = Paint::textSize(durationText(), clockSmall);
    const double top = (height() - a.height()) / 2;
    const QFontMetricsF big(clockBig.font()), small(clockSmall.font());
    painter.setFont(clockBig.font());
    painter.setPen(Qt::white);
    painter.drawText(QPointF(0, top + big.ascent()), positionText());
    painter.setFont(clockSmall.font());
    painter.setPen(QColor(255, 255, 255, 140));
    painter.drawText(QPointF(a.width() + 6, top + big.ascent()), durationText());
    (void)b;
    (void)small;
}

TimeRuler::TimeRuler(QWidget* parent) : QWidget(parent) {
    setFixedHeight(static_cast<int>(ListenLook::rulerHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TimeRuler::setDuration(double seconds) {
    if (seconds == duration_) return;
    duration_ = seconds;
    update();
}

void TimeRuler::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double w = width(), h = height();
    const double step = ListenLook::rulerStep(duration_, w);
    const int n = duration_ > 0 ? static_cast<int>(duration_ / step) : 0;
    const TextStyle label{10, QFont::Normal, true};
    for (int i = 0; i <= n; ++i) {
        const double t = i * step;
        const double x = duration_ > 0 ? t / duration_ * w : 0;
        painter.fillRect(QRectF(std::min(x, w - 1), h - 6, 1, 6), tickStroke.color());
        if (x < w - 24) Paint::text(painter, QPointF(x + 4, 4), ListenLook::clockText(t), label, Theme::quiet);
        if (i < n || t < duration_) {
            for (int j = 1; j <= 3; ++j) {
                const double xm = (i + j * 0.25) * step / std::max(duration_, 0.001) * w;
                if (xm < w) painter.fillRect(QRectF(xm, h - 3, 1, 3), Theme::line.color());
            }
        }
    }
}

ListenPlayhead::ListenPlayhead(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ListenPlayhead::setProgress(double progress, double top) {
    if (progress == progress_ && top == top_) return;
    progress_ = progress;
    top_ = top;
    update();
}

void ListenPlayhead::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double x = ListenLook::playheadX(progress_, width());
    const QColor ink = Theme::ink.color();
    painter.fillRect(QRectF(x, top_, 1, std::max(0.0, height() - top_)), ink);
    QPainterPath head;
    head.moveTo(x - 5, top_);
    head.lineTo(x + 6, top_);
    head.lineTo(x + 0.5, top_ + 7);
    head.closeSubpath();
    painter.fillPath(head, ink);
}

}  // namespace tavrel::app
