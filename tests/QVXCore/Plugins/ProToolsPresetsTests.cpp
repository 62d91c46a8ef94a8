#include "QVXCore/Plugins/PresetFiles.h"
#include "QVXCore/Plugins/ProToolsPresets.h"
#include "QVXCore/Support/Files.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace tavrel {
namespace {

namespace fs = std::filesystem;

struct Root {
    fs::path path = test::testHome() / "presets" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    Root() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    std::vector<fs::path> files() const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::recursive_directory_iterator(path))
            if (entry.is_regular_file()) out.push_back(fs::relative(entry.path(), path));
        std::ranges::sort(out);
        return out;
    }
};

TEST(PresetFilesTest, OneCleanerKeepsEveryNameOneComponent) {
    const std::pair<const char*, const char*> cases[] = {
        {"Lead Vox", "Lead Vox"}, {" A/B : C\t", "A-B - C"}, {"..", "-"}, {".", "-"}, {"", "-"}, {" \t", "-"},
        {"...", "..."},           {"a\nb", "a\nb"},
    };
    for (const auto& [name, cleaned] : cases) EXPECT_EQ(PresetFiles::component(name), cleaned) << name;
}

TEST(PresetFilesTest, NewFilesNeverReplaceAndNeverStayHalfWritten) {
    const Root root;
    EXPECT_EQ(*PresetFiles::writeNew(root.path, "Name", ".tfx", "one"), root.path / "Name.tfx");
    EXPECT_EQ(*PresetFiles::writeNew(root.path, "Name", ".tfx", "two"), root.path / "Name 2.tfx");
    EXPECT_EQ(Files::read(root.path / "Name.tfx"), "one");
    EXPECT_EQ(Files::writeNoReplace(root.path / "Name.tfx", "three"), std::errc::file_exists);
    // A write that fails before it takes its name leaves nothing behind.
    Files::setSyncHookForTests([](const fs::path&, bool) { return EIO; });
    const auto failed = PresetFiles::writeNew(root.path, "Other", ".tfx", "bytes");
    Files::setSyncHookForTests({});
    EXPECT_FALSE(failed.has_value());
    EXPECT_EQ(root.files(), (std::vector<fs::path>{"Name 2.tfx", "Name.tfx"}));
}

TEST(ProToolsPresetsTest, TheUserFolderIsMadeOnce) {
    const fs::path first = ProToolsPresets::userFolder();
    EXPECT_EQ(first, test::testHome() / "Documents/Pro Tools/Plug-In Settings");
    const std::string home = std::getenv("HOME");
    setenv("HOME", "/elsewhere", 1);
    const fs::path second = ProToolsPresets::userFolder();
    setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(second, first);
}

TEST(ProToolsPresetsTest, SettingsFileLayout) {
    const std::string state = "STATE-BYTES";
    const auto preset = *ProToolsPresets::settingsFile(state, "Manu", "Prod", "Label");
    ASSERT_EQ(preset.file.size(), state.size() + 116);
    EXPECT_EQ(preset.file.substr(0, 8), std::string("\x00\x00\x00\x3C\xFF\xFF\xFF\xFF", 8));
    EXPECT_EQ(preset.file.substr(8, 16), "ManuProdjcaaelck");
    EXPECT_EQ(preset.file.substr(24, 24), std::string("Complete Controls State\0", 24));
    EXPECT_EQ(preset.file.substr(56, 8), std::string("\x01\x01\x01\x01\x00\x00\x02\x02", 8));
    EXPECT_EQ(preset.file.substr(68, 16), "ManuProdjcaajuce");
    EXPECT_EQ(preset.file.substr(116), state);
    EXPECT_EQ(ProToolsPresets::settingsFile(state, "Man", "Prod", "L"), std::nullopt);
    EXPECT_EQ(ProToolsPresets::settingsFile(state, "Manuf", "Prod", "L"), std::nullopt);
}

TEST(ProToolsPresetsTest, JuceStatesInALogicFile) {
    using Dictionary = Plist::Value::Dictionary;
    const auto state = [](const char* name, bool juce) {
        Dictionary members{{"manufacturer", "Manu"}, {"type", "aufx"}, {"subtype", "Prod"}, {"name", name}};
        if (juce) members.emplace_back("jucePluginState", Plist::Value::Data{"JUCE"});
        return Plist::Value(std::move(members)).xml();
    };
    const auto found = ProToolsPresets::presets("x" + state("Untitled", true) + state("Other", false) +
                                                state("Warm Comp", true));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].plugin, "Prod");
    EXPECT_EQ(found[1].plugin, "Warm Comp");
    EXPECT_EQ(found[1].file.substr(116), "JUCE");
}

TEST(ProToolsPresetsTest, WritesIntoThePluginsFolderUnderTheRootOnly) {
    const Root root;
    const auto preset = *ProToolsPresets::settingsFile("s", "Manu", "Prod", "Comp: Pro/X");
    // A folder holding a short .tfx and one of another plug-in is not it.
    fs::create_directories(root.path / "Short");
    std::ofstream(root.path / "Short/a.tfx") << "ManuProd";
    const auto other = *ProToolsPresets::settingsFile("s", "Manu", "Else", "Else");
    fs::create_directories(root.path / "Else");
    std::ofstream(root.path / "Else/b.tfx", std::ios::binary) << other.file;
    EXPECT_EQ(ProToolsPresets::existingFolder(preset, root.path), std::nullopt);

    const auto first = *ProToolsPresets::write({preset, preset}, "Warm", root.path);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], (ProToolsPresets::Written{"Comp: Pro/X", root.path / "Comp- Pro-X/Warm.tfx"}));
    EXPECT_EQ(first[1].url, root.path / "Comp- Pro-X/Warm 2.tfx");
    // Once a folder holds the plug-in's file it is found by its bytes, whatever its name.
    fs::rename(root.path / "Comp- Pro-X", root.path / "Renamed");
    EXPECT_EQ(ProToolsPresets::write({preset}, "Warm", root.path)->front().url, root.path / "Renamed/Warm 3.tfx");

    // Names from other people's files cannot climb out of the root.
    const auto climbing = *ProToolsPresets::settingsFile("s", "Evil", "Xplt", "..");
    const auto written = *ProToolsPresets::write({climbing}, "..", root.path);
    EXPECT_EQ(written.front().url, root.path / "-/-.tfx");
    EXPECT_TRUE(fs::exists(root.path / "-/-.tfx"));
}

}  // namespace
}  // namespace tavrel
