#include "QVXCore/Cloud/CloudAudioLoader.h"
#include "QVXCore/Cloud/GoogleDriveClient.h"
#include "QVXCore/Sharing/DeliveryLink.h"
#include "QVXCore/Sharing/LinkParts.h"

#include <fmt/format.h>

#include <algorithm>

namespace tavrel {

namespace {

std::optional<std::string> textOf(const std::string& body, const char* key) {
    auto json = Json::parse(body);
    if (!json || !json->is_object()) return std::nullopt;
    auto it = json->find(key);
    if (it == json->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::string webBase() { return "https://" + DeliveryLink::driveWebHost(); }

}  // namespace

namespace {

// One grant on a folder; the permission id, or the sentence naming the address.
std::string grant(GoogleDriveClient& client, const std::string& folderID, const std::string& address, bool canEdit,
                  const std::optional<std::string>& message) {
    CloudAudioLoader::Query query{{"sendNotificationEmail", "true"}, {"fields", "id"}};
    if (message && !message->empty()) query["emailMessage"] = *message;
    const std::string url =
        CloudAudioLoader::driveFilesURL(client.endpoints().driveAPI, "/" + folderID + "/permissions", query);
    const auto answer = CloudAudioLoader::request(
        client, GoogleDriveClient::jsonRequest(
                    url, "POST", Json::Value{{"type", "user"}, {"role", canEdit ? "writer" : "reader"}, {"emailAddress", address}}));
    auto id = textOf(answer.body, "id");
    if (!id) throw CloudError::server(200, "Google did not share it with " + address);
    return *id;
}

}  // namespace

CloudShare GoogleDriveClient::share(const std::string& folder, const std::string& title,
                                    const std::vector<std::string>& recipients, Folders& folders, ShareAccess access,
                                    bool canEdit, const std::optional<std::string>& mixFile,
                                    const std::optional<std::string>& message, platform::WallTime made) {
    CloudShare record;
    record.id = freshUUID();
    record.service = CloudFolders::Service::googleDrive;
    record.title = title;
    record.recipients = recipients;
    record.made = made;
    record.access = access;
    record.mixFile = mixFile;
    record.canEdit = !recipients.empty() && canEdit;
    record.folder = folderID(chainOf(folder), folders);
    try {
        for (const auto& address : recipients) record.permissions[address] = grant(*this, record.folder, address, canEdit, message);
        std::optional<std::string> anyoneTarget;
        if (access == ShareAccess::anyone) anyoneTarget = record.folder;
        if (access == ShareAccess::masterOnly && mixFile) anyoneTarget = *mixFile;
        if (anyoneTarget) {
            const auto answer = CloudAudioLoader::request(
                *this, jsonRequest(CloudAudioLoader::driveFilesURL(endpoints().driveAPI, "/" + *anyoneTarget + "/permissions",
                                                                   {{"fields", "id"}}),
                                   "POST", Json::Value{{"type", "anyone"}, {"role", "reader"}}));
            auto id = textOf(answer.body, "id");
            if (!id) throw CloudError::server(200, "Google did not open it to anyone");
            record.permissions["*anyone"] = *id;
        }
        const auto linkAnswer = CloudAudioLoader::request(
            *this, jsonRequest(CloudAudioLoader::driveFilesURL(endpoints().driveAPI, "/" + record.folder,
                                                               {{"fields", "webViewLink"}}),
                               "GET"));
        auto link = textOf(linkAnswer.body, "webViewLink");
        record.web = link && LinkParts::split(*link) ? *link : webBase() + "/drive/folders/" + record.folder;
    } catch (const CloudError& error) {
        // The permission ids are the only way to take them back.
        if (!record.permissions.empty()) throw ShareFailure(error, record);
        throw;
    }
    if (mixFile) {
        record.listen = webBase() + "/file/d/" + *mixFile + "/view";
        record.download = webBase() + "/uc?export=download&id=" + *mixFile;
        if (access != ShareAccess::people) record.stream = record.download;
        if (access == ShareAccess::masterOnly && recipients.empty()) record.web = *record.listen;
    }
    return record;
}

CloudShare GoogleDriveClient::addPeople(const std::vector<std::string>& addresses, const CloudShare& share,
                                        bool canEdit, const std::optional<std::string>& message) {
    if (share.stopped) throw CloudError::file("No longer shared — share it again.");
    CloudShare copy = share;
    const auto before = share.permissions.size();
    for (const auto& address : addresses) {
        if (std::ranges::find(copy.recipients, address) != copy.recipients.end()) continue;
        try {
            copy.permissions[address] = grant(*this, share.folder, address, canEdit, message);
        } catch (const CloudError& error) {
            if (copy.permissions.size() > before) throw ShareFailure(error, copy);
            throw;
        }
        copy.recipients.push_back(address);
        if (canEdit) copy.canEdit = true;
    }
    return copy;
}

void GoogleDriveClient::stopSharing(const CloudShare& share) {
    for (const auto& [key, permission] : share.permissions) {
        const std::string target = key == "*anyone" && share.access == ShareAccess::masterOnly
                                       ? share.mixFile.value_or(share.folder)
                                       : share.folder;
        CloudAudioLoader::request(
            *this, jsonRequest(CloudAudioLoader::driveFilesURL(endpoints().driveAPI,
                                                               "/" + target + "/permissions/" + permission, {}),
                               "DELETE"));
    }
}

}  // namespace tavrel
