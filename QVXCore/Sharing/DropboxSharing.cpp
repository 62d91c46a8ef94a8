#include "QVXCore/Cloud/CloudUploadPlan.h"
#include "QVXCore/Cloud/DropboxClient.h"
#include "QVXCore/Sharing/DeliveryLink.h"
#include "QVXCore/Sharing/LinkParts.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel {

namespace {

std::optional<std::string> textOf(const Json::Value& json, const char* key) {
    if (!json.is_object()) return std::nullopt;
    auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

bool isServer(const CloudError& error, std::int64_t status, std::string_view word) {
    return error.kind() == CloudError::Case::server && error.status() == status &&
           error.message().find(word) != std::string::npos;
}

std::optional<std::string> usableLink(const std::optional<std::string>& text) {
    if (!text || !LinkParts::split(*text)) return std::nullopt;
    return text;
}

// "/home" and the path, percent-encoding what a path cannot hold.
std::string webPage(const std::string& path) {
    std::string encoded;
    for (unsigned char c : (path.starts_with('/') ? path : "/" + path)) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            std::string_view("-._~/!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos)
            encoded += static_cast<char>(c);
        else
            encoded += fmt::format("%{:02X}", c);
    }
    return "https://" + DeliveryLink::dropboxWebHost() + "/home" + encoded;
}

std::optional<std::string> withQuery(const std::string& link, std::initializer_list<std::string_view> dropped,
                                     std::string_view added, bool sharedOnly) {
    auto parts = LinkParts::split(link);
    if (!parts) return std::nullopt;
    if (sharedOnly && !parts->path.starts_with("/s")) return std::nullopt;
    std::string query;
    if (parts->query) {
        std::string_view rest = *parts->query;
        while (!rest.empty()) {
            auto amp = rest.find('&');
            std::string_view item = rest.substr(0, amp);
            rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
            std::string_view name = item.substr(0, item.find('='));
            if (std::ranges::find(dropped, name) != dropped.end() || item.empty()) continue;
            query += (query.empty() ? "" : "&") + std::string(item);
        }
    }
    query += (query.empty() ? "" : "&") + std::string(added);
    parts->query = query;
    return LinkParts::joined(*parts);
}

Json::Value members(const std::vector<std::string>& addresses, bool canEdit) {
    Json::Value list = Json::Value::array();
    for (const auto& address : addresses)
        list.push_back({{"member", {{".tag", "email"}, {"email", address}}}, {"access_level", canEdit ? "editor" : "viewer"}});
    return list;
}

}  // namespace

std::string DropboxClient::memberLink(const std::string& path) {
    try {
        const Json::Value answer = rpc("sharing/create_shared_link_with_settings",
                                       Json::Value{{"path", path}, {"settings", {{"audience", "no_one"}, {"access", "viewer"}}}});
        if (auto link = usableLink(textOf(answer, "url"))) return *link;
        return webPage(path);
    } catch (const CloudError& error) {
        if (isServer(error, 409, "shared_link_already_exists")) return webPage(path);
        throw;
    }
}

std::string DropboxClient::openLink(const std::string& path) {
    Json::Value answer;
    try {
        answer = rpc("sharing/create_shared_link_with_settings",
                     Json::Value{{"path", path}, {"settings", {{"audience", "public"}, {"access", "viewer"}}}});
    } catch (const CloudError& error) {
        if (!isServer(error, 409, "shared_link_already_exists")) throw;
        const Json::Value listed = rpc("sharing/list_shared_links", Json::Value{{"path", path}, {"direct_only", true}});
        std::optional<std::string> link;
        if (listed.is_object())
            if (auto links = listed.find("links"); links != listed.end() && links->is_array() && !links->empty())
                link = usableLink(textOf(links->front(), "url"));
        if (!link) throw CloudError::server(200, "Dropbox gave no link");
        try {
            rpc("sharing/modify_shared_link_settings", Json::Value{{"url", *link}, {"settings", {{"audience", "public"}}}});
        } catch (const CloudError&) {
            // The link exists either way; it stays as Dropbox had it.
        }
        return *link;
    }
    if (auto link = usableLink(textOf(answer, "url"))) return *link;
    throw CloudError::server(200, "Dropbox gave no link");
}

std::optional<std::string> DropboxClient::downloadLink(const std::string& link) {
    return withQuery(link, {"dl"}, "dl=1", true);
}

std::optional<std::string> DropboxClient::rawLink(const std::string& link) {
    return withQuery(link, {"dl", "raw"}, "raw=1", false);
}

std::string DropboxClient::shareFolder(const std::string& path) {
    Json::Value answer;
    try {
        answer = rpc("sharing/share_folder", Json::Value{{"path", path},
                                                         {"member_policy", "anyone"},
                                                         {"acl_update_policy", "owner"},
                                                         {"shared_link_policy", "members"}});
    } catch (const CloudError& error) {
        if (!isServer(error, 409, "already_shared")) throw;
        const Json::Value metadata = rpc("files/get_metadata", Json::Value{{"path", path}});
        if (auto id = textOf(metadata, "shared_folder_id")) return *id;
        if (metadata.is_object())
            if (auto info = metadata.find("sharing_info"); info != metadata.end())
                if (auto id = textOf(*info, "shared_folder_id")) return *id;
        throw CloudError::server(409, "the folder is shared already and Dropbox did not say how");
    }
    if (auto id = textOf(answer, "shared_folder_id")) return *id;
    auto job = textOf(answer, "async_job_id");
    if (!job) throw CloudError::server(200, "Dropbox did not share the folder");
    for (int poll = 1; poll <= 30; ++poll) {
        pause_(1.0);
        const Json::Value status = rpc("sharing/check_share_job_status", Json::Value{{"async_job_id", *job}});
        const auto tag = textOf(status, ".tag");
        if (tag == "complete")
            if (auto id = textOf(status, "shared_folder_id")) return *id;
        if (tag == "failed") throw CloudError::server(200, "Dropbox could not share the folder");
    }
    throw CloudError::server(200, "Dropbox took too long to share the folder");
}

CloudShare DropboxClient::share(const std::string& folder, const std::string& title,
                                const std::vector<std::string>& recipients, ShareAccess access, bool canEdit,
                                const std::optional<std::string>& mixFile, const std::optional<std::string>& message,
                                platform::WallTime made) {
    CloudShare record;
    record.id = freshUUID();
    record.service = CloudFolders::Service::dropbox;
    record.title = title;
    record.folder = CloudUploadPlan::remotePath(folder, chosenRoot());
    record.recipients = recipients;
    record.made = made;
    record.access = access;
    record.mixFile = mixFile;
    record.canEdit = !recipients.empty() && canEdit;
    const std::string& path = record.folder;
    std::vector<std::string> opened;
    const auto keepOpened = [&] {
        if (!opened.empty()) record.openLinks = opened;
    };
    try {
        if (!recipients.empty()) {
            record.sharedFolder = shareFolder(path);
            Json::Value body{{"shared_folder_id", *record.sharedFolder},
                             {"members", members(recipients, canEdit)},
                             {"quiet", false}};
            if (message && !message->empty()) body["custom_message"] = *message;
            rpc("sharing/add_folder_member", body);
        }
        const std::optional<std::string> mixPath = mixFile ? std::optional(path + "/" + *mixFile) : std::nullopt;
        switch (access) {
        case ShareAccess::people:
            record.web = memberLink(path);
            if (mixPath) try {
                    record.listen = memberLink(*mixPath);
                } catch (const CloudError&) {
                }
            break;
        case ShareAccess::anyone:
            record.web = openLink(path);
            opened.push_back(record.web);
            if (mixPath) try {
                    record.listen = openLink(*mixPath);
                    opened.push_back(*record.listen);
                } catch (const CloudError&) {
                }
            break;
        case ShareAccess::masterOnly:
            if (!mixPath) throw CloudError::file("No master to open to anyone.");
            record.listen = openLink(*mixPath);
            opened.push_back(*record.listen);
            record.web = recipients.empty() ? *record.listen : memberLink(path);
            break;
        }
    } catch (const CloudError& error) {
        keepOpened();
        if (record.sharedFolder || record.openLinks) throw ShareFailure(error, record);
        throw;
    }
    keepOpened();
    record.download = downloadLink(access == ShareAccess::masterOnly ? record.listen.value_or("") : record.web);
    if (access != ShareAccess::people && record.listen) record.stream = rawLink(*record.listen);
    return record;
}

CloudShare DropboxClient::addPeople(const std::vector<std::string>& addresses, const CloudShare& share, bool canEdit,
                                    const std::optional<std::string>& message) {
    if (share.stopped) throw CloudError::file("No longer shared — share it again.");
    std::vector<std::string> fresh;
    for (const auto& address : addresses)
        if (std::ranges::find(share.recipients, address) == share.recipients.end()) fresh.push_back(address);
    if (fresh.empty()) return share;
    CloudShare copy = share;
    if (!copy.sharedFolder) copy.sharedFolder = shareFolder(share.folder);
    Json::Value body{{"shared_folder_id", *copy.sharedFolder}, {"members", members(fresh, canEdit)}, {"quiet", false}};
    if (message && !message->empty()) body["custom_message"] = *message;
    try {
        rpc("sharing/add_folder_member", body);
    } catch (const CloudError& error) {
        // A shared folder made just now must not be forgotten.
        if (!share.sharedFolder) throw ShareFailure(error, copy);
        throw;
    }
    copy.recipients.insert(copy.recipients.end(), fresh.begin(), fresh.end());
    if (canEdit) copy.canEdit = true;
    return copy;
}

void DropboxClient::stopSharing(const CloudShare& share) {
    for (const auto& link : share.openLinks.value_or(std::vector<std::string>{}))
        rpc("sharing/revoke_shared_link", Json::Value{{"url", link}});
    if (share.sharedFolder)
        rpc("sharing/unshare_folder", Json::Value{{"shared_folder_id", *share.sharedFolder}, {"leave_a_copy", false}});
}

}  // namespace tavrel
