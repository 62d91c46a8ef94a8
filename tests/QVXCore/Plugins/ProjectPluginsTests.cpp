#include "PluginFixtures.h"

#include "QVXCore/Plugins/ProjectPlugins.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using ProjectPlugins::Use;
using test::PluginComputer;

struct Reference {
    std::string name = "Vox";
    std::string type = "aufx";
    std::string subtype = "Vox1";
    std::string manufacturer = "Acme";
    bool markerBefore = false;  // 0xFF 0x3F at -20/-19
    bool markerAfter = false;   // 0xFF 0xFF at +10/+11
    unsigned char at18 = 2;
};

std::string reversed(std::string text) { return {text.rbegin(), text.rend()}; }

// The 32 bytes from 20 before the type code to 11 after it.
std::string bytes(const Reference& r) {
    std::string out(32, '\0');
    if (r.markerBefore) out[0] = '\xFF', out[1] = '\x3F';
    out[2] = static_cast<char>(r.at18);
    out[3] = 2;
    out.replace(4, std::min<std::size_t>(r.name.size(), 12), r.name.substr(0, 12));
    out.replace(16, 4, reversed(r.manufacturer));
    out.replace(20, 4, reversed(r.type));
    out.replace(24, 4, reversed(r.subtype));
    if (r.markerAfter) out[30] = '\xFF', out[31] = '\xFF';
    return out;
}

// A reference with its type code at 20, in 40 bytes.
std::string data(const Reference& r) { return bytes(r) + std::string(8, '\0'); }

TEST(ProjectPluginsTest, FindsReferencesByTheirSurroundingBytes) {
    const auto one = [](const Reference& r) { return ProjectPlugins::usesInData(data(r)); };
    EXPECT_EQ(one({}), (std::vector<Use>{{"Vox", "aufx", "Vox1", "Acme", false}}));
    EXPECT_EQ(one({.type = "aumu"}), (std::vector<Use>{{"Vox", "aumu", "Vox1", "Acme", false}}));
    EXPECT_EQ(one({.markerBefore = true, .markerAfter = true}), (std::vector<Use>{{"Vox", "aufx", "Vox1", "Acme", true}}));
    EXPECT_FALSE(one({.markerBefore = true}).front().markedMissing);
    EXPECT_FALSE(one({.markerAfter = true}).front().markedMissing);
    EXPECT_EQ(one({.name = "TwelveChars!"}).front().name, "TwelveChars!");
    // Logic 10.4 writes 0 before the name.
    EXPECT_EQ(one({.at18 = 0}).size(), 1u);
    EXPECT_TRUE(one({.at18 = 1}).empty());
    EXPECT_TRUE(one({.name = ""}).empty());
    EXPECT_TRUE(one({.name = "Vöx"}).empty());
    EXPECT_TRUE(one({.subtype = std::string("Vo\x01x", 4)}).empty());
    EXPECT_TRUE(one({.type = "auou"}).empty());
    EXPECT_TRUE(ProjectPlugins::usesInData(bytes({})).empty());  // 32 bytes
    EXPECT_TRUE(ProjectPlugins::usesInData(bytes({}).substr(1) + std::string(9, '\0')).empty());  // code at 19
    EXPECT_EQ(ProjectPlugins::usesInData(bytes({}) + '\0').size(), 1u);  // 33 bytes
    // A code within the last 11 bytes is never looked at.
    EXPECT_TRUE(ProjectPlugins::usesInData(std::string(9, '\0') + bytes({}).substr(0, 31)).empty());
}

TEST(ProjectPluginsTest, UsesComeInTheOrderOfTheBytes) {
    const std::string all = data({.name = "Keys", .type = "aumu"}) + bytes({.name = "Vox"}) + std::string(4, '\0');
    const auto uses = ProjectPlugins::usesInData(all);
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[0].name, "Keys");
    EXPECT_EQ(uses[1].name, "Vox");
}

TEST(ProjectPluginsTest, SummarizeFoldsUsesAndDecidesMissing) {
    const Use marked{"Vox", "aufx", "Vox1", "Acme", true};
    const Use plain{"Vox", "aufx", "Vox1", "Acme", false};
    const Use apple{"Chan", "aufx", "chan", "appl", true};
    const Use other{"Vox", "aufx", "Vox2", "Acme", false};
    const InstalledAudioUnits installed({{{"aufx", "Vox2", "Acme"}, "Acme: Vox"}});
    const InstalledAudioUnits empty;

    const auto withoutTable = ProjectPlugins::summarize({plain, marked, apple, other}, nullptr);
    ASSERT_EQ(withoutTable.size(), 3u);
    EXPECT_EQ(withoutTable[0], (ProjectPlugins::Plugin{"Vox", {"aufx", "Vox1", "Acme"}, 2, true, std::nullopt}));
    EXPECT_EQ(withoutTable[1], (ProjectPlugins::Plugin{"Chan", {"aufx", "chan", "appl"}, 1, false, std::nullopt}));
    EXPECT_EQ(withoutTable[2], (ProjectPlugins::Plugin{"Vox", {"aufx", "Vox2", "Acme"}, 1, false, std::nullopt}));

    const auto withTable = ProjectPlugins::summarize({plain, apple, other}, &installed);
    EXPECT_TRUE(withTable[0].missing);
    EXPECT_EQ(withTable[0].component.subtype, "Vox1");
    EXPECT_EQ(withTable[2].installedName, "Acme: Vox");
    EXPECT_FALSE(withTable[2].missing);

    // An empty table knows nothing: only Logic's own marks count.
    const auto withEmpty = ProjectPlugins::summarize({plain, other, apple}, &empty);
    for (const auto& plugin : withEmpty) EXPECT_FALSE(plugin.missing) << plugin.component.text();
    EXPECT_TRUE(ProjectPlugins::summarize({marked}, &empty).front().missing);
}

TEST(ProjectPluginsTest, ReadsTheFirstAlternative) {
    PluginComputer computer;
    const auto bundle = computer.root() / "Song.logicx";
    PluginComputer::write(bundle / "Alternatives/001/ProjectData", data({.name = "Later"}));
    PluginComputer::write(bundle / "Alternatives/000/ProjectData", data({.name = "First"}));
    PluginComputer::write(bundle / "Alternatives/.hidden/ProjectData", data({.name = "Hidden"}));
    const auto uses = ProjectPlugins::usesInProject(bundle);
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0].name, "First");
    EXPECT_TRUE(ProjectPlugins::usesInProject(computer.root() / "None.logicx").empty());
}

TEST(ProjectPluginsTest, CorpusProjects) {
    TAVREL_REQUIRE_CORPUS(corpus);
    const auto flying = ProjectPlugins::usesInProject(corpus / "logic/flying-nothing.logicx");
    ASSERT_EQ(flying.size(), 6u);
    const auto summary = ProjectPlugins::summarize(flying, nullptr);
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0].name, "Diva");
    EXPECT_EQ(summary[0].component, (InstalledAudioUnits::Component{"aumu", "DiVa", "UHfX"}));
    EXPECT_EQ(summary[0].uses, 6);
    EXPECT_FALSE(summary[0].missing);
    const InstalledAudioUnits other({{{"aufx", "Vox1", "Acme"}, "Acme: Vox"}});
    EXPECT_TRUE(ProjectPlugins::summarize(flying, &other).front().missing);
    for (const char* project : {"GlitterBalloons.logicx", "大风吹.logicx", "test-music.band"})
        EXPECT_TRUE(ProjectPlugins::usesInProject(corpus / "logic" / project).empty()) << project;
}

}  // namespace
}  // namespace tavrel
