#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"

#include "QVXCore/Projects/Product.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <array>
#include <mutex>

#ifndef QVX_EDITION
#define QVX_EDITION ""
#endif

namespace tavrel::app {

namespace {

constexpr std::array<std::string_view, Edition::count> raws{"full", "stem-exporter", "pro-tools"};

constexpr std::string_view brisolt = "Brisolt";

constexpr std::array<std::string_view, 2> stemExporterExcluded{"print_now", "go_sounds"};
constexpr std::array<std::string_view, 13> proToolsExcluded{
    "print_now",      "go_sounds",        "bounce_midi", "delete_empty_tracks", "remove_missing_plugins",
    "send_to_dovetone", "orvi_name_tracks", "go_deliveries", "go_backup",        "go_library",
    "go_presets",     "go_plugins",       "go_products"};

std::mutex currentMutex;
std::optional<Edition> currentEdition;

std::vector<std::string> applicationArguments() {
    std::vector<std::string> arguments;
    if (!QCoreApplication::instance()) return arguments;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i) arguments.push_back(all[i].toStdString());
    return arguments;
}

bool listed(auto const& list, std::string_view id) { return std::ranges::find(list, id) != list.end(); }

}  // namespace

std::string_view Edition::rawValue() const { return raws[static_cast<std::size_t>(value_)]; }

std::optional<Edition> Edition::fromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < raws.size(); ++i)
        if (raws[i] == raw) return Edition(static_cast<Case>(i));
    return std::nullopt;
}

Edition Edition::launchEdition(const std::vector<std::string>& arguments, std::string_view builtInValue) {
    auto flag = std::ranges::find(arguments, std::string_view("--edition"));
    if (flag != arguments.end() && std::next(flag) != arguments.end())
        if (auto edition = fromRawValue(*std::next(flag))) return *edition;
    if (auto edition = fromRawValue(builtInValue)) return *edition;
    return Case::full;
}

std::string_view Edition::builtIn() { return QVX_EDITION; }

Edition Edition::current() {
    std::lock_guard lock(currentMutex);
    if (!currentEdition) currentEdition = launchEdition(applicationArguments(), builtIn());
    return *currentEdition;
}

void Edition::applyAtLaunch() {
    if (current() == Case::proTools) Product::setName(brisolt);
}

void Edition::setCurrentForTests(std::optional<Edition> edition) {
    std::lock_guard lock(currentMutex);
    currentEdition = edition;
}

std::string Edition::productName() const {
    return value_ == Case::proTools ? std::string(brisolt) : Product::name();
}

std::string Edition::currentProductName() { return current().productName(); }

std::string_view Edition::identifierPrefix() const {
    return value_ == Case::proTools ? "com.oskiva.brisolt." : "com.oskiva.tavrel.";
}

std::string Edition::assistantName() const { return value_ == Case::proTools ? productName() : "ORVI"; }

bool Edition::shows(AppScreen screen) const {
    using enum AppScreen;
    switch (value_) {
    case Case::full: return screen != prep && screen != listen;
    case Case::stemExporter:
        switch (screen) {
        case session: case library: case export_: case deliveries: case cleanup: case products:
        case naming: case settings: return true;
        default: return false;
        }
    case Case::proTools:
        switch (screen) {
        case prep: case listen: case session: case library: case export_: case cleanup: case naming:
        case settings: return true;
        default: return false;
        }
    }
    return false;
}

bool Edition::offers(AppActionGroup group, std::string_view id) const {
    if (value_ == Case::full) return true;
    if (group == AppActionGroup::sounds) return false;
    return value_ == Case::stemExporter ? !listed(stemExporterExcluded, id) : !listed(proToolsExcluded, id);
}

std::vector<DAWKind> Edition::dawKinds() const {
    if (value_ == Case::proTools) return {DAWKind::proTools};
    return {allDAWKinds.begin(), allDAWKinds.end()};
}

AppScreen Edition::firstScreen() const {
    switch (value_) {
    case Case::full: return AppScreen::session;
    case Case::stemExporter: return AppScreen::export_;
    case Case::proTools: return AppScreen::prep;
    }
    return AppScreen::session;
}

}  // namespace tavrel::app
