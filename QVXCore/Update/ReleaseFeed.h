#pragma once

#include "QVXCore/Naming/KestrixTransport.h"
#include "QVXCore/Update/Catalog.h"

#include <expected>
#include <string>
#include <string_view>

namespace tavrel::Update {

struct FeedError {
    std::string description;  // a lower-case phrase for the user
};

// The maker's release feed: fetches and reads documents, nothing more. Which
// product to ask for, when, and whether to trust a download is decided by
// its callers.
class ReleaseFeed {
public:
    explicit ReleaseFeed(std::string base) : base_(std::move(base)) {}
    const std::string& base() const { return base_; }

    // "<base>/products.json".
    std::expected<ProductCatalog, FeedError> catalog(Kestrix::Transport& transport) const;
    // "<base>/<slug>/latest.json".
    std::expected<CatalogRelease, FeedError> latest(std::string_view slug, Kestrix::Transport& transport) const;

    // A GET of `address` for a JSON document: the body of a 200, else why not.
    static std::expected<std::string, FeedError> fetch(const std::string& address, Kestrix::Transport& transport);

private:
    std::string base_;
};

// The base address this build was made with; empty when it has none.
std::string builtInFeed();

}  // namespace tavrel::Update
