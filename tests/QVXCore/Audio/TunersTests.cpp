// Tuner kinds, names of keys and scales, verdicts, parameter layouts and choices.

#include "QVXCore/Audio/Tuners.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace tavrel::test {
namespace {

using namespace Tuners;
using Strings = std::vector<std::string>;

TEST(TunerKinds, PluginNamesFindTheirKind) {
    struct Case {
        const char* plugin;
        const char* kind;  // null: none
    };
    for (const Case& c : {Case{"Auto-Tune Pro X", "Auto-Tune"}, Case{"Auto-Tune Artist", "Auto-Tune"},
                          Case{"Auto-Tune Vocal Compressor", nullptr}, Case{"UAD Antares", "Auto-Tune"},
                          Case{"Nectar 4 Elements", "Nectar"}, Case{"AutoTu", nullptr},
                          Case{"Pitch Correction", "Pitch Correction"}, Case{"Melodyne 5", "Melodyne"},
                          Case{"AutoShift", "Auto Shift"}, Case{"", nullptr}, Case{"Tune", nullptr},
                          Case{"Little AlterBoy", "Little AlterBoy"}, Case{"WAVES TUNE Real-Time", "Waves Tune"}}) {
        const Kind* kind = kindForPlugin(c.plugin);
        if (c.kind == nullptr)
            EXPECT_EQ(kind, nullptr) << c.plugin;
        else
            EXPECT_TRUE(kind && kind->title == c.kind) << c.plugin;
    }
    EXPECT_EQ(kindForPlugin("Pitch Correction")->follows->control, "Follow Song Key");
    EXPECT_EQ(kindForPlugin("Melodyne 5")->cannotSet,
              "Melodyne is tuned note by note in its own editor \u2014 it has no key to set.");
    EXPECT_EQ(kinds().size(), 10u);
}

TEST(TunerNames, NotesAndTheirSpellings) {
    struct Case {
        const char* text;
        std::optional<int> tonic;
    };
    for (const Case& c : {Case{"c", 0}, Case{"C", 0}, Case{"Db", 1}, Case{"D-flat", 1}, Case{"E sharp", 5},
                          Case{"F", 5}, Case{"Cb", 11}, Case{"Fx", 7}, Case{"G##", 9}, Case{"Ebb", 2},
                          Case{"B\u266D", 10}, Case{"C\u266F", 1}, Case{"H", std::nullopt},
                          Case{"C#/Db/Eb", std::nullopt}, Case{" G# | Ab ", 8}, Case{"C#/Db", 1},
                          Case{"C#/D", std::nullopt}, Case{"C#/", 1}, Case{"C#/ ", std::nullopt},
                          Case{"", std::nullopt}, Case{"C major", std::nullopt}, Case{"#", std::nullopt}})
        EXPECT_EQ(tonicNamed(c.text), c.tonic) << c.text;
}

TEST(TunerNames, ScalesAndCombinedSettings) {
    struct ScaleCase {
        const char* text;
        std::optional<Scale> scale;
    };
    for (const ScaleCase& c :
         {ScaleCase{"Major Scale", Scale::major()}, ScaleCase{"IONIAN", Scale::major()},
          ScaleCase{"Natural Minor", Scale::minor()}, ScaleCase{"minor natural", Scale::minor()},
          ScaleCase{"Chromatic", Scale::chromatic()}, ScaleCase{"chrom", Scale::chromatic()},
          ScaleCase{"Scale", std::nullopt}, ScaleCase{"  Dorian ", Scale::other("Dorian")}, ScaleCase{"12", std::nullopt},
          ScaleCase{"Off", std::nullopt}, ScaleCase{"Harmonic Minor", Scale::other("Harmonic Minor")},
          ScaleCase{"Minorscale", Scale::minor()}})
        EXPECT_EQ(scaleNamed(c.text), c.scale) << c.text;

    struct SettingCase {
        const char* text;
        std::optional<Setting> setting;
    };
    for (const SettingCase& c :
         {SettingCase{"C Major", Setting{0, Scale::major()}}, SettingCase{"F sharp minor", Setting{6, Scale::minor()}},
          SettingCase{"Bb Dorian", Setting{10, Scale::other("Dorian")}},
          SettingCase{"A# Harmonic Minor", Setting{10, Scale::other("Harmonic Minor")}},
          SettingCase{" Chromatic ", Setting{std::nullopt, Scale::chromatic()}}, SettingCase{"C", std::nullopt},
          SettingCase{"Minor", std::nullopt}})
        EXPECT_EQ(settingNamed(c.text), c.setting) << c.text;
}

TEST(TunerNames, DisplayNames) {
    EXPECT_EQ((Setting{1, Scale::minor()}.name()), "c\u266F minor");
    EXPECT_EQ((Setting{10, Scale::major()}.name()), "b\u266D major");
    EXPECT_EQ((Setting{2, Scale::other("Dorian")}.name()), "d dorian");
    EXPECT_EQ((Setting{4, Scale::chromatic()}.name()), "chromatic");
    EXPECT_EQ((Setting{9, std::nullopt}.name()), "a");
    EXPECT_EQ((Setting{}.name()), "?");
    EXPECT_EQ((Setting{std::nullopt, Scale::major()}.name()), "major");
    EXPECT_EQ(Key(1, false).name(), "d\u266D major");
    EXPECT_EQ(Key(13, true).name(), "c\u266F minor");
    EXPECT_EQ(Key(9, true).relative(), Key(0, false));
    EXPECT_EQ(Key(0, false).relative(), Key(9, true));
    EXPECT_EQ(Key(-1, false).tonic, 11);
    std::unordered_set<Setting> settings{Setting{1, Scale::minor()}, Setting{1, Scale::minor()}, Setting{}};
    EXPECT_EQ(settings.size(), 2u);
}

TEST(TunerVerdicts, SettingsAgainstAKey) {
    const Key cMajor(0, false), eMinor(4, true);
    struct Case {
        Setting setting;
        Key key;
        Verdict verdict;
    };
    for (const Case& c : {Case{{9, Scale::minor()}, cMajor, Verdict::sameNotes},
                          Case{{0, Scale::minor()}, cMajor, Verdict::wrong},
                          Case{{0, Scale::major()}, cMajor, Verdict::right},
                          Case{{12, Scale::major()}, cMajor, Verdict::right},
                          Case{{7, Scale::major()}, eMinor, Verdict::sameNotes},
                          Case{{4, std::nullopt}, eMinor, Verdict::right},
                          Case{{5, std::nullopt}, eMinor, Verdict::wrong},
                          Case{{std::nullopt, Scale::major()}, cMajor, Verdict::wrong},
                          Case{{std::nullopt, Scale::chromatic()}, cMajor, Verdict::chromatic},
                          Case{{0, Scale::other("Blues")}, cMajor, Verdict::ownScale},
                          Case{{}, cMajor, Verdict::wrong}})
        EXPECT_EQ(verdict(c.setting, c.key), c.verdict) << c.setting.name();

    const Setting from{0, Scale::major()}, to{9, Scale::minor()};
    EXPECT_EQ((Outcome{Outcome::Set{from, to}}.setting()), to);
    EXPECT_EQ((Outcome{Outcome::Read{from}}.setting()), from);
    EXPECT_EQ((Outcome{Outcome::Failed{"The window did not open."}}.setting()), std::nullopt);
}

const Kind& autoTune() { return *kindForPlugin("Auto-Tune Pro"); }

TEST(TunerLayouts, FindsKeyAndScaleParameters) {
    struct Case {
        const char* what;
        Strings names, values;
        std::optional<Parameters> layout;
        std::optional<Setting> shown;
    };
    using Apart = Parameters::Apart;
    using Together = Parameters::Together;
    const std::vector<Case> cases{
        {"apart", {"Retune Speed", "Key", "Scale"}, {"20", "C#", "Minor"}, Parameters{Apart{1, 2}},
         Setting{1, Scale::minor()}},
        {"two keys", {"Key", "KEY", "Scale"}, {"C", "D", "Minor"}, std::nullopt, std::nullopt},
        {"two keys, combined scale", {"Key", "KEY", "Scale"}, {"C", "D", "D Minor"}, Parameters{Together{2}},
         Setting{2, Scale::minor()}},
        {"off and chromatic", {"Key", "Scale"}, {"Off", "Chromatic"}, Parameters{Apart{0, 1}},
         Setting{std::nullopt, Scale::chromatic()}},
        {"off and major", {"Key", "Scale"}, {"Off", "Major"}, std::nullopt, std::nullopt},
        {"combined key", {"Key", "Scale"}, {"C Major", "Major"}, Parameters{Together{0}}, Setting{0, Scale::major()}},
        {"combined scale", {"Amount", "Scale"}, {"50 %", "D Minor"}, Parameters{Together{1}},
         Setting{2, Scale::minor()}},
        {"chromatic scale alone", {"Amount", "Scale"}, {"50 %", "Chromatic"}, std::nullopt, std::nullopt},
        {"numeric scale", {"Root Note", "Scale"}, {"E", "3"}, Parameters{Apart{0, std::nullopt}},
         Setting{4, std::nullopt}},
        {"own scale", {"Tonic", "Scale Type"}, {"A", "Raga Bhairav"}, Parameters{Apart{0, 1}},
         Setting{9, Scale::other("Raga Bhairav")}},
        {"unequal lists", {"Key", "Scale"}, {"C"}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto layout = autoTune().parameters(c.names, c.values);
        EXPECT_EQ(layout, c.layout) << c.what;
        if (layout) {
            EXPECT_EQ(layout->setting(c.values), c.shown) << c.what;
        }
    }
    // Melodyne has no key to set, whatever it shows.
    EXPECT_EQ(kindForPlugin("Melodyne")->parameters({"Key", "Scale"}, {"C", "Major"}), std::nullopt);
    std::unordered_set<Parameters> layouts{Parameters{Parameters::Apart{1, 2}}, Parameters{Parameters::Apart{1, 2}},
                                           Parameters{Parameters::Apart{1, std::nullopt}}, Parameters{Parameters::Together{1}}};
    EXPECT_EQ(layouts.size(), 3u);
    // A position from other lists reads as nothing.
    EXPECT_EQ((Parameters{Parameters::Apart{3, 4}}.setting({"C", "Major"})), std::nullopt);
}

TEST(TunerLayouts, FollowSwitchIsReadExactly) {
    const Kind& shift = *kindForPlugin("Auto Shift");
    EXPECT_TRUE(shift.isFollowing({"Mix", "Scale Aware"}, {"100 %", "On"}));
    EXPECT_FALSE(shift.isFollowing({"Mix", "Scale Aware"}, {"100 %", "Off"}));
    EXPECT_FALSE(shift.isFollowing({"Mix", "scale aware"}, {"100 %", "On"}));
    EXPECT_FALSE(shift.isFollowing({"Mix", "Scale Aware"}, {"100 %"}));
    EXPECT_FALSE(autoTune().isFollowing({"Scale Aware"}, {"On"}));
}

TEST(TunerChoices, PicksTheValueSpelledLikeTheKey) {
    const Strings combined{"D# Major", "Eb Major", "Eb Minor"};
    EXPECT_EQ(combinedChoice(Key(3, false), combined), 1u);
    EXPECT_EQ(combinedChoice(Key(1, true), {"Db Minor", "C# Minor"}), 1u);
    EXPECT_EQ(combinedChoice(Key(0, false), {"C Minor", "A Minor"}), std::nullopt);
    EXPECT_EQ(combinedChoice(Key(3, false), {"D\u266F Major", "E\u266D Major"}), 1u);

    const Strings notes{"C", "C#", "Db", "D"};
    EXPECT_EQ(keyChoice(1, notes, true), 2u);
    EXPECT_EQ(keyChoice(1, notes, false), 1u);
    EXPECT_EQ(keyChoice(1, {"C#/Db"}, true), 0u);
    EXPECT_EQ(keyChoice(6, notes, false), std::nullopt);

    EXPECT_EQ(scaleChoice(true, {"Major", "Natural Minor", "Minor"}), 2u);
    EXPECT_EQ(scaleChoice(true, {"Major", "Aeolian"}), 1u);
    EXPECT_EQ(scaleChoice(false, {"Minor"}), std::nullopt);
}

TEST(TunerChoices, NamedValues) {
    struct Case {
        const char* text;
        bool named;
    };
    for (const Case& c : {Case{"Minor", true}, Case{"C#", true}, Case{"On", true}, Case{"440 Hz", true},
                          Case{"12.5 %", false}, Case{"-3.0 dB", false}, Case{"3", false}, Case{"", false},
                          Case{"dB", true}, Case{"  +6 dB ", false}})
        EXPECT_EQ(isNamedValue(c.text), c.named) << c.text;
    EXPECT_TRUE(usesFlats(3, false));
    EXPECT_FALSE(usesFlats(1, true));
}

}  // namespace
}  // namespace tavrel::test
