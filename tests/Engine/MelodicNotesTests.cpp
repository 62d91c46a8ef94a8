// Note extraction on hand-made activations, records, the loudness filter, and
// the stand-in model through the exported entry point.
#include "Engine/MelodicNotes.h"

#include "EngineTestSupport.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tavrel::test::engine {
namespace {

using v2m::NoteEvent;

struct Activations {
    v2m::BasicPitchActivations a;
    explicit Activations(int64_t frames) {
        a.frames = frames;
        a.windows = 1;
        a.noteActivations.assign(static_cast<std::size_t>(frames * 88), 0.0f);
        a.onsetActivations.assign(static_cast<std::size_t>(frames * 88), 0.0f);
    }
    Activations& notes(int64_t bin, int64_t from, int64_t to, float value) {
        for (int64_t t = from; t < to; ++t) a.noteActivations[static_cast<std::size_t>(t * 88 + bin)] = value;
        return *this;
    }
    Activations& onset(int64_t frame, int64_t bin, float value) {
        a.onsetActivations[static_cast<std::size_t>(frame * 88 + bin)] = value;
        return *this;
    }
};

std::vector<NoteEvent> extract(const Activations& activations, int32_t minNoteFrames = 11) {
    v2m::BasicPitchOptions options;
    options.minNoteFrames = minNoteFrames;
    return v2m::extractNotes(activations.a, options);
}

std::string describe(const std::vector<NoteEvent>& events) {
    std::string text;
    for (const NoteEvent& e : events)
        text += "(" + std::to_string(e.startFrame) + ", " + std::to_string(e.endFrame) + ", " +
                std::to_string(e.pitch) + ", " + std::to_string(e.amplitude) + ") ";
    return text;
}

TEST(EngineMelodicNotes, QuietRunsEndANoteOnlyAtTheEleventhFrame) {
    // Frames below the frame threshold (0.2 < 0.25) inside a note at bin 50.
    struct Case {
        int quiet;
        std::vector<NoteEvent> expected;
    };
    const Case cases[] = {
        // Ten quiet frames are carried: one note over all of it.
        {10, {{10, 60, 71, 0.68f}}},
        // The eleventh ends the note where the quiet run began; the rest is
        // found by the strongest-first pass, whose forward scan stops one
        // frame sooner.
        {11, {{10, 30, 71, 0.8f}, {41, 59, 71, 0.8f}}},
    };
    for (const Case& c : cases) {
        Activations act(100);
        act.notes(50, 10, 30, 0.8f).notes(50, 30, 30 + c.quiet, 0.2f).notes(50, 30 + c.quiet, 60, 0.8f);
        act.onset(10, 50, 0.9f);
        const auto events = extract(act);
        ASSERT_EQ(events.size(), c.expected.size()) << c.quiet << ": " << describe(events);
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].startFrame, c.expected[i].startFrame) << c.quiet << ": " << describe(events);
            EXPECT_EQ(events[i].endFrame, c.expected[i].endFrame) << c.quiet << ": " << describe(events);
            EXPECT_EQ(events[i].pitch, c.expected[i].pitch);
            EXPECT_NEAR(events[i].amplitude, c.expected[i].amplitude, 1e-6);
        }
    }
}

TEST(EngineMelodicNotes, WithoutAnyRiseOnlyTheStrongestFirstPassFindsNotes) {
    // The note activations never rise, so no onset can be inferred: even a
    // strong onset peak starts nothing, and the sweep takes the whole note.
    Activations act(60);
    act.notes(39, 0, 60, 0.5f).onset(20, 39, 0.9f);
    const auto events = extract(act);
    ASSERT_EQ(events.size(), 1u) << describe(events);
    EXPECT_EQ(events[0], (NoteEvent{0, 58, 60, 0.5f}));
}

TEST(EngineMelodicNotes, NeighbouringCandidatesInOneFrame) {
    // The higher bin is taken first and clears the lower one over its length.
    Activations act(60);
    act.notes(50, 10, 30, 0.8f).notes(51, 10, 30, 0.8f).onset(10, 50, 0.9f).onset(10, 51, 0.9f);
    const auto events = extract(act);
    ASSERT_EQ(events.size(), 1u) << describe(events);
    EXPECT_EQ(events[0], (NoteEvent{10, 30, 72, 0.8f}));
}

TEST(EngineMelodicNotes, NotesStopBeforeTheLastFrame) {
    struct Case {
        int64_t from;
        int32_t minNoteFrames;
        std::vector<NoteEvent> expected;
    };
    const Case cases[] = {
        {5, 11, {{5, 39, 51, 0.8f}}},   // loud to the end: ends at frame F - 1
        {38, 0, {{38, 39, 51, 0.8f}}},  // a candidate at F - 2: one frame
        {38, 11, {}},                   // ... too short by default
    };
    for (const Case& c : cases) {
        Activations act(40);
        act.notes(30, c.from, 40, 0.8f).onset(c.from, 30, 0.9f);
        EXPECT_EQ(describe(extract(act, c.minNoteFrames)), describe(c.expected)) << c.from;
    }
}

TEST(EngineMelodicNotes, RefusesBadOptionsAndMatrices) {
    Activations act(10);
    struct Case {
        double frameThreshold;
        int32_t minNoteFrames;
        int64_t frames;
        const char* message;
    };
    const Case cases[] = {
        {-0.1, 11, 10, "basic-pitch frameThreshold must be >= 0"},
        {std::numeric_limits<double>::quiet_NaN(), 11, 10, "basic-pitch frameThreshold must be >= 0"},
        {0.25, -1, 10, "basic-pitch minNoteFrames must be >= 0"},
        {0.25, 11, 11, "basic-pitch activations are not frames x 88"},
    };
    for (const Case& c : cases) {
        v2m::BasicPitchOptions options;
        options.frameThreshold = c.frameThreshold;
        options.minNoteFrames = c.minNoteFrames;
        auto activations = act.a;
        activations.frames = c.frames;
        try {
            v2m::extractNotes(activations, options);
            ADD_FAILURE() << c.message;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // A threshold of 0 is allowed, and no frames give no notes.
    v2m::BasicPitchOptions zero;
    zero.frameThreshold = 0;
    EXPECT_NO_THROW(v2m::extractNotes(act.a, zero));
    EXPECT_TRUE(v2m::extractNotes(Activations(0).a, {}).empty());
}

TEST(EngineMelodicNotes, RecordsInSecondsSortedWithVelocities) {
    const std::vector<NoteEvent> events = {
        {142, 150, 60, 0.8f}, {40, 60, 64, 1.5f}, {40, 60, 62, 0.0f}, {40, 50, 62, 0.5f},
    };
    const auto records = v2m::toNoteRecords(events);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0], (v2m::NoteRecord{40 * 256 / 22050.0, 50 * 256 / 22050.0, 62, 64}));
    EXPECT_EQ(records[1], (v2m::NoteRecord{40 * 256 / 22050.0, 60 * 256 / 22050.0, 62, 1}));
    EXPECT_EQ(records[2], (v2m::NoteRecord{40 * 256 / 22050.0, 60 * 256 / 22050.0, 64, 127}));
    // Frame 142 is the first of the second window: one hop into the input.
    EXPECT_EQ(records[3].start, 36164 / 22050.0);
    EXPECT_EQ(records[3].end, (36164 + 8 * 256) / 22050.0);
    EXPECT_EQ(records[3].velocity, 102);
}

TEST(EngineMelodicNotes, QuietNotesAreDroppedAgainstTheLoudestPartsOfTheInput) {
    std::vector<float> loudness(100, -20.0f);  // 95th percentile -20: threshold -50
    for (int i = 40; i < 80; ++i) loudness[static_cast<std::size_t>(i)] = -60.0f;
    loudness[64] = -10.0f;
    loudness[75] = -10.0f;
    const std::vector<v2m::NoteRecord> records = {
        {0.105, 0.205, 60, 90},  // loud
        {0.405, 0.505, 61, 90},  // quiet throughout
        {0.605, 0.655, 62, 90},  // quiet but for its last 10 ms
        {0.705, 0.755, 63, 90},  // quiet; the loud moment just after its end does not count
        {0.995, 1.2, 64, 90},    // starts at the curve's last value
        {1.005, 1.2, 65, 90},    // starts after the curve
    };
    v2m::BasicPitchOptions options;
    options.dropQuietNotes = true;
    std::vector<double> kept;
    for (const auto& r : v2m::dropQuiet(records, loudness, options)) kept.push_back(r.pitch);
    EXPECT_EQ(kept, (std::vector<double>{60, 62, 64}));

    // The floor wins over a quiet input's own range.
    const std::vector<float> quiet(100, -70.0f);
    EXPECT_TRUE(v2m::dropQuiet(records, quiet, options).empty());
    // Off, or without a curve, nothing changes.
    EXPECT_EQ(v2m::dropQuiet(records, {}, options), records);
    options.dropQuietNotes = false;
    EXPECT_EQ(v2m::dropQuiet(records, quiet, options), records);
}

TEST(EngineMelodicNotes, PairwiseSumStaysCloseWhereARunningSumDrifts) {
    const std::vector<float> values(100000, 0.1f);
    float running = 0;
    for (float v : values) running += v;
    const double exact = 100000 * static_cast<double>(0.1f);
    const float pairwise = v2m::pairwiseSum(values.data(), values.size());
    EXPECT_GT(std::abs(running - exact), 1.0);
    EXPECT_LT(std::abs(pairwise - exact), 0.01);
    // Short runs are plain sums, also through a stride.
    const float strided[] = {1, 99, 2, 99, 3, 99};
    EXPECT_EQ(v2m::pairwiseSum(strided, 3, 2), 6.0f);
}

TEST(EngineMelodicNotes, AnEmptyInputStillEndsWithFullProgress) {
    std::vector<double> reported;
    const auto records = v2m::transcribeMelodic("/nonexistent/nmp.onnx", nullptr, 0, 22050, {},
                                                [&](double f) { reported.push_back(f); }, nullptr);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(reported, std::vector<double>{1.0});
}

class EngineMelodicEntry : public ::testing::Test {
protected:
    void SetUp() override {
        if (!exists(testModel("standin"))) GTEST_SKIP() << "no test models (build with Debian's python3-onnx)";
        const std::string problem = loadRealRuntime();
        if (!problem.empty()) GTEST_SKIP() << problem;
    }
};

// For the stand-in, which outputs its input: window 0 reads sample
// (15 + frame) * 88 + bin - 3840 as a note activation, 15,136 further as an onset.
std::vector<float> oneNoteForTheStandIn() {
    std::vector<float> samples(30000, 0.0f);
    auto cell = [](int64_t frame, int64_t bin) { return static_cast<std::size_t>((15 + frame) * 88 + bin - 3840); };
    for (int64_t t = 40; t < 60; ++t) samples[cell(t, 39)] = 0.8f;
    samples[cell(40, 39) + 15136] = 0.9f;
    return samples;
}

TEST_F(EngineMelodicEntry, TheStandInsActivationsBecomeOneNote) {
    const std::vector<float> samples = oneNoteForTheStandIn();

    v2mNote* notes = nullptr;
    uint64_t count = 0;
    char error[256] = {};
    ASSERT_EQ(v2mTranscribeMelodic(testModel("standin").c_str(), samples.data(), samples.size(), 22050, 0, 0, 0, 0,
                                   &notes, &count, error, sizeof error),
              1)
        << error;
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(notes[0].pitch, 60);
    EXPECT_NEAR(notes[0].start, 0.464399, 1e-6);
    EXPECT_NEAR(notes[0].end, 0.696599, 1e-6);
    EXPECT_EQ(notes[0].velocity, 102);
    v2mFree(notes);

    // A longer shortest note than the note's 20 frames leaves nothing.
    ASSERT_EQ(v2mTranscribeMelodic(testModel("standin").c_str(), samples.data(), samples.size(), 22050, 0, 20, 0, 0,
                                   &notes, &count, error, sizeof error),
              1)
        << error;
    EXPECT_EQ(count, 0u);
    v2mFree(notes);
}

TEST_F(EngineMelodicEntry, TranscriptionsRunAtOnceEachWithItsOwnSession) {
    // The first model load of the process creates the shared environment:
    // several threads race to it here.
    const std::vector<float> samples = oneNoteForTheStandIn();
    std::vector<std::thread> threads;
    std::vector<int> results(6, -1);
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            v2mNote* notes = nullptr;
            uint64_t count = 0;
            char error[256] = {};
            if (v2mTranscribeMelodic(testModel("standin").c_str(), samples.data(), samples.size(), 22050, 0, 0, 0, 0,
                                     &notes, &count, error, sizeof error) != 1)
                return;
            results[i] = count == 1 && notes[0].pitch == 60 && notes[0].velocity == 102 ? 1 : 0;
            v2mFree(notes);
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(results, std::vector<int>(6, 1));
}

TEST_F(EngineMelodicEntry, PipelineFailuresComeBackAsText) {
    const std::vector<float> samples(100, 0.0f);
    struct Case {
        std::string model;
        int32_t rate;
        std::string message;
    };
    const Case cases[] = {
        {testModel("standin"), 0, "resample: rates must be positive"},
        {testModel("wrong_window"), 22050, testModel("wrong_window") + ": input is not [batch, 43844, 1]"},
        {testModel("short_output"), 22050, "basic-pitch: unexpected output shape"},
    };
    for (const Case& c : cases) {
        v2mNote* notes = nullptr;
        uint64_t count = 7;
        char error[512] = {};
        EXPECT_EQ(v2mTranscribeMelodic(c.model.c_str(), samples.data(), samples.size(), c.rate, 0, 0, 0, 0, &notes,
                                       &count, error, sizeof error),
                  0);
        EXPECT_EQ(std::string(error), c.message);
        EXPECT_EQ(notes, nullptr);
        EXPECT_EQ(count, 7u);
    }
}

}  // namespace
}  // namespace tavrel::test::engine
