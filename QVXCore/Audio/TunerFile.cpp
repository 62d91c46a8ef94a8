#include "QVXCore/Audio/TunerFile.h"

#include "QVXCore/Support/Base64.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

#include <charconv>
#include <cmath>
#include <string>

namespace tavrel::TunerFile {

namespace {

// 'aumf' then 'ATxL', each stored as a little-endian 32-bit code.
constexpr std::string_view marker = "fmuaLxTA";
constexpr std::string_view header = "<?xml";
constexpr std::size_t headerWindow = 64;
constexpr std::string_view plistEnd = "</plist>";
constexpr std::string_view stateKey = "<key>jucePluginState</key>";
constexpr std::string_view dataOpen = "<data>";
constexpr std::string_view dataClose = "</data>";
constexpr std::string_view keyElement = "<PARAM id=\"KeyP\" value=\"";
constexpr std::string_view scaleElement = "<PARAM id=\"ScaP\" value=\"";

// The parameter's value rounded half away from zero; none when missing, not
// a number or beyond a 64-bit integer.
std::optional<long long> parameter(std::string_view text, std::string_view element) {
    const std::size_t at = text.find(element);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t begin = at + element.size();
    const std::size_t end = text.find('"', begin);
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view number = text.substr(begin, end - begin);
    if (number.starts_with('+')) number.remove_prefix(1);
    if (number.empty()) return std::nullopt;
    double value = 0;
    const auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || stop != number.data() + number.size()) return std::nullopt;
    const double rounded = std::round(value);
    if (!std::isfinite(rounded) || rounded < -9.2e18 || rounded > 9.2e18) return std::nullopt;
    return static_cast<long long>(rounded);
}

// The Base64 block without its white space; none when not UTF-8.
std::optional<std::string> withoutWhiteSpace(std::string_view block) {
    if (!Text::isValidUTF8(block)) return std::nullopt;
    static const Text::Regex space("\\p{White_Space}+");
    return space.replaceAll(block, "");
}

}  // namespace

std::optional<Tuners::Setting> settingInState(std::string_view state) {
    const std::size_t open = state.find('<');
    if (open == std::string_view::npos) return std::nullopt;
    const std::string_view text = state.substr(open);
    const auto key = parameter(text, keyElement);
    const auto scale = parameter(text, scaleElement);
    if (!key || !scale || *key < 0 || *key > 11 || *scale < 0) return std::nullopt;
    Tuners::Setting setting;
    switch (*scale) {
        case 0: setting.scale = Tuners::Scale::major(); break;
        case 1: setting.scale = Tuners::Scale::minor(); break;
        case 2: setting.scale = Tuners::Scale::chromatic(); break;
        default: setting.scale = Tuners::Scale::other("tuning " + std::to_string(*scale)); break;
    }
    if (*scale != 2) setting.tonic = static_cast<int>(*key);
    return setting;
}

std::vector<Tuners::Setting> settingsInProjectData(std::string_view data) {
    std::vector<Tuners::Setting> found;
    // The search position only moves on, so the next "</plist>" and state key
    // found stay the first ones after it; keeping them (and what the state
    // between them held) makes a file full of markers cost one pass.
    struct Next {
        bool known = false;
        std::size_t at = std::string_view::npos;
    };
    Next nextEnd, nextKey;
    auto following = [&](Next& next, std::string_view needle, std::size_t from) {
        if (!next.known || (next.at != std::string_view::npos && next.at < from)) {
            next.at = data.find(needle, from);
            next.known = true;
        }
        return next.at;
    };
    std::size_t readKey = std::string_view::npos, readEnd = std::string_view::npos;
    std::optional<Tuners::Setting> read;

    std::size_t position = 0;
    while (true) {
        const std::size_t at = data.find(marker, position);
        if (at == std::string_view::npos) return found;
        position = at + marker.size();
        if (data.substr(position, headerWindow).find(header) == std::string_view::npos) continue;
        const std::size_t end = following(nextEnd, plistEnd, position);
        if (end == std::string_view::npos) continue;
        const std::size_t keyAt = following(nextKey, stateKey, position);
        if (keyAt == std::string_view::npos || keyAt + stateKey.size() > end) continue;
        if (keyAt != readKey || end != readEnd) {
            readKey = keyAt;
            readEnd = end;
            read.reset();
            const std::size_t bodyStart = keyAt + stateKey.size();
            const std::string_view body = data.substr(bodyStart, end - bodyStart);
            const std::size_t opens = body.find(dataOpen);
            const std::size_t closes = body.find(dataClose);
            if (opens == std::string_view::npos || closes == std::string_view::npos ||
                closes < opens + dataOpen.size())
                continue;
            auto block = withoutWhiteSpace(body.substr(opens + dataOpen.size(), closes - opens - dataOpen.size()));
            if (!block) continue;
            auto state = Base64::decodeStrict(*block);
            if (!state) continue;
            read = settingInState(*state);
        }
        if (read) {
            found.push_back(*read);
            position = end + plistEnd.size();
        }
    }
}

std::optional<std::vector<Tuners::Setting>> settings(const std::filesystem::path& project) {
    auto data = Files::read(project / "Alternatives" / "000" / "ProjectData");
    if (!data) return std::nullopt;
    return settingsInProjectData(*data);
}

}  // namespace tavrel::TunerFile
