#pragma once

#include "QVXCore/Support/Json.h"

#include <array>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tavrel {

// A Pro Tools session template: a ".ptxt" file in a group folder of the
// user's templates folder, or a session file used as a template.
struct ProToolsTemplate {
    std::string group;  // the template's group folder; "Session" for a session file
    std::string name;   // the file's name without its extension
    std::optional<std::string> session;  // the session file's path, for a session file

    bool operator==(const ProToolsTemplate&) const = default;

    // The groups Pro Tools ships; the user's own groups are listed before them.
    static constexpr std::array<std::string_view, 8> factoryGroups = {
        "Dolby Atmos", "Dolby Atmos Music", "Post-Production", "Getting Started",
        "Blank Sessions", "Music", "Podcasts", "Music Production"};
    static constexpr std::string_view sessionGroup = "Session";

    // home/"Documents/Pro Tools/Session Templates".
    static std::filesystem::path templatesFolder(const std::filesystem::path& home);
    // The templates of the group folders directly inside `folder` (hidden
    // entries, files beside the groups and deeper folders are not looked
    // at), in the order of precedes; empty when the folder cannot be read.
    static std::vector<ProToolsTemplate> all(const std::filesystem::path& folder);
    // The template that stands for a session file.
    static ProToolsTemplate fromSession(const std::filesystem::path& sessionFile);
    // Makes parent/name/"Audio Files" and copies the session file to
    // parent/name/"<name>.ptx", giving that path. Fails with the file
    // system's error, leaving what was made; an existing file is never
    // replaced (file_exists). A name that is not a plain file name (empty,
    // "." or "..", holding "/" or a control character, or not UTF-8) is
    // refused with invalid_argument before anything is made.
    static std::expected<std::filesystem::path, std::error_code> copySession(const std::filesystem::path& sessionFile,
                                                                            std::string_view name,
                                                                            const std::filesystem::path& parent);
    // Whether the name can be a session's folder and file name.
    static bool isPlainName(std::string_view name);

    bool isFactoryGroup() const;
    // The user's groups before the factory ones; then by group, and by name
    // within a group, in the file browser's order (caseless, numbers by value).
    static bool precedes(const ProToolsTemplate& a, const ProToolsTemplate& b);
};

// {"group", "name", "session"}; "session" only when present.
void to_json(Json::Value& json, const ProToolsTemplate& templ);
void from_json(const Json::Value& json, ProToolsTemplate& templ);

}  // namespace tavrel

template <>
struct std::hash<tavrel::ProToolsTemplate> {
    std::size_t operator()(const tavrel::ProToolsTemplate& templ) const noexcept;
};
