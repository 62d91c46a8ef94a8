#include "QVXCore/Export/LogicExportFolders.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Diagnostics/Redactor.h"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>

namespace tavrel::LogicExportFolders {

namespace fs = std::filesystem;

fs::path freeName(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error))) return path;
    const auto stem = path.stem().string(), extension = path.extension().string();
    for (int n = 2;; ++n) {
        auto candidate = path.parent_path() / fmt::format("{} {}{}", stem, n, extension);
        if (!fs::exists(fs::symlink_status(candidate, error))) return candidate;
    }
}

std::expected<fs::path, std::string> make(const fs::path& parent, std::string_view name, std::string_view word) {
    const auto seconds = std::chrono::system_clock::to_time_t(platform::clock().now());
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto base = fmt::format("{} {} {:04}-{:02}-{:02} {:02}.{:02}", name, word, local.tm_year + 1900,
                                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) return std::unexpected(error.message());
    for (int n = 1;; ++n) {
        const auto folder = parent / (n == 1 ? base : fmt::format("{} {}", base, n));
        if (fs::create_directory(folder, error)) return folder;
        if (error) return std::unexpected(error.message());
    }
}

std::string shortToken() {
    auto token = Redactor::newSalt().substr(0, 6);
    std::ranges::transform(token, token.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return token;
}

}  // namespace tavrel::LogicExportFolders
