#include "QVXCore/Strips/AUPresets.h"
#include "QVXCore/Support/Files.h"

#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using Dictionary = Plist::Value::Dictionary;

std::string unit(Plist::Value manufacturer, Plist::Value type, std::string subtype = "sub1") {
    return Plist::Value(Dictionary{{"manufacturer", std::move(manufacturer)},
                                   {"type", std::move(type)},
                                   {"subtype", subtype},
                                   {"name", "Stored"},
                                   {"data", Plist::Value::Data{std::string("\x00\x01", 2)}}})
        .xml();
}

TEST(AUPresetsTest, StatesAreFoundAmongOtherBytes) {
    const std::string bytes = "junk" + unit("Acme", "aufx") + std::string("\x00\xFF mid", 6) +
                              unit(std::int64_t{0x4150504C}, "aumu", "two2") + unit("Acme", "aufxx") +
                              unit("Acme", "aufx", "last") + "<?xml but no end";
    const auto found = AUPresets::states(bytes);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].manufacturer, "Acme");
    EXPECT_EQ(found[1].manufacturer, "APPL");
    EXPECT_EQ(found[1].type, "aumu");
    EXPECT_EQ(found[2].subtype, "last");
    EXPECT_EQ(found[0].name(), "Stored");
    // A list that does not parse is passed over; the scan goes on after it.
    EXPECT_EQ(AUPresets::states("<?xml <dict><key></plist>" + unit("Acme", "aufx", "kept")).at(0).subtype, "kept");
    // Mac OS Roman, not Latin-1.
    const Plist::Value roman(std::int64_t{0xA5414243});
    EXPECT_EQ(AUPresets::fourCharCode(&roman), "\xE2\x80\xA2" "ABC");
    const Plist::Value big(std::int64_t{1} << 33);
    EXPECT_EQ(AUPresets::fourCharCode(&big), std::nullopt);
    EXPECT_EQ(AUPresets::fourCharCode(nullptr), std::nullopt);
}

TEST(AUPresetsTest, PresetFilesKeepEveryValueAndStayUnderTheRoot) {
    const auto state = AUPresets::states(unit("Acme", "aufx")).at(0);
    const auto data = AUPresets::presetData(state, "Lead Vox 1");
    const auto back = Plist::Value::read(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text("name"), "Lead Vox 1");
    EXPECT_EQ(*back->find("data"), state.classInfo.find("data") ? *state.classInfo.find("data") : Plist::Value());
    EXPECT_EQ(back->dictionary()->size(), 5u);

    const fs::path root = "/R";
    EXPECT_EQ(AUPresets::presetURL("Maker: Comp: X", "A/B:C", root), root / "Maker/Comp- X/Tavrel/A-B-C.aupreset");
    EXPECT_EQ(AUPresets::presetURL("NoColon", "P", root), root / "Unknown/NoColon/Tavrel/P.aupreset");
    EXPECT_EQ(AUPresets::presetURL("..: ..", "..", root), root / "-/-/Tavrel/-.aupreset");

    const fs::path folder = test::testHome() / "Presets";
    fs::remove_all(folder);
    const auto states = AUPresets::states(unit("Acme", "aufx") + unit("Acme", "aufx", "two2"));
    const auto written = *AUPresets::saveAll(states, "Lead Vox", folder, [](const AUPresets::State& s) {
        return s.subtype == "two2" ? std::optional<std::string>("Acme: Comp") : std::nullopt;
    });
    EXPECT_EQ(written, std::vector<fs::path>{folder / "Acme/Comp/Tavrel/Lead Vox 2.aupreset"});
    EXPECT_TRUE(Files::read(written[0]).has_value());
}

TEST(AUPresetsTest, CorpusPresetInsideOtherBytes) {
    TAVREL_REQUIRE_CORPUS(corpus);
    const auto file = corpus / "presets/aupreset/DT900ProX_Custom_MelodicMetal_AUGraphicEQ.aupreset";
    const auto bytes = Files::read(file);
    if (!bytes) GTEST_SKIP() << "no AUGraphicEQ preset";
    const auto found = AUPresets::states("before" + *bytes + "after" + *bytes);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], found[1]);
    EXPECT_EQ(found[0].type, "aufx");
    const auto again = AUPresets::states(AUPresets::presetData(found[0], "Copy"));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].classInfo.dictionary()->size(), found[0].classInfo.dictionary()->size() +
                                                           (found[0].name() ? 0 : 1));
}

}  // namespace
}  // namespace tavrel
