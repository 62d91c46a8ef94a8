#include "PluginFixtures.h"

#include "QVXCore/Plugins/PluginCatalog.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using Kind = CatalogPlugin::Kind;
using Format = CatalogPlugin::Format;
using Component = InstalledAudioUnits::Component;
using test::PluginComputer;

TEST(TagDatabaseTest, FileNamesGiveComponents) {
    const std::vector<std::pair<std::string, std::optional<Component>>> cases{
        {"61756678-566f7831-41636d65.tagset", Component{"aufx", "Vox1", "Acme"}},
        {"61756678-566F7831-41636D65.tagset", Component{"aufx", "Vox1", "Acme"}},
        {"61756678-566f783-41636d65.tagset", std::nullopt},
        {"61756678-566f7831-41636d65-41636d65.tagset", std::nullopt},
        {"61756678-00000000-41636d65.tagset", std::nullopt},
        {"61756678-566f7831-41636g65.tagset", std::nullopt},
        {"+1756678-566f7831-41636d65.tagset", std::nullopt},
    };
    for (const auto& [name, component] : cases) EXPECT_EQ(PluginCatalog::tagComponent(name), component) << name;
}

TEST(TagDatabaseTest, ReadsNonBlankTagsOfTagFilesOnly) {
    PluginComputer computer;
    computer.tags("61756678-566f7831-41636d65.tagset", {"EQ", "Dynamics", " "});
    computer.tags("61756678-566f7832-41636d65.tagset", {});
    computer.tags("61756678-566f7833-41636d65", {"EQ"});  // no ending
    computer.tags("61756678-00000000-41636d65.tagset", {"EQ"});
    PluginComputer::writePlist(*computer.roots().tags / "61756678-566f7834-41636d65.tagset",
                               Plist::Value::Dictionary{{"tags", Plist::Value::Array{"EQ"}}}, false);
    PluginComputer::write(*computer.roots().tags / "notes.txt", "EQ");
    const auto table = PluginCatalog::readTags(*computer.roots().tags);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table.at(Component{"aufx", "Vox1", "Acme"}), (std::vector<std::string>{"Dynamics", "EQ"}));
    EXPECT_TRUE(PluginCatalog::readTags(computer.root() / "nowhere").empty());
}

TEST(ComponentReaderTest, ReadsEveryUsableComponentInPathOrder) {
    PluginComputer computer;
    computer.component("Vox.component", {{"aufx", "Vox1", "Acme", std::nullopt}, {"aufx", "Vox2", "", "x"}}, true);
    // The second dictionary has no manufacturer at all.
    PluginComputer::writePlist(computer.roots().components[0] / "Bad.component/Contents/Info.plist",
                               Plist::Value::Dictionary{{"AudioComponents",
                                                         Plist::Value::Array{Plist::Value::Dictionary{{"type", "aufx"},
                                                                                                      {"subtype", "Bad1"},
                                                                                                      {"manufacturer", "Acme"},
                                                                                                      {"name", "Acme: Bad"}},
                                                                             Plist::Value::Dictionary{{"type", "aufx"},
                                                                                                      {"subtype", "Bad2"}}}}},
                               false);
    computer.component("Acme.component", {{"aumu", "Keys", "Acme", "Acme: Keys"}}, false, 1);
    computer.component("Wrong.Component", {{"aufx", "Wrng", "Acme", "Wrong"}});
    PluginComputer::writePlist(computer.roots().components[0] / "Dict.component/Contents/Info.plist",
                               Plist::Value::Dictionary{{"AudioComponents", Plist::Value::Dictionary{}}}, false);
    PluginComputer::write(computer.roots().components[0] / "Broken.component/Contents/Info.plist", "<plist><dict>");

    const auto entries = PluginCatalog::readComponents(computer.roots().components);
    std::vector<std::string> seen;
    for (const auto& entry : entries) seen.push_back(entry.component.text() + "=" + entry.fullName);
    EXPECT_EQ(seen, (std::vector<std::string>{"aufx Bad1 Acme=Acme: Bad", "aufx Vox1 Acme=Vox", "aufx Vox2 =x",
                                              "aumu Keys Acme=Acme: Keys"}));
    EXPECT_EQ(entries[1].bundle, computer.roots().components[0] / "Vox.component");
}

TEST(ModuleInfoTest, KindVendorAndNameFromTheAudioClass) {
    struct Case {
        std::string subCategories;
        std::string vendor;
        std::optional<Kind> kind;
        std::optional<std::string> maker;
    };
    const std::vector<Case> cases{
        {R"("Fx", "Instrument", "Synth")", "Acme", Kind::instrument, "Acme"},
        {R"("Fx", "Delay")", "Acme", Kind::effect, "Acme"},
        {R"("Spatial")", "Acme", std::nullopt, "Acme"},
        {R"("Fx")", "", Kind::effect, std::nullopt},  // an empty vendor hides the factory's
    };
    for (const auto& c : cases) {
        const auto info = PluginCatalog::moduleInfo(PluginComputer::moduleInfo("Vox", c.vendor, c.subCategories));
        ASSERT_TRUE(info) << c.subCategories;
        EXPECT_EQ(info->kind, c.kind) << c.subCategories;
        EXPECT_EQ(info->vendor, c.maker) << c.subCategories;
        EXPECT_EQ(info->name, "Vox");
    }
    const auto factoryOnly = PluginCatalog::moduleInfo(R"({"Factory Info": {"Vendor": "Acme"},
        "Classes": [{"Category": "Audio Module Class", "Name": "Vox"}]})");
    ASSERT_TRUE(factoryOnly);
    EXPECT_EQ(factoryOnly->vendor, "Acme");
    EXPECT_EQ(factoryOnly->kind, std::nullopt);
    EXPECT_EQ(PluginCatalog::moduleInfo("[1, 2]"), std::nullopt);
    EXPECT_EQ(PluginCatalog::moduleInfo("{"), std::nullopt);
}

TEST(ModuleInfoTest, ReadsTheCorpusFiles) {
    TAVREL_REQUIRE_CORPUS(corpus);
    const auto vibe = PluginCatalog::readModuleInfo(corpus / "presets/vst3/VibeOTT.vst3");
    ASSERT_TRUE(vibe);
    EXPECT_EQ(vibe->name, "VibeOTT");
    EXPECT_EQ(vibe->vendor, "VibeAudio");
    EXPECT_EQ(vibe->kind, Kind::effect);
    EXPECT_TRUE(PluginCatalog::readModuleInfo(corpus / "presets/vst3/Insomnia Studio.vst3"));
}

TEST(BundleReaderTest, ReadsVst3VstAndClapBundles) {
    PluginComputer computer;
    computer.vst3("Vox.vst3", PluginComputer::moduleInfo("Vox Pro", "Acme", R"("Fx")"));
    computer.vst3("Aaa.vst3", std::string("{ // a comment\n \"Classes\": [{\"Category\": \"Audio Module Class\", "
                                          "\"Name\": \"\",},],}"),
                  Plist::Value::Dictionary{{"NSHumanReadableCopyright", "© 2021 Acme Ltd."}});
    computer.vst3("Broken.vst3", std::string("{"), std::nullopt, 1);
    computer.bundle(computer.roots().vst, "Vox.vst",
                    Plist::Value::Dictionary{{"CFBundleIdentifier", "com.acme.vox"}}, true);
    computer.bundle(computer.roots().vst, "Misplaced.vst3");
    computer.bundle(computer.roots().clap, "Vox.clap");

    const auto entries = PluginCatalog::readBundles(computer.roots());
    const auto& roots = computer.roots();
    const std::vector<PluginCatalog::BundleEntry> expected{
        {"Aaa", Format::vst3, std::nullopt, std::nullopt, roots.vst3[0] / "Aaa.vst3", "Acme"},
        {"Vox Pro", Format::vst3, "Acme", Kind::effect, roots.vst3[0] / "Vox.vst3", std::nullopt},
        {"Broken", Format::vst3, std::nullopt, std::nullopt, roots.vst3[1] / "Broken.vst3", std::nullopt},
        {"Vox", Format::vst, std::nullopt, std::nullopt, roots.vst[0] / "Vox.vst", "acme"},
        {"Vox", Format::clap, std::nullopt, std::nullopt, roots.clap[0] / "Vox.clap", std::nullopt},
    };
    EXPECT_EQ(entries, expected);
}

TEST(MakerFromFilesTest, Copyrights) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"© 2021 Acme Ltd.", "Acme"},
        {"Copyright (c) 2004-2021 Acme Audio Ltd. All rights reserved.", "Acme Audio"},
        {"(C) 2019, Acme Labs, Inc.", "Acme Labs"},
        {"Copyright 2020 by Acme", "Acme"},
        {"© 2019–2023 Acme", "Acme"},
        {"Copyright All rights reserved", std::nullopt},
        {"copyright rights", std::nullopt},
        {"© X", std::nullopt},
        {"All rights reserved.", std::nullopt},
    };
    for (const auto& [text, maker] : cases) EXPECT_EQ(PluginCatalog::makerFromCopyright(text), maker) << text;
}

TEST(MakerFromFilesTest, Identifiers) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"com.acme.vox", "acme"},         {"com.acme", std::nullopt},   {"com.yourcompany.vox", std::nullopt},
        {"com.juce.vox", std::nullopt},   {"audio.acme.vox", "acme"},   {"com.vox.vox-au", std::nullopt},
        {"acme.com.vox", "acme"},         {"com..Acme..vox", "Acme"},
    };
    for (const auto& [identifier, maker] : cases)
        EXPECT_EQ(PluginCatalog::makerFromIdentifier(identifier, "Vox"), maker) << identifier;
}

TEST(MakerFromFilesTest, BundlesFallBackToTheIdentifier) {
    PluginComputer computer;
    const auto both = computer.bundle(computer.roots().vst, "A.vst",
                                      Plist::Value::Dictionary{{"NSHumanReadableCopyright", "All rights reserved."},
                                                               {"CFBundleGetInfoString", "(c) 2020 Beta GmbH"},
                                                               {"CFBundleIdentifier", "com.gamma.a"}});
    const auto identifier = computer.bundle(computer.roots().vst, "B.vst",
                                            Plist::Value::Dictionary{{"NSHumanReadableCopyright", "Nothing here"},
                                                                     {"CFBundleIdentifier", "com.gamma.b"}});
    const auto number = computer.bundle(computer.roots().vst, "C.vst",
                                        Plist::Value::Dictionary{{"CFBundleIdentifier", Plist::Value(7)}});
    EXPECT_EQ(PluginCatalog::makerFromBundle(both), "Beta");
    EXPECT_EQ(PluginCatalog::makerFromBundle(identifier), "gamma");
    EXPECT_EQ(PluginCatalog::makerFromBundle(number), std::nullopt);
    EXPECT_EQ(PluginCatalog::makerFromBundle(computer.root() / "none.vst"), std::nullopt);
}

}  // namespace
}  // namespace tavrel
