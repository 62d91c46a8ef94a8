#pragma once

#include "Platform/System/Clock.h"
#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/Projects/CloudService.h"
#include "QVXCore/Support/Json.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// A DAW project kept in the user's cloud.
struct CloudProject {
    std::string id;
    CloudFolders::Service service = CloudFolders::Service::dropbox;
    std::string name;  // without extension
    DAWKind daw = DAWKind::logic;
    std::string folder;
    std::optional<platform::WallTime> modified;
    std::optional<std::string> web;
    std::optional<std::string> path;
    std::optional<std::string> parent;

    bool operator==(const CloudProject&) const = default;

    // name + ".logicx", ".als" or ".ptx".
    std::string fileName() const;
    // The DAW of a cloud item by its name: a ".logicx" folder, an ".als" or
    // ".ptx" file outside "/Backup/" and "/Session File Backups/".
    static std::optional<DAWKind> dawFor(std::string_view name, bool isFolder, std::string_view path);

    // Absent optionals are left out; the first five keys are required.
    Json::Value toJSON() const;
    static std::optional<CloudProject> fromJSON(const Json::Value& json);
};

struct CloudFile {
    enum class Kind { zip, audio, other };
    static std::string_view rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(std::string_view raw);
    // zip by extension or zip MIME type first, then audio; never other.
    static std::optional<Kind> guess(std::string_view name, std::string_view mimeType);
    static const std::vector<std::string>& audioExtensions();

    std::string id;
    CloudFolders::Service service = CloudFolders::Service::dropbox;
    std::string name;
    Kind kind = Kind::other;
    std::string folder;
    std::optional<platform::WallTime> modified;
    std::optional<std::int64_t> size;
    std::optional<std::string> web;
    std::optional<std::string> path;

    bool operator==(const CloudFile&) const = default;

    // Newest first; undated last; of equal times the zip first.
    static bool comesBefore(const CloudFile& a, const CloudFile& b);

    Json::Value toJSON() const;
    // None when a required key is missing or a value is of the wrong kind.
    static std::optional<CloudFile> fromJSON(const Json::Value& json);

    // Unpacks a fetched zip beside itself: a zip of one folder gives that
    // folder, anything else a folder named after the zip. The zip goes only
    // once the result is in place; one that cannot be unpacked is kept and
    // CloudError::file says so.
    static std::filesystem::path unpackZip(const std::filesystem::path& zip);
    // The first ".logicx", ".als" or ".ptx" item in the folder, else in its
    // folders without an extension, `depth` levels down. Never fails.
    static std::optional<std::filesystem::path> findProject(const std::filesystem::path& folder, int depth);
};

struct CloudEntry {
    struct Kind {
        enum class Case { project, folder, zip, audio, other };
        Case kind = Case::other;
        DAWKind daw = DAWKind::logic;  // project only
        static Kind project(DAWKind daw) { return {Case::project, daw}; }
        static Kind of(Case kind) { return {kind, DAWKind::logic}; }
        bool operator==(const Kind& other) const {
            return kind == other.kind && (kind != Case::project || daw == other.daw);
        }
        static std::optional<Kind> guess(std::string_view name, bool isFolder, std::string_view mimeType);
    };

    std::string id;
    CloudFolders::Service service = CloudFolders::Service::dropbox;
    std::string name;
    Kind kind;
    std::optional<platform::WallTime> modified;
    std::optional<std::int64_t> size;
    std::string parent;

    bool operator==(const CloudEntry&) const = default;

    // Folders, projects, zips, audio, others; then by lower-cased name.
    static bool comesBefore(const CloudEntry& a, const CloudEntry& b);
    static std::vector<CloudEntry> sorted(std::vector<CloudEntry> entries);
    std::optional<CloudFile> file() const;
    std::optional<CloudProject> project() const;
};

struct CloudFolderChoice {
    std::string id;
    std::string name;
    bool operator==(const CloudFolderChoice&) const = default;
    Json::Value toJSON() const;
    static std::optional<CloudFolderChoice> fromJSON(const Json::Value& json);
};

namespace CloudProjectSource {
// Whether the folder that holds a project is the project's own folder.
bool looksLikeProject(DAWKind daw, const std::optional<std::string>& folderName,
                      const std::vector<std::string>& childNames);
}  // namespace CloudProjectSource

// The base of short links and the character checks of their code and key.
namespace ShortLink {
// "https://<host>/d/"; the host is the setting "shortLinkHost", else the
// maker's site. Made once, on first use.
const std::string& base();
bool codeHasBadCharacter(std::string_view code);
bool keyHasBadCharacter(std::string_view key);
}  // namespace ShortLink

}  // namespace tavrel
