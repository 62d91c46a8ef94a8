#include "QVXCore/Songs/Datamuse.h"

#include "QVXCore/Naming/KestrixTransport.h"
#include "QVXCore/Support/Json.h"
#include "QVXCore/Support/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <future>
#include <set>

namespace tavrel::Datamuse {

namespace {

std::string percentEncoded(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool allowedReplyWord(std::string_view word) {
    if (word.empty() || Text::characterCount(word) > 40) return false;
    std::int32_t i = 0;
    const auto length = static_cast<std::int32_t>(word.size());
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(word.data()), i, length, c);
        if (c < 0) return false;
        if (!(u_isalpha(c) || c == ' ' || c == '\'' || c == '-')) return false;
    }
    return true;
}

}  // namespace

std::string_view rawValue(Kind kind) {
    switch (kind) {
        case Kind::rhymes: return "rel_rhy";
        case Kind::near: return "rel_nry";
        case Kind::related: return "ml";
    }
    return "";
}

std::optional<Kind> kindFromRawValue(std::string_view raw) {
    for (Kind k : {Kind::rhymes, Kind::near, Kind::related})
        if (rawValue(k) == raw) return k;
    return std::nullopt;
}

std::string host() { return "api.datamuse.com"; }
std::string defaultOrigin() { return "https://" + host(); }

std::optional<std::vector<std::pair<Kind, std::string>>> requests(std::string_view query, std::string_view origin) {
    const std::string word = Rhymes::normalised(Text::trimmed(query));
    const std::size_t count = Text::characterCount(word);
    if (count < 1 || count > 30) return std::nullopt;
    if (!(word[0] >= 'a' && word[0] <= 'z')) return std::nullopt;
    if (!std::all_of(word.begin(), word.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '\''; }))
        return std::nullopt;
    std::vector<std::pair<Kind, std::string>> out;
    for (Kind k : {Kind::rhymes, Kind::near, Kind::related})
        out.emplace_back(k, std::string(origin) + "/words?" + std::string(rawValue(k)) + "=" + percentEncoded(word) +
                                "&max=60");
    return out;
}

std::vector<std::string> words(std::string_view reply) {
    const auto json = Json::parse(reply);
    if (!json || !json->is_array()) return {};
    std::vector<std::string> out;
    for (const auto& item : *json) {
        if (!item.is_object()) return {};
        const auto it = item.find("word");
        if (it == item.end() || !it->is_string()) return {};
        out.push_back(Text::lowercased(it->get<std::string>()));
    }
    std::erase_if(out, [](const std::string& w) { return !allowedReplyWord(w); });
    return out;
}

Rhymes::Lookup merge(Rhymes::Lookup lookup, const std::vector<std::string>& rhymes,
                     const std::vector<std::string>& near, const std::vector<std::string>& related,
                     const std::function<int(std::string_view)>& syllables) {
    std::set<std::string> seen;
    for (const auto& g : lookup.rhymes) seen.insert(g.words.begin(), g.words.end());
    seen.insert(lookup.near.begin(), lookup.near.end());
    seen.insert(lookup.related.begin(), lookup.related.end());
    seen.insert(lookup.word);
    seen.insert(Text::lowercased(lookup.query));
    for (const auto& w : rhymes) {
        if (!seen.insert(w).second) continue;
        const int s = std::clamp(syllables(w), 1, 3);
        const auto it = std::find_if(lookup.rhymes.begin(), lookup.rhymes.end(),
                                     [s](const Rhymes::Lookup::Group& g) { return g.syllables == s; });
        if (it != lookup.rhymes.end()) {
            it->words.push_back(w);
        } else {
            lookup.rhymes.push_back({s, {w}, std::nullopt});
            std::stable_sort(lookup.rhymes.begin(), lookup.rhymes.end(),
                             [](const auto& x, const auto& y) { return x.syllables < y.syllables; });
        }
    }
    for (const auto& w : near)
        if (seen.insert(w).second) lookup.near.push_back(w);
    for (const auto& w : related)
        if (seen.insert(w).second) lookup.related.push_back(w);
    return lookup;
}

Fetch transportFetch(std::shared_ptr<Kestrix::Transport> transport) {
    return [transport](const std::string& url) -> std::expected<std::string, std::string> {
        Kestrix::Request request;
        request.url = url;
        request.method = "GET";
        request.timeout = platform::Seconds(15);
        request.headers.emplace_back("Accept", "application/json");
        auto response = transport->send(request);
        if (!response) return std::unexpected(response.error().description);
        return std::move(response->body);
    };
}

Rhymes::Lookup enrich(const Rhymes::Lookup& lookup, const Rhymes& index, const Fetch& fetch, std::string_view origin) {
    const auto asks = requests(lookup.query, origin);
    if (!asks) return lookup;
    std::vector<std::future<std::pair<Kind, std::vector<std::string>>>> children;
    for (const auto& [kind, url] : *asks)
        children.push_back(std::async(std::launch::async, [&fetch, kind, url] {
            const auto body = fetch(url);
            return std::pair{kind, body ? words(*body) : std::vector<std::string>{}};
        }));
    std::vector<std::string> byKind[3];
    for (auto& child : children) {
        auto [kind, found] = child.get();
        byKind[static_cast<int>(kind)] = std::move(found);
    }
    return merge(lookup, byKind[0], byKind[1], byKind[2], [&index](std::string_view w) { return index.syllables(w); });
}

}  // namespace tavrel::Datamuse
