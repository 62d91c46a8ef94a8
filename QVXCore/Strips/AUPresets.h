#pragma once

#include "QVXCore/Support/PlistValue.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Audio Unit states stored inside other files, written back as ".aupreset"
// files any host can load.
namespace AUPresets {

struct State {
    std::string manufacturer;
    std::string type;
    std::string subtype;
    Plist::Value classInfo;  // the whole dictionary as found

    std::optional<std::string> name() const;
    // Dictionaries compare by their members, whatever their order.
    bool operator==(const State& other) const;
};

// Every XML property list in the bytes that names its Audio Unit, in order.
std::vector<State> states(std::string_view bytes);
// Four UTF-8 bytes as they are, or a number's four bytes (most significant
// first) read as Mac OS Roman.
std::optional<std::string> fourCharCode(const Plist::Value* stored);

// "~/Library/Audio/Presets".
std::filesystem::path userPresetsFolder();
// root/maker/plug-in/Tavrel/name.aupreset, each part one clean component.
std::filesystem::path presetURL(std::string_view displayName, std::string_view presetName,
                                const std::filesystem::path& root);
// The state as an XML property list with "name" set.
std::string presetData(const State& state, std::string_view presetName);
// One preset a state, named "<base> <position>"; states without a display
// name are passed over but counted. The first error ends the run.
std::expected<std::vector<std::filesystem::path>, std::string> saveAll(
    const std::vector<State>& states, std::string_view baseName, const std::filesystem::path& root,
    const std::function<std::optional<std::string>(const State&)>& displayName);

}  // namespace AUPresets
}  // namespace tavrel
