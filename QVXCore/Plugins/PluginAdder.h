#pragma once

#include "Platform/Accessibility/AXTypes.h"
#include "QVXCore/Plugins/CatalogPlugin.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tavrel {

// Puts a catalogued plug-in into the next empty effect slot of the track
// selected in Logic, through Logic's inspector and plug-in menu. Only Logic's
// own plug-ins and Audio Units, and only effects, go in; everything else is
// refused before Logic is touched. Blocks its caller for Logic's polls.
namespace PluginAdder {

struct Outcome {
    struct Added {
        int track = 0;
        std::string plugin;
        std::vector<std::string> plugins;
        bool operator==(const Added&) const = default;
    };
    struct Refused {
        std::string sentence;
        bool operator==(const Refused&) const = default;
    };
    std::variant<Added, Refused> value;

    static Outcome added(int track, std::string plugin, std::vector<std::string> plugins) {
        return {Added{track, std::move(plugin), std::move(plugins)}};
    }
    static Outcome refused(std::string sentence) { return {Refused{std::move(sentence)}}; }
    bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

// Why the record cannot be inserted from here; none when it can.
std::optional<std::string> refusal(const CatalogPlugin& plugin);

// Inserts it into the Logic of the process id.
Outcome add(const CatalogPlugin& plugin, int32_t pid);
// The same, with the plug-in window that opened (none when none was seen).
std::pair<Outcome, std::optional<platform::AXElement>> addWithWindow(const CatalogPlugin& plugin, int32_t pid);

}  // namespace PluginAdder
}  // namespace tavrel
