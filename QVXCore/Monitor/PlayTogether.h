#pragma once

#include "Platform/Audio/AudioNode.h"
#include "Platform/Audio/AudioPlayerNode.h"

#include <cstdint>
#include <optional>
#include <span>

// Starts several players of one running graph on one shared sample.
namespace tavrel::PlayTogether {

// Waits up to 0.3 s (on the injected clock) for the node to render a block
// and gives that block's time; none when it did not.
std::optional<platform::AudioTime> waitForRenderTime(const platform::AudioNode& node);

// Starts every player `delay` seconds after the first one's next rendered
// block, each at its own sample time for that instant, and gives the start
// on the first player's timeline. When the graph does not render, starts
// them all at host time now + delay and gives none; an empty list starts
// nothing.
std::optional<int64_t> startPlayers(std::span<platform::AudioPlayerNode* const> players, double delay);

}  // namespace tavrel::PlayTogether
