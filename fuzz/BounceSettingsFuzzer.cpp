// The stored bounce settings: "bounceLength" (a bare raw value),
// "bounceOptions" (lenient, key by key) and a bounce spec or pattern as the
// export and print starters keep them. The first byte picks the reader:
//   l  a bounce length        o  bounce options
//   s  a bounce spec          p  a bounce pattern
// (any other byte picks by its value). Decoding gives a value or none,
// never a crash, and what decodes writes back as JSON that decodes to the
// same.

#include "FuzzCheck.h"
#include "QVXCore/Organise/BounceOptions.h"
#include "QVXCore/Organise/BouncePattern.h"
#include "QVXCore/Organise/BounceSpec.h"

namespace {

using tavrel::fuzz::check;

void bounceLength(std::string_view text) {
    const auto json = tavrel::Json::parse(text);
    if (!json || !json->is_string()) return;
    const auto length = tavrel::bounceLengthFromRawValue(json->get_ref<const std::string&>());
    if (length) check(tavrel::rawValue(*length) == json->get_ref<const std::string&>());
}

void bounceOptions(std::string_view text) {
    const auto options = tavrel::BounceOptions::decode(text);
    if (!options) return;
    check(tavrel::BounceOptions::decode(options->encoded()) == options);
    // The spec made from them carries them whole.
    check(options->bounceSpec().regions == options);
}

void bounceSpec(std::string_view text) {
    const auto spec = tavrel::BounceSpec::decode(text);
    if (!spec) return;
    check(tavrel::BounceSpec::decode(spec->encoded()) == spec);
    const auto regions = spec->regionOptions();
    check(regions.files == tavrel::BounceOptions::Files::perRegion);
    check(regions.isOn(tavrel::BounceOptions::Box::bypassEffects) == !spec->printEffects);
}

void bouncePattern(std::string_view text) {
    const auto pattern = tavrel::BouncePattern::decode(text);
    if (!pattern) return;
    check(tavrel::BouncePattern::decode(tavrel::Json::dump(pattern->toJson())) == pattern);
    for (const auto role : tavrel::TrackRole::allCases()) (void)pattern->matches("Synth Bass", role);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto json = tavrel::fuzz::text(data + 1, size - 1);
    switch (data[0]) {
        case 'l': return bounceLength(json), 0;
        case 'o': return bounceOptions(json), 0;
        case 's': return bounceSpec(json), 0;
        case 'p': return bouncePattern(json), 0;
        default: break;
    }
    using Reader = void (*)(std::string_view);
    static constexpr Reader readers[] = {bounceLength, bounceOptions, bounceSpec, bouncePattern};
    readers[data[0] % std::size(readers)](json);
    return 0;
}
