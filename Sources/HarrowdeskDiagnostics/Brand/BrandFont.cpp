#include "Sources/HarrowdeskDiagnostics/Brand/BrandFont.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>

#include <mutex>

#ifndef TAVREL_SOURCE_ROOT
#define TAVREL_SOURCE_ROOT ""
#endif

namespace tavrel::app::BrandFont {

namespace {
constexpr const char* fileName = "Inter-Bold.otf";
constexpr const char* family = "Inter";
std::mutex mutex;
bool attempted = false;
bool found = false;
}  // namespace

std::vector<std::filesystem::path> candidates() {
    std::vector<std::filesystem::path> places;
    if (QCoreApplication::instance())
        places.push_back(std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "Resources" /
                         "Fonts" / fileName);
    if (*TAVREL_SOURCE_ROOT) places.push_back(std::filesystem::path(TAVREL_SOURCE_ROOT) / "Resources/Fonts" / fileName);
    places.push_back(std::filesystem::path("/usr/share/fonts/opentype/inter") / fileName);
    return places;
}

void registerFonts() { registerFonts(candidates()); }

void registerFonts(const std::vector<std::filesystem::path>& places) {
    std::lock_guard lock(mutex);
    if (attempted) return;
    attempted = true;
    for (const auto& place : places) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(place, ec)) continue;
        // Errors are not reported: text falls back to the bold default.
        found = QFontDatabase::addApplicationFont(QString::fromStdString(place.string())) >= 0;
        return;
    }
}

bool registered() {
    std::lock_guard lock(mutex);
    return found;
}

QFont brandFont(double pointSize) {
    registerFonts();
    QFont font = registered() ? QFont(family) : QGuiApplication::font();
    font.setPointSizeF(pointSize);
    font.setBold(true);
    return font;
}

void resetForTests() {
    std::lock_guard lock(mutex);
    attempted = false;
    found = false;
}

}  // namespace tavrel::app::BrandFont
