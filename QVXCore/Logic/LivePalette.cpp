#include "QVXCore/Logic/LivePalette.h"

#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/Naming/TrackColors.h"

namespace tavrel::AbletonPalette {

// Live's slots are its colour indices, so the colouring table serves as is.
const std::vector<int>& table() { return TrackColors::table(DAWKind::ableton); }

std::optional<int> colour(std::optional<int> index) {
    const auto& colours = table();
    if (!index || *index < 0 || *index >= static_cast<int>(colours.size())) return std::nullopt;
    return colours[static_cast<std::size_t>(*index)];
}

}  // namespace tavrel::AbletonPalette
