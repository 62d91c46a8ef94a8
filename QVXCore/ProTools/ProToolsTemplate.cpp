#include "QVXCore/ProTools/ProToolsTemplate.h"

#include "QVXCore/ProTools/ProToolsMusic.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <string>

namespace tavrel {

namespace fs = std::filesystem;

fs::path ProToolsTemplate::templatesFolder(const fs::path& home) {
    return home / "Documents" / "Pro Tools" / "Session Templates";
}

namespace {

// The entries of a folder that are not hidden, in name order; none when it
// cannot be listed.
std::optional<std::vector<fs::directory_entry>> visibleEntries(const fs::path& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    std::vector<fs::directory_entry> entries;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) return std::nullopt;
        if (!it->path().filename().string().starts_with('.')) entries.push_back(*it);
    }
    if (ec) return std::nullopt;
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return entries;
}

}  // namespace

std::vector<ProToolsTemplate> ProToolsTemplate::all(const fs::path& folder) {
    std::vector<ProToolsTemplate> templates;
    const auto groups = visibleEntries(folder);
    if (!groups) return {};
    for (const auto& group : *groups) {
        // A link is not a group folder, as the file itself says.
        std::error_code ec;
        const auto status = group.symlink_status(ec);
        if (ec || !fs::is_directory(status)) continue;
        const auto entries = visibleEntries(group.path());
        if (!entries) continue;
        const std::string groupName = group.path().filename().string();
        for (const auto& entry : *entries) {
            const std::string fileName = entry.path().filename().string();
            if (fileName.starts_with("._") || ProToolsMusic::lowercaseExtension(entry.path()) != "ptxt") continue;
            templates.push_back({groupName, entry.path().stem().string(), std::nullopt});
        }
    }
    std::stable_sort(templates.begin(), templates.end(), precedes);
    return templates;
}

ProToolsTemplate ProToolsTemplate::fromSession(const fs::path& sessionFile) {
    return {std::string(sessionGroup), sessionFile.stem().string(), sessionFile.string()};
}

bool ProToolsTemplate::isPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) return false;
    if (!Text::isValidUTF8(name)) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
    const auto length = static_cast<int32_t>(name.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0 || u_charType(c) == U_CONTROL_CHAR) return false;
    }
    return true;
}

std::expected<fs::path, std::error_code> ProToolsTemplate::copySession(const fs::path& sessionFile,
                                                                       std::string_view name, const fs::path& parent) {
    if (!isPlainName(name)) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    const fs::path folder = parent / fs::path(std::string(name));
    std::error_code ec;
    fs::create_directories(folder / "Audio Files", ec);
    if (ec) return std::unexpected(ec);

    const fs::path destination = folder / fs::path(std::string(name) + ".ptx");
    // Whole or absent: the copy is placed only once complete.
    if (const auto copied = Files::copyNoReplace(sessionFile, destination)) return std::unexpected(copied);
    return destination;
}

bool ProToolsTemplate::isFactoryGroup() const {
    const std::string composed = Text::nfc(group);
    return std::find(factoryGroups.begin(), factoryGroups.end(), composed) != factoryGroups.end();
}

bool ProToolsTemplate::precedes(const ProToolsTemplate& a, const ProToolsTemplate& b) {
    const bool aFactory = a.isFactoryGroup(), bFactory = b.isFactoryGroup();
    if (aFactory != bFactory) return bFactory;
    if (Text::canonicallyEqual(a.group, b.group)) return Text::compareForBrowser(a.name, b.name) < 0;
    return Text::compareForBrowser(a.group, b.group) < 0;
}

void to_json(Json::Value& json, const ProToolsTemplate& templ) {
    json = Json::Value::object();
    json["group"] = templ.group;
    json["name"] = templ.name;
    Json::setOptional(json, "session", templ.session);
}

void from_json(const Json::Value& json, ProToolsTemplate& templ) {
    templ.group = json.at("group").get<std::string>();
    templ.name = json.at("name").get<std::string>();
    Json::readOptional(json, "session", templ.session);
}

}  // namespace tavrel

std::size_t std::hash<tavrel::ProToolsTemplate>::operator()(const tavrel::ProToolsTemplate& templ) const noexcept {
    std::size_t seed = std::hash<std::string>{}(templ.group);
    const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2); };
    mix(std::hash<std::string>{}(templ.name));
    mix(std::hash<std::optional<std::string>>{}(templ.session));
    return seed;
}
