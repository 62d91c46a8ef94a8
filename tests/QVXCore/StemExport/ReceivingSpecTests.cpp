#include "QVXCore/StemExport/ReceivingSpec.h"
#include "QVXCore/Support/Settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tavrel {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;
using Strings = std::vector<std::string>;

ReceivingSpec read(const Json::Value& extra) {
    Json::Value json{{"title", "Stems for the EP"}, {"from", "Dana"}};
    json.update(extra);
    auto spec = ReceivingSpec::fromJson(json);
    EXPECT_TRUE(spec) << Json::dump(json);
    return spec.value_or(ReceivingSpec("?", "?"));
}

TEST(ReceivingSpec, TitleAndSenderAloneTakeEveryDefault)
{
    const ReceivingSpec spec = read(Json::Value::object());
    EXPECT_EQ(spec, ReceivingSpec("Stems for the EP", "Dana"));
    EXPECT_EQ(spec.v, 1);
    EXPECT_EQ(spec.sendTo, std::nullopt);
    EXPECT_EQ(spec.format, ReceivingSpec::Format::wav);
    EXPECT_EQ(spec.bits, 24);
    EXPECT_EQ(spec.rate, ReceivingSpec::Rate::session());
    EXPECT_FALSE(spec.normalise);
    EXPECT_EQ(spec.effects, ReceivingSpec::Effects::wet);
    EXPECT_TRUE(spec.sameLength);
    EXPECT_EQ(spec.tail, 2.0);
    EXPECT_TRUE(spec.skipBlank);
    EXPECT_TRUE(spec.mix);
    EXPECT_EQ(spec.naming, ReceivingSpec::Naming::numberTrack);
    EXPECT_EQ(spec.notes, std::nullopt);

    // Only a missing or mistyped title or sender, or no object, fails.
    for (const char* text : {R"({"from":"Dana"})", R"({"title":"T"})", R"({"title":3,"from":"Dana"})",
                             R"({"title":"T","from":null})", R"(["title","from"])", "\"title\"", "{"})
        EXPECT_EQ(ReceivingSpec::decode(text), std::nullopt) << text;
}

TEST(ReceivingSpec, EachKeyFallsBackOnItsOwn)
{
    using Rate = ReceivingSpec::Rate;
    const std::vector<std::pair<Json::Value, Rate>> rates{
        {44100, Rate::of(44100)},  {96000, Rate::of(96000)},  {44000, Rate::session()},  {"48000", Rate::session()},
        {"session", Rate::session()}, {22050, Rate::session()}, {48000.0, Rate::of(48000)}, {true, Rate::session()},
        {Json::Value::array({48000}), Rate::session()}};
    for (const auto& [value, rate] : rates) EXPECT_EQ(read({{"rate", value}}).rate, rate) << Json::dump(value);

    const std::vector<std::pair<Json::Value, long long>> bits{{16, 16}, {32, 32}, {20, 24}, {"16", 24}, {-16, 24}};
    for (const auto& [value, expected] : bits) EXPECT_EQ(read({{"bits", value}}).bits, expected) << Json::dump(value);

    const std::vector<std::pair<Json::Value, double>> tails{
        {-3, 0.0}, {25, 10.0}, {"2", 2.0}, {0.5, 0.5}, {10, 10.0}, {1e300, 10.0}, {Json::Value(), 2.0}};
    for (const auto& [value, expected] : tails) EXPECT_EQ(read({{"tail", value}}).tail, expected) << Json::dump(value);

    EXPECT_EQ(read({{"format", "flac"}}).format, ReceivingSpec::Format::wav);
    EXPECT_EQ(read({{"format", "aiff"}}).format, ReceivingSpec::Format::aiff);
    EXPECT_EQ(read({{"naming", "numberTrack"}}).naming, ReceivingSpec::Naming::numberTrack);
    EXPECT_EQ(read({{"naming", "song-track"}}).naming, ReceivingSpec::Naming::songTrack);
    EXPECT_EQ(read({{"effects", "both"}}).effects, ReceivingSpec::Effects::both);
    EXPECT_EQ(read({{"effects", "Dry"}}).effects, ReceivingSpec::Effects::wet);
    EXPECT_EQ(read({{"normalise", "yes"}}).normalise, false);
    EXPECT_EQ(read({{"mix", 0}}).mix, true);
    EXPECT_EQ(read({{"sendTo", 7}}).sendTo, std::nullopt);
    EXPECT_EQ(read({{"notes", "no limiter please"}}).notes, "no limiter please");
    EXPECT_EQ(read({{"v", 3}}).v, 3);
    EXPECT_EQ(read({{"v", "3"}}).v, 1);
}

TEST(ReceivingSpec, WrittenFormReadsBack)
{
    ReceivingSpec spec("Stems", "Dana");
    EXPECT_EQ(*spec.encoded(),
              R"({"v":1,"title":"Stems","from":"Dana","format":"wav","bits":24,"rate":"session","normalise":false,)"
              R"("effects":"wet","sameLength":true,"tail":2,"skipBlank":true,"mix":true,"naming":"number-track"})");
    spec.sendTo = "dana@example.com";
    spec.rate = ReceivingSpec::Rate::of(96000);
    spec.tail = 0.5;
    spec.notes = "thanks";
    spec.v = 2;
    const auto json = *spec.toJson();
    EXPECT_EQ(json["rate"], 96000);
    EXPECT_EQ(json["sendTo"], "dana@example.com");
    EXPECT_EQ(ReceivingSpec::decode(*spec.encoded()), spec);

    // A rate outside the choices is written as given and reads back as the session's.
    spec.rate = ReceivingSpec::Rate::of(22050);
    EXPECT_EQ(spec.toJson()->at("rate"), 22050);
    EXPECT_EQ(ReceivingSpec::decode(*spec.encoded())->rate, ReceivingSpec::Rate::session());

    spec.tail = std::nan("");
    EXPECT_EQ(spec.encoded(), std::nullopt);
}

TEST(ReceivingSpec, Texts)
{
    using Rate = ReceivingSpec::Rate;
    EXPECT_EQ(Rate::of(48000).label(), "48 kHz");
    EXPECT_EQ(Rate::of(44100).label(), "44.1 kHz");
    EXPECT_EQ(Rate::of(88200).label(), "88.2 kHz");
    EXPECT_EQ(Rate::of(96000).label(), "96 kHz");
    EXPECT_EQ(Rate::session().label(), "the session's rate");
    EXPECT_EQ(Rate::choices(), (std::vector<Rate>{Rate::session(), Rate::of(44100), Rate::of(48000),
                                                  Rate::of(88200), Rate::of(96000)}));

    ReceivingSpec spec("Stems", "Dana");
    EXPECT_EQ(spec.summaryRows(), (Rows{{"files", "wav · 24-bit · the session's rate"},
                                        {"effects", "printed"},
                                        {"length", "every stem from the start to the end, 2 s of tail"},
                                        {"normalised", "no"},
                                        {"blank stems", "left out"},
                                        {"reference mix", "yes"},
                                        {"naming", "01 Kick"}}));
    EXPECT_EQ(spec.handSteps(), Strings{"Name the files like \u201C01 Kick\u201D."});
    EXPECT_EQ(spec.setName(), "for Dana");

    spec.format = ReceivingSpec::Format::aiff;
    spec.bits = 32;
    spec.rate = Rate::of(44100);
    spec.effects = ReceivingSpec::Effects::both;
    spec.sameLength = false;
    spec.tail = 2.5;
    spec.normalise = true;
    spec.skipBlank = false;
    spec.mix = false;
    spec.naming = ReceivingSpec::Naming::songTrack;
    spec.notes = "Bounce the vocal chain too";
    EXPECT_EQ(spec.summaryRows(), (Rows{{"files", "aiff · 32-bit float · 44.1 kHz"},
                                        {"effects", "dry and printed"},
                                        {"length", "each stem where its sound is, 2.5 s of tail"},
                                        {"normalised", "yes"},
                                        {"blank stems", "sent"},
                                        {"reference mix", "no"},
                                        {"naming", "Song \u2013 Kick"},
                                        {"notes", "Bounce the vocal chain too"}}));
    EXPECT_EQ(spec.handSteps(), (Strings{"Send dry stems too: export again with effects off.",
                                         "Name the files like \u201CSong \u2013 Kick\u201D."}));

    spec.tail = 0;
    spec.notes = "";
    spec.effects = ReceivingSpec::Effects::dry;
    spec.naming = ReceivingSpec::Naming::track;
    const auto rows = spec.summaryRows();
    EXPECT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[2].second, "each stem where its sound is");
    EXPECT_EQ(spec.handSteps(), Strings{});
}

ExportSet::Settings exportPage() {
    DeliverySpec stems = DeliverySpec::mixEngineer();
    stems.name = "My stems";
    stems.endAtMusic = true;
    stems.tailSeconds = 6;
    stems.includeMuted = true;
    return {ExportRun::Output::both, StemMethod::throughMaster, stems, MasterSpec::standard(),
            {AlternateMix::instrumental}, {MixVersion{16, 44100}}};
}

TEST(ReceivingSpec, BecomesAnExportSet)
{
    ReceivingSpec spec("Stems", "Dana");
    spec.mix = false;
    spec.effects = ReceivingSpec::Effects::dry;
    spec.bits = 32;
    spec.rate = ReceivingSpec::Rate::of(48000);
    spec.sameLength = false;
    spec.tail = 0;
    spec.skipBlank = false;
    const ExportSet::Settings current = exportPage();
    const ExportSet set = spec.exportSet(current, DeliveryTarget::mixEngineer);

    EXPECT_EQ(set.name, "for Dana");
    EXPECT_EQ(set.target, DeliveryTarget::mixEngineer);
    EXPECT_EQ(set.settings.output, ExportRun::Output::stems);
    EXPECT_EQ(set.settings.stemMethod, StemMethod::throughMaster);
    EXPECT_EQ(set.settings.master, current.master);
    EXPECT_EQ(set.settings.alternates, current.alternates);
    EXPECT_EQ(set.settings.mixVersions, current.mixVersions);
    DeliverySpec expected = current.stems;
    expected.bypassEffects = true;
    expected.bitDepth = DeliverySpec::BitDepth::b32float;
    expected.convertToRate = 48000;
    expected.alignToProjectLength = false;
    expected.includeAudioTail = false;
    expected.skipBlankStems = false;
    expected.tailSeconds = 0;
    EXPECT_EQ(set.settings.stems, expected);  // name, end at music, muted tracks kept

    // Same length turns the end at the music off; "both" exports printed stems.
    ReceivingSpec other("Stems", "Lee");
    other.effects = ReceivingSpec::Effects::both;
    other.format = ReceivingSpec::Format::aiff;
    other.bits = 16;
    other.normalise = true;
    other.tail = 3;
    const ExportSet second = other.exportSet(current, DeliveryTarget::collaborator);
    EXPECT_EQ(second.settings.output, ExportRun::Output::both);
    EXPECT_FALSE(second.settings.stems.endAtMusic);
    EXPECT_FALSE(second.settings.stems.bypassEffects);
    EXPECT_EQ(second.settings.stems.fileType, DeliverySpec::FileType::aiff);
    EXPECT_EQ(second.settings.stems.bitDepth, DeliverySpec::BitDepth::b16);
    EXPECT_EQ(second.settings.stems.normalize, DeliverySpec::Normalize::on);
    EXPECT_EQ(second.settings.stems.convertToRate, std::nullopt);
    EXPECT_EQ(second.settings.stems.tailSeconds, 3);
    EXPECT_NE(second.id, set.id);
}

TEST(ReceivingSpec, ShareLinks)
{
    const std::string host = "specs.example.org";
    const std::vector<std::pair<std::string, std::optional<std::string>>> links{
        {"tavrel://spec/ABCD1234", "ABCD1234"},
        {"tavrel://spec/abcd1234/more?x=1#top", "abcd1234"},
        {"https://specs.example.org/s/ABCD1234", "ABCD1234"},
        {"https://specs.example.org/s/ABCD1234/extra?ref=mail#frag", "ABCD1234"},
        {"https://specs.example.org:443/s/ABCD1234", "ABCD1234"},
        {"tavrel://spec/ABC1234", std::nullopt},
        {"tavrel://spec/ABCD12345", std::nullopt},
        {"tavrel://spec/ABCD-234", std::nullopt},
        {"tavrel://spec/ABCD.234", std::nullopt},
        {"tavrel://spec/ABCD%234", std::nullopt},
        {"tavrel://spec/ABCD\u00C9234", std::nullopt},
        {"tavrel://spec/ABCDÉ23", std::nullopt},
        {"tavrel://spec", std::nullopt},
        {"tavrel://spec/", std::nullopt},
        {"tavrel://SPEC/ABCD1234", std::nullopt},
        {"TAVREL://spec/ABCD1234", std::nullopt},
        {"tavrel://other/ABCD1234", std::nullopt},
        {"https://specs.example.org/S/ABCD1234", std::nullopt},
        {"https://specs.example.org/s", std::nullopt},
        {"https://specs.example.org/ABCD1234", std::nullopt},
        {"http://specs.example.org/s/ABCD1234", std::nullopt},
        {"https://elsewhere.example.org/s/ABCD1234", std::nullopt},
        {"https://specs.example.org.evil.test/s/ABCD1234", std::nullopt},
        {"https://specs.example.org@evil.test/s/ABCD1234", std::nullopt},
        {"ABCD1234", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [link, code] : links) EXPECT_EQ(ReceivingSpec::linkCode(link, host), code) << link;

    EXPECT_EQ(ReceivingSpec::webLink("ABCD1234", host), "https://specs.example.org/s/ABCD1234");
    EXPECT_EQ(ReceivingSpec::linkCode(ReceivingSpec::webLink("Zz09Zz09", host), host), "Zz09Zz09");
}

TEST(ReceivingSpec, WebHostIsASetting)
{
    EXPECT_EQ(ReceivingSpec::webHost(), ReceivingSpec::defaultWebHost);
    EXPECT_EQ(ReceivingSpec::linkCode("https://tavrel.oskiva.com/s/ABCD1234"), "ABCD1234");
    ASSERT_TRUE(setSettingValue("makerWebHost", "specs.example.org"));
    EXPECT_EQ(ReceivingSpec::webLink("ABCD1234"), "https://specs.example.org/s/ABCD1234");
    EXPECT_EQ(ReceivingSpec::linkCode("https://specs.example.org/s/ABCD1234"), "ABCD1234");
    EXPECT_EQ(ReceivingSpec::linkCode("https://tavrel.oskiva.com/s/ABCD1234"), std::nullopt);
    ASSERT_TRUE(SettingsStore::shared().remove("makerWebHost"));
}

}  // namespace
}  // namespace tavrel
