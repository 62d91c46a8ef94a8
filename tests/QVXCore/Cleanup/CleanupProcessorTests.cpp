// Writing clean copies, their read-back checks, the runs over a folder and
// the report.

#include "QVXCore/Cleanup/CleanupRun.h"
#include "QVXCore/Projects/Product.h"
#include "QVXCore/Support/Files.h"

#include "CleanupFixtures.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <random>


namespace tavrel::test {
namespace {

using namespace Cleanup;
namespace fs = std::filesystem;

Analysis analyse(const fs::path& file, Kind kind, const Options& options = {}) {
    auto analysis = Analyzer::analyze(file, kind, options.treatment(kind), options.fades);
    EXPECT_TRUE(analysis);
    return analysis.value_or(Analysis{});
}

std::vector<std::string> names(const std::vector<StemCheck>& checks) {
    std::vector<std::string> result;
    for (const auto& c : checks) result.push_back(c.name);
    return result;
}

TEST(CleanupWriteTest, ASteadyVocalIsLevelledAndProved) {
    TempDir dir;
    const fs::path source = dir / "Lead Vox.wav";
    writeAudio(source, wavFormat(1), 3 * 48000, [](int64_t f, int) { return sine(f, 440, 48000, dbToAmplitude(-21)); });
    const Analysis analysis = analyse(source, Kind::vocal);
    EXPECT_NEAR(analysis.gainDb, 6.01, 0.01);

    const Written written = Processor::write(analysis, Options{}, dir / "out");
    ASSERT_FALSE(written.skipped) << *written.skipped;
    EXPECT_EQ(written.clean, dir / "out" / "Lead Vox.wav");
    EXPECT_FALSE(written.breaths);
    EXPECT_EQ(written.changes, (std::vector<std::string>{"plays throughout — no space to clean", "level +6.0 dB"}));
    EXPECT_EQ(names(written.checks),
              (std::vector<std::string>{"Same length as the original (still lines up)", "Same sample rate and bit depth",
                                        "Only quiet sound taken out", "Phrases untouched but for the gain",
                                        "No clicks where the level changes", "Phrases average -18 dBFS"}));
    ASSERT_EQ(written.checks.size(), 6u);
    EXPECT_EQ(written.checks[1].detail, "48000 Hz, 24-bit");
    for (const auto& check : written.checks) EXPECT_TRUE(check.passed) << check.name << ": " << check.detail;
    EXPECT_TRUE(written.allChecksPass());
    // Only the finished files are left; no part file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
}

TEST(CleanupWriteTest, KeepEverythingCopiesSampleForSample) {
    TempDir dir;
    const fs::path source = dir / "Keys.wav";
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-0.3f, 0.3f);
    std::vector<float> samples(20000);
    for (auto& s : samples) s = uniform(random);
    std::fill(samples.begin() + 5000, samples.begin() + 12000, 0.0f);
    writeAudio(source, wavFormat(2, 16), 20000, [&](int64_t f, int c) { return c ? samples[f] / 2 : samples[f]; });
    Options options;
    options.instrument = Treatment{Space{Space::keep}, Breaths{Breaths::keep}, GainTarget{GainTarget::off},
                                   Sensitivity::normal, std::nullopt, std::nullopt, std::nullopt};
    options.removeDC = false;
    const Written written = Processor::write(analyse(source, Kind::instrument, options), options, dir / "out");
    ASSERT_TRUE(written.clean);
    EXPECT_EQ(written.changes, std::vector<std::string>{"nothing needed changing"});
    EXPECT_EQ(readAll(*written.clean), readAll(source));
    EXPECT_EQ(platform::AudioFile::open(*written.clean)->format(), platform::AudioFile::open(source)->format());
}

// Phrase, 0.3 s digital silence, a 0.3 s breath of noise, silence, phrase.
void writeBreathyVocal(const fs::path& path) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(-1, 1);
    const float breath = static_cast<float>(dbToAmplitude(-45) * std::sqrt(3.0));
    writeAudio(path, wavFormat(1, 32), 48000 * 3, [&](int64_t f, int) {
        const double t = static_cast<double>(f) / 48000;
        if (t < 0.9 || t >= 2.1) return sine(f, 330, 48000, dbToAmplitude(-20));
        if (t >= 1.35 && t < 1.65) return uniform(random) * breath;
        return 0.0f;
    });
}

TEST(CleanupWriteTest, SeparatedBreathsAndCleanAddUpToTheSource) {
    TempDir dir;
    const fs::path source = dir / "Vox.wav";
    writeBreathyVocal(source);
    const Analysis analysis = analyse(source, Kind::vocal);
    ASSERT_EQ(analysis.breathSegments().size(), 1u);
    const Written written = Processor::write(analysis, Options{}, dir / "out");
    ASSERT_TRUE(written.clean && written.breaths);
    EXPECT_EQ(written.breaths, dir / "out" / "Vox breaths.wav");
    const auto original = readAll(source)[0];
    const auto clean = readAll(*written.clean)[0];
    const auto breaths = readAll(*written.breaths)[0];
    ASSERT_EQ(clean.size(), original.size());
    const double gain = std::pow(10.0, analysis.gainDb / 20);
    double worst = 0;
    for (std::size_t n = 0; n < original.size(); ++n) {
        if (clean[n] == 0 && breaths[n] == 0) continue;  // a silenced gap
        worst = std::max(worst, std::fabs(clean[n] + breaths[n] - original[n] * gain));
    }
    EXPECT_LE(worst, 2e-4);
    for (const auto& check : written.checks) EXPECT_TRUE(check.passed) << check.name << ": " << check.detail;
}

TEST(CleanupWriteTest, BlankFilesAreSkippedWithTheirReason) {
    TempDir dir;
    writeAudio(dir / "Quiet.wav", wavFormat(1), 4800, [](int64_t, int) { return 0.0f; });
    const Written written = Processor::write(analyse(dir / "Quiet.wav", Kind::vocal), Options{}, dir / "out");
    EXPECT_EQ(written.skipped, "Nothing on it — not written.");
    EXPECT_FALSE(fs::exists(dir / "out"));
    EXPECT_TRUE(written.allChecksPass());
}

TEST(CleanupWriteTest, NeverWritesOverTheAnalysedFile) {
    TempDir dir;
    const fs::path source = dir / "Vox.wav";
    writeAudio(source, wavFormat(1), 48000, [](int64_t f, int) { return sine(f, 440, 48000, 0.1); });
    const auto before = Files::read(source);
    const Written written = Processor::write(analyse(source, Kind::vocal), Options{}, dir.path());
    ASSERT_TRUE(written.skipped);
    EXPECT_TRUE(written.skipped->starts_with("Could not be written: ")) << *written.skipped;
    EXPECT_FALSE(written.clean);
    EXPECT_EQ(Files::read(source), before);
}

TEST(CleanupWriteTest, AFailedWriteLeavesNothingUnderTheFinalName) {
    TempDir dir;
    const fs::path source = dir / "Vox.wav";
    writeAudio(source, wavFormat(2), 3 * 48000, [](int64_t f, int) { return sine(f, 440, 48000, 0.1); });
    const Analysis analysis = analyse(source, Kind::vocal);
    fs::create_directories(dir / "out");
    Written written;
    {
        FileSizeLimit limit(64 * 1024);
        written = Processor::write(analysis, Options{}, dir / "out");
    }
    ASSERT_TRUE(written.skipped);
    EXPECT_TRUE(written.skipped->starts_with("Could not be written: ")) << *written.skipped;
    EXPECT_TRUE(fs::is_empty(dir / "out"));
}

TEST(CleanupChecksTest, AShortCleanFileFailsTheLengthCheckOnly) {
    TempDir dir;
    const fs::path source = dir / "Vox.wav";
    writeAudio(source, wavFormat(1), 48000, [](int64_t f, int) { return sine(f, 440, 48000, 0.2); });
    const Analysis analysis = analyse(source, Kind::vocal);
    Written written = Processor::write(analysis, Options{}, dir / "out");
    ASSERT_TRUE(written.clean);
    const auto clean = readAll(*written.clean)[0];
    writeAudio(*written.clean, wavFormat(1), 20000, [&](int64_t f, int) { return clean[f]; });
    const auto plan = Processor::GainPlan::make(analysis.segments, Options{}.vocal, Curve::equalPower,
                                                analysis.phraseGainsDb, 10, 40, 48000);
    const auto checks = Processor::checks(analysis, plan, Options{}, written);
    ASSERT_FALSE(checks.empty());
    EXPECT_EQ(checks[0].name, "Same length as the original (still lines up)");
    EXPECT_FALSE(checks[0].passed);
    EXPECT_EQ(checks[0].detail, "20000 of 48000 frames");

    written.clean = dir / "missing.wav";
    EXPECT_EQ(Processor::checks(analysis, plan, Options{}, written),
              (std::vector<StemCheck>{{"The clean file reads back", false, "could not be read", false}}));
}

// A long file is read back in stretches side by side; the mono must be the
// one pass's, frame for frame, across every stretch end.
TEST(CleanupChecksTest, LongFilesReadBackAsInOnePass) {
    TempDir dir;
    const fs::path path = dir / "long.aif";
    auto format = wavFormat(2, 16, 8000);
    format.fileType = platform::AudioFileType::aiff;
    constexpr int64_t frames = (int64_t{1} << 22) + 777;
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(-1, 1);
    writeAudio(path, format, frames, [&](int64_t, int) { return noise(random); });
    const auto channels = readAll(path);
    ASSERT_EQ(channels.size(), 2u);
    const auto audio = Processor::Audio::read(path);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->frames, frames);
    EXPECT_EQ(audio->bits, 16);
    ASSERT_EQ(audio->mono.size(), static_cast<std::size_t>(frames));
    int64_t wrong = 0;
    for (int64_t f = 0; f < frames; ++f) wrong += audio->mono[f] != 0.0f + channels[0][f] * 0.5f + channels[1][f] * 0.5f;
    EXPECT_EQ(wrong, 0);
}

// The clean and breaths files are read back and compared a block at a time;
// over a take of many blocks, with phrases at several levels, breaths, gaps
// and a fault laid across a block's end, every check must come out as it
// does when the whole signals are held.
TEST(CleanupChecksTest, ChecksOverManyBlocksComeOutAsOverWholeSignals) {
    TempDir dir;
    const fs::path source = dir / "Vox.wav";
    constexpr int64_t rate = 48000;
    const double levels[] = {-26, -17, -22, -15, -24};
    std::mt19937 random(5);
    std::uniform_real_distribution<float> noise(-1, 1);
    writeAudio(source, wavFormat(2), 20 * rate, [&](int64_t f, int channel) {
        const int64_t bar = f / (4 * rate), at = f % (4 * rate);
        float x = 0;
        if (at < 26 * rate / 10) x = sine(f, 330, rate, dbToAmplitude(levels[bar]));
        else if (at >= 29 * rate / 10 && at < 32 * rate / 10) x = 0.003f * noise(random);
        return channel == 0 ? x : 0.8f * x;
    });
    Options evened;
    evened.vocal.evenPhrases = 0.5;
    Options lowered = evened;
    lowered.vocal.breaths = {Breaths::lower, 9};
    lowered.vocal.space = {Space::lower, 12};
    struct Case {
        const char* name;
        Options options;
        bool spoilt;  // the clean file halved across the end of its fourth block
        std::vector<StemCheck> checks;
    };
    const std::vector<Case> cases{
        {"separated breaths", evened, false, {
             {"Same length as the original (still lines up)", true, "960000 of 960000 frames", false},
             {"Same sample rate and bit depth", true, "48000 Hz, 24-bit", false},
             {"The space is silent", true, "loudest sample in the space -200.0 dBFS", false},
             {"Only quiet sound taken out", true, "the loudest 10 ms taken out is 138 dB under the loud parts", false},
             {"Each phrase moved by its own gain, nothing else", true, "furthest phrase off by 0.00 dB; stem gain 5.01 dB", false},
             {"Phrases closer in level", true, "spread 3.6 → 1.8 dB; 4 phrase(s) moved, at most 3.5 dB", false},
             {"No clicks where the level changes", true, "28 edit point(s); worst step 0.00× the original's", false},
             {"Clean vocal and breaths add up to the original", true, "largest difference -144.5 dBFS", false},
             {"The breath file lines up", true, "960000 frames", false},
             {"Raised phrases stay at or below -1 dBFS", true, "-14.4 dBFS", false},
             {"Phrases average -18 dBFS", true, "-18.0 dBFS", false}}},
        {"lowered breaths and space", lowered, false, {
             {"Same length as the original (still lines up)", true, "960000 of 960000 frames", false},
             {"Same sample rate and bit depth", true, "48000 Hz, 24-bit", false},
             {"Only quiet sound taken out", true, "the loudest 10 ms taken out is 138 dB under the loud parts", false},
             {"Each phrase moved by its own gain, nothing else", true, "furthest phrase off by 0.00 dB; stem gain 5.01 dB", false},
             {"Phrases closer in level", true, "spread 3.6 → 1.8 dB; 4 phrase(s) moved, at most 3.5 dB", false},
             {"No clicks where the level changes", true, "38 edit point(s); worst step 0.35× the original's", false},
             {"Raised phrases stay at or below -1 dBFS", true, "-14.4 dBFS", false},
             {"Phrases average -18 dBFS", true, "-18.0 dBFS", false}}},
        {"a spoilt clean file", evened, true, {
             {"Same length as the original (still lines up)", true, "960000 of 960000 frames", false},
             {"Same sample rate and bit depth", true, "48000 Hz, 24-bit", false},
             {"The space is silent", true, "loudest sample in the space -200.0 dBFS", false},
             {"Only quiet sound taken out", false, "4 × 10 ms taken out within 20 dB of the loud parts — the loudest 10 dB under them", false},
             {"Each phrase moved by its own gain, nothing else", true, "furthest phrase off by 0.04 dB; stem gain 5.01 dB", false},
             {"Phrases closer in level", true, "spread 3.6 → 1.8 dB; 4 phrase(s) moved, at most 3.5 dB", false},
             {"No clicks where the level changes", true, "28 edit point(s); worst step 0.00× the original's", false},
             {"Clean vocal and breaths add up to the original", true, "largest difference -144.5 dBFS", false},
             {"The breath file lines up", true, "960000 frames", false},
             {"Raised phrases stay at or below -1 dBFS", true, "-14.4 dBFS", false},
             {"Phrases average -18 dBFS", true, "-18.0 dBFS", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Analysis analysis = analyse(source, Kind::vocal, c.options);
        const fs::path folder = dir / c.name;
        const Written written = Processor::write(analysis, c.options, folder);
        ASSERT_TRUE(written.clean);
        std::vector<StemCheck> checks = written.checks;
        if (c.spoilt) {
            auto channels = readAll(*written.clean);
            writeAudio(*written.clean, wavFormat(2), static_cast<int64_t>(channels[0].size()), [&](int64_t f, int channel) {
                const float x = channels[static_cast<std::size_t>(channel)][static_cast<std::size_t>(f)];
                return f >= 4 * 65536 - 700 && f < 4 * 65536 + 900 ? x * 0.5f : x;
            });
            const auto& treatment = c.options.treatment(Kind::vocal);
            const auto plan = Processor::GainPlan::make(analysis.segments, treatment, c.options.fades.curve,
                                                        analysis.phraseGainsDb, c.options.fades.inMs,
                                                        c.options.fades.outMs, rate);
            checks = Processor::checks(analysis, plan, c.options, written);
        }
        EXPECT_EQ(checks, c.checks);
    }
}

TEST(CleanupGainPlanTest, FadesLieInTheQuieterSegment) {
    const std::vector<Segment> segments{{SegmentKind::phrase, 0, 48000},
                                        {SegmentKind::gap, 48000, 96000},
                                        {SegmentKind::phrase, 96000, 144000}};
    const auto plan = Processor::GainPlan::make(segments, Options{}.vocal, Curve::equalPower, {}, 10, 40, 48000);
    EXPECT_EQ(plan.startRamps[1], (Ramp{48000, 49920, 1, 0, Curve::equalPower}));
    EXPECT_EQ(plan.endRamps[1], (Ramp{95520, 96000, 0, 1, Curve::equalPower}));
    const auto gained = Processor::GainPlan::make({{SegmentKind::phrase, 0, 1000}, {SegmentKind::phrase, 1000, 2000}},
                                                  Options{}.vocal, Curve::linear, {0, 2}, 10, 40, 48000);
    EXPECT_FLOAT_EQ(gained.phraseGain(1000, 1), 1.0f);
    EXPECT_FLOAT_EQ(gained.phraseGain(1240, 1), static_cast<float>(std::pow(10.0, 2.0 / 20)));
    EXPECT_TRUE(Processor::GainPlan::make(segments, Options{}.vocal, Curve::linear, {0, 0}, 10, 40, 48000).startGains.empty());
}

// The weights are filled a steady stretch at a time; every frame must still
// be what the frame-by-frame level, phrase gain and breath weight give, for
// plans with ramps, phrase gains between gaps and breaths, separated or not,
// and from any first frame.
TEST(CleanupGainPlanTest, WeightsFilledInStretchesMatchEveryFrame) {
    const std::vector<Segment> segments{{SegmentKind::gap, 0, 3000},         {SegmentKind::phrase, 3000, 9000},
                                        {SegmentKind::breath, 9000, 9700},   {SegmentKind::phrase, 9700, 15000},
                                        {SegmentKind::phrase, 15000, 18000}, {SegmentKind::gap, 18000, 24000},
                                        {SegmentKind::breath, 24000, 24300}, {SegmentKind::gap, 24300, 27000},
                                        {SegmentKind::phrase, 27000, 30000}, {SegmentKind::gap, 30000, 30010},
                                        {SegmentKind::breath, 30010, 31000}};
    Treatment separate = Options{}.vocal;
    separate.breaths = {Breaths::separate, 0};
    separate.space = {Space::lower, 12};
    Treatment lowered = separate;
    lowered.breaths = {Breaths::lower, 9};
    lowered.space = {Space::silence, 0};
    struct Case {
        const char* name;
        Treatment treatment;
        std::vector<double> gains;
        Curve curve;
    };
    for (const Case& c : {Case{"separate, gains", separate, {2, -1.5, 0.4, 3}, Curve::equalPower},
                          Case{"separate, even gains", separate, {1, 1, 1, 1}, Curve::linear},
                          Case{"separate, no gains", separate, {}, Curve::equalPower},
                          Case{"lowered, gains", lowered, {0, 3, -2, -2}, Curve::linear}}) {
        SCOPED_TRACE(c.name);
        const auto plan = Processor::GainPlan::make(segments, c.treatment, c.curve, c.gains, 10, 40, 48000);
        for (const int64_t first : {int64_t{0}, int64_t{2999}, int64_t{9650}, int64_t{17000}}) {
            const int64_t count = 31000 - first + 500;  // past the last segment too
            std::vector<float> clean(count), breath(count);
            plan.fillWeights(first, count, clean.data(), breath.data());
            const auto curve = plan.phraseGainCurve(first + count);
            std::size_t s = 0;
            int wrong = 0;
            for (int64_t j = 0; j < count; ++j) {
                const int64_t n = first + j;
                while (s + 1 < segments.size() && segments[s].end <= n) ++s;
                const float o = plan.level(n, s), g = plan.phraseGain(n, s);
                const float b = plan.separate ? g * plan.breathWeight(n, s) * std::max(0.0f, 1 - o) : 0.0f;
                wrong += clean[j] != o * g || breath[j] != b || (curve && (*curve)[n] != g);
            }
            EXPECT_EQ(wrong, 0) << "from " << first;
            EXPECT_EQ(curve.has_value(), !plan.startGains.empty());
        }
    }
}

TEST(CleanupRunTest, ItemsFromAFolderAndTheirRun) {
    TempDir dir;
    fs::create_directories(dir / "Stems");
    for (auto name : {"Lead_2.wav", "Lead_01.wav", ".hidden.wav"}) {
        writeAudio(dir / "Stems" / name, wavFormat(1), 48000, [](int64_t f, int) { return sine(f, 220, 48000, 0.2); });
    }
    Files::writeAtomically(dir / "Stems" / "notes.txt", "x");
    const auto items = itemsInFolder(dir / "Stems");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].url.filename(), "Lead_01.wav");
    EXPECT_EQ(items[0].kind, Kind::guess("Lead"));
    EXPECT_EQ(items[0].id(), (dir / "Stems" / "Lead_01.wav").string());

    std::vector<std::size_t> seen;
    auto skipped = items;
    skipped[1].include = false;
    const auto analyses = Run::analyzeItems(skipped, Options{}, [&](std::size_t i, const auto&) { seen.push_back(i); });
    EXPECT_EQ(seen, std::vector<std::size_t>{0});
    const auto out = outputFolder(dir / "Stems");
    ASSERT_TRUE(out);
    const auto written = Run::writeAll(analyses, Options{}, *out, nullptr);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_TRUE(fs::exists(*out / "Lead_01.wav"));
    EXPECT_TRUE(fs::exists(*out / std::string(Run::reportName)));

    const auto renamed = written[0].renamingFiles("Lead");
    EXPECT_EQ(renamed.clean, *out / "Lead.wav");
    EXPECT_FALSE(renamed.breaths);
    Files::writeAtomically(*out / "Taken.wav", "held");
    EXPECT_EQ(renamed.renamingFiles("Taken").clean, *out / "Lead.wav");
    EXPECT_EQ(Files::read(*out / "Taken.wav"), "held");
}

TEST(CleanupReportTest, TextForOneWrittenAndOneSkippedFile) {
    platform::ScopedManualClock clock;
    Product::resetName();
    Analysis vocal;
    vocal.url = "/stems/Vox.wav";
    vocal.kind = Kind::vocal;
    vocal.frames = 96000;
    vocal.sampleRate = 48000;
    vocal.segments = {{SegmentKind::gap, 0, 100}, {SegmentKind::phrase, 100, 90000}, {SegmentKind::breath, 90000, 96000}};
    vocal.noiseFloorDb = -71.2;
    vocal.floorIsNoise = true;
    vocal.referenceDb = -14.6;
    vocal.thresholdDb = -46.4;
    vocal.activeRmsDb = -20.04;
    vocal.peakDb = -3.25;
    vocal.clippedRuns = 2;
    Analysis bass = vocal;
    bass.url = "/stems/Bass.wav";
    bass.kind = Kind::instrument;
    bass.floorIsNoise = false;
    bass.segments = {};
    Written written;
    written.changes = {"1 space silenced", "level +2.0 dB"};
    written.checks = {{"Same length as the original (still lines up)", true, "96000 of 96000 frames", false},
                      {"The space is silent", false, "loudest sample in the space -80.0 dBFS", false}};
    Written skipped;
    skipped.skipped = "Nothing on it — not written.";
    const std::string expected =
        "# Clean-up\n\nWritten 2027-01-15T08:00:00Z with Tavrel. The original stems were only read.\n\n"
        "Fades: in 10 ms, out 40 ms, equal power; kept around each phrase: 25 ms before, 120 ms after.\n\n"
        "## Vox.wav\n\n"
        "vocal · 2.0 s · noise floor -71 dBFS · loud parts -15 dBFS · space under -46 dBFS · phrases -20.0 dBFS RMS · "
        "peak -3.2 dBFS · 1 phrase(s), 1 breath(s)\n\n"
        "- 1 space silenced\n- level +2.0 dB\n\n"
        "- clipped in 2 place(s) in the original — not repaired\n\n"
        "| | Check | Detail |\n|---|---|---|\n"
        "| ✅ | Same length as the original (still lines up) | 96000 of 96000 frames |\n"
        "| ❌ | The space is silent | loudest sample in the space -80.0 dBFS |\n\n"
        "## Bass.wav\n\n"
        "stem · 2.0 s · no noise floor — its quiet end (-71 dBFS) is the music · loud parts -15 dBFS · space under -46 dBFS · "
        "phrases -20.0 dBFS RMS · peak -3.2 dBFS · 0 phrase(s), 0 breath(s)\n\n"
        "Not written: Nothing on it — not written.\n\n";
    EXPECT_EQ(Run::reportText({written, skipped}, {vocal, bass}, Options{}), expected);
}

}  // namespace
}  // namespace tavrel::test
