// Project data scanned for saved tuner states and tuner names, a state read
// on its own, and plug-in parameter lists (lines "name=value") judged for
// their key and scale. Nothing may crash; what is read stays in range.

#include "FuzzCheck.h"
#include "QVXCore/Audio/SessionMusic.h"
#include "QVXCore/Audio/TunerFile.h"
#include "QVXCore/Audio/Tuners.h"
#include "QVXCore/Support/Base64.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

void checkSetting(const tavrel::Tuners::Setting& setting) {
    using tavrel::fuzz::check;
    using Case = tavrel::Tuners::Scale::Case;
    check(setting.scale.has_value());
    if (setting.scale->kind() == Case::chromatic)
        check(!setting.tonic);
    else
        check(setting.tonic && *setting.tonic >= 0 && *setting.tonic <= 11);
    check(!setting.name().empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tavrel::fuzz::check;
    namespace Tuners = tavrel::Tuners;
    const std::string_view bytes = tavrel::fuzz::text(data, size);

    for (const auto& setting : tavrel::TunerFile::settingsInProjectData(bytes)) checkSetting(setting);
    if (auto setting = tavrel::TunerFile::settingInState(bytes)) checkSetting(*setting);
    const auto tuners = tavrel::SessionMusic::findTuners(bytes);
    check(std::set<std::string>(tuners.begin(), tuners.end()).size() == tuners.size());
    if (auto decoded = tavrel::Base64::decodeStrict(bytes)) check(decoded->size() <= bytes.size());

    std::vector<std::string> names, values;
    std::size_t start = 0;
    while (start < bytes.size() && names.size() < 64) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) end = bytes.size();
        // Parameter lists shown by a DAW are short; long lines only slow the run.
        const std::string_view line = bytes.substr(start, std::min<std::size_t>(end - start, 256));
        const std::size_t equals = line.find('=');
        names.emplace_back(line.substr(0, equals));
        values.emplace_back(equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1));
        start = end + 1;
    }
    for (const auto& value : values) {
        if (auto tonic = Tuners::tonicNamed(value)) check(*tonic >= 0 && *tonic <= 11);
        if (auto setting = Tuners::settingNamed(value)) (void)setting->name();
        (void)Tuners::isNamedValue(value);
    }
    for (const auto& kind : Tuners::kinds()) {
        if (auto layout = kind.parameters(names, values)) {
            if (auto shown = layout->setting(values)) (void)shown->name();
        }
        (void)kind.isFollowing(names, values);
    }
    if (!names.empty()) {
        (void)Tuners::kindForPlugin(names.front());
        if (auto chosen = Tuners::combinedChoice(Tuners::Key(static_cast<int>(size % 12), size % 2 == 0), values))
            check(*chosen < values.size());
        if (auto chosen = Tuners::keyChoice(static_cast<int>(size % 12), values, size % 3 == 0))
            check(*chosen < values.size());
        if (auto chosen = Tuners::scaleChoice(size % 2 == 1, values)) check(*chosen < values.size());
    }
    return 0;
}
