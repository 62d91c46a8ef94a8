#pragma once

#include <optional>
#include <string>

namespace tavrel {

// A session template as the template store lists it.
struct ProToolsTemplate {
    std::string group;  // the template's group folder
    std::string name;
    std::optional<std::string> session;

    bool operator==(const ProToolsTemplate&) const = default;
};

}  // namespace tavrel
