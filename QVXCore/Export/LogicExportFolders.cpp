#include "QVXCore/Export/LogicExportFolders.h"

#include "QVXCore/Diagnostics/Redactor.h"
#include "QVXCore/StemExport/StemExporter.h"

#include <fmt/format.h>

#include <algorithm>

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

std::expected<fs::path, std::string> makeDestination(const fs::path& parent, std::string_view name,
                                                     std::string_view word) {
    try {
        return StemExporter::makeDestination(parent, name, word);
    } catch (const fs::filesystem_error& error) {
        return std::unexpected(error.code().message());
    } catch (const std::exception& error) {
        return std::unexpected(std::string(error.what()));
    }
}

std::string shortToken() {
    auto token = Redactor::newSalt().substr(0, 6);
    std::ranges::transform(token, token.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return token;
}

}  // namespace tavrel::LogicExportFolders
