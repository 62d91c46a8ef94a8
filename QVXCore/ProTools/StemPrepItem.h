#pragma once

#include "QVXCore/Naming/TrackRole.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tavrel::StemPrep {

// One stem of a session plan.
struct Item {
    std::filesystem::path file;  // a joined pair is its joined file
    std::string name;            // the track name the stem will get
    TrackRole role = TrackRole::unknown;
    std::optional<std::string> folder;  // one of the session's folders; none for no folder
    bool unsure = false;                // the role is doubtful and nothing the user did confirmed it

    bool operator==(const Item&) const = default;
};

}  // namespace tavrel::StemPrep
