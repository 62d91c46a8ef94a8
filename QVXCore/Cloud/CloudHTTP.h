#pragma once

#include "QVXCore/Naming/KestrixTransport.h"
#include "QVXCore/Support/Json.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The one transport of the cloud clients and the error they raise.
namespace tavrel {

// A finished request: URL, method, headers, body, time-out. It may carry an
// access token: never log or print one.
using CloudRequest = Kestrix::Request;

struct CloudResponse {
    std::int64_t status = 0;  // 0 when the answer was not an HTTP answer
    std::string body;         // empty after a successful download
    std::map<std::string, std::string> headers;  // names lower-cased; the later of two wins

    std::optional<std::string> header(std::string_view lowerCasedName) const;
};

// The cloud clients' one error; what() is the sentence the pages show.
class CloudError : public std::exception {
public:
    enum class Case { signInFailed, server, file, notConnected };

    static CloudError signInFailed(std::string message) { return CloudError(Case::signInFailed, 0, std::move(message)); }
    static CloudError server(std::int64_t status, std::string message) { return CloudError(Case::server, status, std::move(message)); }
    static CloudError file(std::string message) { return CloudError(Case::file, 0, std::move(message)); }
    static CloudError notConnected() { return CloudError(Case::notConnected, 0, {}); }

    Case kind() const { return case_; }
    std::int64_t status() const { return status_; }
    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return description_.c_str(); }
    bool operator==(const CloudError& other) const {
        return case_ == other.case_ && status_ == other.status_ && message_ == other.message_;
    }

private:
    CloudError(Case kind, std::int64_t status, std::string message);
    Case case_;
    std::int64_t status_;
    std::string message_;
    std::string description_;
};

// The transport's own failure (no connection, time-out, a cut answer, a
// cancelled caller), passed on unchanged by the clients.
class CloudTransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Calls are synchronous and may come from several threads at once.
class CloudHTTP {
public:
    virtual ~CloudHTTP() = default;
    // The whole answer in memory. Throws CloudTransportError.
    virtual CloudResponse send(const CloudRequest& request) = 0;
    // A 2xx answer's body ends up in `destination` (replaced in one rename,
    // only after the whole body came) and the returned body is empty; any
    // other answer leaves `destination` as it was and carries its body.
    // Throws CloudTransportError, also when the body came short. The default
    // sends, then writes a 2xx body atomically (a failed write keeps the
    // earlier file and throws CloudError::file).
    virtual CloudResponse download(const CloudRequest& request, const std::filesystem::path& destination);
};

// Over the question service's libcurl transport: https, or plain http to
// loopback only.
class CurlCloudHTTP final : public CloudHTTP {
public:
    CloudResponse send(const CloudRequest& request) override;
    CloudResponse download(const CloudRequest& request, const std::filesystem::path& destination) override;

private:
    Kestrix::CurlTransport transport_;
};

// Header map of a transport answer: names lower-cased, the later one wins.
std::map<std::string, std::string> lowerCasedHeaders(const Kestrix::Response& response);

// Query and form text of the cloud requests.
namespace CloudForm {
// Everything but the unreserved characters is escaped, so "+", "&" and "="
// inside a value can never change the meaning of a query or a form.
std::string percentEncoded(std::string_view text);
// name=value pairs joined with "&", in the order given, both sides encoded.
std::string joined(const std::vector<std::pair<std::string, std::string>>& pairs);
// A token form: the pairs sorted by name (stable), then joined.
std::string sortedBody(std::vector<std::pair<std::string, std::string>> pairs);
}  // namespace CloudForm

// Small readings of a service's answers that every cloud client shares.
namespace CloudAnswer {
// `path` after `base` with one "/" between.
std::string joinedURL(const std::string& base, std::string_view path);
// A member that is a string; none otherwise.
std::optional<std::string> text(const Json::Value& object, const char* key);
// "expires_in" in seconds; `fallback` when absent or beyond what the clock holds.
double lifetime(const Json::Value& answer, double fallback);
platform::WallTime after(platform::WallTime now, double seconds);
}  // namespace CloudAnswer

}  // namespace tavrel
