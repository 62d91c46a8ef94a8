#pragma once

#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"

#include <QColor>
#include <QImage>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The application icon drawn from code: a rounded dark tile with a light
// hairline, carrying the mark in graded silver facets (the slit mark in white
// for the pro-tools edition), at any pixel size, and written as PNG files.
namespace tavrel::app::AppIconRenderer {

struct Finish {
    std::string name;
    double tileTop = 0;
    double tileBottom = 0;
    std::vector<double> tones;  // base grey of each facet, in facet order
};
// "silver", "black-silver", … "black-lit", in that order.
const std::vector<Finish>& finishes();

enum class Motif { regions, phrases, logo, logoSilver };
std::string_view rawValue(Motif motif);

// What every render reads; --render-icon-candidates changes them for a while.
Motif motif();
void setMotif(Motif motif);
// logoSilver on "black-silver-50" until changed.
const Finish& finish();
void setFinish(const Finish& finish);
void resetForTests();

// The tile of an icon of `size` pixels.
struct Tile {
    double inset = 0;
    double side = 0;
    double radius = 0;
    double hairline = 0;
};
Tile tile(int size);

// The light and dark ends of a facet's gradient for a base tone: grey, or
// blue-tinted in the stem-exporter edition.
std::pair<QColor, QColor> facetEnds(double tone, Edition edition);

// The icon at `size` pixels for `edition`; none when no picture can be made.
std::optional<QImage> render(int size, Edition edition);
std::optional<QImage> render(int size);

// The ten files of an icon set, in write order.
const std::vector<std::pair<std::string, int>>& iconSet();

// "--render-icon DIR": writes the icon set into DIR (a leading "~" is the
// home folder), prints one line to `out` and gives true; false when the flag
// is absent or last. Arguments may start with the program path.
bool writeIconSet(const std::vector<std::string>& arguments, std::ostream& out);
// "--render-icon-candidates DIR": every motif and finish side by side.
bool writeCandidates(const std::vector<std::string>& arguments, std::ostream& out);

}  // namespace tavrel::app::AppIconRenderer
