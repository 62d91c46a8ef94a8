#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrel::LinkParts {

// An absolute link taken apart: scheme, host (no user, no port), path,
// query and fragment as they stand.
struct Parts {
    std::string scheme, host, port, path;
    std::optional<std::string> query, fragment;
};

// None unless the text is "scheme://authority…" without spaces or controls.
std::optional<Parts> split(std::string_view url);
std::string joined(const Parts& parts);

}  // namespace tavrel::LinkParts
