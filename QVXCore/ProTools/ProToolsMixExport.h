#pragma once

#include "QVXCore/ProTools/ProToolsMixSource.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The fixed lists and small rules of the mix export (ProTools::exportMix).
// None sends a command.
namespace ProToolsMixExport {

// The source types asked of Pro Tools, in the order asked.
const std::vector<std::string>& sourceTypes();
// Output names that sessions often give their main output, most likely first.
const std::vector<std::string>& commonOutputNames();
// Every common name with every source type, less the known main outputs.
const std::vector<ProToolsMixSource>& commonOutputs();

// How likely an output name from the session file is the main output: 0
// for a main-output word, 3 for a side output (cue, phones, sends...), 2 for
// a bus, 1 otherwise.
int sessionNameRank(std::string_view name);

// The failure sentence when no candidate gave a usable bounce: what to
// rename and what was tried.
std::string noSourceMessage(const std::vector<ProToolsMixSource>& tried);

enum class RateFix { trim, keep, unknown };

// Whether a bounce asked at `requestedRate` in a session at `sessionRate`
// still holds the session's frame count and must be cut to the asked rate's
// share. A file that is not at the asked rate keeps its length; so does one
// whose length is nearer the converted length of `expectedSessionFrames`
// (the bounced stretch, in session frames). Unknown without that length.
RateFix rateFix(double fileRate, std::int64_t fileFrames, double requestedRate, double sessionRate,
                std::optional<std::int64_t> expectedSessionFrames);

}  // namespace ProToolsMixExport
}  // namespace tavrel
