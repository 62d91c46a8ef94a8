#pragma once

#include "QVXCore/Cloud/CloudHTTP.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

// The retry policy of one authorised cloud request: one forced token
// renewal on a 401; 429 and 5xx waited out with Retry-After or 2, 4, 6 s (at
// most 60 s a wait), 5xx at most three times, throttling at most
// `maximumWaits` waits in all. Waits go only through `pause`.
namespace tavrel::CloudRetry {

inline constexpr int maximumWaits = 8;
inline constexpr double longestWait = 60;

using TokenSource = std::function<std::string(bool forceRenewal)>;
using Builder = std::function<CloudRequest(const std::string& accessToken)>;
using Pause = std::function<void(double seconds)>;
using ErrorText = std::function<std::string(std::string_view body)>;

struct Policy {
    TokenSource token;
    Builder build;
    CloudHTTP* http = nullptr;
    std::optional<std::filesystem::path> destination;
    Pause pause;
    ErrorText errorText;
    // Statuses answered to the caller as they came; none means 200 to 299.
    std::function<bool(std::int64_t status)> accepts;
    std::stop_token stop;  // a stop asked for ends the request at its next wait
};

// The answer of an accepted status (2xx unless `accepts` says otherwise). Throws CloudError::server on giving up, the
// token source's own error, or CloudTransportError (also when stopped).
CloudResponse send(const Policy& policy);

// "retry-after" as seconds: a plain decimal number (fractions allowed, no
// blanks); a negative, non-finite or other value (an HTTP date) is none.
std::optional<double> retryAfter(const CloudResponse& response);

}  // namespace tavrel::CloudRetry
