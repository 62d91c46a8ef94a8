#pragma once

#include "QVXCore/Accessibility/ProbeRecords.h"

#include <cstdint>
#include <optional>

namespace tavrel {

class Redactor;

// The read-only probes a diagnostic run makes of Logic's window, and the one
// that scrolls the track list and puts it back. Each makes its own
// application element (2-second messaging time-out) and never fails: what
// went wrong is in its record.

namespace ApplicationProbe {
AXApplicationProbe probe(int32_t pid);
}

namespace TrackAnchorProbe {
// The six ways of finding the element that holds the track rows, tried in
// this order; the first whose rows pass the fingerprint is accepted.
inline constexpr const char* strategies[] = {"tracksHeaderDescription", "trackHeadersDescription",
                                             "tracksScrollArea",        "trackIdentifier",
                                             "outlineRows",             "largestRowGroup"};
TrackAnchorProbeResult probe(int32_t pid, std::optional<int> expectedTrackCount, bool countConfirmed,
                             const Redactor& redactor);
}  // namespace TrackAnchorProbe

namespace ScrollProbe {
ScrollProbeResult probe(int32_t pid);
}

namespace ScrollTraversal {
struct Options {
    int maxSteps = 40;
    double budgetSeconds = 25.0;
    double settleSeconds = 0.12;
    double minimumStep = 0.04;
    bool expandFolders = false;
    int maxFolderPresses = 24;
    int maxFolderPasses = 4;
    bool activateLogic = true;
};
// Moves the track list's vertical scroll bar from top to bottom reading
// every row (opening closed folders when asked), then writes the first value
// back and closes every folder it opened. Refuses to scroll unless the
// container was positively identified.
ScrollTraversalResult traverse(int32_t pid, std::optional<int> expectedTrackCount, bool containerAccepted,
                               const Redactor& redactor, const Options& options);
}  // namespace ScrollTraversal

}  // namespace tavrel
