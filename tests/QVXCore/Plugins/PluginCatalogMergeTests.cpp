#include "PluginFixtures.h"

#include "QVXCore/Plugins/PluginCatalog.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace tavrel {
namespace {

using test::PluginComputer;

// "name / maker / kind / formats / variants / bundles / categories", the
// parts of a record the merge decides.
std::string describe(const CatalogPlugin& plugin) {
    std::vector<std::string> formats, bundles;
    for (const auto format : plugin.formats) formats.emplace_back(label(format));
    for (const auto& bundle : plugin.bundles) bundles.push_back(bundle.filename().string());
    std::string categories = fmt::format("{}", fmt::join(plugin.categories, ","));
    if (plugin.guessedCategory) categories += "?" + *plugin.guessedCategory;
    std::string maker = plugin.maker.value_or("-");
    if (plugin.makerFromFiles) maker += "(" + *plugin.makerFromFiles + ")";
    return fmt::format("{} / {} / {} / {} / {} / {} / {}", plugin.name, maker, rawValue(plugin.kind),
                       fmt::join(formats, ","), fmt::join(plugin.variants, ","), fmt::join(bundles, ","),
                       categories);
}

std::string moduleInfo(const std::string& name, const std::string& vendor) {
    return PluginComputer::moduleInfo(name, vendor, R"("Fx")");
}

struct Case {
    const char* what;
    std::function<void(PluginComputer&)> install;
    std::vector<std::string> records;
};

TEST(PluginCatalogMergeTest, FoldsEachPluginIntoOneRecord) {
    const std::vector<Case> cases{
        {"mono and stereo variants of one bundle",
         [](PluginComputer& c) {
             c.component("Vox.component", {{"aufx", "VoxM", "Acme", "Acme: Vox (m)"},
                                            {"aufx", "VoxS", "Acme", "Acme: Vox (s)"}});
         },
         {"Vox / Acme / effect / au / Vox (m),Vox (s) / Vox.component / "}},
        {"a music effect then an instrument",
         [](PluginComputer& c) {
             c.component("Keys.component", {{"aumf", "Key1", "Acme", "Acme: Keys"}, {"aumu", "Key2", "Acme", "Acme: Keys"}});
         },
         {"Keys / Acme / instrument / au / Keys,Keys / Keys.component / ?Keys"}},
        {"MIDI effect then generator",
         [](PluginComputer& c) {
             c.component("Arp.component", {{"aumi", "Arp1", "Acme", "Acme: Arp"}, {"augn", "Arp2", "Acme", "Acme: Arp"}});
         },
         {"Arp / Acme / midiEffect / au / Arp,Arp / Arp.component / "}},
        {"output and converter units are left out",
         [](PluginComputer& c) {
             c.component("Out.component", {{"auou", "Out1", "Acme", "Acme: Out"}, {"aufc", "Cnv1", "Acme", "Acme: Cnv"}});
         },
         {}},
        {"an Audio Unit and a VST3 whose vendor differs only in case",
         [](PluginComputer& c) {
             c.component("Vox.component", {{"aufx", "Vox1", "Acme", "Acme: Vox"}});
             c.vst3("Vox.vst3", moduleInfo("Vox", "ACME"));
         },
         {"Vox / Acme / effect / au,vst3 / Vox / Vox.component,Vox.vst3 / "}},
        {"another maker stays apart",
         [](PluginComputer& c) {
             c.component("Vox.component", {{"aufx", "Vox1", "Acme", "Acme: Vox"}});
             c.vst3("Vox.vst3", moduleInfo("Vox", "Acme Audio Labs"));
         },
         {"Vox / Acme / effect / au / Vox / Vox.component / ", "Vox / Acme Audio Labs / effect / vst3 /  / Vox.vst3 / "}},
        {"a bundle named with its maker in front",
         [](PluginComputer& c) {
             c.component("Vox.component", {{"aufx", "Vox1", "Acme", "Acme: Vox"}});
             c.vst3("Vox.vst3", moduleInfo("Acme Vox", "Acme Audio Labs"));
         },
         {"Vox / Acme / effect / au,vst3 / Vox / Vox.component,Vox.vst3 / "}},
        {"a makerless Audio Unit takes the VST3's maker",
         [](PluginComputer& c) {
             c.component("Vox.component", {{"aufx", "Vox1", "none", "Vox"}});
             c.vst3("Vox.vst3", moduleInfo("Vox", "Acme"));
         },
         {"Vox / Acme / effect / au,vst3 / Vox / Vox.component,Vox.vst3 / "}},
        {"a makerless Audio Unit beside the same plug-in by its maker",
         [](PluginComputer& c) {
             c.component("A.component", {{"aufx", "Vox1", "none", "Vox"}});
             c.component("B.component", {{"aufx", "Vox2", "Acme", "Acme: Vox"}});
             c.vst3("Vox.vst3", moduleInfo("Vox", "Acme"));
         },
         {"Vox / Acme / effect / au,vst3 / Vox,Vox / B.component,A.component,Vox.vst3 / "}},
        {"VST3, VST and CLAP of one name",
         [](PluginComputer& c) {
             c.vst3("Vox.vst3", moduleInfo("Vox", "Acme"));
             c.bundle(c.roots().vst, "Vox.vst");
             c.bundle(c.roots().clap, "Vox.clap");
         },
         {"Vox / Acme / effect / vst3,vst,clap /  / Vox.vst3,Vox.vst,Vox.clap / "}},
        {"a maker only in the copyright",
         [](PluginComputer& c) {
             c.bundle(c.roots().vst, "Vox.vst", Plist::Value::Dictionary{{"NSHumanReadableCopyright", "© 2021 Acme Ltd."}});
         },
         {"Vox / -(Acme) / effect / vst /  / Vox.vst / "}},
        {"a bundle never joins Logic's own plug-in",
         [](PluginComputer& c) { c.vst3("Channel EQ.vst3", std::nullopt); },
         {"Channel EQ / - / effect / vst3 /  / Channel EQ.vst3 / ?EQ", "Channel EQ / Logic / effect / logic /  /  / EQ"}},
        {"tags of two components join",
         [](PluginComputer& c) {
             c.component("Vox.component", {{"aufx", "Vox1", "Acme", "Acme: Vox (m)"}, {"aufx", "Vox2", "Acme", "Acme: Vox (s)"}});
             c.tags("61756678-566f7831-41636d65.tagset", {"EQ", "Dynamics"});
             c.tags("61756678-566f7832-41636d65.tagset", {"EQ", "Filter"});
         },
         {"Vox / Acme / effect / au / Vox (m),Vox (s) / Vox.component / Dynamics,EQ,Filter"}},
        {"a bundle without kind named like an instrument",
         [](PluginComputer& c) { c.bundle(c.roots().clap, "Acme: Grand Piano (s).clap"); },
         {"Grand Piano / Acme / instrument / clap /  / Acme: Grand Piano (s).clap / ?Keys"}},
    };
    for (const auto& c : cases) {
        PluginComputer computer;
        c.install(computer);
        const bool stock = std::string_view(c.what).find("Logic") != std::string_view::npos;
        const auto catalogue = PluginCatalog::scan(computer.roots(), stock);
        std::vector<std::string> records;
        std::set<std::string> ids;
        for (const auto& plugin : catalogue) {
            EXPECT_TRUE(ids.insert(plugin.id()).second) << c.what << ": two records " << plugin.id();
            if (!plugin.formats.contains(CatalogPlugin::Format::logic) || plugin.name == "Channel EQ")
                records.push_back(describe(plugin));
        }
        EXPECT_EQ(records, c.records) << c.what;
    }
}

TEST(PluginCatalogMergeTest, EmptyComputer) {
    PluginComputer computer;
    EXPECT_TRUE(PluginCatalog::scan(computer.roots(), false).empty());
    EXPECT_EQ(PluginCatalog::scan(computer.roots(), true).size(), LogicStock::plugins().size());
}

TEST(PluginCatalogMergeTest, SplitsMakerFromListedNames) {
    using Split = std::pair<std::optional<std::string>, std::string>;
    EXPECT_EQ(PluginCatalog::splitMakerName("Acme: Vox"), (Split{"Acme", "Vox"}));
    EXPECT_EQ(PluginCatalog::splitMakerName("Vox"), (Split{std::nullopt, "Vox"}));
    EXPECT_EQ(PluginCatalog::splitMakerName(" : Vox"), (Split{std::nullopt, "Vox"}));
    EXPECT_EQ(PluginCatalog::splitMakerName("Acme: "), (Split{"Acme", "Acme: "}));
    EXPECT_EQ(PluginCatalog::splitMakerName("A:B: C"), (Split{"A:B", "C"}));
}

}  // namespace
}  // namespace tavrel
