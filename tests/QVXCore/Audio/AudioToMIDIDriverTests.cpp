#include "QVXCore/Audio/AudioToMIDI.h"
#include "QVXCore/Audio/MIDIFileReader.h"

#include "AudioModelsSupport.h"
#include "Engine/v2m.h"
#include "Platform/System/Clock.h"
#include "QVXCore/Support/Places.h"
#include "TestSupport/AudioFixtures.h"
#include "TestSupport/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using AudioToMIDI::Failure;
using AudioToMIDI::Mode;
using AudioToMIDI::Note;
using ::testing::ElementsAre;

// An engine that answers what the test says and remembers what it was asked.
struct FakeEngine {
    int loads = 0;
    int32_t loadResult = 1;
    std::string loadError;
    int32_t result = 1;
    std::string error;
    std::vector<v2mNote> notes;
    std::vector<v2mNote> secondNotes;  // of "drums_tcn_v2b"
    double tempo = 0;
    int32_t bars = 0;
    std::vector<std::string> drumModels;
    int32_t minNoteFrames = -1;
    double frameThreshold = -1;
    double tempoAsked = -1;
    int outstanding = 0;

    static void fill(char* buffer, int32_t length, const std::string& text) {
        std::strncpy(buffer, text.c_str(), static_cast<std::size_t>(length - 1));
    }
    v2mNote* array(const std::vector<v2mNote>& from) {
        ++outstanding;
        auto* out = static_cast<v2mNote*>(std::malloc(sizeof(v2mNote) * (from.size() + 1)));
        std::copy(from.begin(), from.end(), out);
        return out;
    }

    AudioToMIDI::Engine engine() {
        AudioToMIDI::Engine e;
        e.loadRuntime = [this](const char*, char* buffer, int32_t length) {
            ++loads;
            if (loadResult != 1) fill(buffer, length, loadError);
            return loadResult;
        };
        e.transcribeMelodic = [this](const char*, const float*, uint64_t, int32_t, int32_t, int32_t frames, double,
                                     double threshold, v2mNote** out, uint64_t* count, char* buffer, int32_t length) {
            minNoteFrames = frames;
            frameThreshold = threshold;
            if (result != 1) {
                fill(buffer, length, error);
                return result;
            }
            *out = array(notes);
            *count = notes.size();
            return 1;
        };
        e.transcribeDrums = [this](const char*, const char* model, const float*, uint64_t, int32_t, int32_t,
                                   double givenTempo, int32_t, v2mNote** out, uint64_t* count, double* tempoOut,
                                   int32_t* barsOut, char* buffer, int32_t length) {
            const std::string name = model != nullptr ? model : "";
            drumModels.push_back(name);
            tempoAsked = givenTempo;
            if (result != 1) {
                fill(buffer, length, error);
                return result;
            }
            const auto& hits = name == "drums_tcn_v2b" ? secondNotes : notes;
            *out = array(hits);
            *count = hits.size();
            if (tempoOut != nullptr) *tempoOut = givenTempo > 0 ? givenTempo : tempo;
            if (barsOut != nullptr) *barsOut = bars;
            return 1;
        };
        e.free = [this](void* pointer) {
            if (pointer != nullptr) --outstanding;
            std::free(pointer);
        };
        return e;
    }
};

class AudioToMIDIDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::forgetModels();
        AudioToMIDI::setEngineForTests(fake.engine());
        install("Frameworks/libonnxruntime.so.1");
        install("Models/basic_pitch/nmp.onnx");
        install("Models/drums/drums_tcn_v1.onnx");
        fs::create_directories(sound.parent_path());
        ASSERT_TRUE(test::writeAudio(sound, test::audioFormat(44100, 1, 16), 44100, test::sine(0.5, 440, 44100)));
    }
    void TearDown() override {
        EXPECT_EQ(fake.outstanding, 0) << "every engine array is freed";
        test::forgetModels();
    }

    void install(const std::string& relative) { test::writeFile(dir / "Resources" / relative, "stand-in"); }

    std::expected<AudioToMIDI::Result, Failure> convert(Mode mode, std::optional<int> tempo = std::nullopt,
                                                        TrackRole role = TrackRole::pad) {
        return AudioToMIDI::convert(sound, "Take", mode, tempo, role, true);
    }

    test::TempDir dir;
    FakeEngine fake;
    fs::path sound = dir / "Sounds" / "Take.wav";
    test::ScopedEnvironment resources{"QVX_A2M_RESOURCES", (dir / "Resources").string()};
    test::ScopedEnvironment output{"QVX_A2M_OUTPUT", (dir / "MIDI").string()};
};

TEST_F(AudioToMIDIDriverTest, AMissingRuntimeIsNotTriedAgainInTheProcess) {
    fs::remove(dir / "Resources/Frameworks/libonnxruntime.so.1");
    const std::string text = "MIDI detection is not installed in this build (no ONNX Runtime).";
    ASSERT_FALSE(convert(Mode::melodic));
    EXPECT_EQ(convert(Mode::melodic).error().message(), text);
    install("Frameworks/libonnxruntime.so.1");
    EXPECT_EQ(convert(Mode::drums).error().message(), text);
    EXPECT_EQ(fake.loads, 0);
}

TEST_F(AudioToMIDIDriverTest, ARuntimeThatFailsToLoadKeepsItsReason) {
    fake.loadResult = 0;
    fake.loadError = "libonnxruntime.so.1: invalid ELF header";
    EXPECT_EQ(convert(Mode::melodic).error(),
              Failure::notInstalled("libonnxruntime.so.1: invalid ELF header"));
    EXPECT_EQ(convert(Mode::melodic).error().message(),
              "MIDI detection is not installed in this build (libonnxruntime.so.1: invalid ELF header).");
    EXPECT_EQ(fake.loads, 1);
}

TEST_F(AudioToMIDIDriverTest, OnlyTheModelOfTheModeAskedMustBeInstalled) {
    fs::remove(dir / "Resources/Models/drums/drums_tcn_v1.onnx");
    EXPECT_TRUE(convert(Mode::melodic).has_value());
    EXPECT_EQ(convert(Mode::drums).error().message(),
              "MIDI detection is not installed in this build (a model is missing).");
    install("Models/drums/drums_tcn_v1.onnx");
    fs::remove(dir / "Resources/Models/basic_pitch/nmp.onnx");
    EXPECT_EQ(convert(Mode::melodic).error(), Failure::notInstalled("a model is missing"));
    EXPECT_TRUE(convert(Mode::drums).has_value());
}

TEST_F(AudioToMIDIDriverTest, EngineAndReadingFailuresSayWhatHappened) {
    fake.result = 0;
    fake.error = "ONNX Runtime not loaded";
    EXPECT_EQ(convert(Mode::melodic).error().message(), "The MIDI could not be made: ONNX Runtime not loaded");
    EXPECT_EQ(convert(Mode::drums).error().message(), "The MIDI could not be made: ONNX Runtime not loaded");

    test::writeFile(sound, "RIFF but not audio");
    EXPECT_EQ(convert(Mode::melodic).error().message(), "The sound could not be read.");
    fs::remove(sound);
    EXPECT_EQ(convert(Mode::melodic).error(), Failure::unreadable());
}

TEST_F(AudioToMIDIDriverTest, WithoutATempoTheFileIsAt120AndNothingIsSnapped) {
    fake.notes = {{0.06, 0.41, 60, 100}, {0.5, 0.93, 64, 90}};
    auto result = convert(Mode::melodic);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(result->bpm, 120);
    EXPECT_FALSE(result->snapped);
    EXPECT_EQ(result->bars, std::nullopt);
    EXPECT_THAT(result->notes, ElementsAre(Note{0.06, 0.41, 60, 100, false}, Note{0.5, 0.93, 64, 90, false}));
    EXPECT_EQ(result->unsnapped, result->notes);
    EXPECT_EQ(fake.minNoteFrames, 0);
    EXPECT_EQ(fake.frameThreshold, 0.0);
    EXPECT_EQ(result->midiURL.parent_path(), dir / "MIDI");
    const auto events = MIDIFileReader::read(result->midiURL);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_DOUBLE_EQ(events[1].start, 1.0);  // 0.5 s at 120 bpm

    // With a tempo the plan reaches the engine and the notes land on the grid.
    auto snapped = convert(Mode::melodic, 120);
    ASSERT_TRUE(snapped);
    EXPECT_EQ(fake.minNoteFrames, 6);
    EXPECT_EQ(fake.frameThreshold, 0.3);
    EXPECT_TRUE(snapped->snapped);
    EXPECT_EQ(snapped->notes.front().onset, 0.0);
    EXPECT_EQ(snapped->unsnapped.front().onset, 0.06);
}

TEST_F(AudioToMIDIDriverTest, ReWritesStartFromTheUnsnappedNotes) {
    fake.notes = {{0.06, 0.41, 60, 100}, {0.52, 0.93, 64, 90}};
    auto result = convert(Mode::melodic, 92);
    ASSERT_TRUE(result);
    auto once = AudioToMIDI::writeMIDI(*result, true);
    auto twice = AudioToMIDI::writeMIDI(*once, true);
    ASSERT_TRUE(once && twice);
    EXPECT_EQ(once->notes, twice->notes);
    EXPECT_EQ(once->notes, result->notes);
    auto plain = AudioToMIDI::writeMIDI(*twice, false);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->snapped);
    EXPECT_EQ(plain->notes, result->unsnapped);
    EXPECT_NEAR(MIDIFileReader::read(plain->midiURL).front().start, 0.06 * 92 / 60, 1.0 / 480);

    auto unwritable = *result;
    test::writeFile(dir / "file", "");
    unwritable.midiURL = dir / "file" / "Take.mid";
    EXPECT_EQ(AudioToMIDI::writeMIDI(unwritable, true).error().message(),
              "The MIDI could not be made: could not write the MIDI file");
}

TEST_F(AudioToMIDIDriverTest, DrumsTakeTheEngineTempoOrSnapToTheOneGiven) {
    fake.notes = {{0.0, 0.1, 36, 100}, {0.51, 0.6, 38, 90}};
    fake.tempo = 100;
    fake.bars = 4;
    auto loose = convert(Mode::drums);
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->bpm, 100);
    EXPECT_EQ(loose->bars, 4);
    EXPECT_FALSE(loose->snapped);
    EXPECT_EQ(fake.tempoAsked, 0.0);

    auto given = convert(Mode::drums, 92);
    ASSERT_TRUE(given);
    EXPECT_EQ(fake.tempoAsked, 92.0);
    EXPECT_EQ(given->bpm, 92);
    EXPECT_TRUE(given->snapped);
    const double step = 60.0 / 92 / 48;
    EXPECT_NEAR(given->notes[1].onset / step, std::round(given->notes[1].onset / step), 1e-9);
    EXPECT_EQ(MIDIFileReader::read(given->midiURL).size(), 2u);
}

TEST_F(AudioToMIDIDriverTest, TheSecondDrumModelGivesKicksAndTurnsNearbySnaresIntoClaps) {
    install("Models/drums/drums_tcn_v2b.onnx");
    struct Case {
        double clap;
        int snare;
    };
    for (const Case& c : {Case{0.03, 39}, Case{0.031, 38}}) {
        fake.notes = {{0.0, 0.1, 38, 100}, {0.25, 0.3, 36, 100}, {0.5, 0.6, 42, 80}};
        fake.secondNotes = {{c.clap, 0.1, 39, 100}, {0.26, 0.3, 36, 110}};
        fake.drumModels.clear();
        auto result = convert(Mode::drums);
        ASSERT_TRUE(result);
        EXPECT_THAT(fake.drumModels, ElementsAre("", "drums_tcn_v2b"));
        EXPECT_THAT(result->notes, ElementsAre(Note{0.0, 0.1, c.snare, 100, false}, Note{0.26, 0.3, 36, 110, false},
                                               Note{0.5, 0.6, 42, 80, false}))
            << c.clap;
    }
    // With the third model installed it alone is used.
    install("Models/drums/drums_tcn_v3.onnx");
    fake.drumModels.clear();
    ASSERT_TRUE(convert(Mode::drums));
    EXPECT_THAT(fake.drumModels, ElementsAre("drums_tcn_v3"));
}

TEST_F(AudioToMIDIDriverTest, FileNamesComeFromTheNameAndTheFilesState) {
    EXPECT_EQ(AudioToMIDI::fileName("Take 1/2: Lead", Mode::melodic, "/home/me/Sounds/Bass.wav88244-1700000000"),
              "Take 1-2- Lead (midi) 1BBEDC.mid");
    EXPECT_EQ(AudioToMIDI::fileName("Loop", Mode::drums, "/home/me/Sounds/Loop.wav1764044-1700000000"),
              "Loop (drums) 4D26CA.mid");

    auto first = convert(Mode::melodic);
    auto again = convert(Mode::melodic);
    ASSERT_TRUE(first && again);
    EXPECT_EQ(first->midiURL, again->midiURL);
    const auto size = fs::file_size(sound);
    struct stat info{};
    ASSERT_EQ(::stat(sound.c_str(), &info), 0);
    EXPECT_EQ(first->midiURL.filename(),
              AudioToMIDI::fileName("Take", Mode::melodic,
                                    sound.string() + std::to_string(size) + "-" + std::to_string(info.st_mtim.tv_sec)));
    ASSERT_EQ(::utimensat(AT_FDCWD, sound.c_str(), std::array<timespec, 2>{{{1500000000, 0}, {1500000000, 0}}}.data(),
                          0),
              0);
    auto touched = convert(Mode::melodic);
    ASSERT_TRUE(touched);
    EXPECT_NE(touched->midiURL, first->midiURL);
    EXPECT_EQ(touched->midiURL.filename(),
              AudioToMIDI::fileName("Take", Mode::melodic, sound.string() + std::to_string(size) + "-1500000000"));
}

TEST(AudioToMIDITest, ModesComeFromTheRoleFamily) {
    for (TrackRole role : TrackRole::allCases())
        EXPECT_EQ(AudioToMIDI::modeForRole(role),
                  role.family() == TrackRole::Family::drums ? Mode::drums : Mode::melodic)
            << role.rawValue();
    EXPECT_EQ(AudioToMIDI::modeForRole(TrackRole::openHat), Mode::drums);
    EXPECT_EQ(AudioToMIDI::modeForRole(TrackRole::bass808), Mode::melodic);
}

TEST(AudioToMIDITest, TheResourcesAndOutputFolders) {
    test::TempDir dir;
    {
        test::ScopedEnvironment resources("QVX_A2M_RESOURCES", (dir / "nowhere").string());
        EXPECT_EQ(AudioToMIDI::resourcesFolder(), dir / "nowhere");
        EXPECT_EQ(AudioToMIDI::runtimeLibrary(), dir / "nowhere" / "Frameworks" / "libonnxruntime.so.1");
    }
    test::ScopedEnvironment noResources("QVX_A2M_RESOURCES", std::nullopt);
    EXPECT_EQ(AudioToMIDI::resourcesFolder(), std::nullopt) << "the test program has no resources folder";
    test::ScopedEnvironment noOutput("QVX_A2M_OUTPUT", std::nullopt);
    const fs::path folder = AudioToMIDI::outputFolder();
    EXPECT_EQ(folder, Places::music() / "Tavrel" / "MIDI");
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST(AudioToMIDITest, ReadsFilesAsMono) {
    test::TempDir dir;
    const auto stereo = test::audioFormat(48000, 2, 24);
    ASSERT_TRUE(test::writeAudio(dir / "same.wav", stereo, 4800, [](int64_t, int) { return 0.25f; }));
    ASSERT_TRUE(test::writeAudio(dir / "opposite.wav", stereo, 4800,
                                 [](int64_t, int c) { return c == 0 ? 0.25f : -0.25f; }));
    auto same = AudioToMIDI::readMono(dir / "same.wav", 300);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->sampleRate, 48000);
    EXPECT_EQ(same->samples.size(), 4800u);
    EXPECT_NEAR(same->samples[100], 0.25f, 1e-6);
    auto opposite = AudioToMIDI::readMono(dir / "opposite.wav", 300);
    ASSERT_TRUE(opposite);
    EXPECT_EQ(opposite->samples[100], 0.0f);
    EXPECT_EQ(AudioToMIDI::readMono(dir / "same.wav", 0.05)->samples.size(), 2400u);
    EXPECT_EQ(AudioToMIDI::readMono(dir / "same.wav", 0), std::nullopt);
}

// One conversion on the real engine, runtime and converted pitch model.
TEST(AudioToMIDIRealEngineTest, ATonesNoteComesBackFromTheEngine) {
    const fs::path resources = TAVREL_BUILD_RESOURCES;
    if (!test::buildRuntime() || !fs::exists(resources / "Models/basic_pitch/nmp.onnx"))
        GTEST_SKIP() << "no ONNX Runtime or pitch model in the build (run scripts/install-deps)";
    test::TempDir dir;
    test::forgetModels();
    test::ScopedEnvironment resourcesFolder("QVX_A2M_RESOURCES", resources.string());
    test::ScopedEnvironment output("QVX_A2M_OUTPUT", (dir / "MIDI").string());
    const fs::path tone = dir / "Tone.wav";
    ASSERT_TRUE(test::writeAudio(tone, test::audioFormat(44100, 1, 16), 88200, test::sine(0.5, 440, 44100)));

    auto result = AudioToMIDI::convert(tone, "Tone", Mode::melodic, 120, TrackRole::pad, true);
    ASSERT_TRUE(result) << result.error().message();
    ASSERT_FALSE(result->notes.empty());
    EXPECT_TRUE(std::any_of(result->notes.begin(), result->notes.end(), [](const Note& n) { return n.pitch == 69; }));
    EXPECT_EQ(MIDIFileReader::read(result->midiURL).size(), result->notes.size());
    test::forgetModels();
}

}  // namespace
}  // namespace tavrel
