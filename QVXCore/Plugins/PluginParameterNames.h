#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How plug-in parameter names are compared: caseless, by their letters and
// digits only.
namespace tavrel::PluginParameterNames {

// Lower-cased with everything but letters, marks and digits (any script)
// removed: "Scale/Chord Type" becomes "scalechordtype".
std::string normalised(std::string_view text);

// The position of the parameter that the first candidate (in order) names
// exactly once, compared normalised; a candidate naming two or more
// parameters ends the search with none.
std::optional<std::size_t> uniqueIndex(const std::vector<std::string>& candidates,
                                       const std::vector<std::string>& names);

}  // namespace tavrel::PluginParameterNames
