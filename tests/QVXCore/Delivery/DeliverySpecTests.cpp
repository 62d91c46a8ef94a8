#include "QVXCore/Delivery/DeliverySpec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavrel {
namespace {

using FileType = DeliverySpec::FileType;
using BitDepth = DeliverySpec::BitDepth;
using Normalize = DeliverySpec::Normalize;
using NameStyle = DeliverySpec::NameStyle;

// The ten keys every stored spec must have.
Json::Value firstTenKeys() {
    return Json::Value{
        {"name", "Dry stems"},
        {"fileType", "AIFF"},
        {"bitDepth", 16},
        {"normalize", "Overload Protection Only"},
        {"alignToProjectLength", false},
        {"bypassEffects", true},
        {"includeAudioTail", false},
        {"includeAutomation", true},
        {"includeTempoInfo", false},
        {"separateFolderMixes", true},
    };
}

DeliverySpec everyFieldSet() {
    DeliverySpec spec("Everything", FileType::caf, BitDepth::b32float, Normalize::on, false, true, false, false, true,
                      false, false, 48000);
    spec.endAtMusic = true;
    spec.tailSeconds = 0.75;
    spec.includeMuted = true;
    spec.nameStyle = NameStyle::withSession;
    spec.sortIntoFolders = false;
    return spec;
}

TEST(DeliverySpec, RawValuesAndExtensions)
{
    EXPECT_EQ(FileType(FileType::wave).rawValue(), "WAVE");
    EXPECT_EQ(FileType(FileType::aiff).rawValue(), "AIFF");
    EXPECT_EQ(FileType(FileType::caf).rawValue(), "CAF");
    EXPECT_EQ(FileType(FileType::aiff).fileExtension(), "aiff");
    EXPECT_EQ(FileType(FileType::aiff).acceptedExtensions(), (std::set<std::string>{"aif", "aiff"}));
    EXPECT_FALSE(FileType(FileType::wave).acceptedExtensions().contains("wave"));
    EXPECT_EQ(FileType::fromRawValue("wave"), std::nullopt);
    EXPECT_EQ(FileType::fromRawValue("MP3"), std::nullopt);

    EXPECT_EQ(BitDepth::fromRawValue(32), BitDepth(BitDepth::b32float));
    EXPECT_EQ(BitDepth::fromRawValue(20), std::nullopt);
    EXPECT_EQ(Normalize::fromRawValue("Overload Protection Only"), Normalize(Normalize::overloadProtectionOnly));
    EXPECT_EQ(Normalize::fromRawValue("overloadProtectionOnly"), std::nullopt);
    EXPECT_EQ(NameStyle::fromRawValue("withSession"), NameStyle(NameStyle::withSession));

    // Case order is the order the choices are listed in.
    EXPECT_EQ(FileType::allCases()[2], FileType::caf);
    EXPECT_EQ(Normalize::allCases()[1], Normalize::overloadProtectionOnly);
}

TEST(DeliverySpec, StemFileNamesByStyle)
{
    struct Case {
        NameStyle style;
        long long number, total;
        const char* expected;
    };
    const Case cases[] = {
        {NameStyle::track, 3, 9, "Bass"},
        {NameStyle::numbered, 3, 9, "03 Bass"},
        {NameStyle::numbered, 1, 1, "01 Bass"},
        {NameStyle::numbered, 12, 99, "12 Bass"},
        {NameStyle::numbered, 7, 100, "007 Bass"},
        {NameStyle::numbered, 3, 120, "003 Bass"},
        {NameStyle::numbered, 42, 999, "042 Bass"},
        {NameStyle::numbered, 5, 1000, "0005 Bass"},
        {NameStyle::numbered, 1, 0, "01 Bass"},
        {NameStyle::withSession, 3, 9, "Song - Bass"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeliverySpec::stemFileName("Bass", c.number, c.total, "Song", c.style), c.expected)
            << c.style.rawValue() << " " << c.number << "/" << c.total;
        EXPECT_EQ(c.style.fileName("Bass", c.number, c.total, "Song"), c.expected);
    }
}

TEST(DeliverySpec, MixEngineerDefaults)
{
    const auto& spec = DeliverySpec::mixEngineer();
    EXPECT_EQ(spec.name, "Mix engineer (WAV 24-bit, aligned)");
    EXPECT_EQ(spec.fileType, FileType::wave);
    EXPECT_EQ(spec.bitDepth, BitDepth::b24);
    EXPECT_EQ(spec.normalize, Normalize::off);
    EXPECT_TRUE(spec.alignToProjectLength);
    EXPECT_FALSE(spec.bypassEffects);
    EXPECT_TRUE(spec.includeAudioTail && spec.includeAutomation && spec.includeTempoInfo && spec.separateFolderMixes);
    EXPECT_TRUE(spec.skipBlankStems);
    EXPECT_EQ(spec.convertToRate, std::nullopt);
    EXPECT_FALSE(spec.endAtMusic);
    EXPECT_EQ(spec.tailSeconds, 2.0);
    EXPECT_FALSE(spec.includeMuted);
    EXPECT_EQ(spec.nameStyle, NameStyle::track);
    EXPECT_TRUE(spec.sortIntoFolders);
}

TEST(DeliverySpec, JsonRoundTrips)
{
    for (const auto& spec : {DeliverySpec::mixEngineer(), everyFieldSet()}) {
        const auto encoded = spec.encoded();
        ASSERT_TRUE(encoded);
        EXPECT_EQ(DeliverySpec::decode(*encoded), spec) << *encoded;
    }
}

TEST(DeliverySpec, WritesRawValuesAndLeavesOutAnAbsentRate)
{
    auto json = DeliverySpec::mixEngineer().toJson();
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["fileType"], "WAVE");
    EXPECT_EQ((*json)["bitDepth"], 24);
    EXPECT_EQ((*json)["normalize"], "Off");
    EXPECT_EQ((*json)["nameStyle"], "track");
    EXPECT_FALSE(json->contains("convertToRate"));
    EXPECT_EQ(json->size(), 16u);

    json = everyFieldSet().toJson();
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["convertToRate"], 48000);
    EXPECT_EQ(json->size(), 17u);
}

TEST(DeliverySpec, ATailThatIsNotFiniteCannotBeWritten)
{
    for (double tail : {std::numeric_limits<double>::infinity(), std::nan("")}) {
        auto spec = DeliverySpec::mixEngineer();
        spec.tailSeconds = tail;
        EXPECT_EQ(spec.toJson(), std::nullopt);
        EXPECT_EQ(spec.encoded(), std::nullopt);
    }
}

TEST(DeliverySpec, MissingLaterKeysTakeTheirDefaults)
{
    const auto spec = DeliverySpec::fromJson(firstTenKeys());
    ASSERT_TRUE(spec);
    EXPECT_EQ(spec->name, "Dry stems");
    EXPECT_EQ(spec->fileType, FileType::aiff);
    EXPECT_EQ(spec->bitDepth, BitDepth::b16);
    EXPECT_EQ(spec->normalize, Normalize::overloadProtectionOnly);
    EXPECT_TRUE(spec->bypassEffects);
    EXPECT_TRUE(spec->skipBlankStems);
    EXPECT_EQ(spec->convertToRate, std::nullopt);
    EXPECT_FALSE(spec->endAtMusic);
    EXPECT_EQ(spec->tailSeconds, 2.0);
    EXPECT_FALSE(spec->includeMuted);
    EXPECT_EQ(spec->nameStyle, NameStyle::track);
    EXPECT_TRUE(spec->sortIntoFolders);

    // Null reads as missing for the seven later keys.
    auto withNulls = firstTenKeys();
    for (const char* key : {"skipBlankStems", "convertToRate", "endAtMusic", "tailSeconds", "includeMuted",
                            "nameStyle", "sortIntoFolders"})
        withNulls[key] = nullptr;
    EXPECT_EQ(DeliverySpec::fromJson(withNulls), spec);

    auto extra = firstTenKeys();
    extra["somethingNew"] = "ignored";
    extra["tailSeconds"] = 3;  // a whole number is a fine number of seconds
    const auto read = DeliverySpec::fromJson(extra);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->tailSeconds, 3.0);
}

TEST(DeliverySpec, DecodingFailsWhole)
{
    struct Case {
        const char* why;
        const char* key;
        Json::Value value;  // null with `remove` removes the key
        bool remove;
    };
    const Case cases[] = {
        {"required key missing", "includeTempoInfo", nullptr, true},
        {"required name missing", "name", nullptr, true},
        {"required key null", "bypassEffects", nullptr, false},
        {"bit depth as text", "bitDepth", "24", false},
        {"bit depth outside the table", "bitDepth", 20, false},
        {"bit depth as a fraction", "bitDepth", 24.5, false},
        {"file type by case name", "fileType", "wave", false},
        {"file type outside the table", "fileType", "MP3", false},
        {"normalize by case name", "normalize", "overloadProtectionOnly", false},
        {"flag as text", "alignToProjectLength", "true", false},
        {"flag as number", "includeAudioTail", 1, false},
        {"optional flag of the wrong type", "skipBlankStems", "yes", false},
        {"rate as text", "convertToRate", "48000", false},
        {"rate too large", "convertToRate", 1LL << 40, false},
        {"tail as text", "tailSeconds", "2", false},
        {"name style outside the table", "nameStyle", "Numbered", false},
    };
    for (const auto& c : cases) {
        auto json = firstTenKeys();
        if (c.remove) json.erase(c.key);
        else json[c.key] = c.value;
        EXPECT_EQ(DeliverySpec::fromJson(json), std::nullopt) << c.why;
    }
    EXPECT_EQ(DeliverySpec::fromJson(Json::Value::array()), std::nullopt);
    EXPECT_EQ(DeliverySpec::decode("{not json"), std::nullopt);
    EXPECT_EQ(DeliverySpec::decode("\"WAVE\""), std::nullopt);
}

TEST(DeliverySpec, EqualityIsFieldByFieldAndExact)
{
    auto a = DeliverySpec::mixEngineer();
    auto b = a;
    EXPECT_EQ(a, b);
    b.tailSeconds = 2.0000001;
    EXPECT_NE(a, b);
    b = a;
    b.convertToRate = 44100;
    EXPECT_NE(a, b);
    b = a;
    b.sortIntoFolders = false;
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace tavrel
