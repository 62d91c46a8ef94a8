#include "QVXCore/Audio/DrumKit.h"

#include "QVXCore/Audio/OneShotSwap.h"
#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tavrel::DrumReplace {

std::string_view rawValue(Flaw flaw) {
    switch (flaw) {
    case Flaw::reversed: return "reversed";
    case Flaw::empty: return "empty";
    }
    return "empty";
}

std::optional<Flaw> flawFromRawValue(std::string_view raw) {
    if (raw == "reversed") return Flaw::reversed;
    if (raw == "empty") return Flaw::empty;
    return std::nullopt;
}

double ringFactor(Lane lane) {
    switch (lane) {
    case Lane::kick: return 1.5;
    case Lane::snare:
    case Lane::clap:
    case Lane::tom: return 2.0;
    case Lane::hat:
    case Lane::openHat:
    case Lane::cymbal: return 1.0;
    }
    return 1.0;
}

double laneWeight(Lane lane) {
    switch (lane) {
    case Lane::kick:
    case Lane::snare:
    case Lane::clap: return 1.0;
    case Lane::hat:
    case Lane::openHat: return 0.6;
    case Lane::tom:
    case Lane::cymbal: return 0.5;
    }
    return 1.0;
}

std::set<Flaw> flaws(std::span<const float> oneShot, [[maybe_unused]] double sampleRate) {
    float peak = 0;
    for (float x : oneShot) peak = std::max(peak, std::abs(x));
    if (!(peak > 0)) return {Flaw::empty};
    const auto count = static_cast<int64_t>(oneShot.size());
    if (count >= 130) {
        const int64_t half = count / 2;
        if (OneShotSwap::level(oneShot, half, count - half) > 1.2f * OneShotSwap::level(oneShot, 0, half))
            return {Flaw::reversed};
    }
    return {};
}

std::optional<double> candidateCost(const KitCandidate& candidate, const KitRow& row,
                                    const std::set<std::string>& favourites, const KitTaste& taste) {
    if (!candidate.flaws.empty()) return std::nullopt;
    double cost = row.character.distance(candidate.character);
    if (row.gap > 0) {
        double smear = candidate.ring / (row.gap * ringFactor(row.lane)) - 1;
        smear = std::min(std::max(smear, 0.0), 2.0);
        cost += smear * taste.smear;
    }
    const bool roomyLane = row.lane == Lane::snare || row.lane == Lane::clap || row.lane == Lane::hat;
    if (roomyLane && candidate.tail > taste.roomySeconds) cost += taste.roomy;
    if (favourites.contains(candidate.item.path)) cost -= taste.favourite;
    return cost;
}

std::vector<SoundItem> rankCandidates(const KitRow& row, const std::set<std::string>& kitPacks,
                                      const std::set<std::string>& favourites, const KitTaste& taste) {
    std::vector<std::pair<const SoundItem*, double>> rated;
    for (const auto& candidate : row.candidates) {
        auto cost = candidateCost(candidate, row, favourites, taste);
        if (!cost) continue;
        if (!kitPacks.empty() && !kitPacks.contains(candidate.item.pack)) *cost += taste.otherPack;
        rated.emplace_back(&candidate.item, *cost);
    }
    std::stable_sort(rated.begin(), rated.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<SoundItem> ranked;
    for (const auto& [item, cost] : rated) ranked.push_back(*item);
    return ranked;
}

double kitCost(const std::map<Lane, KitPick>& kit, double otherPack) {
    std::set<std::string> packs;
    double sum = 0;
    for (const auto& [lane, pick] : kit) {
        packs.insert(pick.candidate.item.pack);
        sum += pick.cost;
    }
    return static_cast<double>(std::max<std::ptrdiff_t>(0, static_cast<std::ptrdiff_t>(packs.size()) - 1)) * otherPack +
           sum;
}

Kit buildKit(std::span<const KitRow> rows, const std::set<std::string>& favourites, const KitTaste& taste) {
    struct Rated {
        Lane lane;
        std::vector<KitPick> picks;  // cheapest first
    };
    std::vector<Rated> rated;
    std::set<std::string> packs;
    for (const auto& row : rows) {
        Rated entry{row.lane, {}};
        for (const auto& candidate : row.candidates)
            if (auto cost = candidateCost(candidate, row, favourites, taste))
                entry.picks.push_back({candidate, *cost * laneWeight(row.lane)});
        std::stable_sort(entry.picks.begin(), entry.picks.end(),
                         [](const KitPick& a, const KitPick& b) { return a.cost < b.cost; });
        for (const auto& pick : entry.picks) packs.insert(pick.candidate.item.pack);
        if (!entry.picks.empty()) rated.push_back(std::move(entry));
    }
    if (rated.empty()) return {};

    std::map<Lane, KitPick> best;
    for (const auto& entry : rated) best.insert_or_assign(entry.lane, entry.picks.front());
    double bestCost = kitCost(best, taste.otherPack);
    // Packs in name order: between kits of exactly equal cost the first name stays.
    for (const auto& pack : packs) {
        std::map<Lane, KitPick> kit;
        for (const auto& entry : rated) {
            auto inPack = std::find_if(entry.picks.begin(), entry.picks.end(),
                                       [&](const KitPick& pick) { return pick.candidate.item.pack == pack; });
            kit.insert_or_assign(entry.lane, inPack != entry.picks.end() ? *inPack : entry.picks.front());
        }
        const double cost = kitCost(kit, taste.otherPack);
        if (cost < bestCost) {
            bestCost = cost;
            best = std::move(kit);
        }
    }
    Kit chosen;
    for (const auto& [lane, pick] : best) chosen.insert_or_assign(lane, pick.candidate.item);
    return chosen;
}

namespace {

bool fits(Lane lane, const SoundItem& item) {
    const auto& roles = lane.roles();
    return item.kind == SoundKind::oneShot && std::find(roles.begin(), roles.end(), item.role) != roles.end();
}

}  // namespace

std::vector<SoundItem> candidatePool(Lane lane, std::span<const SoundItem> items,
                                     std::span<const std::string> preferredPacks,
                                     const std::set<std::string>& favourites) {
    using Key = std::tuple<std::size_t, int, std::size_t, std::string>;
    std::vector<std::pair<Key, const SoundItem*>> keyed;
    const auto& roles = lane.roles();
    for (const auto& item : items) {
        if (!fits(lane, item)) continue;
        const auto pack = static_cast<std::size_t>(
            std::find(preferredPacks.begin(), preferredPacks.end(), item.pack) - preferredPacks.begin());
        const auto role = static_cast<std::size_t>(std::find(roles.begin(), roles.end(), item.role) - roles.begin());
        keyed.push_back({Key{pack, favourites.contains(item.path) ? 0 : 1, role, Text::lowercased(item.name)}, &item});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SoundItem> pool;
    for (const auto& [key, item] : keyed) pool.push_back(*item);
    return pool;
}

bool packCovers(Lane lane, std::span<const SoundItem> items, std::string_view pack) {
    return std::any_of(items.begin(), items.end(),
                       [&](const SoundItem& item) { return item.pack == pack && fits(lane, item); });
}

std::vector<Lane> coveredLanes(std::span<const Lane> lanes, std::span<const SoundItem> items, std::string_view pack) {
    std::vector<Lane> covered;
    for (Lane lane : lanes)
        if (packCovers(lane, items, pack)) covered.push_back(lane);
    return covered;
}

std::optional<std::string> commonestPack(const std::map<std::string, int>& counts) {
    std::optional<std::string> best;
    int most = 0;
    // std::string compares UTF-8 bytes, which orders as the scalar values do.
    for (const auto& [pack, count] : counts)
        if (!best || count > most) {
            best = pack;
            most = count;
        }
    return best;
}

Kit defaultKit(std::span<const Lane> lanes, std::span<const SoundItem> items, const std::set<std::string>& favourites) {
    std::map<std::string, int> counts;
    for (const auto& item : items) counts.try_emplace(item.pack, 0);
    for (auto& [pack, count] : counts) count = static_cast<int>(coveredLanes(lanes, items, pack).size());
    const auto main = commonestPack(counts);
    std::vector<std::string> preferred;
    if (main) preferred.push_back(*main);
    Kit kit;
    for (Lane lane : lanes) {
        auto pool = candidatePool(lane, items, preferred, favourites);
        if (!pool.empty()) kit.insert_or_assign(lane, std::move(pool.front()));
    }
    return kit;
}

double tuneShift(const DrumCharacter& a, const DrumCharacter& b) {
    if (!a.pitch || !b.pitch) return 0;
    double d = *b.pitch - *a.pitch;
    d -= 12 * std::round(d / 12);
    return std::abs(d) <= 3 ? d : 0;
}

}  // namespace tavrel::DrumReplace
