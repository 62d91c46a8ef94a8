#include "QVXCore/Naming/NamingTemplate.h"

namespace tavrel {

namespace {

struct TemplateRow {
    std::string_view raw;
    std::string_view name;
    std::string_view format;
    NamingProfile::Separator::Case separator;
    NamingProfile::Numbering::Case numbering;
    bool preserveMeaningfulNames;
};

using Sep = NamingProfile::Separator;
using Num = NamingProfile::Numbering;

constexpr std::array<TemplateRow, NamingTemplate::count> templateTable{{
    {"producer", "Producer", "{name}", Sep::space, Num::suffix, true},
    {"engineer", "Mixing engineer", "{FAMILY} {name}", Sep::space, Num::suffix, true},
    {"delivery", "Stem delivery", "{nn}_{name}", Sep::underscore, Num::suffixPadded, false},
    {"cleanup", "Clean up existing", "{orig}", Sep::space, Num::suffix, true},
}};

constexpr std::int64_t builtInMaxLength = 40;

}  // namespace

std::string_view NamingTemplate::rawValue() const { return templateTable[case_].raw; }

std::optional<NamingTemplate> NamingTemplate::fromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < templateTable.size(); ++i)
        if (templateTable[i].raw == raw) return NamingTemplate(static_cast<Case>(i));
    return std::nullopt;
}

const std::array<NamingTemplate, NamingTemplate::count>& NamingTemplate::allCases() {
    static const std::array<NamingTemplate, count> all{producer, engineer, delivery, cleanup};
    return all;
}

NamingProfile::ID NamingTemplate::profileID() const {
    // 1D0C0A11-0000-4000-8000-00000000000N: fixed, so a built-in profile is
    // the same value on every computer.
    NamingProfile::ID::Bytes bytes{0x1D, 0x0C, 0x0A, 0x11, 0x00, 0x00, 0x40, 0x00,
                                   0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    bytes[15] = static_cast<std::uint8_t>(case_ + 1);
    return NamingProfile::ID(bytes);
}

NamingProfile NamingTemplate::profile() const {
    const auto& row = templateTable[case_];
    return NamingProfile(profileID(), std::string(row.name), std::nullopt, std::string(row.format), {}, {},
                         NamingProfile::Casing::asIs, row.separator, row.numbering, builtInMaxLength,
                         row.preserveMeaningfulNames);
}

std::vector<NamingProfile> NamingTemplate::builtInProfiles() {
    std::vector<NamingProfile> profiles;
    for (auto value : allCases()) profiles.push_back(value.profile());
    return profiles;
}

}  // namespace tavrel

using tavrel::NamingTemplate;

void nlohmann::adl_serializer<NamingTemplate>::to_json(json& j, NamingTemplate value) {
    j = std::string(value.rawValue());
}

NamingTemplate nlohmann::adl_serializer<NamingTemplate>::from_json(const json& j) {
    const auto* text = j.get_ptr<const std::string*>();
    auto decoded = text ? NamingTemplate::fromRawValue(*text) : std::nullopt;
    if (!decoded) throw json::type_error::create(302, "not a naming template: " + j.dump(), &j);
    return *decoded;
}
