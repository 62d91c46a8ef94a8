#pragma once

#include "QVXCore/Live/AbletonPlugin.h"
#include "QVXCore/Live/AbletonSample.h"
#include "QVXCore/Live/AbletonTrack.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {

// A saved Live set as read from its file: a plain value, never changed after
// the read and never written back. Either the reader gives a whole set or it
// fails; a set is never partly valid.
struct AbletonSet {
    std::string creator;       // the application that last saved it
    std::string minorVersion;
    std::vector<AbletonTrack> tracks;  // MIDI, audio, group and return tracks, document order
    std::optional<double> tempo;       // beats per minute, from the main (or master) track
    std::optional<std::int64_t> scaleRoot;
    std::optional<std::int64_t> scaleIndex;  // the scale's name when saved as a number...
    std::optional<std::string> scaleName;    // ...or when saved as text
    // Set-wide lists: each distinct sample once, each plug-in name once (the
    // first met), in order of first appearance. Samples and plug-ins outside
    // every track (on the main track, say) appear only here.
    std::vector<AbletonSample> samples;
    std::vector<AbletonPlugin> plugins;

    AbletonSet(std::string creator = {}, std::string minorVersion = {}, std::vector<AbletonTrack> tracks = {},
               std::optional<double> tempo = std::nullopt, std::optional<std::int64_t> scaleRoot = std::nullopt,
               std::optional<std::int64_t> scaleIndex = std::nullopt,
               std::optional<std::string> scaleName = std::nullopt, std::vector<AbletonSample> samples = {},
               std::vector<AbletonPlugin> plugins = {})
        : creator(std::move(creator)),
          minorVersion(std::move(minorVersion)),
          tracks(std::move(tracks)),
          tempo(tempo),
          scaleRoot(scaleRoot),
          scaleIndex(scaleIndex),
          scaleName(std::move(scaleName)),
          samples(std::move(samples)),
          plugins(std::move(plugins)) {}

    // MIDI, audio and group tracks in their order: what Live's arrangement
    // shows and what the library counts.
    std::vector<AbletonTrack> tracksWithoutReturns() const;

    bool operator==(const AbletonSet&) const = default;
};

}  // namespace tavrel
