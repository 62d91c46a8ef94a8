#include "QVXCore/Naming/NameFormat.h"
#include "QVXCore/Naming/NamingTemplate.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using P = NamingProfile;

struct BuiltIn {
    NamingTemplate value;
    const char* raw;
    const char* id;
    const char* name;
    const char* format;
    P::Separator separator;
    P::Numbering numbering;
    bool preserveMeaningfulNames;
};

const std::vector<BuiltIn> builtIns{
    {NamingTemplate::producer, "producer", "1D0C0A11-0000-4000-8000-000000000001", "Producer", "{name}",
     P::Separator::space, P::Numbering::suffix, true},
    {NamingTemplate::engineer, "engineer", "1D0C0A11-0000-4000-8000-000000000002", "Mixing engineer",
     "{FAMILY} {name}", P::Separator::space, P::Numbering::suffix, true},
    {NamingTemplate::delivery, "delivery", "1D0C0A11-0000-4000-8000-000000000003", "Stem delivery", "{nn}_{name}",
     P::Separator::underscore, P::Numbering::suffixPadded, false},
    {NamingTemplate::cleanup, "cleanup", "1D0C0A11-0000-4000-8000-000000000004", "Clean up existing", "{orig}",
     P::Separator::space, P::Numbering::suffix, true},
};

TEST(NamingTemplate, BuiltInProfilesHaveTheirFixedFields) {
    ASSERT_EQ(NamingTemplate::allCases().size(), builtIns.size());
    const auto profiles = NamingTemplate::builtInProfiles();
    ASSERT_EQ(profiles.size(), builtIns.size());
    for (std::size_t i = 0; i < builtIns.size(); ++i) {
        const auto& row = builtIns[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(NamingTemplate::allCases()[i], row.value);
        const auto profile = row.value.profile();
        EXPECT_EQ(profiles[i], profile);
        EXPECT_EQ(profile.id.string(), row.id);
        EXPECT_EQ(row.value.profileID(), profile.id);
        EXPECT_EQ(profile.name, row.name);
        EXPECT_EQ(profile.note, std::nullopt);
        EXPECT_EQ(profile.format, row.format);
        EXPECT_TRUE(profile.roleNames.empty());
        EXPECT_TRUE(profile.dictionary.empty());
        EXPECT_EQ(profile.casing, P::Casing::asIs);
        EXPECT_EQ(profile.separator, row.separator);
        EXPECT_EQ(profile.numbering, row.numbering);
        EXPECT_EQ(profile.maxLength, 40);
        EXPECT_EQ(profile.preserveMeaningfulNames, row.preserveMeaningfulNames);
        EXPECT_TRUE(NameFormat::unknownPlaceholders(profile.format).empty());
    }
}

TEST(NamingTemplate, ProfilesAreStableAndDistinct) {
    for (auto value : NamingTemplate::allCases()) EXPECT_EQ(value.profile(), value.profile());
    const auto profiles = NamingTemplate::builtInProfiles();
    for (std::size_t i = 0; i < profiles.size(); ++i)
        for (std::size_t j = i + 1; j < profiles.size(); ++j) {
            EXPECT_NE(profiles[i], profiles[j]);
            EXPECT_NE(profiles[i].id, profiles[j].id);
        }
}

TEST(NamingTemplate, RawValuesConvertBothWaysExactly) {
    for (const auto& row : builtIns) {
        EXPECT_EQ(row.value.rawValue(), row.raw);
        EXPECT_EQ(NamingTemplate::fromRawValue(row.raw), row.value);
        Json::Value json = row.value;
        EXPECT_EQ(json, Json::Value(row.raw));
        EXPECT_EQ(json.get<NamingTemplate>(), row.value);
    }
    for (const char* raw : {"Producer", "PRODUCER", "", "stemDelivery", "clean up"})
        EXPECT_EQ(NamingTemplate::fromRawValue(raw), std::nullopt) << raw;
    EXPECT_THROW(Json::Value("Producer").get<NamingTemplate>(), nlohmann::json::exception);
}

TEST(NamingTemplate, DeliveryProfileSurvivesEncoding) {
    const auto profile = NamingTemplate(NamingTemplate::delivery).profile();
    const auto bytes = profile.encoded();
    EXPECT_EQ(bytes.find("\"note\""), std::string::npos);
    EXPECT_EQ(NamingProfile::decode(bytes), profile);
}

}  // namespace
}  // namespace tavrel
