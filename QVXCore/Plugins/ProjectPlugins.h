#pragma once

#include "QVXCore/Plugins/InstalledAudioUnits.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The Audio Units a Logic project uses, found in its saved data by the
// byte pattern around each reference; Logic need not run.
namespace ProjectPlugins {

// One reference in the data.
struct Use {
    std::string name;  // the short name stored beside it
    std::string type;
    std::string subtype;
    std::string manufacturer;
    bool markedMissing = false;  // Logic's own mark of a plug-in it could not load
    bool operator==(const Use&) const = default;
};

// One plug-in of the project, its uses folded.
struct Plugin {
    std::string name;  // of its first use
    InstalledAudioUnits::Component component;
    int64_t uses = 0;
    bool missing = false;
    std::optional<std::string> installedName;
    bool operator==(const Plugin&) const = default;
};

struct TypeCode {
    std::string_view type;      // as recorded
    std::string_view searched;  // as the data holds it, reversed
};
inline constexpr std::array<TypeCode, 5> typeCodes{{
    {"aufx", "xfua"}, {"aumf", "fmua"}, {"aumu", "umua"}, {"aumi", "imua"}, {"augn", "ngua"}}};

// The references in the bytes of a project-data or channel-strip file, in
// the order of their place in the bytes.
std::vector<Use> usesInData(std::string_view bytes);

// The references in the project's first alternative (by plain name order,
// hidden entries passed over); empty when it cannot be read.
std::vector<Use> usesInProject(const std::filesystem::path& bundle);

// One plug-in per component, the missing ones first. Apple's own are never
// missing; against a table that holds anything, one is missing when the
// table lacks it; without a table, or with an empty one (the folders could
// not be read, so nothing is known), when Logic marked a use missing.
std::vector<Plugin> summarize(const std::vector<Use>& uses, const InstalledAudioUnits* installed);

}  // namespace ProjectPlugins
}  // namespace tavrel
