#include "QVXCore/Cloud/DropboxClient.h"
#include "QVXCore/Cloud/GoogleDriveClient.h"
#include "QVXCore/Cloud/InternetDate.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <charconv>
#include <set>

namespace tavrel {

namespace {

std::optional<std::string> text(const Json::Value& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

const Json::Value& listIn(const Json::Value& object, const char* key) {
    static const Json::Value none = Json::Value::array();
    if (!object.is_object()) return none;
    auto found = object.find(key);
    return found != object.end() && found->is_array() ? *found : none;
}

bool flag(const Json::Value& object, const char* key) {
    if (!object.is_object()) return false;
    auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

std::optional<std::int64_t> decimal(const std::string& digits) {
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> dropboxSize(const Json::Value& object) {
    auto found = object.find("size");
    if (found == object.end()) return std::nullopt;
    if (found->is_number_unsigned() && found->get<std::uint64_t>() <= std::uint64_t(INT64_MAX))
        return static_cast<std::int64_t>(found->get<std::uint64_t>());
    if (found->is_number_integer()) return found->get<std::int64_t>();
    return std::nullopt;
}

std::optional<platform::WallTime> dropboxDate(const Json::Value& object) {
    auto when = text(object, "server_modified");
    return when ? InternetDate::readWhole(*when) : std::nullopt;
}

// A zip or audio kind by name and type; none for anything else.
std::optional<CloudEntry::Kind> fileKind(std::string_view name, std::string_view mimeType) {
    if (auto kind = CloudFile::guess(name, mimeType))
        return CloudEntry::Kind::of(*kind == CloudFile::Kind::zip ? CloudEntry::Kind::Case::zip : CloudEntry::Kind::Case::audio);
    return std::nullopt;
}

// Ends paging that would go round for ever.
void checkNew(std::set<std::string>& seen, const std::string& token) {
    if (!seen.insert(token).second) throw CloudError::server(200, "the listing of the folder did not end");
}

std::string encodedPath(std::string_view path) {
    std::string out;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (start > 0) out += '/';
        out += CloudForm::percentEncoded(path.substr(start, slash - start));
        start = slash + 1;
    }
    return out;
}

}  // namespace

// --- Google Drive

std::vector<CloudEntry> GoogleDriveClient::entriesInPage(const Json::Value& page, const std::string& parent) {
    std::vector<CloudEntry> rows;
    for (const auto& file : listIn(page, "files")) {
        auto id = text(file, "id");
        auto name = text(file, "name");
        if (!id || !name) continue;
        const std::string mime = text(file, "mimeType").value_or("");
        CloudEntry row;
        if (mime == folderType) {
            auto daw = CloudProject::dawFor(*name, true, "");
            row.kind = daw ? CloudEntry::Kind::project(*daw) : CloudEntry::Kind::of(CloudEntry::Kind::Case::folder);
        } else if (auto daw = CloudProject::dawFor(*name, false, "")) {
            row.kind = CloudEntry::Kind::project(*daw);
        } else if (auto kind = fileKind(*name, mime)) {
            row.kind = *kind;
        } else if (mime.starts_with("application/vnd.google-apps.")) {
            continue;  // Google's own documents cannot be fetched as files
        } else {
            row.kind = CloudEntry::Kind::of(CloudEntry::Kind::Case::other);
        }
        row.id = *id;
        row.service = CloudFolders::Service::googleDrive;
        row.name = *name;
        if (auto when = text(file, "modifiedTime")) row.modified = InternetDate::read(*when);
        if (auto size = text(file, "size")) row.size = decimal(*size);
        row.parent = parent;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<CloudEntry> GoogleDriveClient::listFolder(const std::string& folderID) {
    std::map<std::string, std::string> query = {
        {"q", folderID == sharedWithMe ? "sharedWithMe = true and trashed = false"
                                       : quoted(folderID) + " in parents and trashed = false"},
        {"fields", "nextPageToken,files(id,name,mimeType,modifiedTime,size)"},
        {"pageSize", "1000"},
        {"includeItemsFromAllDrives", "true"},
    };
    std::vector<CloudEntry> rows;
    std::set<std::string> tokens;
    for (;;) {
        const Json::Value page = sendJSON(filesURL("", query), "GET");
        for (auto& row : entriesInPage(page, folderID)) rows.push_back(std::move(row));
        auto next = text(page, "nextPageToken");
        if (!next) break;
        checkNew(tokens, *next);
        query["pageToken"] = *next;
    }
    rows = CloudEntry::sorted(std::move(rows));
    if (folderID == "root") {
        CloudEntry shared;
        shared.id = std::string(sharedWithMe);
        shared.service = CloudFolders::Service::googleDrive;
        shared.name = "Shared with me";
        shared.kind = CloudEntry::Kind::of(CloudEntry::Kind::Case::folder);
        shared.parent = "root";
        rows.insert(rows.begin(), std::move(shared));
    }
    return rows;
}

// --- Dropbox

std::vector<CloudEntry> DropboxClient::entriesInPage(const Json::Value& page, const std::string& parent) {
    std::vector<CloudEntry> rows;
    for (const auto& member : listIn(page, "entries")) {
        auto name = text(member, "name");
        auto path = text(member, "path_display");
        if (!name || !path) continue;
        const std::string tag = text(member, ".tag").value_or("");
        if (tag == "deleted") continue;
        CloudEntry row;
        if (tag == "folder") {
            auto daw = CloudProject::dawFor(*name, true, "");
            row.kind = daw ? CloudEntry::Kind::project(*daw) : CloudEntry::Kind::of(CloudEntry::Kind::Case::folder);
        } else if (auto daw = CloudProject::dawFor(*name, false, "")) {
            row.kind = CloudEntry::Kind::project(*daw);
        } else {
            row.kind = fileKind(*name, "").value_or(CloudEntry::Kind::of(CloudEntry::Kind::Case::other));
        }
        row.id = *path;
        row.service = CloudFolders::Service::dropbox;
        row.name = *name;
        row.modified = dropboxDate(member);
        row.size = dropboxSize(member);
        row.parent = parent;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<CloudEntry> DropboxClient::listFolder(const std::string& path) {
    Json::Value page = rpc("files/list_folder", Json::Value{{"path", path}, {"limit", 2000}});
    std::vector<CloudEntry> rows;
    std::set<std::string> cursors;
    for (;;) {
        for (auto& row : entriesInPage(page, path)) rows.push_back(std::move(row));
        auto cursor = text(page, "cursor");
        if (!flag(page, "has_more") || !cursor) break;
        checkNew(cursors, *cursor);
        page = rpc("files/list_folder/continue", Json::Value{{"cursor", *cursor}});
    }
    return CloudEntry::sorted(std::move(rows));
}

std::vector<CloudFile> DropboxClient::filesInSearchPage(const Json::Value& page) {
    std::vector<CloudFile> files;
    for (const auto& match : listIn(page, "matches")) {
        if (!match.is_object()) continue;
        auto outer = match.find("metadata");
        if (outer == match.end() || !outer->is_object()) continue;
        auto inner = outer->find("metadata");
        if (inner == outer->end() || !inner->is_object()) continue;
        const Json::Value& metadata = *inner;
        auto name = text(metadata, "name");
        auto path = text(metadata, "path_display");
        if (text(metadata, ".tag") != std::optional<std::string>("file") || !name || !path) continue;
        auto kind = CloudFile::guess(*name, "");
        if (!kind) continue;
        CloudFile file;
        file.id = text(metadata, "id").value_or(*path);
        file.service = CloudFolders::Service::dropbox;
        file.name = *name;
        file.kind = *kind;
        const auto slash = path->rfind('/');
        file.folder = slash == std::string::npos || slash == 0 ? "/" : path->substr(0, slash);
        file.web = std::string(webHost) + "/home" + (file.folder == "/" ? "" : encodedPath(file.folder));
        file.modified = dropboxDate(metadata);
        file.size = dropboxSize(metadata);
        file.path = *path;
        files.push_back(std::move(file));
    }
    return files;
}

std::vector<CloudFile> DropboxClient::searchFiles(int pages) {
    const int limit = pages < 2 ? 1 : pages;
    std::vector<std::string> extensions = {"zip"};
    std::vector<std::string> audio = CloudFile::audioExtensions();
    std::sort(audio.begin(), audio.end());
    extensions.insert(extensions.end(), audio.begin(), audio.end());

    std::vector<CloudFile> found;
    std::map<std::string, std::size_t> byID;
    for (const auto& extension : extensions) {
        Json::Value page = rpc("files/search_v2",
                               Json::Value{{"query", extension},
                                           {"options",
                                            {{"max_results", 1000},
                                             {"filename_only", true},
                                             {"file_extensions", Json::Value::array({extension})}}}});
        std::set<std::string> cursors;
        for (int read = 1;; ++read) {
            for (auto& file : filesInSearchPage(page)) {
                // The later copy of a file found twice stands.
                if (auto at = byID.find(file.id); at != byID.end()) {
                    found[at->second] = std::move(file);
                } else {
                    byID[file.id] = found.size();
                    found.push_back(std::move(file));
                }
            }
            auto cursor = text(page, "cursor");
            if (!flag(page, "has_more") || !cursor || read >= limit || !cursors.insert(*cursor).second) break;
            page = rpc("files/search/continue_v2", Json::Value{{"cursor", *cursor}});
        }
    }
    std::stable_sort(found.begin(), found.end(), CloudFile::comesBefore);
    return found;
}

}  // namespace tavrel
