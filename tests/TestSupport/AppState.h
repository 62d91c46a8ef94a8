#pragma once

#include "QVXCore/Projects/Product.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Settings.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "Sources/HarrowdeskDiagnostics/Theme/AccentTheme.h"
#include "Sources/HarrowdeskDiagnostics/Theme/Appearance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace tavrel::test {

// Each application-layer test starts from no settings, the full edition,
// the default accent, a desktop that answers nothing and the dark appearance.
class AppStateTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() {
        std::filesystem::remove_all(Places::settingsFolder());
        SettingsStore::resetForTests();
        unsetenv("QVX_RENDER_APPEARANCE");
        app::Edition::setCurrentForTests(app::Edition::Case::full);
        Product::resetName();
        app::AppAppearance::setSystemSchemeSource([] { return std::nullopt; });
        app::AccentTheme::resetForTests();
        app::AppAppearance::apply();
    }
    static std::filesystem::path settingsFile() { return Places::settingsFolder() / "settings.json"; }
    static void useAppearance(app::AppAppearance appearance) {
        setSettingValue("appearance", std::string(appearance.rawValue()));
        app::AppAppearance::apply();
    }
};

}  // namespace tavrel::test
