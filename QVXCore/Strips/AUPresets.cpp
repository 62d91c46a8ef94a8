#include "QVXCore/Strips/AUPresets.h"

#include "QVXCore/Plugins/PresetFiles.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"

#include <fmt/format.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <limits>

namespace tavrel::AUPresets {

namespace {

bool sameValue(const Plist::Value& a, const Plist::Value& b) {
    const auto* left = a.dictionary();
    const auto* right = b.dictionary();
    if (left && right) {
        if (left->size() != right->size()) return false;
        return std::ranges::all_of(*left, [&](const auto& member) {
            const Plist::Value* other = b.find(member.first);
            return other && sameValue(member.second, *other);
        });
    }
    const auto* leftArray = a.array();
    const auto* rightArray = b.array();
    if (leftArray && rightArray)
        return std::ranges::equal(*leftArray, *rightArray, [](const auto& x, const auto& y) { return sameValue(x, y); });
    return a == b;
}

std::optional<std::string> macRoman(std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("macintosh", &status);
    if (U_FAILURE(status)) return std::nullopt;
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    const icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), converter, status);
    ucnv_close(converter);
    if (U_FAILURE(status)) return std::nullopt;
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::optional<std::string> State::name() const { return classInfo.text("name"); }

bool State::operator==(const State& other) const {
    return manufacturer == other.manufacturer && type == other.type && subtype == other.subtype &&
           sameValue(classInfo, other.classInfo);
}

std::optional<std::string> fourCharCode(const Plist::Value* stored) {
    if (!stored) return std::nullopt;
    if (const auto* text = stored->text()) {
        if (text->size() != 4) return std::nullopt;
        return *text;
    }
    const auto number = std::holds_alternative<std::int64_t>(stored->storage()) ? stored->integer() : std::nullopt;
    // Codes are 32-bit; one stored signed keeps its bits.
    if (!number || *number < std::numeric_limits<std::int32_t>::min() ||
        *number > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    const auto bits = static_cast<std::uint32_t>(*number);
    const std::string bytes{static_cast<char>(bits >> 24), static_cast<char>(bits >> 16),
                            static_cast<char>(bits >> 8), static_cast<char>(bits)};
    return macRoman(bytes);
}

std::vector<State> states(std::string_view bytes) {
    std::vector<State> out;
    std::size_t position = 0;
    for (;;) {
        const auto start = bytes.find("<?xml", position);
        if (start == std::string_view::npos) break;
        const auto close = bytes.find("</plist>", start);
        if (close == std::string_view::npos) break;
        const auto end = close + std::string_view("</plist>").size();
        position = end;
        auto list = Plist::Value::read(bytes.substr(start, end - start));
        if (!list || !list->dictionary()) continue;
        auto manufacturer = fourCharCode(list->find("manufacturer"));
        if (!manufacturer) continue;
        auto type = fourCharCode(list->find("type"));
        if (!type) continue;
        auto subtype = fourCharCode(list->find("subtype"));
        if (!subtype) continue;
        out.push_back({std::move(*manufacturer), std::move(*type), std::move(*subtype), std::move(*list)});
    }
    return out;
}

std::filesystem::path userPresetsFolder() { return Places::inHome("Library/Audio/Presets"); }

std::filesystem::path presetURL(std::string_view displayName, std::string_view presetName,
                                const std::filesystem::path& root) {
    const auto split = displayName.find(": ");
    const std::string_view maker = split == std::string_view::npos ? "Unknown" : displayName.substr(0, split);
    const std::string_view plugin = split == std::string_view::npos ? displayName : displayName.substr(split + 2);
    return root / PresetFiles::component(maker) / PresetFiles::component(plugin) / "Tavrel" /
           (PresetFiles::component(presetName) + ".aupreset");
}

std::string presetData(const State& state, std::string_view presetName) {
    Plist::Value::Dictionary members = state.classInfo.dictionary() ? *state.classInfo.dictionary()
                                                                     : Plist::Value::Dictionary{};
    bool named = false;
    for (auto it = members.begin(); it != members.end();) {
        if (it->first != "name") {
            ++it;
        } else if (!named) {
            it->second = std::string(presetName);
            named = true;
            ++it;
        } else {
            it = members.erase(it);  // a repeated key would shadow the new name
        }
    }
    if (!named) members.emplace_back("name", std::string(presetName));
    return Plist::Value(std::move(members)).xml();
}

std::expected<std::vector<std::filesystem::path>, std::string> saveAll(
    const std::vector<State>& states, std::string_view baseName, const std::filesystem::path& root,
    const std::function<std::optional<std::string>(const State&)>& displayName) {
    std::vector<std::filesystem::path> written;
    for (std::size_t i = 0; i < states.size(); ++i) {
        const auto display = displayName(states[i]);
        if (!display) continue;
        const std::string presetName = fmt::format("{} {}", baseName, i + 1);
        const auto url = presetURL(*display, presetName, root);
        if (auto result = Files::writeAtomically(url, presetData(states[i], presetName)); !result)
            return std::unexpected(result.error());
        written.push_back(url);
    }
    return written;
}

}  // namespace tavrel::AUPresets
