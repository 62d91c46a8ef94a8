#include "Sources/HarrowdeskDiagnostics/Shell/MenuBarSettings.h"

#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"

#include <memory>

namespace tavrel::app {

namespace {
std::unique_ptr<MenuBarSettings>& instance() {
    static std::unique_ptr<MenuBarSettings> settings;
    return settings;
}
}  // namespace

MenuBarSettings::MenuBarSettings() : stored_(settingBool("keepInMenuBar").value_or(true)) {}

MenuBarSettings& MenuBarSettings::shared() {
    auto& settings = instance();
    if (!settings) settings.reset(new MenuBarSettings());
    return *settings;
}

void MenuBarSettings::setKeepInMenuBar(bool keep) {
    if (keep == stored_) return;
    stored_ = keep;
    setSettingValue("keepInMenuBar", keep);
    emit changed(keep);
}

void MenuBarSettings::resetForTests() {
    // Kept alive: connections made to the old one simply stop firing.
    static std::vector<std::unique_ptr<MenuBarSettings>> retired;
    if (instance()) retired.push_back(std::move(instance()));
}

}  // namespace tavrel::app
