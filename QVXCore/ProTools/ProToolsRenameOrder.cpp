#include "QVXCore/ProTools/ProToolsRenameOrder.h"

#include <fmt/format.h>

#include <algorithm>
#include <list>

#include "QVXCore/Support/Text.h"

namespace tavrel::ProToolsRenameOrder {
namespace {

struct Candidate {
    int position = 0;
    std::string from;    // as the track is called now
    std::string wanted;  // as requested
};

// Names held in the session at one point of the sequence, keyed by their
// canonical form, each with the spelling Pro Tools knows it by.
class Names {
public:
    explicit Names(const std::set<std::string>& names) {
        for (const auto& name : names) held_.emplace(Text::nfc(name), name);
    }
    bool contains(std::string_view name) const { return held_.contains(Text::nfc(name)); }
    // The session's own spelling of `name`; `name` itself when not held.
    std::string spelling(std::string_view name) const {
        const auto it = held_.find(Text::nfc(name));
        return it == held_.end() ? std::string(name) : it->second;
    }
    void remove(std::string_view name) { held_.erase(Text::nfc(name)); }
    void add(const std::string& name) { held_.insert_or_assign(Text::nfc(name), name); }

private:
    std::map<std::string, std::string> held_;
};

std::string temporaryName(const std::string& from, const Names& current, const std::set<std::string>& claimed) {
    const auto free = [&](const std::string& name) {
        return !current.contains(name) && !claimed.contains(Text::nfc(name));
    };
    std::string name = from + std::string(movingSuffix);
    for (int n = 2; !free(name); ++n) name = fmt::format("{} (moving {})", from, n);
    return name;
}

}  // namespace

std::string missingTrackSentence(std::string_view current) {
    return fmt::format("No track is called \"{}\" in Pro Tools any more.", current);
}

std::string nameHeldSentence(std::string_view wanted) {
    return fmt::format("Another track in Pro Tools is already called \"{}\", and Pro Tools keeps each name once.",
                       wanted);
}

std::string wantedTwiceSentence(std::string_view wanted) {
    return fmt::format("Two tracks were to be called \"{}\", and Pro Tools keeps each name once.", wanted);
}

std::string nameStaysSentence(std::string_view wanted) {
    return fmt::format("\"{}\" stays another track's name (that track's own rename could not be made).", wanted);
}

Plan plan(const std::vector<Request>& requests, const std::set<std::string>& sessionNames) {
    Plan out;
    Names current(sessionNames);
    std::set<std::string> moving;   // canonical forms
    std::set<std::string> claimed;  // canonical forms
    for (const auto& [from, wanted] : requests)
        if (!Text::canonicallyEqual(from, wanted)) moving.insert(Text::nfc(from));

    std::list<Candidate> candidates;
    for (int position = 0; position < static_cast<int>(requests.size()); ++position) {
        const auto& [from, wanted] = requests[static_cast<std::size_t>(position)];
        const std::string wantedKey = Text::nfc(wanted);
        if (Text::nfc(from) == wantedKey) continue;
        if (!current.contains(from)) {
            out.refused.emplace(position, missingTrackSentence(from));
        } else if (current.contains(wanted) && !moving.contains(wantedKey)) {
            out.refused.emplace(position, nameHeldSentence(wanted));
        } else if (claimed.contains(wantedKey)) {
            out.refused.emplace(position, wantedTwiceSentence(wanted));
        } else {
            claimed.insert(wantedKey);
            candidates.push_back({position, current.spelling(from), wanted});
        }
    }

    // A refused request keeps its track's name, so nobody else can have it;
    // that refusal may in turn keep another name in place.
    for (bool refusedMore = true; refusedMore;) {
        refusedMore = false;
        std::set<std::string> stuck;
        for (const auto& [position, sentence] : out.refused)
            stuck.insert(Text::nfc(requests[static_cast<std::size_t>(position)].first));
        for (auto it = candidates.begin(); it != candidates.end();) {
            if (stuck.contains(Text::nfc(it->wanted))) {
                out.refused.emplace(it->position, nameStaysSentence(it->wanted));
                it = candidates.erase(it);
                refusedMore = true;
            } else {
                ++it;
            }
        }
    }

    // Every candidate moves at most once out of the way, and each move frees
    // a name some pending candidate waits for; the bound only guards against
    // callers that pass one current name twice.
    std::size_t movesLeft = candidates.size();
    while (!candidates.empty()) {
        auto ready = std::ranges::find_if(candidates, [&](const Candidate& c) { return !current.contains(c.wanted); });
        if (ready != candidates.end()) {
            out.steps.push_back({ready->from, ready->wanted, ready->position});
            current.remove(ready->from);
            current.add(ready->wanted);
            candidates.erase(ready);
            continue;
        }
        if (movesLeft == 0) {
            for (const auto& c : candidates) out.refused.emplace(c.position, nameHeldSentence(c.wanted));
            break;
        }
        --movesLeft;
        Candidate& first = candidates.front();
        std::string temporary = temporaryName(first.from, current, claimed);
        out.steps.push_back({first.from, temporary, std::nullopt});
        current.remove(first.from);
        current.add(temporary);
        first.from = std::move(temporary);
    }
    return out;
}

}  // namespace tavrel::ProToolsRenameOrder
