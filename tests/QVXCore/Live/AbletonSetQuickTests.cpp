// The quick scan: counts, tempo and creator found by byte search, and how it
// agrees with a full read of the same set.

#include "QVXCore/Live/AbletonSetReader.h"

#include "LiveFixtures.h"

#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

namespace Reader = AbletonSetReader;
using Failure = Reader::Failure;

Reader::Quick scanned(std::string_view bytes) {
    auto result = Reader::quick(bytes);
    EXPECT_TRUE(result.has_value()) << ::testing::PrintToString(result.error());
    return result.value_or(Reader::Quick{});
}

TEST(AbletonSetQuick, FixtureCompressedAndPlainAgreeWithTheFullRead) {
    const std::string plain(fixtureSet);
    const Reader::Quick expected{.tracks = 5, .arrangementTracks = 4, .tempo = 124.5,
                                 .creator = "Ableton Live 11.3.13"};
    EXPECT_EQ(scanned(plain), expected);
    EXPECT_EQ(scanned(gzipped(plain)), expected);

    const auto set = Reader::parse(plain);
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(static_cast<std::size_t>(expected.arrangementTracks), set->tracksWithoutReturns().size());
}

TEST(AbletonSetQuick, CountsOnlyTrackElementsThatStartWithId) {
    const std::string set = liveSet(R"(
        <ReturnTrack Id="1"/><MidiTrack Id="2"/><AudioTrack Id="3"/><GroupTrack Id="4"/>
        <AudioTrack Id="5"/><MidiTrack Id="6"/>
        <AudioTrack SelectedToolPanel="7" Id="7"/><MidiTrack  Id="8"/><AudioTrackX Id="9"/>)");
    const Reader::Quick quick = scanned(set);
    EXPECT_EQ(quick.tracks, 6);
    EXPECT_EQ(quick.arrangementTracks, 5);
    EXPECT_EQ(quick.tempo, std::nullopt);
}

TEST(AbletonSetQuick, TempoFromMainThenMasterTrack) {
    const std::string trackTempo = R"(<AudioTrack Id="1"><Tempo><Manual Value="99"/></Tempo></AudioTrack>)";
    const struct {
        const char* what;
        std::string after;
        std::optional<double> tempo;
    } cases[] = {
        {"main", R"(<MasterTrack><Tempo><Manual Value="80"/></Tempo></MasterTrack><MainTrack><Tempo><Manual Value="120.5"/></Tempo></MainTrack>)", 120.5},
        {"master", R"(<MasterTrack><Mixer><Tempo><LomId Value="0"/><Manual Value="87"/></Tempo></Mixer></MasterTrack>)", 87.0},
        {"neither", "", std::nullopt},
        {"not a number", R"(<MainTrack><Tempo><Manual Value="fast"/></Tempo></MainTrack>)", std::nullopt},
        {"no Manual after Tempo", R"(<MainTrack><Tempo></Tempo></MainTrack>)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(scanned(liveSet(trackTempo, c.after)).tempo, c.tempo) << c.what;
}

TEST(AbletonSetQuick, CreatorOnlyWithin400BytesOfTheRoot) {
    const std::string padding(390, ' ');
    const struct {
        const char* what;
        std::string root;
        std::string creator;
    } cases[] = {
        {"plain", R"(<Ableton MajorVersion="5" Creator="Ableton Live 9.7.7">)", "Ableton Live 9.7.7"},
        {"empty", R"(<Ableton Creator="">)", ""},
        {"too far", "<Ableton " + padding + R"(Creator="Ableton Live 12">)", ""},
        {"runs past the window", "<Ableton " + std::string(370, ' ') + R"(Creator="Ableton Live 12.0.25 and more">)",
         std::string("Ableton Live 12.0.25 and more").substr(0, 400 - 9 - 370 - 9)},
        {"missing", R"(<Ableton MajorVersion="5">)", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(scanned(c.root + "<LiveSet/></Ableton>").creator, c.creator) << c.what;
}

TEST(AbletonSetQuick, FailsOnlyWithoutARootOrWhenItDoesNotInflate) {
    EXPECT_EQ(Reader::quick(R"(<Other><MidiTrack Id="1"/></Other>)"), std::unexpected(Failure::notASet()));
    EXPECT_EQ(Reader::quick("<Ableton>"), std::unexpected(Failure::notASet()));  // no space after the name
    EXPECT_EQ(Reader::quick(""), std::unexpected(Failure::notASet()));
    const std::string packed = gzipped(std::string(fixtureSet));
    EXPECT_EQ(Reader::quick(packed.substr(0, packed.size() - 8)), std::unexpected(Failure::unreadable()));
    EXPECT_EQ(Reader::quick(packed, fixtureSet.size() - 1),
              std::unexpected(Failure::tooLarge(fixtureSet.size() - 1)));
    EXPECT_EQ(Reader::quick(fixtureSet, fixtureSet.size() - 1),
              std::unexpected(Failure::tooLarge(fixtureSet.size() - 1)));
    EXPECT_TRUE(Reader::quick(packed, fixtureSet.size()).has_value());
}

TEST(AbletonSetQuick, AttributeSearch) {
    const std::string bytes = "<Manual Value=\"120.5\" /><Other Value=\"x\" Name=\"caf\xC3\" Open=\"1";
    EXPECT_EQ(Reader::quickAttribute("Value", bytes, 0), "120.5");
    EXPECT_EQ(Reader::quickAttribute("Value", bytes, 10), "x");
    EXPECT_EQ(Reader::quickAttribute("Name", bytes, 0), "caf\xEF\xBF\xBD");  // ill-formed UTF-8 replaced
    EXPECT_EQ(Reader::quickAttribute("Open", bytes, 0), std::nullopt);        // no closing quote
    EXPECT_EQ(Reader::quickAttribute("Missing", bytes, 0), std::nullopt);
    EXPECT_EQ(Reader::quickAttribute("Value", bytes, bytes.size() + 5), std::nullopt);
}

}  // namespace
}  // namespace tavrel::test
