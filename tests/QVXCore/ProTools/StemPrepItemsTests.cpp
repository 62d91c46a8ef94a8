#include "QVXCore/ProTools/StemPrepItems.h"

#include "QVXCore/Naming/NamingTemplate.h"
#include "QVXCore/ProTools/StemPrepFolders.h"
#include "QVXCore/Support/Settings.h"
#include "TestSupport/TestSupport.h"

#include "Platform/Audio/AudioFileWriter.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using StemPrep::Item;
using StemPrep::Options;
using Files = std::vector<fs::path>;

// ---- Options ----

TEST(StemPrepOptions, DefaultsAndStoredForm) {
    const Options defaults = Options::fromJson(Json::Value::object());
    EXPECT_EQ(defaults, Options{});
    EXPECT_FALSE(defaults.rate);
    EXPECT_EQ(defaults.bitDepth, Options::BitDepth::b24);
    EXPECT_TRUE(defaults.makeGroups && defaults.rename && defaults.joinPairs && defaults.monoFakeStereo);
    EXPECT_FALSE(defaults.normalize || defaults.stripSilence);
    EXPECT_EQ(defaults.normalizeTarget, -1.0);
    EXPECT_EQ(defaults.normalizeBy, StemLevel::Measure::peak);

    const Json::Value written = defaults.toJson();
    EXPECT_EQ(written.at("bitDepth"), "Bit24");
    EXPECT_FALSE(written.contains("rate"));
    EXPECT_EQ(written.at("normalizeBy"), "peak");
    EXPECT_EQ(written.size(), 9u);
}

TEST(StemPrepOptions, RoundTrip) {
    Options options;
    options.rate = 96000;
    options.bitDepth = Options::BitDepth::b32float;
    options.makeGroups = false;
    options.rename = false;
    options.joinPairs = false;
    options.monoFakeStereo = false;
    options.normalize = true;
    options.normalizeTarget = -14.5;
    options.normalizeBy = StemLevel::Measure::rms;
    options.stripSilence = true;
    const Json::Value json = options.toJson();
    EXPECT_EQ(json.at("rate"), 96000);
    EXPECT_EQ(json.at("bitDepth"), "Bit32Float");
    EXPECT_EQ(Options::fromJson(*Json::parse(Json::dump(json))), options);
}

TEST(StemPrepOptions, EachKeyFallsBackOnItsOwn) {
    const auto json = Json::parse(R"({"bitDepth":"Bit16","rename":false,"rate":"fast","normalizeBy":"loud",
        "makeGroups":null,"colour":"red","normalizeTarget":-3,"stripSilence":"yes","normalize":true})");
    ASSERT_TRUE(json);
    Options expected;
    expected.rename = false;
    expected.normalizeTarget = -3;
    expected.normalize = true;
    EXPECT_EQ(Options::fromJson(*json), expected);

    for (const char* rate : {"0", "-48000", "44100.5", "1e12", "true"})
        EXPECT_FALSE(Options::fromJson(*Json::parse(std::string(R"({"rate":)") + rate + "}")).rate) << rate;
    EXPECT_EQ(Options::fromJson(*Json::parse(R"({"rate":44100.0})")).rate, 44100);
    EXPECT_EQ(Options::fromJson(Json::Value::array()), Options{});
}

TEST(StemPrepOptions, KeptInTheSettings) {
    ASSERT_TRUE(setSettingValue("prepOptions", "garbage"));
    EXPECT_EQ(StemPrep::storedOptions(), Options{});
    Options options;
    options.rate = 48000;
    options.stripSilence = true;
    ASSERT_TRUE(StemPrep::storeOptions(options));
    EXPECT_EQ(settingValue("prepOptions")->at("rate"), 48000);
    EXPECT_EQ(StemPrep::storedOptions(), options);
}

// ---- Building items ----

StemPrep::Names named(const Files& files, const std::vector<StemPrep::StemName>& names) {
    StemPrep::Names map;
    for (std::size_t i = 0; i < files.size(); ++i) map[files[i]] = names[i];
    return map;
}

std::vector<std::string> namesOf(const std::vector<Item>& items) {
    std::vector<std::string> names;
    for (const Item& item : items) names.push_back(item.name);
    return names;
}

TEST(StemPrepItems, RepeatedAndTakenNamesGetSuffixes) {
    const Files files{"/s/a.wav", "/s/b.wav", "/s/c.wav"};
    const auto names = named(files, {{"Kick", TrackRole::kick}, {"Kick", TrackRole::kick}, {"KICK", TrackRole::kick}});
    EXPECT_EQ(namesOf(StemPrep::buildItems(files, names, {}, {}, true, {}, std::nullopt)),
              (std::vector<std::string>{"Kick", "Kick 2", "KICK 3"}));
    EXPECT_EQ(namesOf(StemPrep::buildItems({files[0], files[1]}, names, {}, {"kick", "Snare"}, true, {}, std::nullopt)),
              (std::vector<std::string>{"Kick Stem", "Kick Stem 2"}));
}

TEST(StemPrepItems, FileNamesWithoutRenameOrWithoutASuggestion) {
    const Files files{"/s/01_Kick.wav", "/s/Thing.final.wav", "/s/Pad.wav"};
    const auto names = named(files, {{"Kick", TrackRole::kick}, {" \t ", TrackRole::keys}, {"Pad", TrackRole::pad}});
    const auto items = StemPrep::buildItems(files, names, {}, {}, false, {}, std::nullopt);
    EXPECT_EQ(items, (std::vector<Item>{{files[0], "01_Kick", TrackRole::kick, std::nullopt, false},
                                        {files[1], "Thing.final", TrackRole::keys, std::nullopt, false},
                                        {files[2], "Pad", TrackRole::pad, std::nullopt, false}}));
    // A blank suggestion falls back to the file; a file the naming missed is unknown.
    const auto renamed = StemPrep::buildItems({files[1], "/s/Ghost.wav"}, names, {}, {}, true, {}, std::nullopt);
    EXPECT_EQ(renamed[0].name, "Thing.final");
    EXPECT_EQ(renamed[1], (Item{"/s/Ghost.wav", "Ghost", TrackRole::unknown, std::nullopt, false}));
}

TEST(StemPrepItems, SortedByOrderThenFamilyThenPosition) {
    const Files files{"/s/vox.wav", "/s/kick.wav", "/s/print.wav", "/s/odd.wav", "/s/bus.wav", "/s/snare.wav"};
    const auto names = named(files, {{"Vox", TrackRole::vocalLead},
                                     {"Kick", TrackRole::kick},
                                     {"Print", TrackRole::unknown},
                                     {"Odd", TrackRole::unknown},
                                     {"Bus", TrackRole::bus},
                                     {"Snare", TrackRole::snare}});
    const StemPrep::Groups groups{{files[2], "Prints"}, {files[3], "Needs Review"}};
    EXPECT_EQ(namesOf(StemPrep::buildItems(files, names, {}, {}, true, groups, std::nullopt)),
              (std::vector<std::string>{"Kick", "Snare", "Vox", "Print", "Bus", "Odd"}));
    const Files order{files[0], "/s/elsewhere.wav", files[3], files[0]};
    EXPECT_EQ(namesOf(StemPrep::buildItems(files, names, {}, {}, true, groups, order)),
              (std::vector<std::string>{"Vox", "Odd", "Kick", "Snare", "Print", "Bus"}));
}

TEST(StemPrepItems, FoldersFromGroupsThenByRole) {
    const Files files{"/s/mix.wav", "/s/lead.wav", "/s/gtr.wav"};
    const auto names = named(
        files, {{"Mix", TrackRole::unknown}, {"Lead", TrackRole::vocalLead}, {"Gtr", TrackRole::guitar}});
    const StemPrep::Groups groups{{files[0], "Prints"}, {files[2], "My Stuff"}};
    const auto items =
        StemPrep::buildItems(files, names, {"Vox FX", "Vocals", "PRINTS", "GTRS"}, {}, true, groups, std::nullopt);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].folder, "GTRS");    // a group that is no folder: placed by role
    EXPECT_EQ(items[1].folder, "Vocals");  // automatic groups are never chosen by role
    EXPECT_EQ(items[2].folder, "PRINTS");  // spelled as the template spells it
    EXPECT_FALSE(StemPrep::buildItems(files, names, {}, {}, true, groups, std::nullopt)[2].folder);
}

// ---- The whole chain on files ----

void writeWav(const fs::path& file, int channels) {
    platform::AudioFormat format;
    format.channels = channels;
    format.sampleRate = 48000;
    format.bitDepth = 16;
    auto writer = platform::AudioFileWriter::create(file, format);
    ASSERT_TRUE(writer) << writer.error().message;
    auto buffer = platform::AudioBuffer::make(channels, 480);
    ASSERT_TRUE(buffer);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < 480; ++i) buffer->channel(c)[i] = 0.25f * static_cast<float>((i % 48) - 24) / 24.0f;
    buffer->setFrameLength(480);
    ASSERT_TRUE(writer->write(*buffer));
    ASSERT_TRUE(writer->close());
}

class StemPrepItemsFiles : public testing::Test {
protected:
    void SetUp() override {
        StemChannels::resetHeaderCache();
        for (const char* name : {"Song_Kick.wav", "Song_Snare.wav", "Song_Rough Mix.wav", "Song_Audio 14.wav"})
            writeWav(dir / name, 2);
        for (const char* name : {"Song_Gtr.L.wav", "Song_Gtr.R.wav", "Song_Lead Vox.wav"}) writeWav(dir / name, 1);
        files = StemPrep::audioFiles(dir.path());
    }

    std::vector<Item> items(const Options& options, const StemPrep::FolderChoices& choices = {},
                            const StemPrep::Heard& heard = {}, const StemPrep::TypedNames& typed = {},
                            const std::vector<std::string>& templateFolders = {},
                            const std::optional<Files>& order = std::nullopt) {
        return StemPrep::items(files, NamingTemplate(NamingTemplate::producer).profile(), options, choices, heard,
                               order, typed, templateFolders);
    }

    test::TempDir dir;
    Files files;
};

TEST_F(StemPrepItemsFiles, PlanOfAReceivedFolder) {
    ASSERT_EQ(files.size(), 7u);
    EXPECT_EQ(items(Options{}),
              (std::vector<Item>{{dir / "Song_Kick.wav", "Kick", TrackRole::kick, "Drums", false},
                                 {dir / "Song_Snare.wav", "Snare", TrackRole::snare, "Drums", false},
                                 {dir / "Song_Gtr.wav", "Gtr", TrackRole::guitar, "Guitars", false},
                                 {dir / "Song_Lead Vox.wav", "Lead Vox", TrackRole::vocalLead, "Vocals", false},
                                 {dir / "Song_Rough Mix.wav", "Rough Mix", TrackRole::unknown, "Prints", false},
                                 {dir / "Song_Audio 14.wav", "Audio 14", TrackRole::unknown, "Needs Review", false}}));
}

TEST_F(StemPrepItemsFiles, OptionsAndTemplateFolders) {
    Options plain;
    plain.makeGroups = false;
    plain.joinPairs = false;
    plain.rename = false;
    const auto unplaced = items(plain);
    ASSERT_EQ(unplaced.size(), 7u);
    for (const Item& item : unplaced) EXPECT_FALSE(item.folder) << item.name;
    EXPECT_EQ(unplaced.front(), (Item{dir / "Song_Kick.wav", "Song_Kick", TrackRole::kick, std::nullopt, false}));

    // The template's folders take what they fit; only the rest is made.
    const auto placed = items(Options{}, {}, {}, {}, {"DRUMS", "PRINTS"});
    std::map<std::string, std::optional<std::string>> folders;
    for (const Item& item : placed) folders[item.name] = item.folder;
    EXPECT_EQ(folders.at("Kick"), "DRUMS");
    EXPECT_EQ(folders.at("Rough Mix"), "PRINTS");
    EXPECT_EQ(folders.at("Gtr"), "Guitars");
}

TEST_F(StemPrepItemsFiles, OrderAndTypedNames) {
    const auto planned = items(Options{}, {}, {}, {{dir / "Song_Gtr.wav", "  Acoustic  "}}, {},
                               Files{dir / "Song_Audio 14.wav"});
    ASSERT_EQ(planned.size(), 6u);
    EXPECT_EQ(planned[0].name, "Audio 14");
    EXPECT_EQ(planned[1].name, "Kick");
    EXPECT_EQ(planned[3].name, "Acoustic");
}

TEST_F(StemPrepItemsFiles, DoubtfulRolesAreUnsureUntilConfirmed) {
    const fs::path odd = dir / "Song_Audio 14.wav";
    AudioAnalysis keys;
    keys.role = TrackRole::keys;
    keys.confidence = 0.5;
    const auto find = [&](const std::vector<Item>& planned) {
        const auto found = std::find_if(planned.begin(), planned.end(), [&](const Item& i) { return i.file == odd; });
        EXPECT_NE(found, planned.end());
        return found == planned.end() ? Item{} : *found;
    };
    const Item heard = find(items(Options{}, {}, {{odd, keys}}));
    EXPECT_EQ(heard.role, TrackRole::keys);
    EXPECT_EQ(heard.folder, "Keys");
    EXPECT_TRUE(heard.unsure);
    EXPECT_FALSE(find(items(Options{}, {}, {{odd, keys}}, {{odd, "Rhodes"}})).unsure);
    EXPECT_TRUE(find(items(Options{}, {}, {{odd, keys}}, {{odd, "  "}})).unsure);
    EXPECT_FALSE(find(items(Options{}, {{odd, "Keys"}}, {{odd, keys}})).unsure);
    // Unknown roles go to Needs Review and are never unsure.
    EXPECT_FALSE(find(items(Options{})).unsure);
}

}  // namespace
}  // namespace tavrel
