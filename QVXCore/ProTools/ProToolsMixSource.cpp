#include "QVXCore/ProTools/ProToolsMixSource.h"

#include "QVXCore/Support/Text.h"

#include <algorithm>

namespace tavrel {

const std::vector<ProToolsMixSource>& ProToolsMixSource::knownMainOutputs()
{
    static const std::vector<ProToolsMixSource> outputs{
        {"PhysicalOut", "Out 1-2"}, {"Bus", "Out 1-2"},
        {"PhysicalOut", "Main Out"}, {"Bus", "Main Out"},
        {"PhysicalOut", "Main"},     {"Bus", "Main"},
        {"PhysicalOut", "Analog 1-2"},
    };
    return outputs;
}

bool ProToolsMixSource::isListed(std::string_view type, std::string_view name,
                                 const std::vector<ProToolsMixSource>& sources,
                                 const std::optional<ProToolsMixSource>& preferred)
{
    auto same = [&](const ProToolsMixSource& s) { return s.type == type && s.name == name; };
    if (preferred && same(*preferred)) return true;
    if (std::ranges::any_of(sources, same)) return true;
    return std::ranges::any_of(knownMainOutputs(), same);
}

bool isProToolsMixSourceFailure(std::string_view failureText)
{
    const std::string lower = Text::lowercased(failureText);
    return lower.find("mix source was not found") != std::string::npos
        || lower.find("mix sources are present") != std::string::npos;
}

}  // namespace tavrel
