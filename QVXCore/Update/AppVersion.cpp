#include "QVXCore/Update/AppVersion.h"

#include <fmt/format.h>

#include <charconv>
#include <mutex>

namespace tavrel::Update {

namespace {

// Pieces of `text` split at the first `separator`, empty pieces left out.
std::vector<std::string_view> splitOnce(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    const auto at = text.find(separator);
    const std::string_view first = text.substr(0, at);
    const std::string_view rest = at == std::string_view::npos ? std::string_view{} : text.substr(at + 1);
    if (!first.empty()) pieces.push_back(first);
    if (!rest.empty()) pieces.push_back(rest);
    return pieces;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Runs of digits by value, everything else byte by byte (UTF-8 keeps the
// order of scalar values), a prefix first.
bool numericTextLess(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei])) ++ei;
            while (ej < b.size() && isDigit(b[ej])) ++ej;
            // Compare values without overflow: strip leading zeros, then by
            // length, then by text.
            std::string_view ra = a.substr(i, ei - i), rb = b.substr(j, ej - j);
            while (ra.size() > 1 && ra.front() == '0') ra.remove_prefix(1);
            while (rb.size() > 1 && rb.front() == '0') rb.remove_prefix(1);
            if (ra.size() != rb.size()) return ra.size() < rb.size();
            if (ra != rb) return ra < rb;
            i = ei;
            j = ej;
            continue;
        }
        const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    return i == a.size() && j < b.size();
}

std::mutex hostsMutex;
std::optional<UpdateHosts> hostsOverride;

}  // namespace

std::optional<AppVersion> AppVersion::parse(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    AppVersion version;
    version.description = std::string(text);

    auto build = splitOnce(text, '+');
    const std::string_view kept = build.empty() ? text : build.front();
    auto pieces = splitOnce(kept, '-');
    if (pieces.empty()) return std::nullopt;
    if (pieces.size() == 2) version.preRelease = std::string(pieces[1]);

    std::string_view numbers = pieces[0];
    for (;;) {
        const auto dot = numbers.find('.');
        const std::string_view piece = numbers.substr(0, dot);
        if (piece.empty()) return std::nullopt;
        for (char c : piece)
            if (!isDigit(c)) return std::nullopt;
        int64_t value = 0;
        auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (error != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
        version.numbers.push_back(value);
        if (dot == std::string_view::npos) break;
        numbers.remove_prefix(dot + 1);
    }
    return version;
}

bool operator<(const AppVersion& a, const AppVersion& b) {
    const std::size_t count = std::max(a.numbers.size(), b.numbers.size());
    for (std::size_t i = 0; i < count; ++i) {
        const int64_t x = i < a.numbers.size() ? a.numbers[i] : 0;
        const int64_t y = i < b.numbers.size() ? b.numbers[i] : 0;
        if (x != y) return x < y;
    }
    if (!a.preRelease) return false;
    if (!b.preRelease) return true;
    return numericTextLess(*a.preRelease, *b.preRelease);
}

const UpdateHosts& updateHosts() {
    static const UpdateHosts builtIn{TAVREL_UPDATE_DOWNLOAD_HOST, TAVREL_UPDATE_WEB_DOMAIN};
    std::lock_guard lock(hostsMutex);
    return hostsOverride ? *hostsOverride : builtIn;
}

void setUpdateHostsForTests(std::optional<UpdateHosts> hosts) {
    std::lock_guard lock(hostsMutex);
    hostsOverride = std::move(hosts);
}

namespace UpdateOffer {

std::set<std::string> allowedHosts() {
    const auto& hosts = updateHosts();
    return {hosts.downloadHost, hosts.webDomain};
}

bool isTrusted(std::string_view url, const std::optional<std::string>& feedBase) {
    auto parts = parseURL(url);
    if (!parts || !parts->host || parts->host->empty()) return false;
    const std::string host = lowercasedASCII(*parts->host);
    if (feedBase) {
        auto feed = parseURL(*feedBase);
        if (feed && feed->scheme == parts->scheme && feed->host && lowercasedASCII(*feed->host) == host) return true;
    }
    if (parts->scheme != "https") return false;
    const auto allowed = allowedHosts();
    if (allowed.contains(host)) return true;
    const std::string suffix = "." + updateHosts().webDomain;
    return host.size() > suffix.size() && host.ends_with(suffix);
}

bool shouldOffer(const CatalogRelease& release, std::string_view runningVersion,
                 const std::optional<std::string>& feedBase) {
    auto offered = AppVersion::parse(release.version);
    if (!offered) return false;
    auto running = AppVersion::parse(runningVersion);
    if (!running) return false;
    if (!(*running < *offered)) return false;
    if (!release.mac) return false;
    const auto& mac = *release.mac;
    if (mac.size < 1) return false;
    if (mac.sha256.size() != 64) return false;
    if (!mac.safeFileName()) return false;
    if (!isTrusted(mac.url, feedBase)) return false;
    if (release.installerPage && !isTrusted(*release.installerPage, feedBase)) return false;
    return true;
}

}  // namespace UpdateOffer

}  // namespace tavrel::Update
