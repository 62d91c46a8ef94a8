#include "QVXCore/Cloud/CloudAudioLoader.h"
#include "QVXCore/Cloud/DropboxClient.h"
#include "QVXCore/Cloud/GoogleDriveClient.h"
#include "QVXCore/Cloud/InternetDate.h"
#include "QVXCore/Sharing/DeliveryLink.h"
#include "QVXCore/Sharing/LinkParts.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>

namespace tavrel {

namespace {

const Json::Value* objectMember(const Json::Value& json, const char* key) {
    if (!json.is_object()) return nullptr;
    auto it = json.find(key);
    return it == json.end() || !it->is_object() ? nullptr : &*it;
}

std::optional<std::string> textOf(const Json::Value& json, const char* key) {
    if (!json.is_object()) return std::nullopt;
    auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::optional<CloudProject> DropboxClient::projectFromMatch(const Json::Value& match) {
    const Json::Value* wrapper = objectMember(match, "metadata");
    const Json::Value* entry = wrapper ? objectMember(*wrapper, "metadata") : nullptr;
    if (!entry) return std::nullopt;
    auto name = textOf(*entry, "name");
    auto path = textOf(*entry, "path_display");
    if (!name || !path) return std::nullopt;
    auto daw = CloudProject::dawFor(*name, textOf(*entry, ".tag") == "folder", *path);
    if (!daw) return std::nullopt;
    std::string parent = path->substr(0, path->rfind('/') == std::string::npos ? 0 : path->rfind('/'));
    if (parent.empty()) parent = "/";
    CloudProject project;
    project.id = textOf(*entry, "id").value_or(*path);
    project.service = CloudFolders::Service::dropbox;
    const auto dot = name->rfind('.');
    project.name = dot == std::string::npos ? *name : name->substr(0, dot);
    project.daw = *daw;
    project.folder = parent;
    if (auto modified = textOf(*entry, "server_modified")) project.modified = InternetDate::readWhole(*modified);
    project.web = "https://" + DeliveryLink::dropboxWebHost() + "/home" + (parent == "/" ? "" : parent);
    project.path = *path;
    return project;
}

std::vector<CloudProject> DropboxClient::findProjects(int pages) {
    const int limit = std::max(pages, 1);
    std::vector<CloudProject> found;
    std::map<std::string, bool> seen;
    for (const auto& [query, extension] : {std::pair{"logicx", ""}, std::pair{"als", "als"}, std::pair{"ptx", "ptx"}}) {
        Json::Value options{{"max_results", 1000}, {"filename_only", true}};
        if (*extension) options["file_extensions"] = Json::Value::array({extension});
        Json::Value reply = rpc("files/search_v2", Json::Value{{"query", query}, {"options", options}});
        for (int page = 1;; ++page) {
            if (reply.is_object())
                if (auto matches = reply.find("matches"); matches != reply.end() && matches->is_array())
                    for (const auto& match : *matches)
                        if (auto project = projectFromMatch(match); project && !seen[project->id]) {
                            seen[project->id] = true;
                            found.push_back(std::move(*project));
                        }
            const bool more = reply.is_object() && reply.value("has_more", Json::Value(false)) == Json::Value(true);
            auto cursor = textOf(reply, "cursor");
            if (!more || !cursor || page >= limit) break;
            reply = rpc("files/search/continue_v2", Json::Value{{"cursor", *cursor}});
        }
    }
    std::ranges::stable_sort(found, [](const CloudProject& a, const CloudProject& b) {
        return a.modified.value_or(platform::WallTime::min()) > b.modified.value_or(platform::WallTime::min());
    });
    return found;
}

std::optional<std::int64_t> GoogleDriveClient::contentRangeTotal(const std::optional<std::string>& header) {
    if (!header) return std::nullopt;
    const auto slash = header->rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    std::string number = Text::trimmed(std::string_view(*header).substr(slash + 1));
    if (number.starts_with('+')) number.erase(0, 1);
    if (number.empty() || number == "-") return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc{} || end != number.data() + number.size()) return std::nullopt;
    return value;
}

std::string DropboxClient::temporaryLink(const CloudFile& file) {
    const std::string path =
        file.path ? *file.path : (file.folder == "/" ? std::string() : file.folder) + "/" + file.name;
    const Json::Value answer = rpc("files/get_temporary_link", Json::Value{{"path", path}});
    auto link = textOf(answer, "link");
    if (!link || !LinkParts::split(*link)) throw CloudError::file("Dropbox gave no link to play.");
    return *link;
}

CloudRequest GoogleDriveClient::rangeRequest(const std::string& token, const std::string& fileID, std::int64_t from,
                                             std::int64_t to) const {
    CloudRequest request;
    request.url = CloudAudioLoader::driveFilesURL(endpoints().driveAPI, "/" + fileID, {{"alt", "media"}});
    request.method = "GET";
    request.timeout = platform::Seconds(requestTimeout);
    request.headers = {{"Authorization", "Bearer " + token}, {"Range", fmt::format("bytes={}-{}", from, to)}};
    return request;
}

GoogleDriveClient::Range GoogleDriveClient::audioRange(const std::string& fileID, std::int64_t from, std::int64_t to) {
    const auto answer = CloudAudioLoader::request(
        *this, [&](const std::string& token) { return rangeRequest(token, fileID, from, to); });
    return {answer.body, contentRangeTotal(answer.header("content-range"))};
}

}  // namespace tavrel
