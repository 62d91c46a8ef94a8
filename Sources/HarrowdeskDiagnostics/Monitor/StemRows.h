#pragma once

#include "QVXCore/Monitor/StemFolder.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"

#include <QAbstractButton>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::app {

class Tag;

// What a stem row draws, as plain functions of its values.
namespace StemRowLayout {

// Bars mirrored about the middle, heights following √peak, never under 1 point.
std::vector<QRectF> waveformBars(const std::vector<float>& peaks, const QRectF& rect);
// The waveform's width for a stem `span` of the longest in a strip `width` wide.
double spanWidth(double span, double width);
// The lit part: progress of the whole strip, never past the stem's end.
double playedWidth(double progress, double width, double spanWidth);
// A faint line marks where a shorter stem ended.
bool showsTail(double width, double spanWidth);
double seekFraction(double x, double width);

enum class PeakKind { none, clips, silent, number };
struct PeakReading {
    PeakKind kind;
    QString text;
    bool operator==(const PeakReading&) const = default;
};
PeakReading peakReading(std::optional<double> peakDb, bool isFloat);

// The letter on a lit square for an accent: near-black or white.
std::uint32_t squareInk(std::uint32_t accent);

// The name's kind colour (0xRRGGBB) from the user's kind colours for Pro
// Tools, classified once per name for the process.
std::optional<std::uint32_t> stemKindColour(const std::string& name);
void resetKindColourCacheForTests();

}  // namespace StemRowLayout

// The S or M square: 28 × 28, the accent while on.
class ToggleSquare final : public QAbstractButton {
    Q_OBJECT
public:
    ToggleSquare(QString letter, QString help, QWidget* parent = nullptr);
    void setOn(bool on);
    bool isOn() const { return on_; }
    bool isHovered() const { return hover_; }
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    bool on_ = false;
    bool hover_ = false;
};

// A stem's waveform over the folder's length, the played part lit; a click
// jumps there.
class WaveformStrip final : public QWidget {
    Q_OBJECT
public:
    struct Values {
        std::optional<std::vector<float>> peaks;
        double span = 1;
        double progress = 0;
        bool audible = true;
        QString material;
        std::optional<std::uint32_t> colour;
        bool operator==(const Values&) const = default;
    };
    explicit WaveformStrip(QWidget* parent = nullptr);
    void setValues(Values values);
    const Values& values() const { return values_; }
    std::function<void(double)> seek;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    Values values_;
};

// One stem of the preview: S and M squares, the name, the waveform and the peak.
class StemRow final : public QWidget {
    Q_OBJECT
public:
    struct Values {
        double height = 64;
        PreviewStem::Stem stem;
        QString song;
        std::optional<std::vector<float>> peaks;
        double span = 1;
        std::optional<double> peakDb;
        double progress = 0;
        bool audible = true;
        bool soloed = false;
        bool muted = false;
        bool last = false;
        int lane = 0;
        std::optional<QString> prepName;
    };
    explicit StemRow(QWidget* parent = nullptr);
    void setValues(Values values);
    const Values& values() const { return values_; }
    QString shownName() const;
    ToggleSquare& soloSquare() const { return *solo_; }
    ToggleSquare& muteSquare() const { return *mute_; }
    WaveformStrip& strip() const { return *strip_; }
    // The peak column's text ("–", "CLIPS", "SILENT" or the number).
    QString peakText() const;

    std::function<void()> solo;
    std::function<void()> mute;
    std::function<void(double)> seek;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void place();
    Values values_;
    ToggleSquare* solo_;
    ToggleSquare* mute_;
    WaveformStrip* strip_;
    Tag* tag_;
    std::optional<std::uint32_t> colour_;
};

}  // namespace tavrel::app
