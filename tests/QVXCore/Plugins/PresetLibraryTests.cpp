#include "PresetFixtures.h"

#include "QVXCore/Plugins/PresetLibrary.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/PlistValue.h"

#include <gtest/gtest.h>

#include <map>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using test::PresetFixtures;
using Kind = LogicPreset::Kind;
using Target = LogicPreset::Target;
using Strings = std::vector<std::string>;

std::string auPreset(std::int64_t type, std::int64_t subtype, std::int64_t manufacturer) {
    return Plist::Value(Plist::Value::Dictionary{{"type", type},
                                                 {"subtype", subtype},
                                                 {"manufacturer", manufacturer},
                                                 {"name", "Pad"},
                                                 {"version", 0}})
        .xml();
}
constexpr std::int64_t code(const char (&text)[5]) {
    std::int64_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(text[i]);
    return value;
}

struct Summary {
    std::string name;
    Kind kind;
    Target target;
    Strings folders;
    bool isUser;
    bool operator==(const Summary&) const = default;
};
std::vector<Summary> summaries(const std::vector<LogicPreset>& presets) {
    std::vector<Summary> out;
    for (const auto& p : presets) out.push_back({p.name, p.kind, p.target, p.folders, p.isUser});
    return out;
}
void PrintTo(const Summary& s, std::ostream* os) {
    *os << s.name << " " << s.kind.rawValue() << " " << s.target.rawValue() << " [";
    for (const auto& folder : s.folders) *os << folder << ",";
    *os << "] " << s.isUser;
}

// A home folder with Logic's preset folders as a user leaves them.
struct LogicHome {
    PresetLibrary::Roots roots = PresetLibrary::Roots::standard();
    fs::path system = test::freshFolder("library/system-settings");
    fs::path factory = test::freshFolder("library/factory");

    LogicHome() {
        for (const auto& root : {roots.userSettings, roots.userPatches, roots.userPluginSettings, roots.userAUPresets})
            fs::remove_all(root);
        roots.factorySettings = factory;
        const auto strip = PresetFixtures::strip(
            64, {PresetFixtures::logicPlugin("Comp", 154), PresetFixtures::logicPlugin("Eq", 4242)});
        const auto& settings = roots.userSettings;
        PresetFixtures::write(settings / "Track/Vocals/Lead.cst", strip);
        PresetFixtures::write(settings / "Track/Vocals/apple.cst", strip);
        PresetFixtures::write(settings / "Audio/Lead.CST", "unread bytes");
        PresetFixtures::write(settings / "Vocals/Lead.cst", strip);  // names no target
        PresetFixtures::write(settings / "Lead.cst", strip);         // lies in the root
        PresetFixtures::write(settings / "Track/.Hidden/Shy.cst", strip);
        PresetFixtures::write(settings / "Track/.Shy.cst", strip);
        PresetFixtures::write(settings / "Track/Pack.patch/Inner.cst", strip);  // a package is never entered
        PresetFixtures::write(roots.userPatches / "Instrument/Keys/Soft.patch/Soft.cst",
                              PresetFixtures::strip(65, {PresetFixtures::logicPlugin("ChanEQ", 1)}));
        PresetFixtures::write(roots.userPatches / "Instrument/Keys/Soft.patch/Track/Deep.cst", strip);
        PresetFixtures::write(roots.userPatches / "Instrument/Keys/Empty.patch/notes.txt", "");
        PresetFixtures::write(roots.userPluginSettings / "Channel EQ/Vocal/Bright.pst",
                              PresetFixtures::pluginSetting(236));
        PresetFixtures::write(roots.userPluginSettings / "Loose.pst", PresetFixtures::pluginSetting(236));
        PresetFixtures::write(roots.userAUPresets / "Maker/Synth/Pad.aupreset",
                              auPreset(code("aumu"), code("Syn1"), code("Mkr1")));
        PresetFixtures::write(roots.userAUPresets / "Maker/Synth/Deep/Broken.aupreset", "<plist><dict>");
        PresetFixtures::write(roots.userAUPresets / "Maker/Loose.aupreset",
                              auPreset(code("aumu"), code("Syn1"), code("Mkr1")));
        PresetFixtures::write(system / "Fancy EQ/Warm.pst", PresetFixtures::pluginSetting(4242));
        PresetFixtures::write(factory / "Bus/Glue/Aardvark.cst", strip);
        PresetFixtures::write(factory / "Track/Lead.cst", strip);
    }

    std::vector<LogicPreset> scan(bool factoryToo, const InstalledAudioUnits& installed) const {
        return PresetLibrary::scan(
            roots, factoryToo, installed,
            std::vector<fs::path>{system, Places::inHome("Music/Audio Music Apps/Plug-In Settings")});
    }
};

TEST(PresetLibraryTest, LogicScanOverAHomeFolder) {
    const LogicHome home;
    const InstalledAudioUnits installed(InstalledAudioUnits::Names{{{"aumu", "Syn1", "Mkr1"}, "Maker Inc: Synth Pro"}});
    const auto found = home.scan(false, installed);
    EXPECT_EQ(summaries(found), (std::vector<Summary>{
                                    {"Pad", Kind::pluginPreset, Target::instrument, {}, true},
                                    {"Empty", Kind::patch, Target::instrument, {"Keys"}, true},
                                    {"Soft", Kind::patch, Target::instrument, {"Keys"}, true},
                                    {"Lead", Kind::channelStrip, Target::track, {}, true},
                                    {"Broken", Kind::pluginPreset, Target::track, {"Deep"}, true},
                                    {"Bright", Kind::pluginPreset, Target::track, {"Vocal"}, true},
                                    {"apple", Kind::channelStrip, Target::track, {"Vocals"}, true},
                                    {"Lead", Kind::channelStrip, Target::track, {"Vocals"}, true},
                                }));
    ASSERT_EQ(found.size(), 8u);
    const auto& pad = found[0];
    EXPECT_EQ(pad.plugin, (LogicStrip::PluginRef{"Synth Pro", "Maker Inc"}));
    EXPECT_EQ(pad.plugins, Strings{"Synth Pro"});
    EXPECT_FALSE(pad.forAnyStrip);
    EXPECT_TRUE(found[1].plugins.empty());               // a patch without a strip file
    EXPECT_EQ(found[2].plugins, Strings{"Channel EQ"});  // read from the patch's strip
    EXPECT_EQ(found[2].slotNames, Strings{"Channel EQ"});
    EXPECT_EQ(found[2].url, home.roots.userPatches / "Instrument/Keys/Soft.patch");
    EXPECT_TRUE(found[3].plugins.empty());  // unreadable as a strip
    EXPECT_EQ(found[4].plugin, (LogicStrip::PluginRef{"Synth", "Maker"}));
    EXPECT_TRUE(found[4].forAnyStrip);
    EXPECT_EQ(found[5].plugin, (LogicStrip::PluginRef{"Channel EQ", std::nullopt}));
    EXPECT_EQ(found[5].plugins, Strings{"Channel EQ"});
    EXPECT_TRUE(found[5].forAnyStrip);
    const auto& lead = found[7];
    EXPECT_EQ(lead.url, home.roots.userSettings / "Track/Vocals/Lead.cst");
    EXPECT_EQ(lead.plugins, (Strings{"Compressor", "Fancy EQ"}));
    EXPECT_EQ(lead.slotNames, (Strings{"Compressor", "Fancy EQ"}));
    EXPECT_EQ(lead.daw, DAWKind::logic);
    EXPECT_FALSE(lead.forAnyStrip);

    // Not installed so: named by its folders.
    EXPECT_EQ(home.scan(false, {})[0].plugin, (LogicStrip::PluginRef{"Synth", "Maker"}));

    // Factory strips follow every user entry, sorted on their own and never read.
    const auto withFactory = home.scan(true, installed);
    ASSERT_EQ(withFactory.size(), 10u);
    EXPECT_EQ(summaries({withFactory.begin() + 8, withFactory.end()}),
              (std::vector<Summary>{{"Aardvark", Kind::channelStrip, Target::bus, {"Glue"}, false},
                                    {"Lead", Kind::channelStrip, Target::track, {}, false}}));
    EXPECT_TRUE(withFactory[8].plugins.empty());
}

TEST(PresetLibraryTest, WalksListBelowTheResolvedRoot) {
    const auto real = test::freshFolder("library/walk/real");
    PresetFixtures::write(real / "Track/Vocals/Lead.cst", "");
    PresetFixtures::write(real / "Track/Kit.patch/Inside.cst", "");
    const auto link = test::testHome() / "library/walk/link";
    fs::create_directory_symlink(real, link);
    const auto found = PresetLibrary::files(link, {"cst", "patch"});
    std::map<std::string, Strings> byName;
    for (const auto& [url, components] : found) byName[url.filename().string()] = components;
    EXPECT_EQ(byName, (std::map<std::string, Strings>{{"Lead.cst", {"Track", "Vocals", "Lead.cst"}},
                                                      {"Kit.patch", {"Track", "Kit.patch"}}}));
    EXPECT_TRUE(PresetLibrary::files(test::testHome() / "library/walk/absent", {"cst"}).empty());

    const PresetLibrary::Roots roots("/R/Channel Strip Settings", "/R/Patches", "/F");
    EXPECT_EQ(roots.userPluginSettings, "/R/Plug-In Settings");
    EXPECT_EQ(roots.userAUPresets, "/R/AU Presets");
    EXPECT_EQ(PresetLibrary::Roots::standard().userAUPresets, Places::inHome("Library/Audio/Presets"));
    EXPECT_EQ(PresetLibrary::Roots::standard().factorySettings,
              "/Library/Application Support/Logic/Channel Strip Settings");
}

TEST(PresetLibraryTest, AudioUnitPresetsByTheirCodes) {
    const auto folder = test::freshFolder("library/au");
    const auto entry = [&](const std::string& bytes) {
        PresetFixtures::write(folder / "M/P/x.aupreset", bytes);
        return PresetLibrary::audioUnitPresetEntry({folder / "M/P/x.aupreset", {"M", "P", "x.aupreset"}}, {});
    };
    EXPECT_EQ(entry(auPreset(code("aumu"), 1, 2))->target, Target::instrument);
    // Only the low 32 bits count.
    EXPECT_EQ(entry(auPreset((std::int64_t{7} << 32) | code("aumu"), 1, 2))->target, Target::instrument);
    // Codes given as text are not read.
    const auto asText = Plist::Value(Plist::Value::Dictionary{{"type", "aumu"}, {"subtype", 1}, {"manufacturer", 2}});
    EXPECT_EQ(entry(asText.xml())->target, Target::track);
    EXPECT_EQ(entry(Plist::Value(Plist::Value::Array{}).xml())->target, Target::track);
    EXPECT_EQ(PresetLibrary::fourCharCode(0xA5414243),
              "\xE2\x80\xA2"
              "ABC");
    EXPECT_EQ(PresetLibrary::audioUnitPresetEntry({folder / "M/x.aupreset", {"M", "x.aupreset"}}, {}), std::nullopt);
}

TEST(PresetLibraryTest, CorpusAudioUnitPresetIsForAnyStrip) {
    TAVREL_REQUIRE_CORPUS(corpus);
    const auto file = corpus / "presets/aupreset/DT900ProX_Custom_MelodicMetal_AUGraphicEQ.aupreset";
    if (!fs::exists(file)) GTEST_SKIP() << "no AUGraphicEQ preset";
    const auto graphic = PresetLibrary::audioUnitPresetEntry({file, {"Apple", "AUGraphicEQ", "p.aupreset"}}, {});
    ASSERT_TRUE(graphic);
    EXPECT_EQ(graphic->target, Target::track);
    EXPECT_TRUE(graphic->forAnyStrip);
    EXPECT_EQ(graphic->plugins, Strings{"AUGraphicEQ"});
}

LogicPreset entry(std::string name, Target target, Strings folders, std::string file = "") {
    return LogicPreset("/p/" + (file.empty() ? name : file), std::move(name), Kind::channelStrip, target,
                       std::move(folders), true);
}

TEST(PresetLibraryTest, OrderByTargetTextFoldersAndLowerCasedName) {
    std::vector<LogicPreset> presets{
        entry("a", Target::track, {}),
        entry("b", Target::master, {}),
        entry("c", Target::output, {}),
        entry("d", Target::instrument, {}),
        entry("e", Target::bus, {"Z"}),
        entry("f", Target::bus, {"A", "B"}),
        entry("Zed", Target::bus, {"A"}),
        entry("apple", Target::bus, {"A"}),
        entry("Same", Target::bus, {"A"}, "1"),
        entry("same", Target::bus, {"A"}, "2"),
        entry("y", Target::bus, {"Cafe\xCC\x81"}),
        entry("x", Target::bus, {"Caf\xC3\xA9"}),
    };
    PresetLibrary::sortPresets(presets);
    Strings order;
    for (const auto& preset : presets) order.push_back(preset.name + (preset.url.filename() == "2" ? "2" : ""));
    EXPECT_EQ(order, (Strings{"apple", "Same", "same2", "Zed", "f", "x", "y", "e", "d", "b", "c", "a"}));
}

TEST(PresetLibraryTest, LiveAndProToolsScans) {
    const auto live = test::freshFolder("library/live");
    for (const char* file : {"Instruments/Instrument Rack/Keys.adg", "Audio Effects/EQ Eight/Bright.adv",
                             "MIDI Effects/Arp/Up.ADV", "Loose.adg", "Audio Effects/notes.txt"})
        PresetFixtures::write(live / file, "");
    const auto liveFound = PresetLibrary::scanLive(live);
    EXPECT_EQ(summaries(liveFound),
              (std::vector<Summary>{
                  {"Keys", Kind::channelStrip, Target::instrument, {"Instruments", "Instrument Rack"}, true},
                  {"Bright", Kind::pluginPreset, Target::track, {"Audio Effects", "EQ Eight"}, true},
                  {"Up", Kind::pluginPreset, Target::track, {"MIDI Effects", "Arp"}, true}}));
    for (const auto& preset : liveFound) {
        EXPECT_EQ(preset.daw, DAWKind::ableton);
        EXPECT_FALSE(preset.forAnyStrip);
        EXPECT_FALSE(preset.plugin);
    }

    const auto documents = test::freshFolder("library/protools");
    for (const char* file :
         {"Track Presets/My Presets/Vox.ptxp", "Track Presets/Avid/A.ptxp", "Track Presets/AVID/B.ptxp",
          "Track Presets/Pro Tools | Carbon/C.ptxp", "Track Presets/Avid Extra/D.ptxp", "Track Presets/Direct.ptxp",
          "Plug-In Settings/EQ3 7-Band/Vocal.tfx", "Plug-In Settings/Avid/Kept.tfx", "Plug-In Settings/Loose.tfx"})
        PresetFixtures::write(documents / file, "");
    const auto proTools = PresetLibrary::scanProTools(documents);
    EXPECT_EQ(summaries(proTools),
              (std::vector<Summary>{{"D", Kind::channelStrip, Target::bus, {"Avid Extra"}, true},
                                    {"Vox", Kind::channelStrip, Target::bus, {"My Presets"}, true},
                                    {"Kept", Kind::pluginPreset, Target::track, {"Avid"}, true},
                                    {"Vocal", Kind::pluginPreset, Target::track, {"EQ3 7-Band"}, true}}));
    ASSERT_EQ(proTools.size(), 4u);
    EXPECT_EQ(proTools[3].plugins, Strings{"EQ3 7-Band"});
    EXPECT_TRUE(proTools[3].forAnyStrip);
    EXPECT_FALSE(proTools[1].forAnyStrip);
    EXPECT_TRUE(proTools[1].plugins.empty());
    for (const auto& preset : proTools) EXPECT_EQ(preset.daw, DAWKind::proTools);
}

TEST(PresetLibraryTest, BulkInstallsAndHashNamesAreDropped) {
    using namespace std::chrono_literals;
    const platform::WallTime noon{std::chrono::seconds{1'700'000'000}};
    const std::map<std::string, std::optional<platform::WallTime>> dates{
        {"first", noon},
        {"middle", noon + 1s},
        {"last", noon + 2s + 900ms},
        {"pairA", noon + 100s},
        {"pairB", noon + 100s + 500ms},
        {"four1", noon + 200s},
        {"four2", noon + 200s},
        {"four3", noon + 200s},
        {"four4", noon + 200s},
        {"#default", std::nullopt},
        {"#dated", noon + 300s},
        {"undated", std::nullopt},
        {"early", platform::WallTime{} - 1500ms},
        {"near", platform::WallTime{} - 500ms},
        {"after", platform::WallTime{} + 500ms},
    };
    std::vector<LogicPreset> presets;
    for (const auto& [name, date] : dates) presets.push_back(entry(name, Target::track, {}, name + ".pst"));
    const auto kept =
        PresetLibrary::withoutBulkInstalls(presets, [&](const LogicPreset& preset) { return dates.at(preset.name); });
    Strings names;
    for (const auto& preset : kept) names.push_back(preset.name);
    // Before 1970 the fraction is dropped towards zero: −1.5 s lies in second −1 and
    // −0.5 s in second 0 beside +0.5 s, so the three count together.
    EXPECT_EQ(names, (Strings{"first", "last", "pairA", "pairB", "undated"}));
}

TEST(PresetLibraryTest, CreationDatesComeFromTheFileSystemOrNotAtAll) {
    const auto folder = test::freshFolder("library/dates");
    EXPECT_EQ(PresetLibrary::creationDate(folder / "absent.cst"), std::nullopt);
    PresetFixtures::write(folder / "made.cst", "x");
    // File systems without birth times give none; those with one give a time the file could have.
    if (const auto made = PresetLibrary::creationDate(folder / "made.cst")) {
        EXPECT_GT(made->time_since_epoch(), std::chrono::hours(24 * 365 * 40));
    }
    // Three files made together are a bulk install exactly when the file system dates them.
    std::vector<LogicPreset> presets;
    for (const char* name : {"a", "b", "c"}) {
        PresetFixtures::write(folder / name, "");
        presets.emplace_back(folder / name, name, Kind::channelStrip, Target::track, Strings{}, true);
    }
    const bool dated = PresetLibrary::creationDate(folder / "a").has_value();
    EXPECT_EQ(PresetLibrary::withoutBulkInstalls(presets).size(), dated ? 0u : 3u);
}

}  // namespace
}  // namespace tavrel
