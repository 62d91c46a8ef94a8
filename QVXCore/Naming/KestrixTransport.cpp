#include "QVXCore/Naming/KestrixTransport.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace tavrel::Kestrix {

namespace {

std::string asciiLower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool asciiCaseEqual(std::string_view a, std::string_view b) {
    return a.size() == b.size() && asciiLower(a) == asciiLower(b);
}

// A parsed URL; empty when the text does not parse as an absolute URL.
class ParsedURL {
public:
    explicit ParsedURL(std::string_view url) : handle_(curl_url()) {
        if (!handle_) return;
        std::string text(url);
        if (curl_url_set(handle_, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
            curl_url_cleanup(handle_);
            handle_ = nullptr;
        }
    }
    ~ParsedURL() {
        if (handle_) curl_url_cleanup(handle_);
    }
    ParsedURL(const ParsedURL&) = delete;
    ParsedURL& operator=(const ParsedURL&) = delete;

    explicit operator bool() const { return handle_ != nullptr; }

    std::optional<std::string> part(CURLUPart which) const {
        if (!handle_) return std::nullopt;
        char* value = nullptr;
        if (curl_url_get(handle_, which, &value, 0) != CURLUE_OK || !value) return std::nullopt;
        std::string out(value);
        curl_free(value);
        return out;
    }

    bool set(CURLUPart which, const std::string& value) {
        return handle_ && curl_url_set(handle_, which, value.c_str(), 0) == CURLUE_OK;
    }

private:
    CURLU* handle_;
};

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    const std::function<bool(std::string_view)>* sink = nullptr;
    bool sinkRefused = false;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool tooLarge = false;
    bool timedOut = false;
    platform::MonoTime deadline;
    std::optional<platform::Seconds> idle;
    platform::MonoTime idleDeadline = platform::MonoTime::max();
    const std::function<void(int64_t, int64_t)>* progress = nullptr;
    curl_off_t reported = -1;
};

size_t onBody(char* data, size_t size, size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const size_t bytes = size * count;
    if (transfer.idle) transfer.idleDeadline = platform::clock().deadlineAfter(*transfer.idle);
    if (transfer.sink && *transfer.sink) {
        if ((*transfer.sink)(std::string_view(data, bytes))) return bytes;
        transfer.sinkRefused = true;
        return 0;
    }
    if (transfer.body.size() + bytes > maxReplyBytes) {
        transfer.tooLarge = true;
        return 0;  // stops the transfer
    }
    transfer.body.append(data, bytes);
    return bytes;
}

size_t onHeader(char* data, size_t size, size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const size_t bytes = size * count;
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        transfer.headers.clear();  // a new response (after an interim one) starts
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        transfer.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return bytes;
}

// libcurl calls this often (at least about once a second, idle or not), so
// the deadline is checked against the injected clock rather than curl's own.
int onProgress(void* context, curl_off_t expected, curl_off_t received, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(context);
    const auto now = platform::clock().monotonicNow();
    if (now >= transfer.deadline || now >= transfer.idleDeadline) {
        transfer.timedOut = true;
        return 1;
    }
    if (transfer.progress && *transfer.progress && received != transfer.reported) {
        transfer.reported = received;
        (*transfer.progress)(int64_t(received), expected > 0 ? int64_t(expected) : -1);
    }
    return 0;
}

}  // namespace

std::optional<std::string> Request::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (asciiCaseEqual(key, name)) return value;
    return std::nullopt;
}

std::optional<std::string> hostOf(std::string_view url) {
    ParsedURL parsed(url);
    auto host = parsed.part(CURLUPART_HOST);
    if (!host || host->empty()) return std::nullopt;
    return asciiLower(*host);
}

std::optional<std::string> appendingPathComponent(std::string_view url, std::string_view component) {
    ParsedURL parsed(url);
    if (!parsed) return std::nullopt;
    std::string path = parsed.part(CURLUPART_PATH).value_or("/");
    if (path.empty() || path.back() != '/') path += '/';
    path += component;
    if (!parsed.set(CURLUPART_PATH, path)) return std::nullopt;
    return parsed.part(CURLUPART_URL);
}

bool isLoopbackHost(std::string_view host) {
    std::string name = asciiLower(host);
    if (name == "localhost") return true;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    in_addr v4{};
    if (inet_pton(AF_INET, name.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, name.c_str(), &v6) == 1)
        return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
    return false;
}

bool isAllowedAddress(std::string_view url) {
    ParsedURL parsed(url);
    auto scheme = parsed.part(CURLUPART_SCHEME);
    auto host = parsed.part(CURLUPART_HOST);
    if (!scheme || !host || host->empty()) return false;
    const std::string lowered = asciiLower(*scheme);
    if (lowered == "https") return true;
    return lowered == "http" && isLoopbackHost(*host);
}

CurlTransport::CurlTransport() { initialiseCurlOnce(); }

std::expected<Response, TransportError> CurlTransport::send(const Request& request) {
    if (!isAllowedAddress(request.url))
        return std::unexpected(TransportError{TransportError::Kind::failed,
                                              "the address is not a secure (https) address"});
    const bool loopback = isLoopbackHost(hostOf(request.url).value_or(""));

    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return std::unexpected(TransportError{TransportError::Kind::failed, "the connection could not be set up"});

    curl_slist* rawHeaders = nullptr;
    for (const auto& [name, value] : request.headers)
        rawHeaders = curl_slist_append(rawHeaders, (name + ": " + value).c_str());
    rawHeaders = curl_slist_append(rawHeaders, "Expect:");  // no 100-continue round trip
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headerList(rawHeaders, curl_slist_free_all);

    Transfer transfer;
    transfer.sink = &request.bodySink;
    transfer.deadline = platform::clock().deadlineAfter(request.timeout);
    transfer.idle = request.idleTimeout;
    if (transfer.idle) transfer.idleDeadline = platform::clock().deadlineAfter(*transfer.idle);
    transfer.progress = &request.progress;
    char errorText[CURL_ERROR_SIZE] = {};

    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    if (loopback) curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    if (request.method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        if (request.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);

    const CURLcode code = curl_easy_perform(h);
    if (transfer.tooLarge)
        return std::unexpected(TransportError{TransportError::Kind::tooLarge, "the answer was too large"});
    if (transfer.sinkRefused)
        return std::unexpected(TransportError{TransportError::Kind::failed, "the answer could not be stored"});
    if (transfer.timedOut)
        return std::unexpected(TransportError{TransportError::Kind::failed, "The request timed out."});
    if (code != CURLE_OK) {
        std::string description = errorText[0] ? errorText : curl_easy_strerror(code);
        return std::unexpected(TransportError{TransportError::Kind::failed, std::move(description)});
    }

    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    Response response;
    response.status = static_cast<int>(status);
    response.headers = std::move(transfer.headers);
    response.body = std::move(transfer.body);
    return response;
}

std::shared_ptr<Transport> sharedTransport() {
    static const std::shared_ptr<Transport> shared = std::make_shared<CurlTransport>();
    return shared;
}

}  // namespace tavrel::Kestrix
