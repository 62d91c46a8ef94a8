#include "QVXCore/Delivery/DeliveryTarget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrel {
namespace {

using FileType = DeliverySpec::FileType;
using BitDepth = DeliverySpec::BitDepth;
using Normalize = DeliverySpec::Normalize;
using Format = MasterSpec::Format;
using SampleRate = MasterSpec::SampleRate;
using Output = ExportRun::Output;
using Settings = DeliveryTarget::Settings;
using Strings = std::vector<std::string>;

Settings ordinary() {
    return {Output::both, StemMethod::everyTrack, DeliverySpec::mixEngineer(), MasterSpec::standard()};
}

// Everything the asks speak of set the wrong way.
Settings awkward() {
    Settings s = ordinary();
    s.output = Output::stems;
    s.method = StemMethod::throughMaster;
    s.stems.fileType = FileType::caf;
    s.stems.bitDepth = BitDepth::b16;
    s.stems.normalize = Normalize::on;
    s.stems.alignToProjectLength = false;
    s.stems.includeAudioTail = false;
    s.stems.bypassEffects = true;
    s.stems.convertToRate = 44100;
    s.stems.tailSeconds = 4.5;
    s.stems.includeMuted = true;
    s.master.formats = {Format::aac};
    s.master.fileType = FileType::caf;
    s.master.bitDepth = BitDepth::b16;
    s.master.sampleRate = SampleRate::r96000;
    s.master.dither = MasterSpec::Dither::powr2;
    s.master.splitChannels = true;
    s.master.mp3BitRate = 128;
    s.master.aacBitRate = 192;
    s.master.mode = MasterSpec::Mode::realtime;
    s.master.normalize = Normalize::on;
    return s;
}

DeliveryTarget target(DeliveryTarget::Case c) { return DeliveryTarget(c); }

TEST(DeliveryTarget, RawValuesWordsAndOrder)
{
    Strings raws;
    for (const auto t : DeliveryTarget::allCases()) raws.emplace_back(t.rawValue());
    EXPECT_EQ(raws, (Strings{"mixEngineer", "mastering", "stemMastering", "sync", "release", "trackouts",
                             "collaborator"}));
    EXPECT_EQ(DeliveryTarget::fromRawValue("stemMastering"), target(DeliveryTarget::stemMastering));
    for (const char* wrong : {"StemMastering", "stemmastering", " stemMastering", "stem mastering", "dj"})
        EXPECT_EQ(DeliveryTarget::fromRawValue(wrong), std::nullopt) << wrong;
    EXPECT_EQ(target(DeliveryTarget::mastering).receivers(), "Mastering engineers");
    EXPECT_EQ(target(DeliveryTarget::stemMastering).receivers(), "Mastering engineers");
    EXPECT_EQ(target(DeliveryTarget::sync).label(), "sync & licensing");
    EXPECT_EQ(target(DeliveryTarget::sync).shortLabel(), "sync");
    EXPECT_EQ(target(DeliveryTarget::trackouts).forPhrase(), "as beat trackouts");
    for (const auto t : DeliveryTarget::allCases()) EXPECT_FALSE(t.sources().empty());

    EXPECT_EQ(Json::Value(target(DeliveryTarget::release)), Json::Value("release"));
    EXPECT_EQ(Json::Value("collaborator").get<DeliveryTarget>(), target(DeliveryTarget::collaborator));
    EXPECT_THROW((void)Json::Value("Collaborator").get<DeliveryTarget>(), nlohmann::json::exception);
    EXPECT_THROW((void)Json::Value(3).get<DeliveryTarget>(), nlohmann::json::exception);

    EXPECT_EQ(ExportRun::outputFromRawValue("both"), Output::both);
    EXPECT_EQ(ExportRun::outputFromRawValue("Both"), std::nullopt);
    EXPECT_EQ(Json::Value(Output::master), Json::Value("master"));
}

TEST(DeliveryTarget, AsksTable)
{
    const auto& sync = target(DeliveryTarget::sync).asks();
    EXPECT_EQ(sync.output, Output::both);
    EXPECT_EQ(sync.method, StemMethod::groups);
    EXPECT_EQ(sync.bitDepths, (std::set<BitDepth>{BitDepth::b24}));
    EXPECT_EQ(sync.rate, DeliveryTarget::RateAsk::exactlyAt(48000));
    EXPECT_EQ(sync.effectsPrinted, true);
    EXPECT_TRUE(sync.stemsAddUp);
    EXPECT_EQ(sync.truePeakCeiling, -1.0);

    const auto& release = target(DeliveryTarget::release).asks();
    EXPECT_EQ(release.rate, DeliveryTarget::RateAsk::inRange(44100, 192000));
    EXPECT_EQ(release.louderTruePeakCeiling, -2.0);
    EXPECT_TRUE(release.aacClipCheck);
    EXPECT_EQ(release.bitDepths, (std::set<BitDepth>{BitDepth::b16, BitDepth::b24}));

    const auto& trackouts = target(DeliveryTarget::trackouts).asks();
    EXPECT_EQ(trackouts.fileTypes, (std::set<FileType>{FileType::wave}));
    EXPECT_EQ(trackouts.masterFormats, (std::set<Format>{Format::pcm, Format::mp3}));
    EXPECT_EQ(trackouts.preferredEffectsPrinted, true);

    const auto& stemMastering = target(DeliveryTarget::stemMastering).asks();
    EXPECT_EQ(stemMastering.stemPeakCeiling, -1.0);
    EXPECT_EQ(stemMastering.samplePeakCeiling, -3.0);
    EXPECT_EQ(stemMastering.silentEnds, 1.0);

    EXPECT_EQ(target(DeliveryTarget::collaborator).asks().preferredMethod, StemMethod::groups);
    EXPECT_EQ(target(DeliveryTarget::collaborator).asks().method, std::nullopt);
    EXPECT_EQ(target(DeliveryTarget::mastering).asks().preferredDepth, BitDepth::b32float);
}

TEST(DeliveryTarget, AsksSummaryOfEveryTarget)
{
    const std::vector<std::pair<DeliveryTarget::Case, std::string>> cases{
        {DeliveryTarget::mixEngineer,
         "one file per track and the mix · 24-bit at the session's rate · not normalised"},
        {DeliveryTarget::mastering,
         "the mix alone · 32-bit float at the session's rate · not normalised · peaks -3 dBFS or lower · 1 s of "
         "silence at each end"},
        {DeliveryTarget::stemMastering,
         "group stems and the mix · 24-bit at the session's rate · not normalised · stems that add up to the mix · "
         "peaks -3 dBFS or lower · 1 s of silence at each end"},
        {DeliveryTarget::sync,
         "group stems and the mix · 24-bit at 48 kHz · not normalised · stems that add up to the mix · true peak "
         "-1 dBTP or lower"},
        {DeliveryTarget::release, "the mix alone · 24-bit · not normalised · true peak -1 dBTP or lower"},
        {DeliveryTarget::trackouts,
         "one file per track and the mix · 24-bit at 44.1 kHz or 48 kHz · not normalised · an mp3 beside it"},
        {DeliveryTarget::collaborator,
         "group stems and the mix · 24-bit at the session's rate · not normalised · an mp3 beside it"},
    };
    for (const auto& [c, summary] : cases) EXPECT_EQ(target(c).asksSummary(true), summary) << target(c).rawValue();

    EXPECT_EQ(target(DeliveryTarget::trackouts).asksSummary(false),
              "one file per track and the mix · 24-bit at 44.1 kHz or 48 kHz · not normalised · an aac beside it "
              "— Pro Tools 2024 makes no mp3");
    EXPECT_EQ(target(DeliveryTarget::release).asksSummary(false), target(DeliveryTarget::release).asksSummary(true));
}

TEST(DeliveryTarget, Texts)
{
    const std::vector<std::pair<int, std::string>> rates{
        {44100, "44.1 kHz"}, {48000, "48 kHz"}, {96000, "96 kHz"}, {192000, "192 kHz"},
        {88200, "88.2 kHz"}, {22050, "22.1 kHz"}};
    for (const auto& [hz, text] : rates) EXPECT_EQ(DeliveryTarget::rateText(hz), text) << hz;

    EXPECT_EQ(DeliveryTarget::fileTypesText({FileType::aiff, FileType::wave}), "WAV or AIFF");
    EXPECT_EQ(DeliveryTarget::fileTypesText({FileType::caf}), "CAF");
    EXPECT_EQ(DeliveryTarget::bitDepthsText({BitDepth::b32float, BitDepth::b24}), "24-bit or 32-bit float");

    EXPECT_EQ(DeliveryTarget::makeableFormats({Format::mp3}, false), (std::set<Format>{Format::aac}));
    EXPECT_EQ(DeliveryTarget::makeableFormats({Format::mp3}, true), (std::set<Format>{Format::mp3}));
    EXPECT_EQ(DeliveryTarget::makeableFormats({Format::pcm}, false), (std::set<Format>{Format::pcm}));
    EXPECT_EQ(DeliveryTarget::makeableFormats({}, false), (std::set<Format>{}));
}

TEST(DeliveryTarget, MixRate)
{
    Settings s = ordinary();
    s.stems.convertToRate = 48000;
    EXPECT_EQ(s.mixRate(), 48000);  // both: the mix follows the stems
    s.output = Output::stems;
    EXPECT_EQ(s.mixRate(), 48000);
    s.output = Output::master;
    EXPECT_EQ(s.mixRate(), std::nullopt);
    s.master.sampleRate = SampleRate::r88200;
    EXPECT_EQ(s.mixRate(), 88200);
    s.output = Output::both;
    EXPECT_EQ(s.mixRate(), 88200);  // a rate of its own wins
    s.master.sampleRate = SampleRate::project;
    s.stems.convertToRate.reset();
    EXPECT_EQ(s.mixRate(), std::nullopt);
}

struct PresetRow {
    DeliveryTarget::Case target;
    Output output;
    std::optional<StemMethod> method;  // none: the current one
    BitDepth depth;
    std::optional<int> convertToRate;
    std::optional<bool> bypassEffects;  // none: the current one
    std::set<Format> formatsWithMP3;
    std::set<Format> formatsWithoutMP3;
};

TEST(DeliveryTarget, PresetFixesWhatTheTargetAsks)
{
    const std::vector<PresetRow> rows{
        {DeliveryTarget::mixEngineer, Output::both, StemMethod::everyTrack, BitDepth::b24, {}, {}, {Format::pcm},
         {Format::pcm}},
        {DeliveryTarget::mastering, Output::master, {}, BitDepth::b32float, {}, {}, {Format::pcm}, {Format::pcm}},
        {DeliveryTarget::stemMastering, Output::both, StemMethod::groups, BitDepth::b24, {}, false, {Format::pcm},
         {Format::pcm}},
        {DeliveryTarget::sync, Output::both, StemMethod::groups, BitDepth::b24, 48000, false, {Format::pcm},
         {Format::pcm}},
        {DeliveryTarget::release, Output::master, {}, BitDepth::b24, {}, {}, {Format::pcm}, {Format::pcm}},
        {DeliveryTarget::trackouts, Output::both, StemMethod::everyTrack, BitDepth::b24, {}, false,
         {Format::pcm, Format::mp3}, {Format::pcm, Format::aac}},
        {DeliveryTarget::collaborator, Output::both, StemMethod::groups, BitDepth::b24, {}, false,
         {Format::pcm, Format::mp3}, {Format::pcm, Format::aac}},
    };
    const Settings current = awkward();
    for (const auto& row : rows) {
        const auto t = target(row.target);
        SCOPED_TRACE(std::string(t.rawValue()));
        for (const bool makesMP3 : {true, false}) {
            const Settings made = t.preset(current, makesMP3);
            EXPECT_EQ(made.output, row.output);
            EXPECT_EQ(made.method, row.method.value_or(current.method));
            EXPECT_EQ(made.stems.name, "for " + std::string(t.label()));
            EXPECT_EQ(made.stems.fileType, FileType::wave);  // CAF is never asked for
            EXPECT_EQ(made.stems.bitDepth, row.depth);
            EXPECT_EQ(made.stems.normalize, Normalize::off);
            EXPECT_TRUE(made.stems.alignToProjectLength);
            EXPECT_TRUE(made.stems.includeAudioTail);
            EXPECT_EQ(made.stems.bypassEffects, row.bypassEffects.value_or(current.stems.bypassEffects));
            EXPECT_EQ(made.stems.convertToRate, row.convertToRate);
            // What the asks do not speak of stays.
            EXPECT_EQ(made.stems.tailSeconds, 4.5);
            EXPECT_TRUE(made.stems.includeMuted);
            EXPECT_EQ(made.stems.includeAutomation, current.stems.includeAutomation);

            EXPECT_EQ(made.master.formats, makesMP3 ? row.formatsWithMP3 : row.formatsWithoutMP3);
            EXPECT_EQ(made.master.fileType, FileType::wave);
            EXPECT_EQ(made.master.bitDepth, row.depth);
            EXPECT_EQ(made.master.sampleRate, SampleRate::project);
            EXPECT_EQ(made.master.dither, MasterSpec::Dither::none);
            EXPECT_FALSE(made.master.splitChannels);
            EXPECT_EQ(made.master.mode, MasterSpec::Mode::offline);
            EXPECT_TRUE(made.master.includeAudioTail);
            EXPECT_EQ(made.master.normalize, Normalize::off);
            EXPECT_EQ(made.master.mp3BitRate, made.master.formats.contains(Format::mp3) ? 320 : 128);
            EXPECT_EQ(made.master.aacBitRate, 192);
        }
    }
}

TEST(DeliveryTarget, PresetKeepsAcceptedFileTypesAndMethods)
{
    Settings current = ordinary();
    current.stems.fileType = FileType::aiff;
    current.master.fileType = FileType::aiff;
    for (const auto t : DeliveryTarget::allCases()) {
        const auto expected = t == DeliveryTarget::trackouts ? FileType::wave : FileType::aiff;
        const Settings made = t.preset(current, true);
        EXPECT_EQ(made.stems.fileType, expected) << t.rawValue();
        EXPECT_EQ(made.master.fileType, expected) << t.rawValue();
    }

    current.method = StemMethod::throughMaster;
    EXPECT_EQ(target(DeliveryTarget::mastering).preset(current, true).method, StemMethod::throughMaster);
    EXPECT_EQ(target(DeliveryTarget::collaborator).preset(current, true).method, StemMethod::groups);

    current.stems.bypassEffects = true;
    EXPECT_TRUE(target(DeliveryTarget::mixEngineer).preset(current, true).stems.bypassEffects);
    EXPECT_FALSE(target(DeliveryTarget::stemMastering).preset(current, true).stems.bypassEffects);

    // A master with no formats at all gets PCM.
    current.master.formats.clear();
    EXPECT_EQ(target(DeliveryTarget::mixEngineer).preset(current, true).master.formats,
              (std::set<Format>{Format::pcm}));
}

// MARK: advice

TEST(DeliveryTargetAdvice, OwnPresetGivesNone)
{
    for (const auto& current : {ordinary(), awkward()})
        for (const auto t : DeliveryTarget::allCases())
            for (const bool makesMP3 : {true, false})
                EXPECT_EQ(t.advice(t.preset(current, makesMP3), makesMP3), Strings{})
                    << t.rawValue() << (makesMP3 ? " with MP3" : " without MP3");
}

TEST(DeliveryTargetAdvice, OutputSentenceAndWhatFollowsIt)
{
    const auto mixEngineer = target(DeliveryTarget::mixEngineer);
    Settings s = mixEngineer.preset(ordinary(), true);
    s.output = Output::master;
    s.stems.fileType = FileType::caf;  // no stem sentence for a mix alone
    EXPECT_EQ(mixEngineer.advice(s, true), Strings{"Mix engineers ask for the stems and the mix."});

    const auto mastering = target(DeliveryTarget::mastering);
    s = mastering.preset(ordinary(), true);
    s.output = Output::stems;
    s.master.bitDepth = BitDepth::b16;  // no mix sentence for stems alone
    EXPECT_EQ(mastering.advice(s, true), Strings{"Mastering engineers ask for the mix alone."});
    s.stems.alignToProjectLength = false;
    EXPECT_EQ(mastering.advice(s, true), (Strings{"Mastering engineers ask for the mix alone.",
                                                  "Mastering engineers ask for every stem as long as the mix."}));
}

TEST(DeliveryTargetAdvice, StemSentences)
{
    struct Row {
        DeliveryTarget::Case target;
        void (*change)(Settings&);
        Strings said;
    };
    const std::vector<Row> rows{
        {DeliveryTarget::trackouts, [](Settings& s) { s.stems.fileType = FileType::caf; },
         {"Beat stores ask for WAV stems."}},
        {DeliveryTarget::mixEngineer, [](Settings& s) { s.stems.fileType = FileType::caf; },
         {"Mix engineers ask for WAV or AIFF stems."}},
        {DeliveryTarget::sync, [](Settings& s) { s.stems.bitDepth = BitDepth::b16; },
         {"Music libraries ask for 24-bit stems."}},
        {DeliveryTarget::mixEngineer, [](Settings& s) { s.method = StemMethod::groups; },
         {"Mix engineers ask for one file per track."}},
        {DeliveryTarget::stemMastering, [](Settings& s) { s.method = StemMethod::everyTrack; },
         {"Mastering engineers ask for group stems."}},
        {DeliveryTarget::release, [](Settings& s) {
             s.output = Output::stems;
             s.stems.normalize = Normalize::overloadProtectionOnly;
         },
         {"Distributors and streaming services ask for the mix alone.",
          "Distributors and streaming services ask for stems that are not normalised."}},
        {DeliveryTarget::sync, [](Settings& s) { s.stems.bypassEffects = true; },
         {"Music libraries ask for the effects printed on the stems."}},
        {DeliveryTarget::mixEngineer, [](Settings& s) {
             s.output = Output::stems;
             s.stems.convertToRate = 44100;
         },
         {"Mix engineers ask for the stems and the mix.",
          "Mix engineers ask for stems at the session's own rate, not converted to 44.1 kHz."}},
        {DeliveryTarget::mixEngineer, [](Settings& s) { s.stems.convertToRate = 44100; },
         {"Mix engineers ask for the stems and the mix at the session's own rate, not converted to 44.1 kHz."}},
        {DeliveryTarget::mixEngineer, [](Settings& s) {
             s.stems.convertToRate = 44100;
             s.master.sampleRate = SampleRate::r48000;
         },
         {"Mix engineers ask for stems at the session's own rate, not converted to 44.1 kHz.",
          "Mix engineers ask for the mix at the session's own rate, not converted to 48 kHz."}},
        {DeliveryTarget::sync, [](Settings& s) { s.stems.convertToRate.reset(); },
         {"Music libraries ask for the stems and the mix at 48 kHz."}},
        {DeliveryTarget::sync, [](Settings& s) {
             s.output = Output::stems;
             s.stems.convertToRate.reset();
         },
         {"Music libraries ask for the stems and the mix.", "Music libraries ask for stems at 48 kHz."}},
        {DeliveryTarget::trackouts, [](Settings& s) { s.stems.convertToRate = 96000; },
         {"Beat stores ask for the stems and the mix at 44.1 kHz to 48 kHz."}},
    };
    for (const auto& row : rows) {
        const auto t = target(row.target);
        Settings s = t.preset(ordinary(), true);
        row.change(s);
        EXPECT_EQ(t.advice(s, true), row.said) << t.rawValue() << ": " << row.said.back();
    }
}

TEST(DeliveryTargetAdvice, LengthSentenceForEveryTarget)
{
    for (const auto t : DeliveryTarget::allCases()) {
        Settings s = t.preset(ordinary(), true);
        s.output = t.asks().output == Output::master ? Output::master : Output::both;
        s.stems.alignToProjectLength = false;
        const auto said = t.advice(s, true);
        if (s.output == Output::master) {
            EXPECT_EQ(said, Strings{}) << t.rawValue();
            s.output = Output::both;
            EXPECT_EQ(t.advice(s, true),
                      (Strings{std::string(t.receivers()) + " ask for the mix alone.",
                               std::string(t.receivers()) + " ask for every stem as long as the mix."}));
        } else {
            EXPECT_EQ(said, Strings{std::string(t.receivers()) + " ask for every stem as long as the mix."})
                << t.rawValue();
        }
    }
}

TEST(DeliveryTargetAdvice, MixSentences)
{
    const auto trackouts = target(DeliveryTarget::trackouts);
    Settings s = trackouts.preset(ordinary(), true);
    s.master.formats = {Format::pcm};
    EXPECT_EQ(trackouts.advice(s, true), Strings{"Beat stores ask for the mix as MP3 and WAV or AIFF."});
    EXPECT_EQ(trackouts.advice(s, false), Strings{"Beat stores ask for the mix as AAC and WAV or AIFF."});
    s.master.formats = {Format::pcm, Format::mp3, Format::aac};
    EXPECT_EQ(trackouts.advice(s, true), Strings{});
    EXPECT_EQ(trackouts.advice(s, false), Strings{});

    // An MP3-only master has no PCM file whose type or depth could be wrong.
    const auto sync = target(DeliveryTarget::sync);
    s = sync.preset(ordinary(), true);
    s.master.formats = {Format::mp3};
    s.master.fileType = FileType::caf;
    s.master.bitDepth = BitDepth::b16;
    EXPECT_EQ(sync.advice(s, true), Strings{"Music libraries ask for the mix as WAV or AIFF."});
    s.master.formats = {Format::pcm};
    EXPECT_EQ(sync.advice(s, true),
              (Strings{"Music libraries ask for a WAV or AIFF mix.", "Music libraries ask for a 24-bit mix."}));

    const auto release = target(DeliveryTarget::release);
    s = release.preset(ordinary(), true);
    s.master.sampleRate = SampleRate::r96000;
    s.master.normalize = Normalize::on;
    EXPECT_EQ(release.advice(s, true),
              Strings{"Distributors and streaming services ask for a mix that is not normalised."});
    const auto mastering = target(DeliveryTarget::mastering);
    s = mastering.preset(ordinary(), true);
    s.master.sampleRate = SampleRate::r44100;
    EXPECT_EQ(mastering.advice(s, true),
              Strings{"Mastering engineers ask for the mix at the session's own rate, not converted to 44.1 kHz."});
}

TEST(DeliveryTargetAdvice, RateAdvice)
{
    const auto sync = target(DeliveryTarget::sync);
    EXPECT_EQ(sync.rateAdvice(48000, "stems"), std::nullopt);
    // The session's rate is unknown here, so it never meets an exact ask.
    EXPECT_EQ(sync.rateAdvice(std::nullopt, "the mix"), "Music libraries ask for the mix at 48 kHz.");
    const auto trackouts = target(DeliveryTarget::trackouts);
    EXPECT_EQ(trackouts.rateAdvice(std::nullopt, "stems"), std::nullopt);
    EXPECT_EQ(trackouts.rateAdvice(44100, "stems"), std::nullopt);
    EXPECT_EQ(trackouts.rateAdvice(48000, "stems"), std::nullopt);
    EXPECT_EQ(trackouts.rateAdvice(88200, "stems"), "Beat stores ask for stems at 44.1 kHz to 48 kHz.");
    const auto mixEngineer = target(DeliveryTarget::mixEngineer);
    EXPECT_EQ(mixEngineer.rateAdvice(std::nullopt, "stems"), std::nullopt);
    EXPECT_EQ(mixEngineer.rateAdvice(48000, "stems"),
              "Mix engineers ask for stems at the session's own rate, not converted to 48 kHz.");
}

}  // namespace
}  // namespace tavrel
