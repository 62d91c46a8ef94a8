// Finding and setting tuners through our script, on the stub of Live's set of
// tuners (stub_live/tuner_scenario.py: one tuner a track, each behaving in
// one way a plug-in does in Live).
#include <gtest/gtest.h>

#include "Platform/System/Clock.h"
#include "QVXCore/LiveExport/LiveTuners.h"
#include "ScriptHost.h"

namespace tavrel {
namespace {

using test::ScriptHost;
using Tuners::Key;
using Tuners::Outcome;
using Tuners::Scale;
using Tuners::Setting;
using Found = LiveTuners::Found;
using Change = std::tuple<std::string, std::string, double>;

Outcome failed(std::string sentence) { return Outcome{Outcome::Failed{std::move(sentence)}}; }

}  // namespace

namespace Tuners {
// Failures read as their sentences in test output.
void PrintTo(const Outcome& outcome, std::ostream* out) {
    if (const auto* failure = std::get_if<Outcome::Failed>(&outcome.what)) *out << "failed: " << failure->sentence;
    else if (const auto setting = outcome.setting()) *out << "setting " << setting->name();
    else *out << "another outcome";
}
}  // namespace Tuners

namespace {

class LiveTunersTest : public ::testing::Test {
protected:
    void start(ScriptHost::Options options = {}, double ioTimeout = 5) {
        if (!ScriptHost::pythonAvailable()) GTEST_SKIP() << "/usr/bin/python3 is not installed";
        bridge.reset();
        host.reset();
        options.scenario = "tuners";
        host.emplace(options);
        ASSERT_TRUE(host->ready()) << host->problem();
        auto opened = AbletonBridge::connect(host->folder(), ioTimeout);
        ASSERT_TRUE(opened) << opened.error().description();
        bridge = std::move(*opened);
    }
    void SetUp() override { start(); }

    Found tuner(const std::string& track) {
        const auto all = LiveTuners::find(*bridge);
        EXPECT_TRUE(all) << all.error().description();
        if (all)
            for (const auto& found : *all)
                if (found.trackName == track) return found;
        ADD_FAILURE() << "no tuner on " << track;
        return {};
    }
    // Every parameter change Live applied, in order.
    std::vector<Change> changes() {
        std::vector<Change> out;
        const Json::Value set = host->state();
        for (const auto& c : set["changes"]) out.emplace_back(c[0].get<std::string>(), c[1].get<std::string>(), c[2].get<double>());
        return out;
    }
    std::vector<Change> changesOf(const std::string& device) {
        std::vector<Change> out;
        for (auto& c : changes())
            if (std::get<0>(c) == device) out.push_back(c);
        return out;
    }
    double parameter(const std::string& key) { return host->state()["parameters"][key].get<double>(); }

    platform::ScopedManualClock clock;
    std::optional<ScriptHost> host;
    std::unique_ptr<AbletonBridge> bridge;
};

Setting setting(int tonic, std::optional<Scale> scale) { return Setting{tonic, std::move(scale)}; }

TEST_F(LiveTunersTest, FindsTunersInTrackThenDeviceOrderWithWhyTheyCannotBeSet) {
    EXPECT_EQ(LiveTuners::scriptProblem(*bridge), std::nullopt);
    const auto found = LiveTuners::find(*bridge);
    ASSERT_TRUE(found) << found.error().description();

    struct Row {
        std::string track, device, kind;
        std::optional<std::string> key, scale;
        std::optional<Setting> setting;
        std::optional<std::string> problem;
    };
    const std::optional<Setting> cMajor = setting(0, Scale::major());
    const std::vector<Row> expected = {
        {"Lead", "Auto-Tune Pro", "Auto-Tune", "Key", "Scale", cMajor, std::nullopt},
        {"Harmony", "Waves Tune", "Waves Tune", "Key", "Scale", cMajor, std::nullopt},
        {"Double", "Waves Tune", "Waves Tune", "Key", "Scale", cMajor, std::nullopt},
        {"Snap", "Little AlterBoy", "Little AlterBoy", "Key", std::nullopt, setting(0, std::nullopt), std::nullopt},
        {"Modal", "Nectar 4", "Nectar", "Key", "Scale", setting(0, Scale::other("Dorian")), std::nullopt},
        {"Chroma", "Graillon 3", "Graillon", "Key", "Scale", cMajor, std::nullopt},
        {"Automated", "MAutoPitch", "MAutoPitch", "Key", "Scale", cMajor,
         "Its Key is automated in Live \u2014 left as it is."},
        {"Macro", "MAutoPitch", "MAutoPitch", "Key", "Scale", cMajor, "Its Key is on a macro in Live \u2014 left as it is."},
        {"Shift", "Vox Tune", "Auto Shift", std::nullopt, std::nullopt, std::nullopt,
         "It follows Live's scale (Scale Aware is on) \u2014 set Live's scale, or turn Scale Aware off."},
        {"By Class", "My Shift", "Auto Shift", "Key", "Scale", cMajor, std::nullopt},
        {"Bus", "Graillon 3", "Graillon", std::nullopt, std::nullopt, std::nullopt,
         "Its key and scale are not among the 2 parameters Live shows for it."},
        {"Moves", "Auto-Tune Artist", "Auto-Tune", "Key", "Scale", cMajor, std::nullopt},
        {"Together", "Auto-Tune EFX", "Auto-Tune", "Key", std::nullopt, cMajor, std::nullopt},
        {"Notes", "Melodyne", "Melodyne", std::nullopt, std::nullopt, std::nullopt,
         "Melodyne is tuned note by note in its own editor \u2014 it has no key to set."},
        {"Stuck", "Waves Tune Real-Time", "Waves Tune", "Key", "Scale", cMajor, std::nullopt},
        {"Slow", "Auto-Tune Access", "Auto-Tune", "Key", "Scale", cMajor, std::nullopt},
    };
    ASSERT_EQ(found->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& f = (*found)[i];
        const auto& e = expected[i];
        EXPECT_EQ(f.track, static_cast<std::int64_t>(i));
        EXPECT_EQ(f.trackName, e.track);
        EXPECT_EQ(f.device, e.device) << e.track;
        EXPECT_EQ(f.kind, e.kind) << e.track;
        EXPECT_EQ(f.keyParameter, e.key) << e.track;
        EXPECT_EQ(f.scaleParameter, e.scale) << e.track;
        EXPECT_EQ(f.setting, e.setting) << e.track;
        EXPECT_EQ(f.problem, e.problem) << e.track;
    }
    EXPECT_EQ((*found)[0].path, (std::vector<std::int64_t>{1}));
    EXPECT_TRUE((*found)[12].together);
    EXPECT_EQ((*found)[8].follows, "Live's scale");
}

TEST_F(LiveTunersTest, AnOlderScriptIsToldToReload) {
    ScriptHost::Options older;
    older.version = 9;
    start(older);
    EXPECT_EQ(LiveTuners::scriptProblem(*bridge),
              "Live is running an older Tavrel script (version 9). Quit Live and open it again \u2014 it then loads the "
              "new one.");
}

TEST_F(LiveTunersTest, SetsKeyAndScaleAndReadsThemBack) {
    const struct {
        const char* track;
        Key wanted;
        Setting to;
        const char* keyParameter;
        double keyValue;
    } cases[] = {
        {"Lead", Key(9, true), setting(9, Scale::minor()), "Auto-Tune Pro/Key", 9},  // shown a tick late
        {"By Class", Key(7, false), setting(7, Scale::major()), "My Shift/Key", 7},
        {"Together", Key(3, true), setting(3, Scale::minor()), "Auto-Tune EFX/Key", 7},
    };
    for (const auto& c : cases) {
        const Found found = tuner(c.track);
        EXPECT_EQ(LiveTuners::set(found, c.wanted, *bridge, nullptr),
                  (Outcome{Outcome::Set{*found.setting, c.to}}))
            << c.track;
        EXPECT_EQ(parameter(c.keyParameter), c.keyValue) << c.track;
    }
}

TEST_F(LiveTunersTest, AKeyAlreadySetSendsNothing) {
    const Found byClass = tuner("By Class");
    const Found snap = tuner("Snap");
    host->stop();  // any request now would fail
    EXPECT_EQ(LiveTuners::set(byClass, Key(0, false), *bridge, nullptr), (Outcome{Outcome::Unchanged{*byClass.setting}}));
    // Without a scale parameter only a setting without a scale is the key.
    EXPECT_EQ(LiveTuners::set(snap, Key(0, true), *bridge, nullptr), (Outcome{Outcome::Unchanged{*snap.setting}}));
}

TEST_F(LiveTunersTest, ATunerThatCannotBeSetFailsWithItsProblemAndAsksNothing) {
    for (const char* track : {"Automated", "Macro", "Shift", "Bus", "Notes"}) {
        const Found found = tuner(track);
        EXPECT_EQ(LiveTuners::set(found, Key(2, false), *bridge, nullptr), failed(*found.problem)) << track;
    }
    Found unread = tuner("Lead");
    unread.setting.reset();
    EXPECT_EQ(LiveTuners::set(unread, Key(2, false), *bridge, nullptr), failed("Its key could not be read."));
    EXPECT_TRUE(changes().empty());
}

TEST_F(LiveTunersTest, SweepsOncePerKindDeviceAndParameterInAPass) {
    const auto sweptKeyChanges = [&] {
        std::size_t n = 0;
        for (const auto& [device, name, value] : changesOf("Waves Tune")) n += name == "Key";
        return n;
    };
    LiveTuners::Choices pass;
    for (const char* track : {"Harmony", "Double"})
        EXPECT_EQ(LiveTuners::set(tuner(track), Key(2, false), *bridge, &pass).setting(), setting(2, Scale::major()))
            << track;
    // One sweep (twelve steps and the way back), then one set on each.
    EXPECT_EQ(sweptKeyChanges(), 12u + 1 + 2);

    start();
    for (const char* track : {"Harmony", "Double"})
        EXPECT_EQ(LiveTuners::set(tuner(track), Key(2, false), *bridge, nullptr).setting(), setting(2, Scale::major()));
    EXPECT_EQ(sweptKeyChanges(), 2 * (12u + 1 + 1)) << "without a cache every set sweeps";
}

TEST_F(LiveTunersTest, PutsBackWhatReadsBackWrong) {
    EXPECT_EQ(LiveTuners::set(tuner("Snap"), Key(2, false), *bridge, nullptr),
              failed("Key reads D# after it was set to D, so it was put back."));
    EXPECT_EQ(changesOf("Little AlterBoy"),
              (std::vector<Change>{{"Little AlterBoy", "Key", 3}, {"Little AlterBoy", "Key", 0}}));

    EXPECT_EQ(LiveTuners::set(tuner("Modal"), Key(9, true), *bridge, nullptr),
              failed("Scale has no plain minor, so its key was put back."));
    EXPECT_EQ(parameter("Nectar 4/Key"), 0);

    EXPECT_EQ(LiveTuners::set(tuner("Chroma"), Key(4, true), *bridge, nullptr),
              failed("Scale reads Chromatic after it was set, so both were put back."));
    EXPECT_EQ(changesOf("Graillon 3"), (std::vector<Change>{{"Graillon 3", "Key", 4},
                                                            {"Graillon 3", "Scale", 2},
                                                            {"Graillon 3", "Scale", 0},
                                                            {"Graillon 3", "Key", 0}}));
}

TEST_F(LiveTunersTest, ADeviceThatMovedCannotBeReadAgain) {
    EXPECT_EQ(LiveTuners::set(tuner("Moves"), Key(7, false), *bridge, nullptr),
              failed("It could not be read again after setting."));
}

TEST_F(LiveTunersTest, LivesOwnMessageWordForWord) {
    Found renamed = tuner("Lead");
    renamed.device = "Auto-Tune Pro 2";
    EXPECT_EQ(LiveTuners::set(renamed, Key(2, false), *bridge, nullptr),
              failed("The device there is now \u201cAuto-Tune Pro\u201d, not \u201cAuto-Tune Pro 2\u201d. Read the "
                     "devices again."));
}

TEST_F(LiveTunersTest, ALateReplyLeavesTheNewKeyAndSaysLiveDidNotAnswer) {
    ScriptHost::Options stalling;
    stalling.knobs = {{"stall", "1"}};
    start(stalling, 0.5);
    EXPECT_EQ(LiveTuners::set(tuner("Slow"), Key(9, true), *bridge, nullptr), failed("Live did not answer (timedOut)."));
    EXPECT_EQ(parameter("Auto-Tune Access/Key"), 9);
    EXPECT_EQ(parameter("Auto-Tune Access/Scale"), 0);
}

TEST_F(LiveTunersTest, ASweepThatDidNotPutTheParameterBackSetsNothing) {
    const Found stuck = tuner("Stuck");
    EXPECT_EQ(LiveTuners::set(stuck, Key(2, false), *bridge, nullptr),
              failed("Key did not go back to where it was after Live stepped it through its values, so nothing was "
                     "set \u2014 check it in Live."));
    // Only the sweep's own twelve steps: no value was chosen from it.
    EXPECT_EQ(changesOf("Waves Tune Real-Time").size(), 12u);
}

}  // namespace
}  // namespace tavrel
