#include "QVXCore/ProTools/PTTrack.h"

#include "QVXCore/Support/Text.h"

#include <array>
#include <climits>

namespace tavrel {
namespace {

const Json::Value& member(const Json::Value& object, const char* key) {
    static const Json::Value missing;
    if (!object.is_object()) return missing;
    const auto it = object.find(key);
    return it == object.end() ? missing : *it;
}

std::optional<std::string> text(const Json::Value& object, const char* key) {
    const Json::Value& value = member(object, key);
    if (!value.is_string()) return std::nullopt;
    return value.get<std::string>();
}

}  // namespace

std::optional<std::string> PTTrack::textForm(const Json::Value& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    if (value.is_number()) return Json::dump(value);
    return std::nullopt;
}

std::optional<bool> PTTrack::flag(const Json::Value& attributes, std::string_view key) {
    if (!attributes.is_object()) return std::nullopt;
    const auto it = attributes.find(key);
    if (it == attributes.end()) return std::nullopt;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number_integer()) return it->is_number_unsigned() ? it->get<std::uint64_t>() != 0 : it->get<std::int64_t>() != 0;
    if (!it->is_string()) return std::nullopt;

    std::string_view word = it->get_ref<const std::string&>();
    if (word.starts_with("TAState_")) word.remove_prefix(8);
    if (Text::lowercased(word) == "true") return true;
    if (word.ends_with("_True")) return true;
    return word.starts_with("Set");
}

PTTrack PTTrack::decode(const Json::Value& entry) {
    PTTrack track;
    track.name = text(entry, "name").value_or("");
    track.type = textForm(member(entry, "type")).value_or("");
    track.format = textForm(member(entry, "format"));
    if (!track.format) track.format = textForm(member(entry, "track_format"));
    if (const Json::Value& index = member(entry, "index"); index.is_number_integer()) {
        // Out-of-range numbers are no index Pro Tools would list.
        if (index.is_number_unsigned() ? index.get<std::uint64_t>() <= std::uint64_t(INT_MAX)
                                       : index.get<std::int64_t>() >= INT_MIN && index.get<std::int64_t>() <= INT_MAX)
            track.index = static_cast<int>(index.get<std::int64_t>());
    }
    track.id = textForm(member(entry, "id")).value_or("");
    track.color = text(entry, "color");
    if (auto parent = text(entry, "parent_folder_name"); parent && !parent->empty()) track.parentFolder = std::move(parent);

    const Json::Value& attributes = member(entry, "track_attributes");
    track.isHidden = flag(attributes, "is_hidden");
    track.isSelected = flag(attributes, "is_selected");
    track.isSoloed = flag(attributes, "is_soloed");
    track.isSoloSafe = flag(attributes, "is_soloed_safe");
    track.isMuted = flag(attributes, "is_muted");
    track.isInactive = flag(attributes, "is_inactive");
    track.containsClips = flag(attributes, "contains_clips");
    track.isOpen = flag(attributes, "is_open");
    return track;
}

bool PTTrack::isFolder() const { return type.find("Folder") != std::string::npos; }

bool PTTrack::kind() const {
    static constexpr std::array<std::string_view, 10> leftOut{
        "Master", "Vca", "Tempo", "Markers", "Meter", "KeySignature", "ChordSymbols", "Video", "Heat", "CompLane"};
    std::string_view word = type;
    if (word.starts_with("TT_")) word.remove_prefix(3);
    else if (word.starts_with("TType_")) word.remove_prefix(6);
    for (const std::string_view candidate : leftOut)
        if (type == candidate || word == candidate) return false;
    return true;
}

std::optional<int> PTTrack::rgb() const {
    if (!color || color->size() != 9 || (*color)[0] != '#') return std::nullopt;
    int value = 0;
    for (std::size_t i = 3; i < 9; ++i) {
        const char c = (*color)[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return std::nullopt;
        value = value * 16 + digit;
    }
    // The alpha byte must be plain characters too, or the length was not nine characters.
    if (static_cast<unsigned char>((*color)[1]) >= 0x80 || static_cast<unsigned char>((*color)[2]) >= 0x80)
        return std::nullopt;
    return value;
}

}  // namespace tavrel
