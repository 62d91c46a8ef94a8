#include "PluginFixtures.h"

#include "QVXCore/Plugins/InstalledAudioUnits.h"

#include <gtest/gtest.h>

namespace tavrel {
namespace {

using Component = InstalledAudioUnits::Component;
using test::PluginComputer;

TEST(InstalledAudioUnitsTest, ScanReadsEveryUsableEntryAndTheUserCopyWins) {
    PluginComputer computer;
    computer.component("Echo.component", {{"aufx", "Echo", "Acme", std::nullopt}, {"aufx", "Ech2", "Acme", "Acme: Echo 2"}});
    computer.component("Vox.component", {{"aufx", "Vox1", "Acme", "Acme: Vox (system)"}}, true);
    computer.component("Vox.component", {{"aufx", "Vox1", "Acme", "Acme: Vox (user)"}}, false, 1);
    computer.component("Upper.Component", {{"aufx", "Uppr", "Acme", "Upper"}});
    PluginComputer::writePlist(
        computer.roots().components[0] / "Mixed.component/Contents/Info.plist",
        Plist::Value::Dictionary{{"AudioComponents",
                                  Plist::Value::Array{Plist::Value::Dictionary{{"type", "aufx"}, {"subtype", "Mix1"}, {"manufacturer", Plist::Value(7)}},
                                                      Plist::Value::Dictionary{{"type", "aufx"}, {"subtype", "Mix2"}, {"manufacturer", "Acme"}, {"name", ""}}}}},
        false);
    PluginComputer::writePlist(computer.roots().components[0] / "NoList.component/Contents/Info.plist",
                               Plist::Value::Dictionary{{"CFBundleName", "NoList"}}, false);

    const auto installed = InstalledAudioUnits::scan(computer.roots().components);
    EXPECT_EQ(installed.count(), 4u);
    EXPECT_EQ(installed.name({"aufx", "Echo", "Acme"}), "Echo");
    EXPECT_EQ(installed.name({"aufx", "Ech2", "Acme"}), "Acme: Echo 2");
    EXPECT_EQ(installed.name({"aufx", "Vox1", "Acme"}), "Acme: Vox (user)");
    EXPECT_EQ(installed.name({"aufx", "Mix2", "Acme"}), "");
    EXPECT_FALSE(installed.contains({"aufx", "Uppr", "Acme"}));
    EXPECT_EQ(InstalledAudioUnits::scan({computer.root() / "nowhere"}).count(), 0u);
}

TEST(InstalledAudioUnitsTest, ComponentStoredForm) {
    const Component component{"aufx", "Vox1", "Acme"};
    EXPECT_EQ(component.text(), "aufx Vox1 Acme");
    EXPECT_EQ(Component::fromJson(component.toJson()), component);
    EXPECT_FALSE(Component::fromJson(Json::Value{{"type", "aufx"}, {"manufacturer", "Acme"}}));
    EXPECT_FALSE(Component::fromJson(Json::Value{{"type", "aufx"}, {"subtype", 1}, {"manufacturer", "Acme"}}));
}

}  // namespace
}  // namespace tavrel
