#include "QVXCore/Naming/NamingProfile.h"

#include <gtest/gtest.h>

#include <set>

namespace tavrel {
namespace {

NamingProfile sampleProfile() {
    return NamingProfile(*NamingProfile::ID::fromString("0A1B2C3D-4E5F-4061-8283-A4B5C6D7E8F9"), "Mine",
                         "for the band", "{FAMILY} {name}", {{"bass_808", "808s"}, {"kick", ""}},
                         {{"strat", "Strat Clean"}}, NamingProfile::Casing::title, NamingProfile::Separator::hyphen,
                         NamingProfile::Numbering::suffixPadded, 32, false);
}

TEST(NamingProfileID, CanonicalFormAndRandomIds) {
    auto id = NamingProfile::ID::fromString("1d0c0a11-0000-4000-8000-00000000000f");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->string(), "1D0C0A11-0000-4000-8000-00000000000F");
    EXPECT_EQ(NamingProfile::ID::fromString(id->string()), id);

    for (const char* bad : {"", "1D0C0A11000040008000000000000001", "1D0C0A11-0000-4000-8000-00000000000",
                            "1D0C0A11-0000-4000-8000-0000000000001", "1D0C0A11-0000-4000-8000_000000000001",
                            "1D0C0A11-0000-4000-8000-00000000000G", "{1D0C0A11-0000-4000-8000-000000000001}"})
        EXPECT_EQ(NamingProfile::ID::fromString(bad), std::nullopt) << bad;

    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string text = NamingProfile::ID::random().string();
        EXPECT_EQ(text[14], '4') << text;                      // version 4
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos) << text;  // variant
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 64u);
}

TEST(NamingProfile, EnumerationsByExactRawValue) {
    using P = NamingProfile;
    std::vector<std::string> casings, separators, texts, numberings;
    for (auto c : P::Casing::allCases()) casings.emplace_back(c.rawValue());
    for (auto s : P::Separator::allCases()) {
        separators.emplace_back(s.rawValue());
        texts.emplace_back(s.text());
    }
    for (auto n : P::Numbering::allCases()) numberings.emplace_back(n.rawValue());
    EXPECT_EQ(casings, (std::vector<std::string>{"asIs", "title", "upper", "lower"}));
    EXPECT_EQ(separators, (std::vector<std::string>{"space", "underscore", "hyphen", "none"}));
    EXPECT_EQ(texts, (std::vector<std::string>{" ", "_", "-", ""}));
    EXPECT_EQ(numberings, (std::vector<std::string>{"suffix", "suffixPadded", "none"}));

    EXPECT_EQ(P::Casing::fromRawValue("title"), P::Casing::title);
    EXPECT_EQ(P::Casing::fromRawValue("Title"), std::nullopt);
    EXPECT_EQ(P::Casing::fromRawValue("as_is"), std::nullopt);
    EXPECT_EQ(P::Separator::fromRawValue("_"), std::nullopt);
    EXPECT_EQ(P::Numbering::fromRawValue("suffixpadded"), std::nullopt);
}

TEST(NamingProfile, WordingFallsBackToTheTitleOnlyWithoutAnEntry) {
    const auto profile = sampleProfile();
    EXPECT_EQ(profile.wording(TrackRole::bass808), "808s");
    EXPECT_EQ(profile.wording(TrackRole::kick), "");  // an empty entry stands
    EXPECT_EQ(profile.wording(TrackRole::vocalBacking), "BGV");
    EXPECT_EQ(profile.wording(TrackRole::openHat), "Open Hat");
}

TEST(NamingProfile, EqualityIsFieldByFieldUnderCanonicalEquivalence) {
    const auto base = sampleProfile();
    EXPECT_EQ(base, sampleProfile());

    auto otherId = base;
    otherId.id = NamingProfile::ID::random();
    EXPECT_NE(base, otherId);

    auto noNote = base;
    noNote.note.reset();
    EXPECT_NE(base, noNote);
    auto emptyNote = base;
    emptyNote.note = "";
    EXPECT_NE(noNote, emptyNote);

    auto longer = base;
    longer.maxLength = 33;
    EXPECT_NE(base, longer);
    auto flag = base;
    flag.preserveMeaningfulNames = true;
    EXPECT_NE(base, flag);
    auto moreWords = base;
    moreWords.dictionary["gtr"] = "Guitar";
    EXPECT_NE(base, moreWords);

    // "Émile" precomposed and decomposed is the same name.
    auto composed = base, decomposed = base;
    composed.name = "\u00C9mile";
    decomposed.name = "E\u0301mile";
    composed.roleNames["pad"] = "Caf\u00E9";
    decomposed.roleNames["pad"] = "Cafe\u0301";
    EXPECT_EQ(composed, decomposed);
}

TEST(NamingProfile, EncodesEveryFieldWithSortedKeysAndNoteOnlyWhenPresent) {
    auto profile = sampleProfile();
    EXPECT_EQ(profile.encoded(),
              "{\n"
              "  \"casing\": \"title\",\n"
              "  \"dictionary\": {\n"
              "    \"strat\": \"Strat Clean\"\n"
              "  },\n"
              "  \"format\": \"{FAMILY} {name}\",\n"
              "  \"id\": \"0A1B2C3D-4E5F-4061-8283-A4B5C6D7E8F9\",\n"
              "  \"maxLength\": 32,\n"
              "  \"name\": \"Mine\",\n"
              "  \"note\": \"for the band\",\n"
              "  \"numbering\": \"suffixPadded\",\n"
              "  \"preserveMeaningfulNames\": false,\n"
              "  \"roleNames\": {\n"
              "    \"bass_808\": \"808s\",\n"
              "    \"kick\": \"\"\n"
              "  },\n"
              "  \"separator\": \"hyphen\"\n"
              "}");
    EXPECT_EQ(NamingProfile::decode(profile.encoded()), profile);

    profile.note.reset();
    const auto json = profile.toJson();
    EXPECT_FALSE(json.contains("note"));
    EXPECT_EQ(NamingProfile::fromJson(json), profile);
    EXPECT_EQ(Json::Value(profile).get<NamingProfile>(), profile);
}

class NamingProfileDecoding : public ::testing::Test {
protected:
    Json::Value valid = sampleProfile().toJson();

    std::optional<NamingProfile> decodeWith(const char* key, const Json::Value& value) {
        auto json = valid;
        json[key] = value;
        return NamingProfile::fromJson(json);
    }
};

TEST_F(NamingProfileDecoding, EveryKeyButNoteIsRequired) {
    for (const char* key : {"id", "name", "format", "roleNames", "dictionary", "casing", "separator", "numbering",
                            "maxLength", "preserveMeaningfulNames"}) {
        auto json = valid;
        json.erase(key);
        EXPECT_EQ(NamingProfile::fromJson(json), std::nullopt) << "without " << key;
        EXPECT_EQ(decodeWith(key, nullptr), std::nullopt) << key << " null";
    }
    auto json = valid;
    json.erase("note");
    auto decoded = NamingProfile::fromJson(json);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->note, std::nullopt);
    decoded = decodeWith("note", nullptr);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->note, std::nullopt);
}

TEST_F(NamingProfileDecoding, ValuesOfTheWrongTypeOrSpellingFail) {
    struct Case {
        const char* key;
        Json::Value value;
    };
    const std::vector<Case> refused{
        {"id", "not-a-uuid"},
        {"id", 7},
        {"name", 3},
        {"note", false},
        {"format", Json::Value::array()},
        {"roleNames", Json::Value::array()},
        {"roleNames", {{"kick", 1}}},
        {"dictionary", {{"strat", nullptr}}},
        {"dictionary", "strat"},
        {"casing", "Title"},
        {"casing", "ASIS"},
        {"separator", " "},
        {"numbering", 0},
        {"maxLength", 40.5},
        {"maxLength", "40"},
        {"maxLength", 40.0},
        {"preserveMeaningfulNames", 1},
        {"preserveMeaningfulNames", "true"},
    };
    for (const auto& [key, value] : refused)
        EXPECT_EQ(decodeWith(key, value), std::nullopt) << key << " = " << value.dump();

    EXPECT_TRUE(decodeWith("casing", "title"));
    EXPECT_TRUE(decodeWith("id", "0a1b2c3d-4e5f-4061-8283-a4b5c6d7e8f9"));
    EXPECT_TRUE(decodeWith("roleNames", Json::Value::object()));
    EXPECT_TRUE(decodeWith("roleNames", {{"not_a_role", "kept"}}));  // kept, never used
    EXPECT_TRUE(decodeWith("name", ""));
    EXPECT_TRUE(decodeWith("format", ""));
    EXPECT_TRUE(decodeWith("comment", "unknown keys are ignored"));

    EXPECT_EQ(NamingProfile::fromJson(Json::Value::array()), std::nullopt);
    EXPECT_EQ(NamingProfile::decode("{\"name\": "), std::nullopt);
    EXPECT_EQ(NamingProfile::decode(""), std::nullopt);
    EXPECT_THROW(Json::Value::object().get<NamingProfile>(), nlohmann::json::exception);
}

// Finishing cuts names to maxLength characters, so a loaded profile has to
// carry a length that can be cut to.
TEST_F(NamingProfileDecoding, MaxLengthOutsideOneTo255IsRefused) {
    const std::vector<std::pair<Json::Value, bool>> cases{
        {-1, false},
        {0, false},
        {1, true},
        {8, true},
        {80, true},
        {255, true},
        {256, false},
        {std::numeric_limits<std::int64_t>::min(), false},
        {std::numeric_limits<std::int64_t>::max(), false},
        {std::numeric_limits<std::uint64_t>::max(), false},
    };
    for (const auto& [value, accepted] : cases) {
        auto decoded = decodeWith("maxLength", value);
        EXPECT_EQ(decoded.has_value(), accepted) << value.dump();
        if (decoded) {
            EXPECT_EQ(decoded->maxLength, value.get<std::int64_t>());
        }
    }
    // The initialiser itself checks nothing.
    auto profile = sampleProfile();
    profile.maxLength = -3;
    EXPECT_EQ(profile.maxLength, -3);
    EXPECT_EQ(NamingProfile::decode(profile.encoded()), std::nullopt);
}

}  // namespace
}  // namespace tavrel
