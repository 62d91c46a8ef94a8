#pragma once

#include "QVXCore/Update/Catalog.h"

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::Update {

// A version text read into numbers and an optional pre-release label.
// Equality and order ignore `description` and build metadata.
struct AppVersion {
    std::vector<int64_t> numbers;  // never empty
    std::optional<std::string> preRelease;
    std::string description;  // the text as given, trimmed of spaces and tabs

    static std::optional<AppVersion> parse(std::string_view text);

    friend bool operator<(const AppVersion& a, const AppVersion& b);
    friend bool operator>(const AppVersion& a, const AppVersion& b) { return b < a; }
    friend bool operator<=(const AppVersion& a, const AppVersion& b) { return !(b < a); }
    friend bool operator>=(const AppVersion& a, const AppVersion& b) { return !(a < b); }
    friend bool operator==(const AppVersion& a, const AppVersion& b) { return !(a < b) && !(b < a); }
};

// Where the maker's downloads and pages may come from. The values are
// settings of this build; tests replace them.
struct UpdateHosts {
    std::string downloadHost;  // the host of the built-in feed address
    std::string webDomain;     // the maker's bare web domain; every host under it is trusted too
};
const UpdateHosts& updateHosts();
void setUpdateHostsForTests(std::optional<UpdateHosts> hosts);

namespace UpdateOffer {

std::set<std::string> allowedHosts();

// Whether a release from the feed is offered over the running version.
// A release's lowest macOS version says nothing about this system and is
// not looked at.
bool shouldOffer(const CatalogRelease& release, std::string_view runningVersion,
                 const std::optional<std::string>& feedBase);

// Whether a download or page address may be used.
bool isTrusted(std::string_view url, const std::optional<std::string>& feedBase);

}  // namespace UpdateOffer

}  // namespace tavrel::Update
