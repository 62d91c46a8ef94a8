#pragma once

#include "QVXCore/Songs/Rhymes.h"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel::Kestrix {
class Transport;
}

// The Datamuse word service: rhymes, near rhymes and words of like meaning
// from the web, added to a finished lookup. Every failure of the web side
// leaves the lookup as it was.
namespace tavrel::Datamuse {

enum class Kind { rhymes, near, related };
std::string_view rawValue(Kind kind);
std::optional<Kind> kindFromRawValue(std::string_view raw);

// The service's public API host.
std::string host();
// "https://" and the host; tests pass a loopback origin instead.
std::string defaultOrigin();

// One request per kind (rhymes, near, related), none for a query that is not
// one short word of a-z and "'".
std::optional<std::vector<std::pair<Kind, std::string>>> requests(std::string_view query,
                                                                  std::string_view origin = defaultOrigin());
// The words of a reply, lower-cased; empty for anything but the expected array.
std::vector<std::string> words(std::string_view reply);
Rhymes::Lookup merge(Rhymes::Lookup lookup, const std::vector<std::string>& rhymes,
                     const std::vector<std::string>& near, const std::vector<std::string>& related,
                     const std::function<int(std::string_view)>& syllables);

// URL in, body out; an error for any failure. Called on several threads at once.
using Fetch = std::function<std::expected<std::string, std::string>(const std::string& url)>;
// A fetch through the shared HTTP transport (GET, 15 s on the injected clock).
Fetch transportFetch(std::shared_ptr<Kestrix::Transport> transport);

// Asks the three questions at once and merges the answers.
Rhymes::Lookup enrich(const Rhymes::Lookup& lookup, const Rhymes& index, const Fetch& fetch,
                      std::string_view origin = defaultOrigin());

}  // namespace tavrel::Datamuse
