#include "QVXCore/Cloud/CloudAudioLoader.h"
#include "QVXCore/Cloud/GoogleDriveClient.h"
#include "QVXCore/Cloud/InternetDate.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <charconv>

namespace tavrel {

namespace {

std::optional<std::string> text(const Json::Value& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

Json::Value objectOrEmpty(std::string_view body) {
    auto parsed = Json::parse(body);
    if (!parsed || !parsed->is_object()) return Json::Value::object();
    return *parsed;
}

// "files" when it is a list of objects only; anything else is no entries.
const Json::Value& filesOf(const Json::Value& page) {
    static const Json::Value none = Json::Value::array();
    if (!page.is_object()) return none;
    auto files = page.find("files");
    if (files == page.end() || !files->is_array()) return none;
    for (const auto& file : *files)
        if (!file.is_object()) return none;
    return *files;
}

std::optional<platform::WallTime> modifiedOf(const Json::Value& file) {
    auto when = text(file, "modifiedTime");
    return when ? InternetDate::read(*when) : std::nullopt;
}

std::optional<std::string> webOf(const Json::Value& file) {
    auto link = text(file, "webViewLink");
    if (!link || !Kestrix::hostOf(*link)) return std::nullopt;
    return link;
}

std::string withoutExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(name);
    return std::string(name.substr(0, dot));
}

std::string orderedQuery(const std::vector<std::pair<std::string, std::string>>& items) {
    return CloudForm::joined(items);
}

const std::string mediaQuery =
    "trashed = false and (mimeType contains 'audio/' or mimeType = 'application/zip' or mimeType = "
    "'application/x-zip-compressed' or name contains '.zip' or name contains '.wav')";

}  // namespace

const std::vector<std::string>& GoogleDriveClient::inventoryEndings() {
    static const std::vector<std::string> endings = {".logicx", ".als", ".ptx", ".wav",  ".aif",
                                                     ".aiff",   ".mp3", ".flac", ".m4a", ".zip"};
    return endings;
}

std::optional<CloudProject> GoogleDriveClient::projectFromFile(const Json::Value& file) {
    auto id = text(file, "id");
    auto name = text(file, "name");
    if (!id || !name) return std::nullopt;
    // Live's own backup sets ("Song [2024-03-01 101530].als").
    static const Text::Regex backup(R"(\[\d{4}-\d{2}-\d{2} \d{6}\]\.als$)");
    if (backup.search(*name)) return std::nullopt;
    const bool isFolder = text(file, "mimeType") == std::optional<std::string>(std::string(folderType));
    auto daw = CloudProject::dawFor(*name, isFolder, "");
    if (!daw) return std::nullopt;
    CloudProject project;
    project.id = *id;
    project.service = CloudFolders::Service::googleDrive;
    project.name = withoutExtension(*name);
    project.daw = *daw;
    project.modified = modifiedOf(file);
    project.web = webOf(file);
    if (auto parents = file.find("parents"); parents != file.end() && parents->is_array() && !parents->empty() &&
                                             parents->front().is_string())
        project.parent = parents->front().get<std::string>();
    return project;
}

std::vector<CloudProject> GoogleDriveClient::projectsInPage(const Json::Value& page) {
    std::vector<CloudProject> projects;
    for (const auto& file : filesOf(page))
        if (auto project = projectFromFile(file)) projects.push_back(std::move(*project));
    return projects;
}

std::vector<CloudProject> GoogleDriveClient::listFiles(int pages) {
    std::vector<CloudProject> projects;
    std::optional<std::string> pageToken;
    for (int page = 1; page <= pages; ++page) {
        std::vector<std::pair<std::string, std::string>> items = {
            {"q", "trashed = false and not mimeType contains 'audio/' and not mimeType contains 'image/' and not "
                  "mimeType contains 'video/'"},
            {"fields", "nextPageToken,files(id,name,mimeType,modifiedTime,webViewLink,parents)"},
            {"pageSize", "1000"},
            {"corpora", "allDrives"},
            {"includeItemsFromAllDrives", "true"},
            {"supportsAllDrives", "true"},
        };
        if (pageToken) items.emplace_back("pageToken", *pageToken);
        std::string url = endpoints_.driveAPI;
        if (url.empty() || url.back() != '/') url += '/';
        const Json::Value answer = authorizedRequest(url + "drive/v3/files?" + orderedQuery(items));
        for (auto& project : projectsInPage(answer)) projects.push_back(std::move(project));
        pageToken = text(answer, "nextPageToken");
        if (!pageToken) break;
    }
    std::stable_sort(projects.begin(), projects.end(), [](const CloudProject& a, const CloudProject& b) {
        return a.modified.value_or(platform::WallTime::min()) > b.modified.value_or(platform::WallTime::min());
    });
    return projects;
}

std::optional<CloudFile> GoogleDriveClient::mediaFromFile(const Json::Value& file) {
    auto id = text(file, "id");
    auto name = text(file, "name");
    if (!id || !name) return std::nullopt;
    auto kind = CloudFile::guess(*name, text(file, "mimeType").value_or(""));
    if (!kind) return std::nullopt;
    CloudFile media;
    media.id = *id;
    media.service = CloudFolders::Service::googleDrive;
    media.name = *name;
    media.kind = *kind;
    media.modified = modifiedOf(file);
    if (auto size = text(file, "size"); size && !size->empty()) {
        std::int64_t value = 0;
        auto [end, error] = std::from_chars(size->data(), size->data() + size->size(), value);
        if (error == std::errc() && end == size->data() + size->size()) media.size = value;
    }
    media.web = webOf(file);
    return media;
}

std::vector<CloudFile> GoogleDriveClient::listMedia(int pages) {
    std::vector<CloudFile> media;
    std::map<std::string, std::string> query = {
        {"q", mediaQuery},
        {"fields", "nextPageToken,files(id,name,mimeType,modifiedTime,size,webViewLink)"},
        {"pageSize", "1000"},
        {"orderBy", "modifiedTime desc"},
        {"corpora", "allDrives"},
        {"includeItemsFromAllDrives", "true"},
    };
    const int limit = std::max(pages, 1);
    for (int page = 1; page <= limit; ++page) {
        const Json::Value answer = sendJSON(filesURL("", query), "GET");
        for (const auto& file : filesOf(answer))
            if (auto one = mediaFromFile(file)) media.push_back(std::move(*one));
        auto next = text(answer, "nextPageToken");
        if (!next) break;
        query["pageToken"] = *next;
    }
    std::stable_sort(media.begin(), media.end(), CloudFile::comesBefore);
    return media;
}

DriveInventory GoogleDriveClient::inventory(int pages) {
    DriveInventory inventory;
    // The token asked about is the one the request carries; it goes in a form body, never in a URL that a log could keep.
    std::string url = endpoints_.oauth;
    if (url.empty() || url.back() != '/') url += '/';
    url += "tokeninfo";
    const CloudResponse info = CloudAudioLoader::request(*this, [&](const std::string& current) {
        CloudRequest request = jsonRequest(url, "POST")(current);
        request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        request.body = "access_token=" + CloudForm::percentEncoded(current);
        return request;
    });
    const std::string scope = text(objectOrEmpty(info.body), "scope").value_or("");
    std::size_t start = 0;
    while (start < scope.size()) {
        auto space = scope.find(' ', start);
        if (space == std::string::npos) space = scope.size();
        std::string piece = scope.substr(start, space - start);
        if (!piece.empty()) {
            if (!endpoints_.scopePrefix.empty())
                for (auto at = piece.find(endpoints_.scopePrefix); at != std::string::npos;
                     at = piece.find(endpoints_.scopePrefix, at))
                    piece.erase(at, endpoints_.scopePrefix.size());
            inventory.scopes.push_back(std::move(piece));
        }
        start = space + 1;
    }

    std::map<std::string, std::string> query = {{"q", "trashed = false"},
                                                {"fields", "nextPageToken,files(name,mimeType)"},
                                                {"pageSize", "1000"},
                                                {"corpora", "allDrives"},
                                                {"includeItemsFromAllDrives", "true"}};
    const int limit = std::max(pages, 1);
    for (int page = 1; page <= limit; ++page) {
        const Json::Value answer = sendJSON(filesURL("", query), "GET");
        ++inventory.pages;
        const Json::Value& files = filesOf(answer);
        inventory.total += static_cast<int>(files.size());
        for (const auto& file : files) {
            const std::string mime = text(file, "mimeType").value_or("");
            const std::string name = Text::lowercased(text(file, "name").value_or(""));
            if (mime == folderType) ++inventory.folders;
            else if (mime.starts_with("audio/")) ++inventory.audio;
            else if (mime.starts_with("application/vnd.google-apps.")) ++inventory.googleDocs;
            for (const auto& ending : inventoryEndings())
                if (name.ends_with(ending)) ++inventory.endings[ending];
        }
        auto next = text(answer, "nextPageToken");
        if (!next) break;
        query["pageToken"] = *next;
    }
    inventory.projects = static_cast<int>(listFiles(30).size());
    for (const auto& media : listMedia(10))
        (media.kind == CloudFile::Kind::zip ? inventory.listedZips : inventory.listedAudio) += 1;
    return inventory;
}

}  // namespace tavrel
