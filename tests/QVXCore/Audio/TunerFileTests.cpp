// Tuner settings read from the plug-in states saved in project data.

#include "AudioModelsSupport.h"
#include "QVXCore/Audio/TunerFile.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tavrel::test {
namespace {

namespace fs = std::filesystem;
using Tuners::Scale;
using Tuners::Setting;
using Settings = std::vector<Setting>;

std::string base64(std::string_view bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = (unsigned(static_cast<unsigned char>(bytes[i])) << 16) |
                           (unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8) |
                           unsigned(static_cast<unsigned char>(bytes[i + 2]));
        for (int shift : {18, 12, 6, 0}) out += alphabet[(n >> shift) & 63];
    }
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        unsigned n = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2) n |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += rest == 2 ? alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// A decoded plug-in state: binary head, then XML with the parameters.
std::string state(std::string_view key, std::string_view scale) {
    std::string xml = std::string("\x01\x02VC2!\x00\x00", 9) + "<?xml version=\"1.0\"?><PARAMS>";
    xml += "<PARAM id=\"Amount\" value=\"0.5\"/>";
    if (!key.empty()) xml += "<PARAM id=\"KeyP\" value=\"" + std::string(key) + "\"/>";
    if (!scale.empty()) xml += "<PARAM id=\"ScaP\" value=\"" + std::string(scale) + "\"/>";
    return xml + "</PARAMS>";
}

// One saved instance as it sits in project data; `gap` bytes between the
// marker and the property list's header.
std::string saved(std::string_view decoded, std::size_t gap = 12, std::string_view encoded = {}) {
    const std::string block = encoded.empty() ? base64(decoded) : std::string(encoded);
    return "fmuaLxTA" + std::string(gap, '\x07') +
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
           "<key>jucePluginState</key>\n<data>\n" +
           block + "\n</data>\n</dict>\n</plist>\x00\x11";
}

TEST(TunerFile, StatesGiveKeyAndScale) {
    struct Case {
        const char* key;
        const char* scale;
        std::optional<Setting> setting;
    };
    for (const Case& c : {Case{"10.0", "1.0", Setting{10, Scale::minor()}}, Case{"2.5", "0", Setting{3, Scale::major()}},
                          Case{"-0.4", "0", Setting{0, Scale::major()}}, Case{"11.6", "0", std::nullopt},
                          Case{"4", "2", Setting{std::nullopt, Scale::chromatic()}},
                          Case{"99", "2", std::nullopt},  // the key is checked before chromatic drops it
                          Case{"4", "7", Setting{4, Scale::other("tuning 7")}}, Case{"4", "-1", std::nullopt},
                          Case{"4", "", std::nullopt}, Case{"", "0", std::nullopt}, Case{" 4", "0", std::nullopt},
                          Case{"four", "0", std::nullopt}, Case{"1e400", "0", std::nullopt},
                          Case{"nan", "0", std::nullopt}, Case{"4", "1e30", std::nullopt}})
        EXPECT_EQ(TunerFile::settingInState(state(c.key, c.scale)), c.setting) << c.key << " / " << c.scale;
    EXPECT_EQ(TunerFile::settingInState("KeyP ScaP without markup"), std::nullopt);
    // An unclosed value is nothing.
    EXPECT_EQ(TunerFile::settingInState("<PARAM id=\"KeyP\" value=\"4"), std::nullopt);
}

TEST(TunerFile, InstancesInFileOrderPastDamagedOnes) {
    const std::string data = "head" + saved(state("2", "0")) + saved("", 12, "not base64 at all!") +
                             "audio fmuaLxTA audio" + saved(state("9", "1")) + saved(state("5", ""));
    EXPECT_EQ(TunerFile::settingsInProjectData(data), (Settings{{2, Scale::major()}, {9, Scale::minor()}}));
    EXPECT_TRUE(TunerFile::settingsInProjectData("").empty());
    EXPECT_TRUE(TunerFile::settingsInProjectData("fmuaLxTA").empty());
}

TEST(TunerFile, TheHeaderMustLieWithin64BytesOfTheMarker) {
    EXPECT_EQ(TunerFile::settingsInProjectData(saved(state("7", "0"), 59)).size(), 1u);
    EXPECT_TRUE(TunerFile::settingsInProjectData(saved(state("7", "0"), 60)).empty());
}

TEST(TunerFile, Base64BrokenOverLinesWithTabsDecodes) {
    const std::string block = base64(state("11", "1"));
    std::string broken;
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (i % 16 == 0) broken += "\n\t\t";
        broken += block[i];
    }
    EXPECT_EQ(TunerFile::settingsInProjectData(saved("", 12, broken)), (Settings{{11, Scale::minor()}}));
    // Anything else outside the alphabet fails the block.
    EXPECT_TRUE(TunerFile::settingsInProjectData(saved("", 12, block.substr(0, 8) + "*" + block.substr(8))).empty());
    EXPECT_TRUE(TunerFile::settingsInProjectData(saved("", 12, block.substr(1))).empty());
}

TEST(TunerFile, ReadsTheFirstAlternative) {
    TempDir dir;
    const fs::path project = dir / "Song.logicx";
    EXPECT_EQ(TunerFile::settings(project), std::nullopt);
    writeFile(project / "Alternatives" / "000" / "ProjectData", saved(state("1", "1")));
    EXPECT_EQ(TunerFile::settings(project), (Settings{{1, Scale::minor()}}));
    writeFile(project / "Alternatives" / "000" / "ProjectData", "nothing here");
    EXPECT_EQ(TunerFile::settings(project), Settings{});

    const char* root = std::getenv("TAVREL_CORPUS");
    const fs::path logic = fs::path(root ? root : "/work/shared/corpus") / "logic";
    if (!fs::is_directory(logic)) return;
    for (const auto& entry : fs::directory_iterator(logic)) {
        if (fs::exists(entry.path() / "Alternatives" / "000" / "ProjectData")) {
            EXPECT_EQ(TunerFile::settings(entry.path()), Settings{}) << entry.path();
        }
    }
}

}  // namespace
}  // namespace tavrel::test
