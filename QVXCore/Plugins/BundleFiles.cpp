#include "QVXCore/Plugins/BundleFiles.h"

#include "QVXCore/Support/Files.h"

#include <algorithm>

namespace tavrel::BundleFiles {

namespace fs = std::filesystem;

namespace {
// Far above any real Info.plist; a bigger file is no bundle description.
constexpr std::uintmax_t plistLimit = 16u << 20;
}  // namespace

std::vector<fs::path> list(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return entries;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        entries.push_back(it->path());
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
    return entries;
}

bool hasExtension(const fs::path& entry, std::string_view extension) {
    const std::string ext = entry.extension().string();
    return ext.size() == extension.size() + 1 && std::string_view(ext).substr(1) == extension;
}

std::optional<Plist::Value> infoDictionary(const fs::path& bundle) {
    const auto bytes = Files::read(bundle / "Contents" / "Info.plist", plistLimit);
    if (!bytes) return std::nullopt;
    auto value = Plist::Value::read(*bytes);
    if (!value || !value->dictionary()) return std::nullopt;
    return value;
}

std::vector<Declared> audioComponents(const fs::path& bundle) {
    std::vector<Declared> declared;
    const auto info = infoDictionary(bundle);
    if (!info) return declared;
    const Plist::Value* list = info->find("AudioComponents");
    if (!list || !list->array()) return declared;
    for (const auto& item : *list->array())
        if (!item.dictionary()) return declared;
    for (const auto& item : *list->array()) {
        auto type = item.text("type");
        auto subtype = item.text("subtype");
        auto manufacturer = item.text("manufacturer");
        if (!type || !subtype || !manufacturer) continue;
        auto name = item.text("name");
        declared.push_back(Declared{std::move(*type), std::move(*subtype), std::move(*manufacturer),
                                    name ? std::move(*name) : bundle.stem().string()});
    }
    return declared;
}

}  // namespace tavrel::BundleFiles
