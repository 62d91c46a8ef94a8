#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

class QPainter;

namespace tavrel::app {

// Soft, gently waving diagonal bands in one of three five-stop palettes.
// The picture is a pure function of seed, palette, bands, softness and size.
namespace StreakFill {

enum class Palette { bronze, sand, stone };

const std::array<std::uint32_t, 5>& stops(Palette palette);
// FNV-1a over the seed's code points.
std::uint64_t seedHash(const QString& seed);
// SplitMix64 draws in [0, 1).
struct Generator {
    std::uint64_t state;
    double next();
};
// The palette's colour at t (clamped to 0…1), interpolated between stops.
std::uint32_t colourAt(Palette palette, double t);
// Draws the bands over (0, 0, width, height), blurred by `softness` points.
void draw(QPainter& painter, const QString& seed, Palette palette, int bands, double softness, double width,
          double height);

}  // namespace StreakFill

// The streak pattern rendered once per set of values into a 900 × 270
// picture (lightened when lifted), cached (at most 32) and stretched over
// whatever frame it is given, cutting off what overhangs.
class StreakMaterial final : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QString seed;
        StreakFill::Palette palette = StreakFill::Palette::bronze;
        bool lifted = false;
        int bands = 34;
        double softness = 14;
    };
    explicit StreakMaterial(Look look, QWidget* parent = nullptr);
    const Look& look() const { return look_; }

    // The cached picture of a look, rendered on first use.
    static const QImage& picture(const Look& look);
    static QString cacheKey(const Look& look);
    static std::size_t cachedPictures();
    // Fills `area` with the look's picture, aspect kept, cut to the area.
    static void paint(QPainter& painter, const QRectF& area, const Look& look);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Look look_;
};

}  // namespace tavrel::app
