#include "QVXCore/Cloud/CloudValues.h"

#include "QVXCore/Support/Settings.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <tuple>

namespace tavrel {

namespace {

std::string lowerExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return Text::lowercased(name.substr(dot + 1));
}

std::string withoutExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(name);
    return std::string(name.substr(0, dot));
}

std::string parentPath(std::string_view path) {
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    return std::string(path.substr(0, slash));
}

int rank(CloudEntry::Kind::Case kind) {
    switch (kind) {
    case CloudEntry::Kind::Case::folder: return 0;
    case CloudEntry::Kind::Case::project: return 1;
    case CloudEntry::Kind::Case::zip: return 2;
    case CloudEntry::Kind::Case::audio: return 3;
    case CloudEntry::Kind::Case::other: break;
    }
    return 4;
}

template <class T>
bool readOptional(const Json::Value& json, const char* key, std::optional<T>& out) {
    auto found = json.find(key);
    if (found == json.end()) return true;
    try {
        out = found->get<T>();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

}  // namespace

std::string CloudProject::fileName() const {
    switch (daw) {
    case DAWKind::logic: return name + ".logicx";
    case DAWKind::ableton: return name + ".als";
    case DAWKind::proTools: break;
    }
    return name + ".ptx";
}

std::optional<DAWKind> CloudProject::dawFor(std::string_view name, bool isFolder, std::string_view path) {
    const std::string lower = Text::lowercased(name);
    if (isFolder) return lower.ends_with(".logicx") ? std::optional(DAWKind::logic) : std::nullopt;
    if (path.find("/Backup/") != std::string_view::npos || path.find("/Session File Backups/") != std::string_view::npos)
        return std::nullopt;
    if (lower.ends_with(".als")) return DAWKind::ableton;
    if (lower.ends_with(".ptx")) return DAWKind::proTools;
    return std::nullopt;
}

Json::Value CloudProject::toJSON() const {
    Json::Value json = {{"id", id}, {"service", CloudFolders::rawValue(service)}, {"name", name}, {"daw", daw}, {"folder", folder}};
    if (modified) json["modified"] = Json::toReferenceSeconds(*modified);
    Json::setOptional(json, "web", web);
    Json::setOptional(json, "path", path);
    Json::setOptional(json, "parent", parent);
    return json;
}

std::optional<CloudProject> CloudProject::fromJSON(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    for (const char* key : {"id", "service", "name", "daw", "folder"}) {
        auto found = json.find(key);
        if (found == json.end() || !found->is_string()) return std::nullopt;
    }
    auto service = CloudFolders::serviceFromRawValue(json.at("service").get<std::string>());
    auto daw = dawKindFromRawValue(json.at("daw").get<std::string>());
    if (!service || !daw) return std::nullopt;
    CloudProject project;
    project.id = json.at("id").get<std::string>();
    project.service = *service;
    project.name = json.at("name").get<std::string>();
    project.daw = *daw;
    project.folder = json.at("folder").get<std::string>();
    std::optional<double> modified;
    if (!readOptional(json, "modified", modified) || !readOptional(json, "web", project.web) ||
        !readOptional(json, "path", project.path) || !readOptional(json, "parent", project.parent))
        return std::nullopt;
    if (modified) {
        if (!std::isfinite(*modified)) return std::nullopt;
        project.modified = Json::fromReferenceSeconds(*modified);
    }
    return project;
}

std::string_view CloudFile::rawValue(Kind kind) {
    switch (kind) {
    case Kind::zip: return "zip";
    case Kind::audio: return "audio";
    case Kind::other: break;
    }
    return "other";
}

std::optional<CloudFile::Kind> CloudFile::kindFromRawValue(std::string_view raw) {
    if (raw == "zip") return Kind::zip;
    if (raw == "audio") return Kind::audio;
    if (raw == "other") return Kind::other;
    return std::nullopt;
}

const std::vector<std::string>& CloudFile::audioExtensions() {
    static const std::vector<std::string> extensions = {"wav", "aif", "aiff", "mp3", "flac", "m4a", "ogg"};
    return extensions;
}

std::optional<CloudFile::Kind> CloudFile::guess(std::string_view name, std::string_view mimeType) {
    const std::string extension = lowerExtension(name);
    if (extension == "zip" || mimeType == "application/zip" || mimeType == "application/x-zip-compressed")
        return Kind::zip;
    const auto& audio = audioExtensions();
    if (std::find(audio.begin(), audio.end(), extension) != audio.end() || mimeType.starts_with("audio/"))
        return Kind::audio;
    return std::nullopt;
}

bool CloudFile::comesBefore(const CloudFile& a, const CloudFile& b) {
    const auto key = [](const CloudFile& file) {
        return std::make_tuple(file.modified.value_or(platform::WallTime::min()), file.kind == Kind::zip ? 1 : 0);
    };
    return key(a) > key(b);
}

Json::Value CloudFile::toJSON() const {
    Json::Value json = {{"id", id},
                        {"service", CloudFolders::rawValue(service)},
                        {"name", name},
                        {"kind", rawValue(kind)},
                        {"folder", folder}};
    if (modified) json["modified"] = Json::toReferenceSeconds(*modified);
    Json::setOptional(json, "size", size);
    Json::setOptional(json, "web", web);
    Json::setOptional(json, "path", path);
    return json;
}

std::optional<CloudFile> CloudFile::fromJSON(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    for (const char* key : {"id", "service", "name", "kind", "folder"}) {
        auto found = json.find(key);
        if (found == json.end() || !found->is_string()) return std::nullopt;
    }
    auto service = CloudFolders::serviceFromRawValue(json.at("service").get<std::string>());
    auto kind = kindFromRawValue(json.at("kind").get<std::string>());
    if (!service || !kind) return std::nullopt;
    CloudFile file;
    file.id = json.at("id").get<std::string>();
    file.service = *service;
    file.name = json.at("name").get<std::string>();
    file.kind = *kind;
    file.folder = json.at("folder").get<std::string>();
    std::optional<double> modified;
    if (!readOptional(json, "modified", modified) || !readOptional(json, "size", file.size) ||
        !readOptional(json, "web", file.web) || !readOptional(json, "path", file.path))
        return std::nullopt;
    if (modified) {
        if (!std::isfinite(*modified)) return std::nullopt;
        file.modified = Json::fromReferenceSeconds(*modified);
    }
    return file;
}

std::optional<CloudEntry::Kind> CloudEntry::Kind::guess(std::string_view name, bool isFolder,
                                                        std::string_view mimeType) {
    if (auto daw = CloudProject::dawFor(name, isFolder, "")) return Kind::project(*daw);
    if (isFolder) return Kind::of(Case::folder);
    switch (CloudFile::guess(name, mimeType).value_or(CloudFile::Kind::other)) {
    case CloudFile::Kind::zip: return Kind::of(Case::zip);
    case CloudFile::Kind::audio: return Kind::of(Case::audio);
    case CloudFile::Kind::other: break;
    }
    return std::nullopt;
}

bool CloudEntry::comesBefore(const CloudEntry& a, const CloudEntry& b) {
    const int ra = rank(a.kind.kind), rb = rank(b.kind.kind);
    if (ra != rb) return ra < rb;
    return Text::lowercased(a.name) < Text::lowercased(b.name);
}

std::vector<CloudEntry> CloudEntry::sorted(std::vector<CloudEntry> entries) {
    std::stable_sort(entries.begin(), entries.end(), comesBefore);
    return entries;
}

std::optional<CloudFile> CloudEntry::file() const {
    CloudFile out;
    switch (kind.kind) {
    case Kind::Case::project:
    case Kind::Case::folder: return std::nullopt;
    case Kind::Case::zip: out.kind = CloudFile::Kind::zip; break;
    case Kind::Case::audio: out.kind = CloudFile::Kind::audio; break;
    case Kind::Case::other: out.kind = CloudFile::Kind::other; break;
    }
    out.id = id;
    out.service = service;
    out.name = name;
    out.modified = modified;
    out.size = size;
    if (service == CloudFolders::Service::dropbox) {
        out.folder = parentPath(id);
        out.path = id;
    }
    return out;
}

std::optional<CloudProject> CloudEntry::project() const {
    if (kind.kind != Kind::Case::project) return std::nullopt;
    CloudProject out;
    out.id = id;
    out.service = service;
    out.modified = modified;
    out.daw = kind.daw;
    out.name = withoutExtension(name);
    if (service == CloudFolders::Service::dropbox) {
        out.folder = parentPath(id);
        if (out.folder.empty()) out.folder = "/";
        out.path = id;
    } else {
        out.folder = "/";
        out.parent = parent;
    }
    return out;
}

Json::Value CloudFolderChoice::toJSON() const { return {{"id", id}, {"name", name}}; }

std::optional<CloudFolderChoice> CloudFolderChoice::fromJSON(const Json::Value& json) {
    if (!json.is_object()) return std::nullopt;
    auto id = json.find("id");
    auto name = json.find("name");
    if (id == json.end() || name == json.end() || !id->is_string() || !name->is_string()) return std::nullopt;
    return CloudFolderChoice{id->get<std::string>(), name->get<std::string>()};
}

bool CloudProjectSource::looksLikeProject(DAWKind daw, const std::optional<std::string>& folderName,
                                          const std::vector<std::string>& childNames) {
    if (!folderName || folderName->empty()) return false;
    std::set<std::string> children;
    for (const auto& name : childNames) children.insert(Text::lowercased(name));
    switch (daw) {
    case DAWKind::logic: return children.contains("audio files");
    case DAWKind::ableton:
        return folderName->ends_with(" Project") || children.contains("ableton project info") ||
               children.contains("samples");
    case DAWKind::proTools: break;
    }
    return true;
}

namespace ShortLink {

namespace {

// Walks user-perceived characters; the first bad one decides.
bool hasBad(std::string_view text, bool key) {
    for (std::string_view character : Text::characters(text)) {
        const bool ascii = character == "\r\n" || (character.size() == 1 && static_cast<unsigned char>(character[0]) < 128);
        if (!ascii || character.size() != 1) return true;
        const char c = character[0];
        const bool good = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          (key && (c == '-' || c == '_'));
        if (!good) return true;
    }
    return false;
}

}  // namespace

const std::string& base() {
    static const std::string value = [] {
        std::string host = "tavrel.oskiva.com";
        if (auto setting = settingValue("shortLinkHost"); setting && setting->is_string() && !setting->get<std::string>().empty())
            host = setting->get<std::string>();
        return "https://" + host + "/d/";
    }();
    return value;
}

bool codeHasBadCharacter(std::string_view code) { return hasBad(code, false); }
bool keyHasBadCharacter(std::string_view key) { return hasBad(key, true); }

}  // namespace ShortLink

}  // namespace tavrel
