#include "QVXCore/Update/ReleaseFeed.h"

#include <curl/curl.h>
#include <fmt/format.h>

namespace tavrel::Update {

namespace {

constexpr platform::Seconds feedTimeout{15};

std::expected<std::string, FeedError> documentAddress(const std::string& base, std::initializer_list<std::string_view> components) {
    std::optional<std::string> address = base;
    for (auto component : components) {
        // Each component stays one component, whatever it holds.
        char* escaped = curl_easy_escape(nullptr, component.data(), int(component.size()));
        if (!escaped) return std::unexpected(FeedError{"the feed address is not usable"});
        address = Kestrix::appendingPathComponent(*address, escaped);
        curl_free(escaped);
        if (!address) return std::unexpected(FeedError{"the feed address is not usable"});
    }
    return *address;
}

template <class Record>
std::expected<Record, FeedError> readAs(std::expected<Record, ReadError> read) {
    if (!read) return std::unexpected(FeedError{read.error().description});
    return std::move(*read);
}

}  // namespace

std::expected<std::string, FeedError> ReleaseFeed::fetch(const std::string& address, Kestrix::Transport& transport) {
    Kestrix::Request request;
    request.url = address;
    request.method = "GET";
    request.timeout = feedTimeout;
    request.headers = {{"Accept", "application/json"}, {"Cache-Control", "no-cache"}};
    auto response = transport.send(request);
    if (!response) return std::unexpected(FeedError{response.error().description});
    if (response->status != 200)
        return std::unexpected(FeedError{fmt::format("the download server answered {}", response->status)});
    return std::move(response->body);
}

std::expected<ProductCatalog, FeedError> ReleaseFeed::catalog(Kestrix::Transport& transport) const {
    auto address = documentAddress(base_, {"products.json"});
    if (!address) return std::unexpected(address.error());
    auto body = fetch(*address, transport);
    if (!body) return std::unexpected(body.error());
    return readAs(readCatalog(std::string_view(*body)));
}

std::expected<CatalogRelease, FeedError> ReleaseFeed::latest(std::string_view slug, Kestrix::Transport& transport) const {
    auto address = documentAddress(base_, {slug, "latest.json"});
    if (!address) return std::unexpected(address.error());
    auto body = fetch(*address, transport);
    if (!body) return std::unexpected(body.error());
    return readAs(readRelease(std::string_view(*body)));
}

std::string builtInFeed() { return TAVREL_UPDATE_FEED; }

}  // namespace tavrel::Update
