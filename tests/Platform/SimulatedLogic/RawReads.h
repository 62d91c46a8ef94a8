#pragma once

// Reads of accessibility elements the way a driver makes them: raw calls
// through AXElement, nothing from the simulator's insides.

#include "Platform/Accessibility/AXTypes.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::platform::raw {

inline std::optional<AXValue> read(const AXElement& e, std::string_view attribute) {
    auto value = e.copyAttribute(attribute);
    return value ? std::optional(*value) : std::nullopt;
}

inline std::string text(const AXElement& e, std::string_view attribute) {
    auto value = read(e, attribute);
    return value && value->is<std::string>() ? *value->as<std::string>() : "";
}

inline std::optional<bool> flag(const AXElement& e, std::string_view attribute) {
    auto value = read(e, attribute);
    if (!value || !value->is<bool>()) return std::nullopt;
    return *value->as<bool>();
}

inline std::optional<double> number(const AXElement& e, std::string_view attribute = "AXValue") {
    auto value = read(e, attribute);
    if (!value || !value->is<double>()) return std::nullopt;
    return *value->as<double>();
}

inline AXElement element(const AXElement& e, std::string_view attribute) {
    auto value = read(e, attribute);
    return value && value->is<AXElement>() ? *value->as<AXElement>() : AXElement();
}

inline std::vector<AXElement> elements(const AXElement& e, std::string_view attribute) {
    auto value = read(e, attribute);
    return value && value->is<std::vector<AXElement>>() ? *value->as<std::vector<AXElement>>()
                                                        : std::vector<AXElement>{};
}

inline std::vector<AXElement> kids(const AXElement& e) { return elements(e, "AXChildren"); }

inline std::vector<std::string> titles(const std::vector<AXElement>& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(text(e, "AXTitle"));
    return out;
}

inline std::optional<AXElement> find(const AXElement& root, const std::function<bool(const AXElement&)>& test,
                                     int depth = 16) {
    if (test(root)) return root;
    if (depth == 0) return std::nullopt;
    for (const auto& child : kids(root))
        if (auto found = find(child, test, depth - 1)) return found;
    return std::nullopt;
}

// The first descendant with the role and AXTitle (or AXValue for texts).
inline AXElement titled(const AXElement& root, std::string_view role, std::string_view title) {
    auto found = find(root, [&](const AXElement& e) {
        return text(e, "AXRole") == role && (text(e, "AXTitle") == title || text(e, "AXValue") == title);
    });
    return found.value_or(AXElement());
}

// The items of the menu a bar item or menu item holds.
inline std::vector<AXElement> menuItems(const AXElement& holder) {
    for (const auto& child : kids(holder))
        if (text(child, "AXRole") == "AXMenu") return kids(child);
    return {};
}

// A menu item of the application's menu bar by its path of titles; null
// when a title is not there.
inline AXElement menuItem(const AXElement& application, const std::vector<std::string>& path) {
    std::vector<AXElement> level = kids(element(application, "AXMenuBar"));
    AXElement found;
    for (const auto& title : path) {
        found = AXElement();
        for (const auto& candidate : level)
            if (text(candidate, "AXTitle") == title) found = candidate;
        if (!found) return found;
        level = menuItems(found);
    }
    return found;
}

}  // namespace tavrel::platform::raw
