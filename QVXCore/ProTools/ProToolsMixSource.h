#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Where a Pro Tools mix export takes its sound from.
struct ProToolsMixSource {
    std::string type;  // "Output", "PhysicalOut" or "Bus"
    std::string name;  // as Pro Tools shows it, e.g. "Out 1-2"

    // Both texts compared exactly, case included.
    bool operator==(const ProToolsMixSource&) const = default;

    const std::string& text() const { return name; }

    // The main outputs a mix export tries when the session names none.
    static const std::vector<ProToolsMixSource>& knownMainOutputs();

    // True when (type, name) is the preferred source, one of `sources` or a
    // known main output; exact, case-sensitive comparison of both parts.
    static bool isListed(std::string_view type, std::string_view name,
                         const std::vector<ProToolsMixSource>& sources,
                         const std::optional<ProToolsMixSource>& preferred);
};

// True when a failure text of the mix export is about the mix source, in any
// letter case.
bool isProToolsMixSourceFailure(std::string_view failureText);

}  // namespace tavrel
