#pragma once

#include "QVXCore/Master/MasterFile.h"
#include "QVXCore/Master/MasterSpec.h"
#include "QVXCore/StemExport/StemFile.h"

#include <optional>
#include <vector>

namespace tavrel::MasterVerifier {

// Holds the files one master bounce wrote against the spec that asked for
// them: formats, the PCM file's type, depth, rate, channels and clipping,
// the MP3 bit rate, silence and equal lengths. Touches no file; every
// check is a failure kind except "No clipping", a warning.
std::vector<StemCheck> check(const std::vector<MasterFile>& files, const MasterSpec& spec,
                             std::optional<double> projectSampleRate);

}  // namespace tavrel::MasterVerifier
