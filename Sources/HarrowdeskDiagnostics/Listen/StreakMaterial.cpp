#include "Sources/HarrowdeskDiagnostics/Listen/StreakMaterial.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tavrel::app {

namespace StreakFill {

const std::array<std::uint32_t, 5>& stops(Palette palette) {
    static constexpr std::array<std::uint32_t, 5> bronze{0x070605, 0x241C14, 0x6B5539, 0xC7B29A, 0xEEEAE4};
    static constexpr std::array<std::uint32_t, 5> sand{0x0B0907, 0x3A2E22, 0x9A8162, 0xD9CBB8, 0xF2EEE8};
    static constexpr std::array<std::uint32_t, 5> stone{0x0A0A0A, 0x2A2A2A, 0x6E6A64, 0xB8B2AA, 0xEDEBE8};
    switch (palette) {
        case Palette::sand: return sand;
        case Palette::stone: return stone;
        case Palette::bronze: break;
    }
    return bronze;
}

std::uint64_t seedHash(const QString& seed) {
    std::uint64_t h = 0xCBF29CE484222325ULL;
    for (const char32_t scalar : seed.toUcs4()) {
        h ^= scalar;
        h *= 0x100000001B3ULL;
    }
    return h;
}

double Generator::next() {
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

std::uint32_t colourAt(Palette palette, double t) {
    const auto& s = stops(palette);
    t = std::clamp(t, 0.0, 1.0);
    const double c = 4 * t;
    const int i = std::min(3, static_cast<int>(c));
    const double f = c - i;
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const double a = (s[i] >> shift) & 0xFF, b = (s[i + 1] >> shift) & 0xFF;
        out |= static_cast<std::uint32_t>(std::lround(a + (b - a) * f)) << shift;
    }
    return out;
}

namespace {

// Three box passes stand in for a Gaussian of the radius.
void blur(QImage& image, int radius) {
    if (radius <= 0) return;
    const int w = image.width(), h = image.height();
    const int box = std::max(1, radius / 2);
    std::vector<QRgb> line;
    for (int pass = 0; pass < 3; ++pass) {
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            const int len = horizontal ? w : h, lines = horizontal ? h : w;
            line.resize(static_cast<std::size_t>(len));
            for (int l = 0; l < lines; ++l) {
                auto at = [&](int k) -> QRgb& {
                    return horizontal ? reinterpret_cast<QRgb*>(image.scanLine(l))[k]
                                      : reinterpret_cast<QRgb*>(image.scanLine(k))[l];
                };
                for (int k = 0; k < len; ++k) line[static_cast<std::size_t>(k)] = at(k);
                long sum[4] = {0, 0, 0, 0};
                auto add = [&](int k, int sign) {
                    const QRgb p = line[static_cast<std::size_t>(std::clamp(k, 0, len - 1))];
                    sum[0] += sign * qRed(p);
                    sum[1] += sign * qGreen(p);
                    sum[2] += sign * qBlue(p);
                    sum[3] += sign * qAlpha(p);
                };
                for (int k = -box; k <= box; ++k) add(k, 1);
                const int n = 2 * box + 1;
                for (int k = 0; k < len; ++k) {
                    at(k) = qRgba(static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n),
                                  static_cast<int>(sum[2] / n), static_cast<int>(sum[3] / n));
                    add(k + box + 1, 1);
                    add(k - box, -1);
                }
            }
        }
    }
}

void drawBands(QPainter& painter, const QString& seed, Palette palette, int n, double w, double h) {
    Generator gen{seedHash(seed)};
    const double D = std::sqrt(w * w + h * h);
    const double G = 0.62 * D;
    std::vector<double> knots(static_cast<std::size_t>(n / 5 + 3));
    for (auto& k : knots) k = gen.next();
    std::vector<double> jitter(static_cast<std::size_t>(std::max(n, 0)));
    for (auto& j : jitter) j = (gen.next() - 0.5) * 0.18;
    std::vector<double> xs;
    for (int i = 0;; ++i) {
        const double x = std::fma(i, G / 20, -G);
        if (x > G) break;
        xs.push_back(x);
    }
    if (n <= 0) return;
    const double phase = gen.next() * 6.28;
    const double A = 0.05 * G, k = 2.4 / G, s = 2 * G / n;
    painter.save();
    painter.translate(w / 2, h / 2);
    painter.rotate(-0.54 * 180 / M_PI);
    painter.setPen(Qt::NoPen);
    for (int P = 0; P < n; ++P) {
        const double q = P / 5.0;
        const int i = static_cast<int>(q);
        const double f = q - i, W = f * f * (3 - 2 * f);
        const double m = knots[static_cast<std::size_t>(i)] * (1 - W) + knots[static_cast<std::size_t>(i + 1)] * W;
        const double t = (m + jitter[static_cast<std::size_t>(P)] - 0.18) / 0.64;
        auto top = [&](double x) { return P * s - G + A * std::sin(k * x + phase); };
        QPainterPath path;
        path.moveTo(xs.front(), top(xs.front()));
        for (double x : xs) path.lineTo(x, top(x));
        for (auto it = xs.rbegin(); it != xs.rend(); ++it) path.lineTo(*it, top(*it) + s + 0.6);
        path.closeSubpath();
        painter.fillPath(path, QColor::fromRgb(colourAt(palette, t)));
    }
    painter.restore();
}

}  // namespace

void draw(QPainter& painter, const QString& seed, Palette palette, int bands, double softness, double width,
          double height) {
    if (width <= 0 || height <= 0 || bands <= 0) return;
    if (softness <= 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        drawBands(painter, seed, palette, bands, width, height);
        return;
    }
    QImage layer(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)),
                 QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        drawBands(p, seed, palette, bands, width, height);
    }
    blur(layer, static_cast<int>(std::lround(softness)));
    painter.drawImage(QRectF(0, 0, width, height), layer);
}

}  // namespace StreakFill

namespace {

QHash<QString, QImage>& cache() {
    static QHash<QString, QImage> pictures;
    return pictures;
}

// Each channel × 0.62, raised warm: a lighter copy with less contrast.
QImage lift(QImage image) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            auto ch = [](int v, double bias) { return std::clamp(static_cast<int>(std::lround(v * 0.62 + bias * 255)), 0, 255); };
            row[x] = qRgba(ch(qRed(p), 0.36), ch(qGreen(p), 0.30), ch(qBlue(p), 0.22), qAlpha(p));
        }
    }
    return image;
}

}  // namespace

StreakMaterial::StreakMaterial(Look look, QWidget* parent) : QWidget(parent), look_(std::move(look)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString StreakMaterial::cacheKey(const Look& look) {
    static const char* names[] = {"bronze", "sand", "stone"};
    return QStringList{names[static_cast<int>(look.palette)], look.lifted ? "true" : "false",
                       QString::number(look.bands), QString::number(look.softness, 'f', 1), look.seed}
        .join(QStringLiteral("\u00B7"));
}

const QImage& StreakMaterial::picture(const Look& look) {
    auto& pictures = cache();
    const QString key = cacheKey(look);
    if (auto it = pictures.find(key); it != pictures.end()) return *it;
    QImage image(900, 270, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        StreakFill::draw(p, look.seed, look.palette, look.bands, look.softness, 900, 270);
    }
    if (look.lifted) image = lift(image);
    if (pictures.size() >= 32) pictures.clear();
    return *pictures.insert(key, image);
}

std::size_t StreakMaterial::cachedPictures() { return static_cast<std::size_t>(cache().size()); }

void StreakMaterial::paint(QPainter& painter, const QRectF& area, const Look& look) {
    if (area.isEmpty()) return;
    const QImage& image = picture(look);
    const double scale = std::max(area.width() / image.width(), area.height() / image.height());
    const QSizeF size(image.width() * scale, image.height() * scale);
    const QRectF target(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                        size.height());
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

void StreakMaterial::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), look_);
}

}  // namespace tavrel::app
