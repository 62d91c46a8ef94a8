#pragma once

// Choosing a library one-shot for every drum lane of a beat.

#include "QVXCore/Audio/DrumReplace.h"
#include "QVXCore/Audio/SoundItem.h"

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::DrumReplace {

// Why a one-shot is never offered. Stored as its raw value.
enum class Flaw { reversed, empty };
std::string_view rawValue(Flaw flaw);
std::optional<Flaw> flawFromRawValue(std::string_view raw);

// One library one-shot rated for one lane.
struct KitCandidate {
    SoundItem item;
    DrumCharacter character;  // as a hit of the lane, over the lane's window
    double ring = 0;          // seconds to fall 30 dB
    double tail = 0;          // seconds between the 20 dB and 40 dB falls
    std::set<Flaw> flaws;
};

// One lane of a beat.
struct KitRow {
    Lane lane;
    DrumCharacter character;
    double gap = 0;  // median seconds between hits; 0 or less: no smear cost
    std::vector<KitCandidate> candidates;
};

struct KitTaste {
    double otherPack = 0.8;
    double favourite = 0.3;
    double smear = 0.5;
    double roomySeconds = 0.5;
    double roomy = 0.3;
};

using Kit = std::map<Lane, SoundItem>;

// A chosen candidate and its weighted cost.
struct KitPick {
    KitCandidate candidate;
    double cost = 0;
};

double ringFactor(Lane lane);
double laneWeight(Lane lane);

// {empty} for a silent sound; {reversed} for one louder in its second half.
std::set<Flaw> flaws(std::span<const float> oneShot, double sampleRate);
// Lower is better; none for a candidate with flaws.
std::optional<double> candidateCost(const KitCandidate& candidate, const KitRow& row,
                                    const std::set<std::string>& favourites, const KitTaste& taste = {});
// The row's flawless sounds, best first; a pack outside `kitPacks` (when
// given) costs otherPack.
std::vector<SoundItem> rankCandidates(const KitRow& row, const std::set<std::string>& kitPacks,
                                      const std::set<std::string>& favourites, const KitTaste& taste = {});
Kit buildKit(std::span<const KitRow> rows, const std::set<std::string>& favourites, const KitTaste& taste = {});
// otherPack for each pack past the first, plus the weighted costs.
double kitCost(const std::map<Lane, KitPick>& kit, double otherPack);

// The library's one-shots that fit the lane: preferred packs first, then
// favourites, then by the lane's roles, then by name.
std::vector<SoundItem> candidatePool(Lane lane, std::span<const SoundItem> items,
                                     std::span<const std::string> preferredPacks,
                                     const std::set<std::string>& favourites);
bool packCovers(Lane lane, std::span<const SoundItem> items, std::string_view pack);
std::vector<Lane> coveredLanes(std::span<const Lane> lanes, std::span<const SoundItem> items, std::string_view pack);
// The largest count, the smaller name on a tie.
std::optional<std::string> commonestPack(const std::map<std::string, int>& counts);
// A kit from the pack that covers most lanes, without listening.
Kit defaultKit(std::span<const Lane> lanes, std::span<const SoundItem> items, const std::set<std::string>& favourites);
// Semitones from a's pitch to b's, folded to the nearest octave; 0 beyond 3
// or without both pitches.
double tuneShift(const DrumCharacter& a, const DrumCharacter& b);

}  // namespace tavrel::DrumReplace
