#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Logic/TrackListSurface.h"
#include "QVXCore/Master/MasterSpec.h"
#include "QVXCore/StemExport/StemFile.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel {

// Stems through Logic's master: each named track soloed in the track list,
// the whole mix bounced, the solo taken off again. Blank stems are set
// aside, shorter ones padded to the longest. Blocks for the bounces; never
// throws.
namespace SoloBouncer {

struct Result {
    std::vector<std::filesystem::path> files;  // of the delivered stems, in bounce order
    std::vector<StemCheck> checks;
    std::optional<std::string> failure;
    std::vector<std::string> bounced;
    std::vector<std::string> blank;
    std::vector<std::string> details;

    bool succeeded() const;
};

inline constexpr double bounceTimeoutSeconds = 3600;
inline constexpr std::size_t keptReadBackLines = 16;

Result bounce(const std::vector<std::string>& names, const MasterSpec& spec, int32_t pid,
              const std::filesystem::path& folder, std::optional<int> projectSampleRate);

// Sets the track's solo and reads it back; stacks opened to reach the row
// are reported to `opened`.
bool setSolo(const std::string& name, bool on, int32_t pid, TrackListSurface* surface, std::optional<int> number,
             const std::function<void(int)>& opened);
// The Solo button of the only row on screen with that name.
std::optional<platform::AXElement> soloButton(const std::string& name, int32_t pid);
bool waitForSolo(bool on, const std::string& name, int32_t pid, double seconds);
// Why a solo could not be set, as a short phrase.
std::string whyNot(const std::string& name, int32_t pid);
// The header rows whose quoted title is the name.
std::vector<std::pair<int, platform::AXElement>> rowsNamed(
    const std::vector<std::pair<int, platform::AXElement>>& rows, const std::string& name);
std::vector<std::string> buttonLabels(const platform::AXElement& row);

}  // namespace SoloBouncer
}  // namespace tavrel
