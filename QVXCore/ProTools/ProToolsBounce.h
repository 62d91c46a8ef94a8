#pragma once

#include "QVXCore/ProTools/ProToolsMixSource.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tavrel {

// What one Pro Tools export wrote.
struct ProToolsBounce {
    std::vector<std::filesystem::path> files;  // sorted by file name
    std::string name;                          // base file name, no extension
    ProToolsMixSource source;
    bool spanned = false;  // covers only a stretch of the timeline (track bounces)

    bool operator==(const ProToolsBounce&) const = default;
};

}  // namespace tavrel
