#include "QVXCore/Cloud/CloudRetry.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tavrel::CloudRetry {

std::optional<double> retryAfter(const CloudResponse& response) {
    auto text = response.header("retry-after");
    if (!text || text->empty()) return std::nullopt;
    const char* begin = text->data();
    const char* end = begin + text->size();
    if (!(std::isdigit(static_cast<unsigned char>(*begin)) || *begin == '.')) return std::nullopt;
    double seconds = 0;
    auto [stop, error] = std::from_chars(begin, end, seconds, std::chars_format::fixed);
    if (error != std::errc() || stop != end || !std::isfinite(seconds) || seconds < 0) return std::nullopt;
    return seconds;
}

CloudResponse send(const Policy& policy) {
    std::string token = policy.token(false);
    bool renewed = false;
    int retries = 0;
    for (;;) {
        const CloudRequest request = policy.build(token);
        CloudResponse response = policy.destination ? policy.http->download(request, *policy.destination)
                                                    : policy.http->send(request);
        const auto status = response.status;
        if (policy.accepts ? policy.accepts(status) : (status >= 200 && status <= 299)) return response;
        if (status == 401 && !renewed) {
            token = policy.token(true);
            renewed = true;
            continue;
        }
        const bool throttled = status == 429 || (status >= 500 && status <= 599 && retries <= 2);
        // Endless 429s would hold the caller for ever: past the ceiling, give up.
        if (throttled && retries < maximumWaits) {
            ++retries;
            const double wait = std::min(retryAfter(response).value_or(2.0 * retries), longestWait);
            if (policy.stop.stop_requested()) throw CloudTransportError("The request was cancelled.");
            policy.pause(wait);
            if (policy.stop.stop_requested()) throw CloudTransportError("The request was cancelled.");
            continue;
        }
        throw CloudError::server(status, policy.errorText ? policy.errorText(response.body) : std::string());
    }
}

}  // namespace tavrel::CloudRetry
