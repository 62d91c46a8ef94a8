#include "Sources/HarrowdeskDiagnostics/Shell/AppDelegate.h"

#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainScheduler.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MenuBarSettings.h"
#include "Sources/HarrowdeskDiagnostics/Shell/RunConditions.h"
#include "Sources/HarrowdeskDiagnostics/Shell/WindowOpener.h"

#include "QVXCore/Support/Settings.h"

#include <QPointer>
#include <QWidget>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fmt/format.h>

namespace tavrel::app {

namespace {
// A whole number keeps its ".0", as sizes are printed elsewhere.
std::string decimal(double value) {
    return value == std::floor(value) ? fmt::format("{:.1f}", value) : fmt::format("{}", value);
}
}  // namespace

AppDelegate::AppDelegate(QObject* parent) : QObject(parent) {}

void AppDelegate::willFinishLaunching() { setSettingValue("NSQuitAlwaysKeepsWindows", false); }

void AppDelegate::didFinishLaunching(std::function<std::vector<QWidget*>()> windows) {
    if (auto seconds = closeAfterSeconds(RunConditions::arguments()))
        MainScheduler::after(platform::Seconds(*seconds), [windows] { closeTest(windows()); });
}

bool AppDelegate::shouldTerminateAfterLastWindowClosed(bool trayAvailable) {
    return !trayAvailable || !MenuBarSettings::shared().keepInMenuBar();
}

AppDelegate::TerminateReply AppDelegate::shouldTerminate() { return TerminateReply::now; }

void AppDelegate::reopen(bool hasVisibleWindows, const std::vector<QWidget*>& windows) {
    if (hasVisibleWindows) return;
    if (WindowOpener::hasStored()) {
        emit becameRegular();
        WindowOpener::open();
        return;
    }
    for (auto* window : windows) {
        if (!window || !window->isWindow()) continue;
        emit becameRegular();
        window->show();
        window->raise();
        window->activateWindow();
        return;
    }
}

void AppDelegate::openFolders(const std::vector<std::string>& paths) {
    if (!Edition::current().shows(AppScreen::prep)) return;
    std::vector<std::filesystem::path> folders;
    for (const auto& path : paths) {
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) folders.emplace_back(path);
    }
    if (folders.empty()) return;
    if (handler_)
        handler_(std::move(folders));
    else
        pending_.insert(pending_.end(), folders.begin(), folders.end());
}

void AppDelegate::setOpenFoldersHandler(FoldersHandler handler) {
    handler_ = std::move(handler);
    if (handler_ && !pending_.empty()) {
        auto folders = std::move(pending_);
        pending_.clear();
        handler_(std::move(folders));
    }
}

std::optional<double> AppDelegate::closeAfterSeconds(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] != "--close-after") continue;
        const auto& text = arguments[i + 1];
        double seconds = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        if (error != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(seconds))
            return std::nullopt;
        return seconds;
    }
    return std::nullopt;
}

std::string AppDelegate::closeTest(const std::vector<QWidget*>& windows) {
    QWidget* largest = nullptr;
    for (auto* window : windows) {
        if (!window || !window->isVisible()) continue;
        const auto area = [](QWidget* w) { return double(w->frameGeometry().width()) * w->frameGeometry().height(); };
        if (!largest || area(window) > area(largest)) largest = window;
    }
    const std::string line =
        largest ? fmt::format("closing ({}, {})", decimal(largest->width()), decimal(largest->height()))
                : "closing nothing";
    std::fprintf(stderr, "%s\n", line.c_str());
    if (largest) largest->close();
    return line;
}

}  // namespace tavrel::app
