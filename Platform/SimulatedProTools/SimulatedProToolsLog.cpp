#include "Platform/SimulatedProTools/SimulatedProToolsLog.h"

#include "Platform/System/Clock.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>

namespace tavrel::platform {

namespace fs = std::filesystem;

namespace {

std::tm localTime(WallTime when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

}  // namespace

SimulatedProToolsLog::SimulatedProToolsLog(fs::path folder) {
    file_ = folder / fmt::format("Pro_Tools_{:%Y-%m-%d_%H%M%S}.txt", localTime(clock().now()));
}

fs::path SimulatedProToolsLog::defaultFolder() {
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "/tmp") / "Library" / "Logs" / "Avid";
}

fs::path SimulatedProToolsLog::file() const {
    std::lock_guard lock(mutex_);
    return file_;
}

void SimulatedProToolsLog::write(std::string_view line) {
    std::lock_guard lock(mutex_);
    const WallTime now = clock().now();
    std::error_code ec;
    fs::create_directories(file_.parent_path(), ec);
    {
        std::ofstream out(file_, std::ios::app | std::ios::binary);
        out << fmt::format("{:%Y-%m-%d %H:%M:%S}  {}\n", localTime(now), line);
    }
    fs::last_write_time(file_, std::chrono::file_clock::from_sys(now), ec);
}

void SimulatedProToolsLog::plugInLoading(std::string_view plugIn, const std::optional<std::string>& track) {
    write(track ? fmt::format("InstantiatePlugIn: name: \"{}\" track \"{}\"", plugIn, *track)
                : fmt::format("InstantiatePlugIn: name: \"{}\"", plugIn));
    write(fmt::format("loading plugin DLL {}.aaxplugin", plugIn));
}

}  // namespace tavrel::platform
