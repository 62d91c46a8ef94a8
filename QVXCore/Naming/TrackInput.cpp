#include "QVXCore/Naming/TrackInput.h"

#include "QVXCore/Support/Text.h"

#include <algorithm>

namespace tavrel {

bool operator==(const TrackInput& a, const TrackInput& b) {
    return a.trackNumber == b.trackNumber && Text::canonicallyEqual(a.currentName, b.currentName) &&
           a.isFolder == b.isFolder && a.writtenByApp == b.writtenByApp &&
           std::ranges::equal(a.regionNames, b.regionNames,
                              [](const std::string& x, const std::string& y) { return Text::canonicallyEqual(x, y); });
}

}  // namespace tavrel
