#pragma once

#include "QVXCore/Cloud/CloudHTTP.h"
#include "QVXCore/Cloud/CloudRetry.h"

#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tavrel {

class GoogleDriveClient;

// Streams Drive audio to the players; for now only the two statics through
// which every Drive files call is formed and sent.
class CloudAudioLoader {
public:
    using Query = std::map<std::string, std::string>;

    // `driveAPI` + "drive/v3/files" + suffix, the query sorted by name over
    // "supportsAllDrives" = "true". The suffix is empty, "/<id>" or
    // "/<id>/permissions", and an identifier must be a Drive identifier
    // (CloudError::file otherwise), so nothing unescaped reaches the path.
    static std::string driveFilesURL(std::string_view driveAPI, std::string_view suffix, const Query& query);

    // The retry policy with the client's tokens, transport and pause. 200 to
    // 399 but 304 reach the caller as they came (a 308 of an upload too);
    // 401 renews once, 429 and 5xx are waited out, the rest gives up with
    // CloudError::server and `error.message` or "no reason given".
    static CloudResponse request(GoogleDriveClient& client, const CloudRetry::Builder& build,
                                 const std::optional<std::filesystem::path>& destination = std::nullopt,
                                 std::stop_token stop = {});

    // Drive identifiers are letters, digits, "-" and "_"; not empty.
    static bool isDriveID(std::string_view id);
    // Throws CloudError::file unless `id` is a Drive identifier.
    static void checkDriveID(std::string_view id);
};

}  // namespace tavrel
