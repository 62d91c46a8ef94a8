#include "QVXCore/Cloud/CloudAudioLoader.h"

#include "QVXCore/Cloud/GoogleDriveClient.h"

namespace tavrel {

bool CloudAudioLoader::isDriveID(std::string_view id) {
    if (id.empty()) return false;
    for (const char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

void CloudAudioLoader::checkDriveID(std::string_view id) {
    // Never put into the sentence: it may be anything at all.
    if (!isDriveID(id)) throw CloudError::file("That is not a Drive file identifier.");
}

std::string CloudAudioLoader::driveFilesURL(std::string_view driveAPI, std::string_view suffix, const Query& query) {
    if (!suffix.empty()) {
        std::string_view id = suffix.substr(1);
        if (suffix.front() != '/') id = {};
        if (auto at = id.find("/permissions/"); at != std::string_view::npos) {
            checkDriveID(id.substr(at + 13));
            id = id.substr(0, at);
        }
        if (id.ends_with("/permissions")) id.remove_suffix(std::string_view("/permissions").size());
        checkDriveID(id);
    }
    std::string url(driveAPI);
    if (url.empty() || url.back() != '/') url += '/';
    url += "drive/v3/files";
    url += suffix;
    Query items = query;
    items.try_emplace("supportsAllDrives", "true");  // the caller's value wins
    char separator = '?';
    for (const auto& [name, value] : items) {
        url += separator;
        url += CloudForm::percentEncoded(name) + "=" + CloudForm::percentEncoded(value);
        separator = '&';
    }
    return url;
}

CloudResponse CloudAudioLoader::request(GoogleDriveClient& client, const CloudRetry::Builder& build,
                                        const std::optional<std::filesystem::path>& destination,
                                        std::stop_token stop) {
    CloudRetry::Policy policy;
    policy.token = [&client](bool force) { return client.refresh(force); };
    policy.build = build;
    policy.http = &client.http();
    policy.destination = destination;
    policy.pause = [&client](double seconds) { client.pause(seconds); };
    policy.errorText = [](std::string_view body) { return GoogleDriveClient::errorText(body); };
    policy.accepts = [](std::int64_t status) { return status >= 200 && status <= 399 && status != 304; };
    policy.stop = std::move(stop);
    return CloudRetry::send(policy);
}

}  // namespace tavrel
