#include "Sources/HarrowdeskDiagnostics/Theme/Transition.h"

#include "Sources/HarrowdeskDiagnostics/Views/LayerLoops.h"

#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tavrel::app {

namespace {
constexpr double x1 = 0, y1 = 0, x2 = 0.58, y2 = 1;

double bezier(double t, double p1, double p2) {
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}
}  // namespace

double easeOut(double fraction) {
    const double x = std::clamp(fraction, 0.0, 1.0);
    if (x == 0 || x == 1) return x;
    // x(t) rises monotonically: bisect for the curve parameter.
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 60; ++i) {
        t = (lo + hi) / 2;
        if (bezier(t, x1, x2) < x) lo = t;
        else hi = t;
    }
    return bezier(t, y1, y2);
}

double EasedValue::valueAt(platform::MonoTime now) const {
    if (duration <= 0) return to;
    const double elapsed = std::chrono::duration<double>(now - start).count();
    return from + (to - from) * easeOut(elapsed / duration);
}

bool EasedValue::runningAt(platform::MonoTime now) const {
    return duration > 0 && std::chrono::duration<double>(now - start).count() < duration;
}

Transition::Transition(QWidget* owner, double duration, bool on)
    : owner_(owner), duration_(duration), target_(on), from_(on ? 1 : 0), start_(platform::clock().monotonicNow()),
      frames_(new QTimer(owner)) {
    frames_->setInterval(1000 / 60);
    QObject::connect(frames_, &QTimer::timeout, owner, [this] {
        owner_->update();
        if (!running()) frames_->stop();
    });
}

void Transition::setTarget(bool on) {
    if (on == target_) return;
    from_ = raw();
    target_ = on;
    start_ = platform::clock().monotonicNow();
    if (!isRenderingPictures()) frames_->start();
    owner_->update();
}

double Transition::raw() const {
    const double to = target_ ? 1 : 0;
    if (isRenderingPictures() || duration_ <= 0) return to;
    const double elapsed = std::chrono::duration<double>(platform::clock().monotonicNow() - start_).count();
    const double p = std::clamp(elapsed / duration_, 0.0, 1.0);
    return from_ + (to - from_) * easeOut(p);
}

double Transition::value() const { return raw(); }

bool Transition::running() const { return raw() != (target_ ? 1.0 : 0.0); }

Glide::Glide(QWidget* owner, double duration)
    : owner_(owner), duration_(duration), start_(platform::clock().monotonicNow()), frames_(new QTimer(owner)) {
    frames_->setInterval(1000 / 60);
    QObject::connect(frames_, &QTimer::timeout, owner, [this] {
        owner_->update();
        if (value() == to_) frames_->stop();
    });
}

void Glide::moveTo(const QRectF& target) {
    if (placed_ && target == to_) return;
    from_ = placed_ ? value() : target;
    to_ = target;
    placed_ = true;
    start_ = platform::clock().monotonicNow();
    if (from_ != to_ && !isRenderingPictures()) frames_->start();
    owner_->update();
}

QRectF Glide::value() const {
    if (isRenderingPictures() || duration_ <= 0) return to_;
    const double elapsed = std::chrono::duration<double>(platform::clock().monotonicNow() - start_).count();
    const double p = std::clamp(elapsed / duration_, 0.0, 1.0);
    if (p >= 1) return to_;
    const double t = easeOut(p);
    return {mix(from_.x(), to_.x(), t), mix(from_.y(), to_.y(), t), mix(from_.width(), to_.width(), t),
            mix(from_.height(), to_.height(), t)};
}

double mix(double a, double b, double t) { return a + (b - a) * t; }

ThemeColour mix(const ThemeColour& a, const ThemeColour& b, double t) {
    if (t <= 0) return a;
    if (t >= 1) return b;
    auto hex = [t](std::uint32_t x, std::uint32_t y) {
        std::uint32_t out = 0;
        for (int shift : {16, 8, 0}) {
            const double c = mix((x >> shift) & 0xFF, (y >> shift) & 0xFF, t);
            out |= static_cast<std::uint32_t>(std::lround(c)) << shift;
        }
        return out;
    };
    // A clear end takes the other end's colour, so a fade never passes through black.
    const std::uint32_t aDark = a.darkAlpha == 0 ? b.dark : a.dark, bDark = b.darkAlpha == 0 ? a.dark : b.dark;
    const std::uint32_t aLight = a.lightAlpha == 0 ? b.light : a.light, bLight = b.lightAlpha == 0 ? a.light : b.light;
    return {hex(aDark, bDark), mix(a.darkAlpha, b.darkAlpha, t), hex(aLight, bLight), mix(a.lightAlpha, b.lightAlpha, t)};
}

}  // namespace tavrel::app
