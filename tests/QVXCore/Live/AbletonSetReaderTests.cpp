// Reading saved sets into the model: the hand-written fixture compressed and
// plain, the element paths that count and the look-alikes that do not, the
// failures, the caps, and documents built to hurt the parser.

#include "QVXCore/Live/AbletonSetReader.h"

#include "LiveFixtures.h"
#include "QVXCore/Support/FileDescriptor.h"
#include "QVXCore/Support/Files.h"
#include "TestSupport/TestSupport.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel::test {
namespace {

namespace Reader = AbletonSetReader;
using Failure = Reader::Failure;
using Kind = AbletonTrack::Kind;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

AbletonSet parsed(const std::string& xml) {
    auto result = Reader::parse(xml);
    EXPECT_TRUE(result.has_value()) << ::testing::PrintToString(result.error());
    return result.value_or(AbletonSet{});
}

std::vector<std::int64_t> ids(const std::vector<AbletonTrack>& tracks) {
    std::vector<std::int64_t> out;
    for (const auto& track : tracks) out.push_back(track.id);
    return out;
}

const AbletonSample kick("/Users/ana/Music/Tune Project/Samples/Imported/Kick 01.wav", "Samples/Imported/Kick 01.wav",
                         3, 264644, 48813, std::nullopt);
const AbletonSample chop("/Users/ana/Music/Ableton/Factory Packs/Vocal Chops/Vocals/Chop 120.wav",
                         "Vocals/Chop 120.wav", 6, 1048576, 0, "Vocal Chops");
const AbletonSample noise("/Users/ana/Music/Tune Project/Samples/Noise.aif", "Samples/Noise.aif", std::nullopt, 512);

class FixtureSet : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(FixtureSet, CompressedAndPlainFilesReadToTheSameSet) {
    const std::string plain(fixtureSet);
    ASSERT_TRUE(Files::writeAtomically(dir / "Tune.als", gzipped(plain)).has_value());
    ASSERT_TRUE(Files::writeAtomically(dir / "Plain.als", plain).has_value());

    const auto fromGzip = Reader::read(dir / "Tune.als");
    ASSERT_TRUE(fromGzip.has_value()) << ::testing::PrintToString(fromGzip.error());
    EXPECT_EQ(Reader::read(dir / "Plain.als"), fromGzip);
    EXPECT_EQ(Reader::readData(gzipped(plain)), fromGzip);
    EXPECT_EQ(Reader::readData(plain), fromGzip);
    EXPECT_EQ(Reader::parse(plain), fromGzip);

    const AbletonSet& set = *fromGzip;
    EXPECT_EQ(set.creator, "Ableton Live 11.3.13");
    EXPECT_EQ(set.minorVersion, "11.0_11300");
    // The main track's tempo, not the one inside the group's mixer.
    EXPECT_EQ(set.tempo, 124.5);
    EXPECT_EQ(set.scaleRoot, 9);
    EXPECT_EQ(set.scaleName, "Minor");
    EXPECT_EQ(set.scaleIndex, std::nullopt);

    ASSERT_THAT(ids(set.tracks), ElementsAre(14, 15, 16, 17, 2));
    EXPECT_THAT(ids(set.tracksWithoutReturns()), ElementsAre(14, 15, 16, 17));

    const AbletonTrack& group = set.tracks[0];
    EXPECT_EQ(group.kind, Kind::group);
    EXPECT_EQ(group.name, "Drums");
    EXPECT_EQ(group.colorIndex, 69);
    EXPECT_EQ(group.groupId, std::nullopt);
    EXPECT_EQ(group.unfolded, true);

    const AbletonTrack& loop = set.tracks[1];
    EXPECT_EQ(loop.kind, Kind::audio);
    EXPECT_EQ(loop.name, "1-Kick Loop");
    EXPECT_EQ(loop.userName, "");
    EXPECT_EQ(loop.colorIndex, 12);
    EXPECT_EQ(loop.groupId, 14);
    EXPECT_EQ(loop.unfolded, false);
    EXPECT_THAT(loop.samples, ElementsAre(kick, kick));
    EXPECT_TRUE(loop.plugins.empty());

    const AbletonTrack& lead = set.tracks[2];
    EXPECT_EQ(lead.kind, Kind::midi);
    EXPECT_EQ(lead.userName, "Lead Synth");
    EXPECT_EQ(lead.unfolded, std::nullopt);
    EXPECT_THAT(lead.plugins, ElementsAre(AbletonPlugin{"Serum", false, "VST"}, AbletonPlugin{"Pro-Q 3", true, "VST3"}));

    EXPECT_THAT(set.tracks[3].samples, ElementsAre(chop));
    EXPECT_EQ(set.tracks[4].kind, Kind::returnTrack);
    EXPECT_EQ(set.tracks[4].name, "A-Reverb");
    EXPECT_EQ(set.tracks[4].colorIndex, 18);

    // Set-wide lists: distinct, in order of first appearance, the main track's included.
    EXPECT_THAT(set.samples, ElementsAre(kick, chop, noise));
    EXPECT_THAT(set.plugins, ElementsAre(AbletonPlugin{"Serum", false, "VST"}, AbletonPlugin{"Pro-Q 3", true, "VST3"},
                                         AbletonPlugin{"Ozone 9", false, "AU"}));
}

TEST_F(FixtureSet, UnreadableFilesAndForeignDocuments) {
    const std::string packed = gzipped(std::string(fixtureSet));
    ASSERT_TRUE(Files::writeAtomically(dir / "Cut.als", packed.substr(0, packed.size() / 2)).has_value());
    ASSERT_TRUE(Files::writeAtomically(dir / "Empty.als", "").has_value());
    ASSERT_TRUE(Files::writeAtomically(dir / "Other.als", gzipped("<?xml version=\"1.0\"?><Bitwig><LiveSet/></Bitwig>"))
                    .has_value());
    std::filesystem::create_directories(dir / "Folder.als");
    ASSERT_EQ(::mkfifo((dir / "Pipe.als").c_str(), 0600), 0);

    EXPECT_EQ(Reader::read(dir / "Cut.als"), std::unexpected(Failure::unreadable()));
    EXPECT_EQ(Reader::read(dir / "Missing.als"), std::unexpected(Failure::unreadable()));
    EXPECT_EQ(Reader::read(dir / "Folder.als"), std::unexpected(Failure::unreadable()));
    // Refused without waiting for a writer that never comes.
    EXPECT_EQ(Reader::read(dir / "Pipe.als"), std::unexpected(Failure::unreadable()));
    EXPECT_EQ(Reader::readData("\x1f\x8b not gzip at all"), std::unexpected(Failure::unreadable()));
    EXPECT_EQ(Reader::read(dir / "Empty.als"), std::unexpected(Failure::notASet()));
    EXPECT_EQ(Reader::read(dir / "Other.als"), std::unexpected(Failure::notASet()));
    EXPECT_EQ(Reader::parse("not XML at all"), std::unexpected(Failure::notASet()));
    // A wrong root is refused even when the rest would be malformed.
    EXPECT_EQ(Reader::parse("<Other><unclosed></Other>"), std::unexpected(Failure::notASet()));
}

TEST_F(FixtureSet, SetsBeyondTheCapAreUnreadableCompressedOrPlain) {
    const std::string plain(fixtureSet);
    const std::string packed = gzipped(plain);
    ASSERT_TRUE(Files::writeAtomically(dir / "Plain.als", plain).has_value());
    ASSERT_TRUE(Files::writeAtomically(dir / "Tune.als", packed).has_value());

    EXPECT_TRUE(Reader::readData(packed, plain.size()).has_value());
    EXPECT_TRUE(Reader::readData(plain, plain.size()).has_value());
    EXPECT_TRUE(Reader::read(dir / "Plain.als", plain.size()).has_value());
    for (std::size_t cap : {plain.size() - 1, packed.size()}) {
        EXPECT_EQ(Reader::readData(packed, cap), std::unexpected(Failure::tooLarge(cap))) << cap;
        EXPECT_EQ(Reader::read(dir / "Tune.als", cap), std::unexpected(Failure::tooLarge(cap))) << cap;
    }
    EXPECT_EQ(Reader::readData(plain, plain.size() - 1), std::unexpected(Failure::tooLarge(plain.size() - 1)));
    EXPECT_EQ(Reader::read(dir / "Plain.als", plain.size() - 1),
              std::unexpected(Failure::tooLarge(plain.size() - 1)));

    // The cap is told in words, and tells a set too large from a damaged one.
    EXPECT_EQ(Failure::tooLarge(Gzip::setSizeLimit).kind, Failure::Case::unreadable);
    EXPECT_EQ(Failure::tooLarge(Gzip::setSizeLimit).message, "This set is too large to read: over 512 MB.");
    EXPECT_EQ(Failure::tooLarge(400).message, "This set is too large to read: over 400 bytes.");
    EXPECT_NE(Failure::tooLarge(Gzip::setSizeLimit), Failure::unreadable());

    // A file of 4 GiB is refused from its size alone; sparse, it takes no room.
    const auto huge = dir / "Huge.als";
    {
        FileDescriptor fd(::open(huge.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        ASSERT_TRUE(fd);
        ASSERT_EQ(::ftruncate(fd.get(), static_cast<off_t>(Gzip::inputLimit)), 0);
    }
    EXPECT_EQ(Reader::read(huge), std::unexpected(Failure::tooLarge(Gzip::setSizeLimit)));
}

TEST(AbletonSetReaderParse, CompressedSetsReadAsTheirTextAcrossManyPieces) {
    // Inflated text goes to the parser in pieces: enough tracks that names
    // and tags fall across the joins.
    std::string tracks;
    for (int i = 0; i < 6000; ++i)
        tracks += fmt::format(R"(<AudioTrack Id="{}"><Name><EffectiveName Value="Track {} {}"/></Name></AudioTrack>)", i,
                              i, std::string(static_cast<std::size_t>(i % 37), 'x'));
    const std::string plain = liveSet(tracks);
    ASSERT_GT(plain.size(), 500'000u);
    const auto whole = Reader::parse(plain);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->tracks.size(), 6000u);
    EXPECT_EQ(Reader::readData(gzipped(plain)), whole);

    // Broken text says the same compressed or not, unless the stream itself
    // is damaged, which comes first.
    const std::string broken = plain.substr(0, plain.size() / 2);
    const auto failure = Reader::parse(broken);
    ASSERT_FALSE(failure.has_value());
    EXPECT_EQ(failure.error().kind, Failure::Case::badXML);
    EXPECT_EQ(Reader::readData(gzipped(broken)), failure);
    const std::string packed = gzipped(broken);
    EXPECT_EQ(Reader::readData(packed.substr(0, packed.size() - 10)), std::unexpected(Failure::unreadable()));
    EXPECT_EQ(Reader::readData(gzipped(liveSet("<Unclosed>" + tracks)), 100'000),
              std::unexpected(Failure::tooLarge(100'000)));
}

TEST(AbletonSetReaderParse, BrokenXMLAfterTheRootCarriesTheParsersWords) {
    const std::string plain(fixtureSet);
    const auto cut = Reader::parse(plain.substr(0, plain.find("<MidiTrack") + 40));
    ASSERT_FALSE(cut.has_value());
    EXPECT_EQ(cut.error().kind, Failure::Case::badXML);
    EXPECT_FALSE(cut.error().message.empty());
    EXPECT_NE(cut.error().message, "unknown");

    const auto mismatched = Reader::parse(liveSet("<AudioTrack Id=\"1\"></MidiTrack>"));
    ASSERT_FALSE(mismatched.has_value());
    EXPECT_THAT(mismatched.error().message, HasSubstr("mismatched tag"));
}

TEST(AbletonSetReaderParse, AnEmptyRootKeepsItsAttributes) {
    EXPECT_EQ(parsed(R"(<Ableton Creator="Ableton Live 12.1" MinorVersion="12.0_12117"/>)"),
              AbletonSet("Ableton Live 12.1", "12.0_12117"));
    EXPECT_EQ(parsed("<Ableton></Ableton>"), AbletonSet{});
}

TEST(AbletonSetReaderParse, TrackIdentityAndProperties) {
    const AbletonSet set = parsed(liveSet(R"(
        <AudioTrack><TrackGroupId Value="0"/></AudioTrack>
        <MidiTrack Id="x7"><TrackGroupId Value="-1"/><Color Value="3"/><ColorIndex Value="5"/></MidiTrack>
        <GroupTrack Id="+12"><ColorIndex Value="5"/><Color Value="blue"/><TrackUnfolded Value="True"/></GroupTrack>
        <ReturnTrack Id="4"><Name><EffectiveName Value="A"/><EffectiveName Value="B"/></Name>
            <Name><UserName Value="Mine"/><EffectiveName Value="C"/></Name><TrackGroupId Value="2.0"/></ReturnTrack>
    )"));
    ASSERT_EQ(set.tracks.size(), 4u);
    EXPECT_EQ(set.tracks[0].id, -1);
    EXPECT_EQ(set.tracks[0].groupId, 0);
    EXPECT_EQ(set.tracks[1].id, -1);
    EXPECT_EQ(set.tracks[1].groupId, std::nullopt);
    EXPECT_EQ(set.tracks[1].colorIndex, 5);  // the later of Color and ColorIndex
    EXPECT_EQ(set.tracks[2].id, 12);
    EXPECT_EQ(set.tracks[2].colorIndex, std::nullopt);
    EXPECT_EQ(set.tracks[2].unfolded, false);
    EXPECT_EQ(set.tracks[3].name, "C");
    EXPECT_EQ(set.tracks[3].userName, "Mine");
    EXPECT_EQ(set.tracks[3].groupId, std::nullopt);
}

TEST(AbletonSetReaderParse, OnlyTheExactPathsBelowATrackCount) {
    const AbletonSet set = parsed(liveSet(R"(
        <AudioTrack Id="1">
            <Color Value="4"/>
            <DeviceChain><Name><EffectiveName Value="Deep"/></Name><Color Value="9"/><TrackGroupId Value="3"/></DeviceChain>
            <Name><Inner><EffectiveName Value="Deeper"/></Inner></Name>
            <Name><EffectiveName/></Name>
        </AudioTrack>
        <PreHearTrack Id="5"><Name><EffectiveName Value="Not a track"/></Name>
            <AudioTrack Id="6"><Name><EffectiveName Value="Nested"/></Name></AudioTrack></PreHearTrack>
    )",
                                          R"(<AudioTrack Id="8"/><Other><AudioTrack Id="9"/></Other>)"));
    ASSERT_THAT(ids(set.tracks), ElementsAre(1));
    EXPECT_EQ(set.tracks[0].name, "");
    EXPECT_EQ(set.tracks[0].colorIndex, 4);
    EXPECT_EQ(set.tracks[0].groupId, std::nullopt);

    // Tracks only directly under Ableton/LiveSet/Tracks.
    EXPECT_TRUE(parsed(liveDocument(R"(<Other><Tracks><AudioTrack Id="1"/></Tracks></Other>)")).tracks.empty());
}

TEST(AbletonSetReaderParse, SampleReferences) {
    const AbletonSet set = parsed(liveSet(
        R"(<AudioTrack Id="1">
            <SampleRef><FileRef><Path Value="/a.wav"/><OriginalFileSize Value="10"/></FileRef></SampleRef>
            <SampleRef><FileRef><Path Value="/a.wav"/><OriginalFileSize Value="11"/></FileRef></SampleRef>
            <SampleRef><FileRef><Path Value="/a.wav"/><OriginalFileSize Value="10"/></FileRef></SampleRef>
            <Other><FileRef><Path Value="/not-a-sample.wav"/></FileRef></Other>
            <SampleRef><FileRef><Inner><Path Value="/deeper.wav"/></Inner><Path Value="/b.wav"/>
                <LivePackName Value="Pack"/><OriginalCrc Value="1.5"/><RelativePathType Value="-3"/></FileRef></SampleRef>
        </AudioTrack>
        <MidiTrack Id="2"><SampleRef><FileRef><Path Value="/a.wav"/><OriginalFileSize Value="10"/></FileRef></SampleRef></MidiTrack>)",
        R"(<MainTrack><SampleRef><FileRef><Path Value="/main.wav"/></FileRef></SampleRef></MainTrack>)"));
    const AbletonSample a10("/a.wav", "", std::nullopt, 10);
    const AbletonSample a11("/a.wav", "", std::nullopt, 11);
    const AbletonSample b("/b.wav", "", -3, std::nullopt, std::nullopt, "Pack");
    const AbletonSample main("/main.wav");
    ASSERT_EQ(set.tracks.size(), 2u);
    EXPECT_THAT(set.tracks[0].samples, ElementsAre(a10, a11, a10, b));
    EXPECT_THAT(set.tracks[1].samples, ElementsAre(a10));
    EXPECT_THAT(set.samples, ElementsAre(a10, a11, b, main));
}

TEST(AbletonSetReaderParse, PluginsByNameFormatAndPlaceholder) {
    const AbletonSet set = parsed(liveSet(R"(
        <MidiTrack Id="1">
            <PluginDesc><VstPluginInfo><PlugName Value="Serum"/><Name Value="Other"/></VstPluginInfo></PluginDesc>
            <PluginDesc><AuPluginInfo><Name Value=""/><Inner><Name Value="Deep"/></Inner></AuPluginInfo></PluginDesc>
            <PluginDesc><Vst3PluginInfo><IsPlaceholderDevice Value="true"/></Vst3PluginInfo></PluginDesc>
            <Elsewhere><VstPluginInfo><PlugName Value="Loose"/></VstPluginInfo></Elsewhere>
        </MidiTrack>
        <AudioTrack Id="2">
            <PluginDesc><Vst3PluginInfo><Name Value="Serum"/><IsPlaceholderDevice Value="true"/></Vst3PluginInfo></PluginDesc>
            <PluginDesc><VstPluginInfo><Name Value="Serum"/></VstPluginInfo></PluginDesc>
        </AudioTrack>)"));
    const AbletonPlugin vst{"Serum", false, "VST"};
    const AbletonPlugin vst3{"Serum", true, "VST3"};
    ASSERT_EQ(set.tracks.size(), 2u);
    EXPECT_THAT(set.tracks[0].plugins, ElementsAre(vst));
    EXPECT_THAT(set.tracks[1].plugins, ElementsAre(vst3, vst));
    EXPECT_THAT(set.plugins, ElementsAre(vst));
}

TEST(AbletonSetReaderParse, TempoComesOnlyFromTheMainOrMasterTrack) {
    const std::string inTrack = R"(<AudioTrack Id="1"><Mixer><Tempo><Manual Value="99"/></Tempo></Mixer></AudioTrack>)";
    const struct {
        const char* what;
        std::string after;
        std::optional<double> tempo;
    } cases[] = {
        {"only in a track", "", std::nullopt},
        {"main track", R"(<MainTrack><Mixer><Tempo><Manual Value="120.5"/></Tempo></Mixer></MainTrack>)", 120.5},
        {"master track", R"(<MasterTrack><Tempo><Manual Value="87"/></Tempo></MasterTrack>)", 87.0},
        {"later match wins",
         R"(<MainTrack><Tempo><Manual Value="90"/></Tempo><Tempo><Manual Value="91"/></Tempo></MainTrack>)", 91.0},
        {"not a number clears it",
         R"(<MainTrack><Tempo><Manual Value="120"/></Tempo><Tempo><Manual Value="fast"/></Tempo></MainTrack>)",
         std::nullopt},
        {"Manual not in Tempo", R"(<MainTrack><Other><Manual Value="80"/></Other></MainTrack>)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parsed(liveSet(inTrack, c.after)).tempo, c.tempo) << c.what;
}

TEST(AbletonSetReaderParse, ScaleDirectlyUnderLiveSetOnly) {
    const AbletonSet numbered =
        parsed(liveSet("", R"(<ScaleInformation><Root Value="2"/><Name Value="5"/></ScaleInformation>)"));
    EXPECT_EQ(numbered.scaleRoot, 2);
    EXPECT_EQ(numbered.scaleIndex, 5);
    EXPECT_EQ(numbered.scaleName, std::nullopt);

    const AbletonSet deep = parsed(
        liveSet(R"(<MidiTrack Id="1"><ScaleInformation><RootNote Value="4"/></ScaleInformation></MidiTrack>)",
                R"(<Other><ScaleInformation><RootNote Value="4"/><Name Value="Dorian"/></ScaleInformation></Other>)"));
    EXPECT_EQ(deep.scaleRoot, std::nullopt);
    EXPECT_EQ(deep.scaleName, std::nullopt);
}

TEST(AbletonSetReaderParse, NothingOutsideTheDocumentIsLoaded) {
    TempDir dir;
    ASSERT_TRUE(Files::writeAtomically(dir / "secret.txt", "hunter2").has_value());
    const std::string url = "file://" + (dir / "secret.txt").string();
    const std::string doctype = "<?xml version=\"1.0\"?>\n<!DOCTYPE Ableton [ <!ENTITY secret SYSTEM \"" + url +
                                "\"> <!ENTITY % remote SYSTEM \"" + url + "\"> %remote; ]>\n";

    // In content the reference is skipped and the set still reads.
    const auto inContent = Reader::parse(doctype + R"(<Ableton Creator="x"><LiveSet><Tracks><AudioTrack Id="1">)"
                                                   "&secret;</AudioTrack></Tracks></LiveSet></Ableton>");
    ASSERT_TRUE(inContent.has_value());
    EXPECT_THAT(ids(inContent->tracks), ElementsAre(1));

    // In a value the parser refuses it outright.
    const auto inValue = Reader::parse(doctype + R"(<Ableton Creator="&secret;"/>)");
    ASSERT_FALSE(inValue.has_value());
    EXPECT_NE(inValue.error().kind, Failure::Case::unreadable);
}

TEST(AbletonSetReaderParse, ExpansionAndNestingBombsFailWithoutExhaustingMemory) {
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE Ableton [\n<!ENTITY l0 \"lollollollollollollollollollol\">\n";
    for (int i = 1; i <= 9; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + [&] {
            std::string refs;
            for (int j = 0; j < 10; ++j) refs += "&l" + std::to_string(i - 1) + ";";
            return refs;
        }() + "\">\n";
    laughs += "]>\n<Ableton><LiveSet><Tracks><AudioTrack Id=\"1\"><Name><EffectiveName Value=\"&l9;\"/></Name>"
              "</AudioTrack></Tracks></LiveSet></Ableton>";
    const auto bomb = Reader::parse(laughs);
    ASSERT_FALSE(bomb.has_value());
    EXPECT_EQ(bomb.error().kind, Failure::Case::badXML);

    std::string deep = "<Ableton>";
    for (int i = 0; i < 100'000; ++i) deep += "<a>";
    for (int i = 0; i < 100'000; ++i) deep += "</a>";
    deep += "</Ableton>";
    const auto nested = Reader::parse(deep);
    ASSERT_FALSE(nested.has_value());
    EXPECT_EQ(nested.error(), Failure::badXML("elements nested too deeply"));
}

TEST(AbletonSetReaderValues, WholeNumbers) {
    const struct {
        std::string_view text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"0", 0}, {"-1", -1}, {"+12", 12}, {"007", 7},
        {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt},
        {"+-1", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt}, {"1.0", std::nullopt},
        {"0x10", std::nullopt}, {"1e3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Reader::integerValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(AbletonSetReaderValues, Decimals) {
    const struct {
        std::string_view text;
        std::optional<double> value;
    } cases[] = {
        {"120", 120.0}, {"120.5", 120.5}, {"+99.25", 99.25}, {"-3", -3.0}, {"1e2", 100.0}, {".5", 0.5},
        {"101.138092", 101.138092},
        {"", std::nullopt}, {" 120", std::nullopt}, {"120 ", std::nullopt}, {"120,5", std::nullopt},
        {"fast", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Reader::decimalValue(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace tavrel::test
