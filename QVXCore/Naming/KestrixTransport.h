#pragma once

#include "Platform/System/Clock.h"

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The wire under the question-service client: one HTTP request in, one
// response (or a transport error) out. The client talks only to this seam,
// so tests script it in memory; the shared transport goes through libcurl.
namespace tavrel::Kestrix {

// A prepared HTTP request. It may carry the user's key in its headers:
// never log or print one.
struct Request {
    std::string url;
    std::string method = "POST";
    platform::Seconds timeout{30};
    std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
    std::string body;
    // When set, the answer's body goes here piece by piece instead of into
    // Response::body, without the maxReplyBytes cap; false stops the transfer
    // (a failed send). Used to stream downloads into a file.
    std::function<bool(std::string_view piece)> bodySink;
    // When set, the transfer also ends once no body bytes have arrived for
    // this long (on the injected clock), whatever `timeout` allows.
    std::optional<platform::Seconds> idleTimeout;
    // Called now and then while the answer arrives: body bytes so far, and
    // the length the server announced (-1 when it gave none).
    std::function<void(int64_t received, int64_t expected)> progress;

    // The first header of that name (ASCII case-blind), none without one.
    std::optional<std::string> header(std::string_view name) const;
};

struct Response {
    int status = 0;  // 0 when the answer was not an HTTP response
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

struct TransportError {
    enum class Kind {
        failed,    // nothing usable came back (no connection, time-out, TLS ...)
        tooLarge,  // the body ran past maxReplyBytes and was cut off
    };
    Kind kind = Kind::failed;
    std::string description;  // a short English description of what went wrong
};

// The largest reply body read. A reply holds a few numbers per question: even
// a thousand tracks, each with a probability for all 26 roles, stay near
// 1 MiB, so 4 MiB leaves room while a runaway or hostile body is cut off
// before it can fill memory.
inline constexpr std::size_t maxReplyBytes = std::size_t(4) << 20;

class Transport {
public:
    virtual ~Transport() = default;
    // Sends one request and waits for its answer. Called on a background
    // thread; implementations must allow several sends at once.
    virtual std::expected<Response, TransportError> send(const Request& request) = 0;
};

// Sends through libcurl. Only https, or plain http to this computer's own
// loopback addresses; no redirects are followed. The request's time-out runs
// on the injected clock. Bodies past maxReplyBytes stop the transfer.
class CurlTransport final : public Transport {
public:
    CurlTransport();
    std::expected<Response, TransportError> send(const Request& request) override;
};

// The default transport, one per process.
std::shared_ptr<Transport> sharedTransport();

// URL helpers (libcurl's URL parser).
// The host of a URL, lower-cased; none when the URL has no host or does not
// parse. IPv6 hosts keep their brackets ("[::1]").
std::optional<std::string> hostOf(std::string_view url);
// The URL with one path component appended, a "/" put between as needed;
// none when the URL does not parse.
std::optional<std::string> appendingPathComponent(std::string_view url, std::string_view component);
// localhost, 127.0.0.0/8 and ::1.
bool isLoopbackHost(std::string_view host);
// Whether a request may go to this address: https anywhere, plain http only
// to a loopback host. Nothing else (no other scheme, no unparsable URL).
bool isAllowedAddress(std::string_view url);

}  // namespace tavrel::Kestrix
