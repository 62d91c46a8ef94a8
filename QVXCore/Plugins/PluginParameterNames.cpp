#include "QVXCore/Plugins/PluginParameterNames.h"

#include "QVXCore/Support/Text.h"

namespace tavrel::PluginParameterNames {

std::string normalised(std::string_view text) { return Text::alphanumericsOnly(Text::lowercased(text)); }

std::optional<std::size_t> uniqueIndex(const std::vector<std::string>& candidates,
                                       const std::vector<std::string>& names) {
    std::vector<std::string> plain;
    plain.reserve(names.size());
    for (const auto& name : names) plain.push_back(normalised(name));
    for (const auto& candidate : candidates) {
        const std::string wanted = normalised(candidate);
        std::optional<std::size_t> found;
        int matches = 0;
        for (std::size_t i = 0; i < plain.size(); ++i)
            if (plain[i] == wanted && ++matches == 1) found = i;
        if (matches == 1) return found;
        if (matches > 1) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace tavrel::PluginParameterNames
