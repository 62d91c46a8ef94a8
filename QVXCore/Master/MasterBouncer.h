#pragma once

#include "QVXCore/Master/MasterSpec.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrel {

// The record of one master bounce through Logic's Bounce window, shared by
// the driver and its wait.
class MasterBouncer {
public:
    MasterBouncer(MasterSpec spec, double timeout) : spec(std::move(spec)), timeout(timeout) {}

    MasterSpec spec;
    double timeout;  // seconds the wait for the written master may last
    std::vector<std::string> answered;  // dialogs answered and the wait's closing note
    std::optional<std::string> stoppedBy;  // why the wait stopped early

    // wav, aif, aiff, caf, mp3, m4a.
    static const std::set<std::string>& audioExtensions();
};

}  // namespace tavrel
