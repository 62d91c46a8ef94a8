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

void walk(const std::filesystem::path& root, bool withHidden,
          const std::function<Walk(const std::filesystem::directory_entry& item,
                                   const std::vector<std::string>& components)>& visit) {
    namespace fs = std::filesystem;
    // An explicit stack: no depth of folders can exhaust the call stack.
    struct Level {
        fs::directory_iterator items;
        std::vector<std::string> components;
    };
    std::vector<Level> stack;
    std::error_code error;
    fs::directory_iterator first(root, error);
    if (error) return;
    stack.push_back({std::move(first), {}});
    while (!stack.empty()) {
        auto& level = stack.back();
        if (level.items == fs::directory_iterator()) {
            stack.pop_back();
            continue;
        }
        const fs::directory_entry item = *level.items;
        std::vector<std::string> components = level.components;
        level.items.increment(error);
        if (error) level.items = fs::directory_iterator();  // the rest of this folder is unreadable
        const std::string name = item.path().filename().string();
        if (!withHidden && name.starts_with('.')) continue;
        components.push_back(name);
        const Walk next = visit(item, components);
        if (next == Walk::stop) return;
        if (next == Walk::skipInside) continue;
        std::error_code statusError;
        if (!item.is_directory(statusError) || item.is_symlink(statusError)) continue;
        fs::directory_iterator inside(item.path(), statusError);
        if (statusError) continue;
        stack.push_back({std::move(inside), std::move(components)});
    }
}

}  // namespace tavrel::PresetFiles
