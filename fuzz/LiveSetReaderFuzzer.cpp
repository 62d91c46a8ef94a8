// Feeds arbitrary bytes to the Live set reader and the quick scan: compressed
// or plain, whole or cut, they must give a set or a failure, never a crash,
// and a set that is given must keep the model's invariants.

#include "QVXCore/Cloud/ArrangementPictureCache.h"
#include "QVXCore/Live/AbletonSetReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_set>

namespace {

// Small enough that a compression bomb costs milliseconds, not seconds.
constexpr std::size_t fuzzLimit = 8u << 20;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

void checkInvariants(const tavrel::AbletonSet& set) {
    const std::unordered_set<tavrel::AbletonSample> samples(set.samples.begin(), set.samples.end());
    check(samples.size() == set.samples.size());
    std::unordered_set<std::string> plugins;
    for (const auto& plugin : set.plugins) check(!plugin.name.empty() && plugins.insert(plugin.name).second);
    for (const auto& track : set.tracks) {
        for (const auto& sample : track.samples) check(samples.contains(sample));
        for (const auto& plugin : track.plugins) check(plugins.contains(plugin.name));
        check(!track.groupId || *track.groupId >= 0);
    }
    for (const auto& sample : set.samples) check(!sample.packName || !sample.packName->empty());
    check(set.tracksWithoutReturns().size() <= set.tracks.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace Reader = tavrel::AbletonSetReader;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (const auto set = Reader::readData(bytes, fuzzLimit)) {
        checkInvariants(*set);
        // Inflating is the only difference between the two roads.
        if (!tavrel::Gzip::hasMagic(bytes)) check(Reader::parse(bytes) == set);
    }
    if (const auto quick = Reader::quick(bytes, fuzzLimit)) check(quick->arrangementTracks <= quick->tracks);
    // The picture cache's reading of the arrangement's clips.
    if (const auto arrangement = tavrel::ArrangementPicture::readLiveSet(bytes, fuzzLimit))
        for (const auto& lane : arrangement->lanes)
            for (const auto& clip : lane.clips) check(!(clip.length < 0));
    return 0;
}
