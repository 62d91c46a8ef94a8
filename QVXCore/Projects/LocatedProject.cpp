#include "QVXCore/Projects/LocatedProject.h"

#include <array>
#include <utility>

namespace tavrel {

namespace {

constexpr std::array<std::pair<LocatedProject::Source, std::string_view>, 4> names{{
    {LocatedProject::Source::windowDocument, "windowDocument"},
    {LocatedProject::Source::windowTitleMatch, "windowTitleMatch"},
    {LocatedProject::Source::openFileHandles, "openFileHandles"},
    {LocatedProject::Source::mostRecentlyModified, "mostRecentlyModified"},
}};

}  // namespace

std::string_view LocatedProject::sourceName(Source source) {
    for (const auto& [value, name] : names)
        if (value == source) return name;
    return {};
}

std::optional<LocatedProject::Source> LocatedProject::sourceNamed(std::string_view name) {
    for (const auto& [value, text] : names)
        if (text == name) return value;
    return std::nullopt;
}

}  // namespace tavrel
