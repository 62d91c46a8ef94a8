// The session estimate over synthesized tracks, and tuners named in project data.

#include "AudioModelsSupport.h"
#include "QVXCore/Audio/KeyModel.h"
#include "QVXCore/Audio/SessionMusic.h"
#include "TestSupport/AudioFixtures.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Notes C4 to B4 loud as the major profile weighs them: a C major texture.
float cMajorTexture(int64_t frame, int) {
    double sum = 0;
    for (int k = 0; k < 12; ++k)
        sum += MusicAnalysis::majorProfile[static_cast<std::size_t>(k)] *
               std::sin(2 * M_PI * 261.6256 * std::pow(2.0, k / 12.0) * static_cast<double>(frame) / 44100);
    return static_cast<float>(0.8 * sum);
}

// A short burst every half second: 120 bpm.
float clicks(int64_t frame, int) {
    const int64_t inBeat = frame % 22050;
    return inBeat < 200 ? static_cast<float>(0.8 * std::sin(0.3 * static_cast<double>(inBeat))) : 0.0f;
}

class SessionMusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        SessionMusic::resetSwitchesForTests();
        KeyModel::resetForTests();
        fs::create_directories(dir / "Frameworks");
        ASSERT_TRUE(writeAudio(tonal, audioFormat(44100, 1), 44100 * 4, cMajorTexture));
        ASSERT_TRUE(writeAudio(drums, audioFormat(44100, 1), 44100 * 8, clicks));
        ASSERT_TRUE(writeAudio(vocal, audioFormat(44100, 1), 44100 * 3, sine(0.5, 261.6256, 44100)));
    }
    void TearDown() override {
        SessionMusic::resetSwitchesForTests();
        KeyModel::resetForTests();
    }
    // The build's runtime and the stand-in key model (fixed C major).
    bool installKeyModel() {
        auto runtime = buildRuntime();
        auto model = standInModel("SKey");
        if (!runtime || !model) return false;
        fs::create_symlink(*runtime, dir / "Frameworks" / "libonnxruntime.so.1");
        fs::copy_file(*model, dir / "SKey.onnx");
        return true;
    }

    TempDir dir;
    ScopedEnvironment resources{"QVX_A2M_RESOURCES", dir.path().string()};
    ScopedEnvironment named{"QVX_SKEY_MODEL", std::nullopt};
    ScopedEnvironment method{"QVX_KEY_METHOD", std::nullopt};
    fs::path tonal = dir / "keys.wav", drums = dir / "drums.wav", vocal = dir / "vocal.wav";
};

TEST_F(SessionMusicTest, DrumsMakeTheTempoTonalTracksTheKeyVocalsTheTuning) {
    const auto heard = SessionMusic::analyze({{1, drums, TrackRole::kick},
                                              {2, tonal, TrackRole::keys},
                                              {3, vocal, TrackRole::vocalLead},
                                              {4, dir / "missing.wav", TrackRole::bass}},
                                             std::nullopt, true);
    ASSERT_TRUE(heard.tempo);
    EXPECT_NEAR(heard.tempo->bpm, 120, 1);
    ASSERT_TRUE(heard.key);
    EXPECT_EQ(heard.key->name(), "C major");
    EXPECT_FALSE(heard.key->fromModel);
    ASSERT_TRUE(heard.clearest);
    EXPECT_EQ(heard.clearest->number, 2);
    EXPECT_EQ(heard.tuned, std::vector<int>{3});
    ASSERT_TRUE(heard.tunedKey);
    EXPECT_EQ(heard.tunedKey->tonic, 0);
    EXPECT_FALSE(heard.keyFromMIDI);

    // Without tempo, none; drums alone make no key.
    const auto drumsOnly = SessionMusic::analyze({{1, drums, TrackRole::kick}}, std::nullopt, false);
    EXPECT_FALSE(drumsOnly.tempo);
    EXPECT_FALSE(drumsOnly.key);
    EXPECT_FALSE(drumsOnly.clearest);
    // A vocal without correction (a quarter tone sharp) is not tuned.
    ASSERT_TRUE(writeAudio(vocal, audioFormat(44100, 1), 44100 * 3, sine(0.5, 446.4, 44100)));
    const auto untuned = SessionMusic::analyze({{3, vocal, TrackRole::vocalLead}}, std::nullopt, false);
    EXPECT_TRUE(untuned.tuned.empty());
    EXPECT_FALSE(untuned.tunedKey);
    EXPECT_EQ(SessionMusic::analyze({}, std::nullopt, true), SessionMusic{});

    // Effects count for the tempo only; routing and unknown tracks make a key.
    EXPECT_FALSE(SessionMusic::analyze({{5, tonal, TrackRole::fx}}, std::nullopt, false).key);
    for (TrackRole role : {TrackRole::bus, TrackRole::unknown}) {
        const auto routed = SessionMusic::analyze({{6, tonal, role}}, std::nullopt, false);
        ASSERT_TRUE(routed.key) << role.rawValue();
        EXPECT_EQ(routed.clearest->number, 6);
    }
}

TEST(SessionMusic, DrumTempoWeighsDouble) {
    using Heard = std::vector<std::pair<MusicAnalysis::Tempo, TrackRole::Family>>;
    const auto tempo = SessionMusic::sessionTempo(
        Heard{{{120, 0.6}, TrackRole::Family::drums}, {{121, 0.9}, TrackRole::Family::bass}});
    ASSERT_TRUE(tempo);
    EXPECT_DOUBLE_EQ(tempo->strength, 1.2);
    EXPECT_DOUBLE_EQ(tempo->bpm, (120 * 1.2 + 121 * 0.9) / 2.1);
    // Apart: the heavier group wins, the strength is still the heaviest weight.
    const auto apart = SessionMusic::sessionTempo(
        Heard{{{100, 0.5}, TrackRole::Family::drums}, {{140, 0.9}, TrackRole::Family::instrument}});
    EXPECT_DOUBLE_EQ(apart->bpm, 100);
    EXPECT_DOUBLE_EQ(apart->strength, 1.0);
    EXPECT_FALSE(SessionMusic::sessionTempo({}));
}

TEST_F(SessionMusicTest, TheKeyModelWinsUnlessChromaIsAsked) {
    if (!installKeyModel()) GTEST_SKIP() << "no ONNX Runtime or stand-in models in the build";
    // The stand-in always says C major; an A minor texture tells the methods apart.
    ASSERT_TRUE(writeAudio(tonal, audioFormat(44100, 1), 44100 * 4, [](int64_t frame, int) {
        const double t = static_cast<double>(frame) / 44100;
        return static_cast<float>(0.3 * std::sin(2 * M_PI * 220 * t) + 0.2 * std::sin(2 * M_PI * 261.6256 * t) +
                                  0.2 * std::sin(2 * M_PI * 329.6276 * t));
    }));
    const std::vector<SessionMusic::Track> tracks{{1, tonal, TrackRole::pad}};
    const auto withModel = SessionMusic::analyze(tracks, std::nullopt, false);
    ASSERT_TRUE(withModel.key);
    EXPECT_TRUE(withModel.key->fromModel);
    EXPECT_EQ(withModel.key->name(), "C major");
    EXPECT_EQ(withModel.key->runnerUpName(), "A minor");

    SessionMusic::resetSwitchesForTests();
    ScopedEnvironment chroma("QVX_KEY_METHOD", "chroma");
    EXPECT_FALSE(SessionMusic::useKeyModel());
    const auto byChroma = SessionMusic::analyze(tracks, std::nullopt, false);
    ASSERT_TRUE(byChroma.key);
    EXPECT_FALSE(byChroma.key->fromModel);
    EXPECT_EQ(byChroma.key->name(), "A minor");
    // The switch changes at run time.
    SessionMusic::setUseKeyModel(true);
    EXPECT_TRUE(SessionMusic::analyze(tracks, std::nullopt, false).key->fromModel);
}

// Analyses read the switches on their own threads while they change; the
// switches are atomic, so this is clean under ThreadSanitizer.
TEST_F(SessionMusicTest, SwitchesChangeWhileAnalysesRun) {
    std::atomic<bool> done{false};
    std::jthread flipper([&] {
        for (int i = 0; !done; ++i) {
            SessionMusic::setUseKeyModel(i % 2 == 0);
            SessionMusic::setPlainChroma(i % 3 == 0);
        }
    });
    std::vector<std::jthread> listeners;
    for (int t = 0; t < 3; ++t)
        listeners.emplace_back([&] { EXPECT_TRUE(SessionMusic::analyze({{2, tonal, TrackRole::keys}}, std::nullopt, false).key); });
    listeners.clear();
    done = true;
}

TEST(SessionMusic, TunersNamedInProjectData) {
    const auto utf16 = [](std::string_view text, bool little) {
        std::string out;
        for (char c : text) {
            out += little ? c : '\0';
            out += little ? '\0' : c;
        }
        return out;
    };
    struct Case {
        std::string data;
        Strings tuners;
    };
    const std::vector<Case> cases{
        {"xxAuto-Tune Vocalxx", {}},
        {"Auto-Tune Vocal Auto-Tune Pro", {"Auto-Tune"}},
        {"Auto-Tune Voc", {"Auto-Tune"}},  // the exclusion is cut short by the end
        {"..." + utf16("AutoTune", true) + "...", {"AutoTune"}},
        {utf16("Melodyne", false), {"Melodyne"}},
        {utf16("Auto-Tune Vocal", true), {}},
        {"RePitch Nectar Graillon Nectar", {"Nectar", "Graillon", "RePitch"}},
        {"LittleAlterBoy and Little AlterBoy", {"Little AlterBoy", "LittleAlterBoy"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SessionMusic::findTuners(c.data), c.tuners) << c.data;
}

TEST(SessionMusic, ProjectTunersReadTheFirstAlternative) {
    TempDir dir;
    const fs::path project = dir / "Song.logicx";
    writeFile(project / "Alternatives" / ".hidden" / "ProjectData", "Melodyne");
    writeFile(project / "Alternatives" / "001" / "ProjectData", "Nectar");
    writeFile(project / "Alternatives" / "000" / "ProjectData", "Waves Tune");
    EXPECT_EQ(SessionMusic::projectTuners(project), Strings{"Waves Tune"});
    fs::remove(project / "Alternatives" / "000" / "ProjectData");
    EXPECT_TRUE(SessionMusic::projectTuners(project).empty());
    EXPECT_TRUE(SessionMusic::projectTuners(dir / "None.logicx").empty());
    // The project is read even with no tracks.
    fs::create_directories(project / "Alternatives" / "000");
    writeFile(project / "Alternatives" / "000" / "ProjectData", "Graillon");
    EXPECT_EQ(SessionMusic::analyze({}, project, true).tuners, Strings{"Graillon"});
}

TEST(SessionMusic, CorpusProjectsNameNoTuner) {
    const char* root = std::getenv("TAVREL_CORPUS");
    const fs::path logic = fs::path(root ? root : "/work/shared/corpus") / "logic";
    if (!fs::is_directory(logic)) GTEST_SKIP() << "no corpus";
    int read = 0;
    for (const auto& entry : fs::directory_iterator(logic)) {
        if (!fs::exists(entry.path() / "Alternatives")) continue;
        ++read;
        EXPECT_TRUE(SessionMusic::projectTuners(entry.path()).empty()) << entry.path();
    }
    EXPECT_GT(read, 0);
}

TEST(SessionMusic, ClearnessHasAFloorPerMethod) {
    MusicAnalysis::Key key(0, false, 0.9, 0.1, 9, true);
    EXPECT_TRUE(SessionMusic::isClear(key));
    key.fromModel = true;
    EXPECT_FALSE(SessionMusic::isClear(key));
    key.margin = 0.5;
    EXPECT_TRUE(SessionMusic::isClear(key));
}

}  // namespace
}  // namespace tavrel::test
