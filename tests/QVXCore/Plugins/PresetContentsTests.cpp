#include "PresetFixtures.h"

#include "QVXCore/Plugins/PresetContents.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Places.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using test::PresetFixtures;
using Plugin = PresetContents::Plugin;
using Component = InstalledAudioUnits::Component;

TEST(PresetContentsTest, IdentifiersAreNamedAfterTheFirstFolderThatCarriesThem) {
    const auto system = test::freshFolder("contents/system"), user = test::freshFolder("contents/user");
    PresetFixtures::write(system / "Compressor/Vocal/Soft.pst", PresetFixtures::pluginSetting(154));
    PresetFixtures::write(user / "Comp Copy/Mine.pst", PresetFixtures::pluginSetting(154));
    PresetFixtures::write(user / "Channel EQ/.Hidden/Bright.pst", PresetFixtures::pluginSetting(236));
    PresetFixtures::write(user / "Mixed/readme.PST", PresetFixtures::pluginSetting(7));  // not "pst"
    PresetFixtures::write(user / "Loose.pst", PresetFixtures::pluginSetting(8));         // no plug-in folder

    // Three bad headers, met first in the walk's own order, give up on the folder.
    const auto bad = user / "Bad";
    for (const char* name : {"a.pst", "b.pst", "c.pst", "d.pst"}) PresetFixtures::write(bad / name, "");
    std::vector<fs::path> order;
    for (const auto& entry : fs::directory_iterator(bad)) order.push_back(entry.path());
    std::string wrongMark = PresetFixtures::pluginSetting(1);
    wrongMark.replace(12, 8, "GAMETSPX");
    PresetFixtures::write(order[0], wrongMark);
    PresetFixtures::write(order[1], PresetFixtures::pluginSetting(2).substr(0, 23));
    fs::remove(order[2]);
    fs::create_directory(order[2]);  // a folder with the extension reads as nothing
    PresetFixtures::write(order[3], PresetFixtures::pluginSetting(999));
    // Two bad ones and then a good one still count.
    const auto late = user / "Late";
    for (const char* name : {"a.pst", "b.pst", "c.pst"}) PresetFixtures::write(late / name, "");
    order.clear();
    for (const auto& entry : fs::directory_iterator(late)) order.push_back(entry.path());
    PresetFixtures::write(order[2], PresetFixtures::pluginSetting(500));

    // The user folder given through a link.
    const auto link = test::testHome() / "contents/user-link";
    fs::remove(link);
    fs::create_directory_symlink(user, link);

    const auto index = PresetContents::identifierIndex({system, link, test::testHome() / "contents/absent"});
    EXPECT_EQ(index, (PresetContents::IdentifierIndex{{154, "Compressor"}, {236, "Channel EQ"}, {500, "Late"}}));
    EXPECT_EQ(PresetContents::identifierIndex({user, system}).at(154), "Comp Copy");
    EXPECT_EQ(PresetContents::settingsFolders(),
              (std::vector<fs::path>{"/Library/Application Support/Logic/Plug-In Settings",
                                     Places::inHome("Music/Audio Music Apps/Plug-In Settings")}));
}

TEST(PresetContentsTest, PluginsOfAStripFileByIndexShortNameOrInstalledName) {
    const PresetContents::IdentifierIndex index{{236, "Channel EQ"},
                                                {900, "Re\xCC\x81verbe\xCC\x81ration"}};  // combining marks
    const InstalledAudioUnits installed(
        InstalledAudioUnits::Names{{{"aufx", "Syn1", "Mkr1"}, "Maker Inc: Synth: Pro"}});
    const std::string file = PresetFixtures::strip(
        64,
        {PresetFixtures::audioUnit("SynthStored1", "aufx", "Syn1", "Mkr1"), PresetFixtures::logicPlugin("Comp", 154),
         PresetFixtures::logicPlugin("ChanEQ", 236), PresetFixtures::logicPlugin("MultiPress", 77),
         PresetFixtures::logicPlugin("Odd", 78), PresetFixtures::logicPlugin("Eq", 900),
         PresetFixtures::logicPlugin("Comp", 154), PresetFixtures::audioUnit("Other", "aumu", "Oth1", "Mkr1"),
         PresetFixtures::audioUnit("SynthStored1", "aufx", "Syn1", "Mkr1")});
    const std::vector<Plugin> expected{
        {"Compressor", std::nullopt, "Compressor"},
        {"Channel EQ", std::nullopt, "Channel EQ"},
        {"Multipressor", std::nullopt, "Multipress"},
        {"Odd", std::nullopt, "Odd"},
        {"Re\xCC\x81verbe\xCC\x81ration", std::nullopt, "Re\xCC\x81verbe\xCC\x81rat"},
        {"Synth: Pro", Component{"aufx", "Syn1", "Mkr1"}, "SynthStore"},
        {"Other", Component{"aumu", "Oth1", "Mkr1"}, "Other"},
    };
    EXPECT_EQ(PresetContents::plugins(file, index, &installed), expected);
    // Without the installed table the stored name shows; without an index the short names do.
    const auto bare = PresetContents::plugins(file, {});
    EXPECT_EQ(bare[1].name, "Channel EQ");
    EXPECT_EQ(bare[4].name, "Eq");
    EXPECT_EQ(bare[5].name, "SynthStored1");
    // A name shared by Logic's own plug-in and an Audio Unit is two plug-ins.
    const auto shared = PresetContents::plugins(PresetFixtures::logicPlugin("Comp", 1) +
                                                    PresetFixtures::audioUnit("Compressor", "aufx", "Cmp1", "Mkr1") +
                                                    std::string(4, '\0'),
                                                {});
    ASSERT_EQ(shared.size(), 2u);
    EXPECT_EQ(shared[0].name, shared[1].name);
}

TEST(PresetContentsTest, OnlyWellFormedRecordsCount) {
    const auto names = [](const std::string& bytes, const PresetContents::IdentifierIndex& index) {
        std::vector<std::string> out;
        for (const auto& plugin : PresetContents::plugins(bytes, index)) out.push_back(plugin.name);
        return out;
    };
    std::string control = PresetFixtures::logicPlugin("Comp", 154);
    control[4] = '\x1F';
    std::string afterZero = PresetFixtures::logicPlugin("Comp", 154);
    afterZero[9] = 'x';
    std::string noZeros = PresetFixtures::logicPlugin("Comp", 154);
    noZeros[19] = 1;
    const std::string empty = PresetFixtures::logicPlugin("", 154);
    const std::string full = PresetFixtures::logicPlugin("ABCDEFGHIJKL", 154);
    EXPECT_EQ(names(control + afterZero + noZeros + empty + full, {}), std::vector<std::string>{"ABCDEFGHIJKL"});

    // At the very end of the file the identifier's upper half is not read.
    const PresetContents::IdentifierIndex index{{7, "Low"}, {0x00050007, "Whole"}};
    const std::string record = PresetFixtures::logicPlugin("Comp", 0x00050007);
    EXPECT_EQ(names(record, index), std::vector<std::string>{"Whole"});
    EXPECT_EQ(names(record.substr(0, 25), index), std::vector<std::string>{"Low"});
    EXPECT_EQ(names(record.substr(0, 24), index), std::vector<std::string>{"Low"});
    EXPECT_TRUE(names(record.substr(0, 23), index).empty());

    EXPECT_EQ(PresetContents::withoutMaker("Maker: Synth"), "Synth");
    EXPECT_EQ(PresetContents::withoutMaker("A: B: C"), "B: C");
    EXPECT_EQ(PresetContents::withoutMaker("Synth"), "Synth");
    EXPECT_EQ(PresetContents::withoutMaker("Maker: "), "Maker: ");
}

TEST(PresetContentsTest, CorpusProjectDataNamesLogicsOwnPlugins) {
    TAVREL_REQUIRE_CORPUS(corpus);
    const auto bytes = Files::read(corpus / "logic/GlitterBalloons.logicx/Alternatives/000/ProjectData");
    if (!bytes) GTEST_SKIP() << "no GlitterBalloons project in the corpus";
    std::vector<std::string> names;
    for (const auto& plugin : PresetContents::plugins(*bytes, {}))
        if (!plugin.component) names.push_back(plugin.name);
    for (const char* wanted : {"Channel EQ", "Compressor", "Adaptive Limiter"})
        EXPECT_NE(std::ranges::find(names, wanted), names.end()) << wanted;
}

}  // namespace
}  // namespace tavrel
