#include "ProToolsSimFixture.h"

#include "Platform/Audio/AudioFile.h"
#include "QVXCore/DAW/DAWNames.h"
#include "QVXCore/ProTools/ProToolsMixExport.h"
#include "QVXCore/Support/Files.h"

#include <fmt/format.h>

#include <cmath>
#include <numbers>

namespace tavrel {
namespace {

using Failure = PTSLClient::Failure;
using Sim = platform::SimulatedProTools;
using Source = ProToolsMixSource;
using Sources = std::vector<Source>;
using Names = std::vector<std::string>;
using ProToolsMixExport::RateFix;

namespace fs = std::filesystem;

const std::string noSourceAdvice =
    "Pro Tools didn't recognise this session's main output. In Pro Tools, look at the Master Fader's output "
    "(or Setup \u203A I/O \u203A Output) and rename that output to \"Out 1-2\", then export again. ";

Sources withAllTypes(const Names& names) {
    Sources out;
    for (const auto& name : names)
        for (const char* type : {"Output", "PhysicalOut", "Bus"}) out.push_back({type, name});
    return out;
}

Sources joined(std::initializer_list<Sources> parts) {
    Sources out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// MARK: Candidate order

class MixSourceCandidatesTest : public ::testing::Test {
protected:
    void SetUp() override { DAWNamesStore::resetForTests(); }
    void TearDown() override {
        std::error_code ignored;
        fs::remove(DAWNamesStore::file(), ignored);
        DAWNamesStore::resetForTests();
    }
    static void confirm(std::string_view json) {
        ASSERT_TRUE(Files::writeAtomically(DAWNamesStore::file(), json));
        DAWNamesStore::resetForTests();
    }
};

TEST_F(MixSourceCandidatesTest, CommonOutputsLeaveTheKnownMainOutputsOut) {
    const auto& common = ProToolsMixExport::commonOutputs();
    EXPECT_EQ(common.size(), 53u);
    EXPECT_EQ(common.front(), (Source{"Output", "Output 1-2"}));
    EXPECT_EQ(common.back(), (Source{"Bus", "MON L/R"}));
    for (const auto& known : Source::knownMainOutputs())
        EXPECT_EQ(std::ranges::count(common, known), 0) << known.type << " " << known.name;
    EXPECT_EQ(std::ranges::count(common, Source{"Output", "Out 1-2"}), 1);
}

TEST_F(MixSourceCandidatesTest, ListedSourcesAloneKnownNamesThenHintsThenTheRest) {
    struct Case {
        const char* name;
        Sources listed;
        std::optional<Source> preferred;
        Sources expected;
    };
    const Case cases[] = {
        {"hint before plain, known before hint",
         {{"Output", "Stereo Mix"}, {"PhysicalOut", "Out 1-2"}, {"Bus", "FX Return"}},
         std::nullopt,
         {{"PhysicalOut", "Out 1-2"}, {"Output", "Stereo Mix"}, {"Bus", "FX Return"}}},
        {"known names match without case",
         {{"Bus", "Cue 1"}, {"Output", "MAIN OUT"}},
         std::nullopt,
         {{"Output", "MAIN OUT"}, {"Bus", "Cue 1"}}},
        {"the preferred source first and once",
         {{"Bus", "Cue 1"}, {"Output", "Main"}},
         Source{"Bus", "Cue 1"},
         {{"Bus", "Cue 1"}, {"Output", "Main"}}},
    };
    confirm(R"({"proTools": {"mainOutputs": ["Monitor L/R"]}})");
    for (const auto& c : cases)
        EXPECT_EQ(ProTools::mixSourceCandidates(c.listed, c.preferred, {"Speakers 1-2"}), c.expected) << c.name;
}

TEST_F(MixSourceCandidatesTest, WithoutListedSourcesGuessesInRankedOrder) {
    confirm(R"({"proTools": {"mainOutputs": ["Monitor L/R", "Not An Output"]}})");
    const auto candidates =
        ProTools::mixSourceCandidates({}, std::nullopt, {"Talkback 1-2", "Cue Mix 1-2", "Bus 3-4", "Speakers 1-2"});

    Sources common;
    for (const auto& source : ProToolsMixExport::commonOutputs())
        if (source.name != "Monitor L/R") common.push_back(source);
    const Sources expected = joined({Source::knownMainOutputs(),
                                     withAllTypes({"Cue Mix 1-2", "Speakers 1-2", "Bus 3-4", "Monitor L/R"}), common,
                                     withAllTypes({"Talkback 1-2"})});
    EXPECT_EQ(candidates, expected);
}

TEST(MixExportRules, SessionNameRanks) {
    const std::pair<const char*, int> cases[] = {
        {"Main Cue", 0}, {"Cue Mix 1-2", 0}, {"Speakers 1-2", 0}, {"MON L/R", 0}, {"Bus 3-4", 2},
        {"bus 5-6", 2},  {"Bus3-4", 1},      {"Out 3-4", 1},      {"Phones 1-2", 3}, {"Verb Bus 1-2", 3},
    };
    for (const auto& [name, rank] : cases) EXPECT_EQ(ProToolsMixExport::sessionNameRank(name), rank) << name;
}

TEST(MixExportRules, TriedSentenceShowsTwelveNamesOnce) {
    Sources twelve;
    for (int i = 1; i <= 12; ++i) twelve.push_back({"Bus", fmt::format("N{}", i)});
    Sources repeated = twelve;
    repeated.push_back({"Output", "N1"});
    Sources thirteen = twelve;
    thirteen.push_back({"Bus", "N13"});

    const std::string names = "N1, N2, N3, N4, N5, N6, N7, N8, N9, N10, N11, N12";
    EXPECT_EQ(ProToolsMixExport::noSourceMessage(twelve), noSourceAdvice + "Tried: " + names + ".");
    EXPECT_EQ(ProToolsMixExport::noSourceMessage(repeated), noSourceAdvice + "Tried: " + names + ".");
    EXPECT_EQ(ProToolsMixExport::noSourceMessage(thirteen), noSourceAdvice + "Tried: " + names + "\u2026.");
}

TEST(MixExportRules, RateFixTrimsOnlyFilesStillAtTheSessionsLength) {
    struct Case {
        const char* name;
        double fileRate;
        std::int64_t frames;
        std::optional<std::int64_t> expected;
        RateFix fix;
    };
    const Case cases[] = {
        {"session's frame count at the asked rate", 44100, 480000, 480000, RateFix::trim},
        {"already converted", 44100, 441000, 480000, RateFix::keep},
        {"converted, a few frames off", 44100, 441100, 480000, RateFix::keep},
        {"written at the session's rate", 48000, 480000, 480000, RateFix::keep},
        {"length not known", 44100, 480000, std::nullopt, RateFix::unknown},
        {"other rate and length not known", 48000, 480000, std::nullopt, RateFix::keep},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProToolsMixExport::rateFix(c.fileRate, c.frames, 44100, 48000, c.expected), c.fix) << c.name;
}

// MARK: On the simulated Pro Tools

class MixExportTest : public test::ProToolsSimTest {
protected:
    void SetUp() override {
        ProToolsSimTest::SetUp();
        DAWNamesStore::resetForTests();
    }

    fs::path bounceFolder() const { return sessionFolder() / "Bounced Files"; }

    Names bounceFolderNames() const {
        Names names;
        for (const auto& entry : fs::directory_iterator(bounceFolder())) names.push_back(entry.path().filename());
        std::ranges::sort(names);
        return names;
    }

    // "type/name" of every mix export sent, in order.
    Names sentSources() const {
        Names out;
        for (const auto& body : bodies(Sim::exportMix)) {
            const auto& source = body["mix_source_list"][0];
            out.push_back(source["source_type"].get<std::string>() + "/" + source["name"].get<std::string>());
        }
        return out;
    }

    void addSoundingTrack(std::int64_t end = 24'000) {
        addTrack("Kick");
        pt_.addClip({.track = "Kick", .start = 0, .end = end});
    }

    PTSLClient::Result<ProToolsBounce> exportMix(ProTools& pro, const std::optional<Source>& source = std::nullopt,
                                                 const Sources& preferred = {},
                                                 const ProToolsBounceFormat& format = ProToolsBounceFormat::standard()) {
        return pro.exportMix("Mix", source, 600, preferred, format, 0, 0, true);
    }
};

std::int64_t framesOf(const fs::path& file) {
    auto audio = platform::AudioFile::open(file);
    EXPECT_TRUE(audio) << file;
    return audio ? audio->length() : -1;
}

TEST_F(MixExportTest, SourcesAreAskedByTypeFromRelease2025_6Only) {
    auto pro = connect("2025.10");
    pt_.setMixSources({{"Bus", "Reverb"}, {"Output", "Stereo Mix"}}, {"PhysicalOut", "Out 1-2"});
    EXPECT_EQ(pro->exportMixSources(), (Sources{{"Output", "Stereo Mix"}, {"PhysicalOut", "Out 1-2"}, {"Bus", "Reverb"}}));
    Names types;
    for (const auto& body : bodies(Sim::getExportMixSourceList)) types.push_back(body["type"].get<std::string>());
    EXPECT_EQ(types, (Names{"Output", "PhysicalOut", "Bus"}));

    // A type that fails gives nothing; the others still count.
    pt_.failNext(Sim::getExportMixSourceList, "PT_UnknownError", "No.");
    EXPECT_EQ(pro->exportMixSources(), (Sources{{"PhysicalOut", "Out 1-2"}, {"Bus", "Reverb"}}));
}

TEST_F(MixExportTest, NoSourcesAreAskedBefore2025_6) {
    auto pro = connect("2025.5");
    EXPECT_TRUE(pro->exportMixSources().empty());
    EXPECT_TRUE(pt_.commandLog().empty());
}

TEST_F(MixExportTest, GuessedSilentSourcesAreDroppedUntilOneSounds) {
    auto pro = connect("2025.5");  // lists no sources: the export guesses
    addSoundingTrack();
    pt_.setMixSources({{"Bus", "Output 1-2"}}, {"Output", "Stereo Out"});

    const auto bounce = exportMix(*pro);
    ASSERT_TRUE(bounce) << bounce.error().description();
    EXPECT_EQ(bounce->source, (Source{"Output", "Stereo Out"}));
    EXPECT_EQ(bounce->name, "Mix");
    EXPECT_EQ(bounce->files, (std::vector<fs::path>{bounceFolder() / "Mix.wav"}));
    EXPECT_FALSE(bounce->spanned);
    EXPECT_TRUE(ProTools::filesHaveSound(bounce->files));
    EXPECT_EQ(bounceFolderNames(), (Names{"Mix.wav"}));  // the silent guess is gone
    EXPECT_EQ(sentSources(), (Names{"PhysicalOut/Out 1-2", "Bus/Out 1-2", "PhysicalOut/Main Out", "Bus/Main Out",
                                    "PhysicalOut/Main", "Bus/Main", "PhysicalOut/Analog 1-2", "Output/Output 1-2",
                                    "PhysicalOut/Output 1-2", "Bus/Output 1-2", "Output/Stereo Out"}));
}

TEST_F(MixExportTest, WhenOnlySilenceComesBackTheFirstSilentGuessIsTheBounce) {
    // Pro Tools 2025.5 lists no sources, so every candidate is a guess; the
    // 60 built-in guesses fail unless the session has that output.
    struct Case {
        std::string name;
        Sources sessionSources;  // outputs the session has besides its main
        Source main;
        bool trackSounds;
        Sources preferred;
        Source bounced;
        std::size_t sent;  // mix exports asked for, the last one bouncing `bounced` again
    };
    const Case cases[] = {
        {"a silent track through the source that bounced it before", {}, {"Bus", "Print 1-2"}, false,
         {{"Bus", "Print 1-2"}}, {"Bus", "Print 1-2"}, 62},
        {"a silent track through a guessed main output", {}, {"Output", "Main Mix"}, false, {}, {"Output", "Main Mix"}, 61},
        {"guesses that are side outputs", {{"Bus", "Output 1-2"}, {"Output", "Mix"}}, {"Bus", "Hidden Main"}, true, {},
         {"Bus", "Output 1-2"}, 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pro = connect("2025.5");
        pt_.edit([](Sim::State& state) { state.tracks.clear(); state.clips.clear(); });
        c.trackSounds ? addSoundingTrack() : void(addTrack("Kick"));
        Sim::MixSource main{c.main.type, c.main.name};
        std::vector<Sim::MixSource> others;
        for (const auto& s : c.sessionSources) others.push_back({s.type, s.name});
        pt_.setMixSources(others, main);

        const auto bounce = exportMix(*pro, std::nullopt, c.preferred);
        ASSERT_TRUE(bounce) << bounce.error().description();
        EXPECT_EQ(bounce->source, c.bounced);
        EXPECT_EQ(bounce->name, "Mix");
        EXPECT_FALSE(ProTools::filesHaveSound(bounce->files));
        EXPECT_EQ(bounceFolderNames(), (Names{"Mix.wav"}));  // the earlier silent bounces are gone
        const Names sent = sentSources();
        EXPECT_EQ(sent.size(), c.sent);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), c.bounced.type + "/" + c.bounced.name);
        fs::remove_all(bounceFolder());
        fs::create_directories(bounceFolder());
    }
}

TEST_F(MixExportTest, NoSourceTakenFailsWithWhatWasTried) {
    auto pro = connect("2025.5");
    addSoundingTrack();
    pt_.setMixSources({}, {"Bus", "Hidden Main"});

    const auto bounce = exportMix(*pro);
    ASSERT_FALSE(bounce);
    EXPECT_EQ(bounce.error().type, "PT_NoMixSource");
    EXPECT_EQ(bounce.error().text, noSourceAdvice +
                                       "Tried: Out 1-2, Main Out, Main, Analog 1-2, Output 1-2, Stereo Out, Main Mix, "
                                       "Mix, Monitor, Line 1-2, Built-In Output 1-2, MacBook Pro Speakers 1-2\u2026.");
    EXPECT_EQ(sentSources().size(), 60u);
    EXPECT_TRUE(bounceFolderNames().empty());
}

TEST_F(MixExportTest, ListedSourcesAndTheGivenSourceAreKeptEvenWhenSilent) {
    auto pro = connect("2025.10");
    addSoundingTrack();
    pt_.setMixSources({{"Output", "Cue 3-4"}}, {"Bus", "Hidden"});

    const auto listed = exportMix(*pro);
    ASSERT_TRUE(listed) << listed.error().description();
    EXPECT_EQ(listed->source, (Source{"Output", "Cue 3-4"}));
    EXPECT_FALSE(ProTools::filesHaveSound(listed->files));

    const auto given = exportMix(*pro, Source{"Bus", "Hidden"});
    ASSERT_TRUE(given) << given.error().description();
    EXPECT_EQ(given->name, "Mix 2");
    EXPECT_TRUE(ProTools::filesHaveSound(given->files));
}

TEST_F(MixExportTest, PreferredSourcesComeFirst) {
    auto pro = connect("2025.10");
    addSoundingTrack();
    pt_.setMixSources({{"Bus", "Print 1-2"}}, {"PhysicalOut", "Out 1-2"});
    const auto bounce = exportMix(*pro, std::nullopt, {{"Bus", "Gone"}, {"Bus", "Print 1-2"}});
    ASSERT_TRUE(bounce) << bounce.error().description();
    EXPECT_EQ(sentSources(), (Names{"Bus/Gone", "Bus/Print 1-2"}));
    EXPECT_EQ(bounce->source, (Source{"Bus", "Print 1-2"}));
}

TEST_F(MixExportTest, FailuresThatEndTheExport) {
    auto pro = connect("2025.10");
    addSoundingTrack();

    const auto unknown = exportMix(*pro, Source{"Bus", "Nope"});
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), Failure::commandError("PT_InvalidParameter", "The mix source was not found."));
    EXPECT_EQ(sentSources(), (Names{"Bus/Nope"}));

    pt_.failNext(Sim::exportMix, "PT_FileError", "The disk is full.");
    const auto full = exportMix(*pro);
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error(), Failure::commandError("PT_FileError", "The disk is full."));

    pt_.closeSessionNow();
    pt_.clearRequests();
    const auto none = exportMix(*pro);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), Failure::commandError("PT_NoOpenedSession", "No session is open."));
    EXPECT_TRUE(sentSources().empty());
}

TEST_F(MixExportTest, RequestBodyNamesAndRange) {
    auto pro = connect("2025.10");
    addSoundingTrack(96'000);
    ASSERT_TRUE(Files::writeAtomically(bounceFolder() / "A-B- C.wav", "taken"));

    const auto format = ProToolsBounceFormat::make(ProToolsBounceFormat::FileType::wav,
                                                   ProToolsBounceFormat::BitDepth::b16, std::nullopt, true);
    const auto bounce =
        pro->exportMix("A/B: C", Source{"PhysicalOut", "Out 1-2"}, 30, {}, format, 48'000, 96'000, false);
    ASSERT_TRUE(bounce) << bounce.error().description();
    EXPECT_EQ(bounce->name, "A-B- C 2");
    EXPECT_EQ(bounce->files, (std::vector<fs::path>{bounceFolder() / "A-B- C 2.L.wav", bounceFolder() / "A-B- C 2.R.wav"}));
    EXPECT_EQ(framesOf(bounce->files[0]), 48'000);
    EXPECT_EQ(lastBody(Sim::exportMix),
              (Json::Value{{"file_name", "A-B- C 2"},
                           {"file_type", "EM_WAV"},
                           {"mix_source_list", Json::Value::array({{{"source_type", "PhysicalOut"}, {"name", "Out 1-2"}}})},
                           {"audio_info",
                            {{"compression_type", "CT_PCM"},
                             {"export_format", "EF_MultipleMono"},
                             {"bit_depth", "Bit16"},
                             {"sample_rate", "SR_None"},
                             {"delivery_format", "EM_DF_SingleFile"}}},
                           {"location_info", {{"file_destination", "EM_FD_SessionFolder"}, {"import_after_bounce", "TB_False"}}},
                           {"offline_bounce", "TB_True"},
                           {"start_time", {{"location", "48000"}, {"time_type", "TLType_Samples"}}},
                           {"end_time", {{"location", "96000"}, {"time_type", "TLType_Samples"}}}}));
}

// MARK: Rate fix

struct RateCase {
    const char* name;
    std::optional<int> rateHz;  // asked of Pro Tools
    bool whole = true;
    // What Pro Tools writes, when not the simulator's own bounce.
    std::optional<int> fileRate{};
    std::int64_t fileFrames = 0;
    std::int64_t soundFrames = 0;
    bool lengthUnknown = false;
    std::int64_t expectedFrames = 0;
};

class MixExportRateTest : public MixExportTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(MixExportRateTest, FilesAreCutToTheAskedRateOnlyWhenStillAtTheSessionsLength) {
    const RateCase& c = GetParam();
    auto pro = connect("2025.10", false);
    pt_.openNewSession({.name = "Song", .folder = sessionFolder(), .sampleRate = 48'000, .length = 48'000});
    addSoundingTrack();
    if (c.fileRate)
        pt_.setHandler(Sim::exportMix, [this, c](const Sim::Request& request) {
            const auto body = Json::parse(request.body).value();
            platform::AudioFormat format;
            format.sampleRate = *c.fileRate;
            format.channels = 2;
            format.bitDepth = 16;
            auto writer = platform::AudioFileWriter::create(
                bounceFolder() / (body["file_name"].get<std::string>() + ".wav"), format);
            auto buffer = platform::AudioBuffer::make(2, c.fileFrames);
            buffer->silence(c.fileFrames);
            for (std::int64_t i = 0; i < c.soundFrames; ++i)
                buffer->channel(0)[i] = buffer->channel(1)[i] =
                    0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / 48000));
            (void)writer->write(*buffer);
            (void)writer->close();
            return Sim::Answer::done();
        });
    if (c.lengthUnknown) pt_.failNext(Sim::getSessionLength, "PT_UnknownError", "No.");

    const auto format = ProToolsBounceFormat::make(ProToolsBounceFormat::FileType::wav,
                                                   ProToolsBounceFormat::BitDepth::b16, c.rateHz, false);
    const auto bounce = pro->exportMix("Mix", Source{"PhysicalOut", "Out 1-2"}, 600, {}, format, c.whole ? 0 : 12'000,
                                       c.whole ? 0 : 36'000, c.whole);
    ASSERT_TRUE(bounce) << bounce.error().description();
    ASSERT_EQ(bounce->files.size(), 1u);
    EXPECT_EQ(framesOf(bounce->files[0]), c.expectedFrames);
    EXPECT_EQ(bounceFolderNames(), (Names{"Mix.wav"}));  // no temporary file left
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MixExportRateTest,
    ::testing::Values(
        RateCase{.name = "SessionFramesAtTheAskedRate", .rateHz = 44'100, .expectedFrames = 44'100},
        RateCase{.name = "AStretch", .rateHz = 44'100, .whole = false, .expectedFrames = 22'050},
        RateCase{.name = "SessionRateAsked", .rateHz = 48'000, .expectedFrames = 48'000},
        RateCase{.name = "NoRateAsked", .rateHz = std::nullopt, .expectedFrames = 48'000},
        RateCase{.name = "AlreadyConverted", .rateHz = 44'100, .fileRate = 44'100, .fileFrames = 44'100,
                 .soundFrames = 44'100, .expectedFrames = 44'100},
        RateCase{.name = "WrittenAtTheSessionRate", .rateHz = 44'100, .fileRate = 48'000, .fileFrames = 48'000,
                 .soundFrames = 48'000, .expectedFrames = 48'000},
        RateCase{.name = "LengthUnknownSoundToTheEnd", .rateHz = 44'100, .fileRate = 44'100, .fileFrames = 48'000,
                 .soundFrames = 48'000, .lengthUnknown = true, .expectedFrames = 48'000},
        RateCase{.name = "LengthUnknownSilentTail", .rateHz = 44'100, .fileRate = 44'100, .fileFrames = 48'000,
                 .soundFrames = 40'000, .lengthUnknown = true, .expectedFrames = 44'100}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrel
