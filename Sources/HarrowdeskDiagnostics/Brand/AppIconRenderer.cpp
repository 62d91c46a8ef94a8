#include "Sources/HarrowdeskDiagnostics/Brand/AppIconRenderer.h"

#include "QVXCore/Support/Files.h"
#include "Sources/HarrowdeskDiagnostics/Brand/Logo.h"
#include "Sources/HarrowdeskDiagnostics/Harness/ReportOutput.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <array>
#include <filesystem>
#include <mutex>

namespace tavrel::app::AppIconRenderer {

namespace {

std::mutex stateMutex;
Motif currentMotif = Motif::logoSilver;
std::optional<Finish> currentFinish;

QColor grey(double level, double alpha = 1.0) { return QColor::fromRgbF(level, level, level, alpha); }

QRectF tileRect(int size) {
    const Tile t = tile(size);
    return {t.inset, t.inset, t.side, t.side};
}

// A path's subpaths, one path each; empty ones dropped.
std::vector<QPainterPath> splitSubpaths(const QPainterPath& path) {
    std::vector<QPainterPath> pieces;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        if (e.isMoveTo()) {
            pieces.emplace_back();
            pieces.back().moveTo(e.x, e.y);
        } else if (pieces.empty()) {
            continue;
        } else if (e.isLineTo()) {
            pieces.back().lineTo(e.x, e.y);
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            const auto c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            pieces.back().cubicTo(QPointF(e.x, e.y), QPointF(c2.x, c2.y), QPointF(end.x, end.y));
            i += 2;
        }
    }
    std::erase_if(pieces, [](const QPainterPath& p) { return p.boundingRect().isEmpty(); });
    return pieces;
}

void drawFacets(QPainter& painter, const QPainterPath& path, const QRectF& bounds, const Finish& look,
                Edition edition) {
    const auto pieces = splitSubpaths(path);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        QPainterPath piece = pieces[i];
        const double tone = i < look.tones.size() ? look.tones[i] : 0.7;
        const auto [light, dark] = facetEnds(tone, edition);
        const QRectF b = piece.boundingRect();
        painter.save();
        piece.setFillRule(Qt::OddEvenFill);
        painter.setClipPath(piece, Qt::IntersectClip);
        QLinearGradient gradient(b.topLeft(), b.bottomRight());
        gradient.setColorAt(0, light);
        gradient.setColorAt(1, dark);
        gradient.setSpread(QGradient::PadSpread);
        painter.fillRect(b.adjusted(-1, -1, 1, 1), gradient);
        painter.restore();
        painter.strokePath(piece, QPen(grey(1.0, 0.45), bounds.width() / 180.0));
    }
}

void drawRegions(QPainter& painter, const QRectF& r) {
    const double g = 0.105 * r.height(), q = 0.05 * r.height(), x0 = r.left() + 0.16 * r.width(),
                 u = 0.68 * r.width(), n = 0.018 * r.width();
    const std::array<std::vector<std::pair<int, int>>, 4> rows{
        {{{0, 3}, {4, 8}}, {{0, 2}, {2, 5}, {6, 8}}, {{0, 4}, {4, 8}}, {{2, 6}}}};
    double top = r.center().y() - (4 * g + 3 * q) / 2;  // y down: the top row first
    for (std::size_t row = 0; row < rows.size(); ++row, top += g + q)
        for (const auto& [a, b] : rows[row]) {
            QPainterPath bar;
            bar.addRoundedRect(QRectF(x0 + u * a / 8 + n / 2, top, u * (b - a) / 8 - n, g), 0.22 * g, 0.22 * g);
            painter.fillPath(bar, grey(0.95, row == 1 ? 1.0 : 0.38));
        }
}

void drawPhrases(QPainter& painter, const QRectF& r) {
    const double left = r.left() + 0.2 * r.width(), right = r.right() - 0.2 * r.width(), d = (right - left) / 9,
                 w = 0.62 * d, radius = w / 2, m = 0.25 * r.height(), t = std::max(1.5, 0.012 * r.height());
    const double midY = r.center().y();
    painter.fillRect(QRectF(left, midY - t / 2, right - left, t), grey(0.95, 0.4));
    constexpr std::array<double, 10> levels{0.42, 0.78, 1.0, 0.66, 0, 0, 0.55, 0.9, 0.62, 0.34};
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (levels[i] <= 0) continue;
        const double hh = std::max(levels[i] * m, radius);
        QPainterPath bar;
        bar.addRoundedRect(QRectF(left + i * d - radius, midY - hh, w, 2 * hh), radius, radius);
        painter.fillPath(bar, grey(0.95));
    }
}

std::optional<std::string> folderAfter(const std::vector<std::string>& arguments, std::string_view flag) {
    auto it = std::ranges::find(arguments, flag);
    if (it == arguments.end() || std::next(it) == arguments.end()) return std::nullopt;
    return Harness::expandTilde(*std::next(it));
}

bool writePNG(const QImage& image, const std::filesystem::path& file) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return false;
    return Files::writeAtomically(file, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())))
        .has_value();
}

}  // namespace

const std::vector<Finish>& finishes() {
    static const std::vector<double> a{0.86, 0.5, 0.4, 0.95, 0.7, 0.3};
    static const std::vector<Finish> list{
        {"silver", 0.24, 0.1, a},
        {"black-silver", 0.075, 0.01, a},
        {"black-silver-20", 0.108, 0.028, a},
        {"black-silver-35", 0.133, 0.042, a},
        {"black-silver-50", 0.158, 0.055, a},
        {"black-steel", 0.075, 0.01, {0.46, 0.24, 0.18, 0.56, 0.34, 0.12}},
        {"black-lit", 0.075, 0.01, {0.34, 0.16, 0.12, 0.93, 0.24, 0.08}},
    };
    return list;
}

std::string_view rawValue(Motif motif) {
    constexpr std::array<std::string_view, 4> raws{"regions", "phrases", "logo", "logoSilver"};
    return raws[static_cast<std::size_t>(motif)];
}

Motif motif() {
    std::lock_guard lock(stateMutex);
    return currentMotif;
}

void setMotif(Motif motif) {
    std::lock_guard lock(stateMutex);
    currentMotif = motif;
}

const Finish& finish() {
    std::lock_guard lock(stateMutex);
    if (!currentFinish) currentFinish = finishes()[4];
    return *currentFinish;
}

void setFinish(const Finish& finish) {
    std::lock_guard lock(stateMutex);
    currentFinish = finish;
}

void resetForTests() {
    std::lock_guard lock(stateMutex);
    currentMotif = Motif::logoSilver;
    currentFinish.reset();
}

Tile tile(int size) {
    const double s = size;
    return {100 * s / 1024, s - 2 * (100 * s / 1024), 185.4 * s / 1024, std::max(1.0, s / 512)};
}

std::pair<QColor, QColor> facetEnds(double tone, Edition edition) {
    const double light = std::min(1.0, tone + 0.06), dark = std::max(tone - 0.12, tone / 2);
    auto colour = [&](double x) {
        if (edition == Edition::Case::stemExporter) return QColor::fromRgbF(0.45 * x, 0.72 * x, x);
        return grey(x);
    };
    return {colour(light), colour(dark)};
}

std::optional<QImage> render(int size, Edition edition) {
    if (size <= 0) return std::nullopt;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return std::nullopt;
    image.fill(Qt::transparent);
    const Motif kind = motif();
    const Finish look = finish();
    const Tile t = tile(size);
    const QRectF square = tileRect(size);
    QPainterPath outline;
    outline.addRoundedRect(square, t.radius, t.radius);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(square.topLeft(), square.bottomLeft());
    const bool silver = kind == Motif::logoSilver;
    ground.setColorAt(0, grey(silver ? look.tileTop : 0.13));
    ground.setColorAt(1, grey(silver ? look.tileBottom : 0.045));
    painter.fillPath(outline, ground);
    painter.strokePath(outline, QPen(grey(1.0, 0.16), t.hairline));

    const QPointF centre = square.center();
    if (edition == Edition::Case::proTools) {
        const double s = 0.56 * t.side;
        const auto parts = Marks::slitMarkParts(s);
        painter.translate(centre.x() - s / 2, centre.y() - s / 2);
        painter.fillPath(parts.left, Qt::white);
        painter.fillPath(parts.right, Qt::white);
        return image;
    }
    switch (kind) {
    case Motif::regions: drawRegions(painter, square); break;
    case Motif::phrases: drawPhrases(painter, square); break;
    case Motif::logo:
    case Motif::logoSilver: {
        const QPainterPath& mark = Marks::logoPath();
        const QRectF b = mark.boundingRect();
        const double k = 0.5 * t.side / b.height();
        painter.translate(centre.x() - b.width() * k / 2, centre.y() - b.height() * k / 2);
        painter.scale(k, k);
        painter.translate(-b.left(), -b.top());
        if (kind == Motif::logo)
            painter.fillPath(mark, Qt::white);
        else
            drawFacets(painter, mark, b, look, edition);
        break;
    }
    }
    return image;
}

std::optional<QImage> render(int size) { return render(size, Edition::current()); }

const std::vector<std::pair<std::string, int>>& iconSet() {
    static const std::vector<std::pair<std::string, int>> table{
        {"icon_16x16", 16},         {"icon_16x16@2x", 32},   {"icon_32x32", 32},       {"icon_32x32@2x", 64},
        {"icon_128x128", 128},      {"icon_128x128@2x", 256}, {"icon_256x256", 256},   {"icon_256x256@2x", 512},
        {"icon_512x512", 512},      {"icon_512x512@2x", 1024}};
    return table;
}

bool writeIconSet(const std::vector<std::string>& arguments, std::ostream& out) {
    const auto folder = folderAfter(arguments, "--render-icon");
    if (!folder) return false;
    std::error_code ignored;
    std::filesystem::create_directories(*folder, ignored);
    bool failed = false;
    for (const auto& [name, size] : iconSet()) {
        const auto image = render(size);
        if (!image || !writePNG(*image, std::filesystem::path(*folder) / (name + ".png"))) failed = true;
    }
    if (failed)
        out << "icon: some sizes failed\n";
    else
        out << "icon: " << iconSet().size() << " sizes written to " << *folder << "\n";
    out.flush();
    return true;
}

bool writeCandidates(const std::vector<std::string>& arguments, std::ostream& out) {
    const auto folder = folderAfter(arguments, "--render-icon-candidates");
    if (!folder) return false;
    const std::filesystem::path dir(*folder);
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    for (Motif each : {Motif::regions, Motif::phrases, Motif::logo, Motif::logoSilver}) {
        setMotif(each);
        for (int size : {1024, 64, 32})
            if (auto image = render(size))
                writePNG(*image, dir / (std::string(rawValue(each)) + "-" + std::to_string(size) + ".png"));
    }
    setMotif(Motif::logoSilver);
    const Finish remembered = finish();
    for (const auto& look : finishes()) {
        setFinish(look);
        for (int size : {1024, 128, 64, 32, 16})
            if (auto image = render(size))
                writePNG(*image, dir / ("finish-" + look.name + "-" + std::to_string(size) + ".png"));
    }
    setFinish(remembered);
    out << "candidates written to " << *folder << "\n";
    out.flush();
    return true;
}

}  // namespace tavrel::app::AppIconRenderer
