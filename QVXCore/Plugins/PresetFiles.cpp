#include "QVXCore/Plugins/PresetFiles.h"

#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

namespace tavrel::PresetFiles {

std::string component(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (c == '/' || c == ':') c = '-';
    out = Text::trimmed(out, Text::Trim::spacesAndTabs);
    if (out.empty() || out == "." || out == "..") return "-";
    // A file system refuses NUL in a name; it could also cut the name short.
    for (char& c : out)
        if (c == '\0') c = '-';
    return out;
}

std::expected<std::filesystem::path, std::error_code> writeNew(const std::filesystem::path& folder,
                                                               std::string_view stem, std::string_view extension,
                                                               std::string_view bytes) {
    for (long number = 1;; ++number) {
        const std::string name = number == 1 ? fmt::format("{}{}", stem, extension)
                                             : fmt::format("{} {}{}", stem, number, extension);
        const auto target = folder / name;
        const std::error_code error = Files::writeNoReplace(target, bytes);
        if (!error) return target;
        if (error != std::errc::file_exists) return std::unexpected(error);
    }
}

}  // namespace tavrel::PresetFiles
