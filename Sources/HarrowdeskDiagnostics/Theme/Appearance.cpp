#include "Sources/HarrowdeskDiagnostics/Theme/Appearance.h"

#include "QVXCore/Support/Settings.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Settings.h"
#include "Sources/HarrowdeskDiagnostics/Theme/AccentTheme.h"
#include "Sources/HarrowdeskDiagnostics/Theme/KitStyle.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPalette>
#include <QWidget>

#include <array>
#include <cstdlib>
#include <mutex>

namespace tavrel::app {

namespace {

constexpr std::array<std::string_view, AppAppearance::count> raws{"dark", "light", "system"};
constexpr const char* settingKey = "appearance";

std::mutex sourceMutex;
AppAppearance::SystemScheme& source() {
    static AppAppearance::SystemScheme s = &AppAppearance::portalColourScheme;
    return s;
}

QPalette paletteFor(ColourScheme scheme) {
    QPalette p;
    auto set = [&](QPalette::ColorRole role, const ThemeColour& c) { p.setColor(role, c.resolve(scheme)); };
    set(QPalette::Window, Theme::ground);
    set(QPalette::WindowText, Theme::ink);
    set(QPalette::Base, Theme::well);
    set(QPalette::AlternateBase, Theme::card);
    set(QPalette::Text, Theme::ink);
    set(QPalette::Button, Theme::raised);
    set(QPalette::ButtonText, Theme::ink);
    set(QPalette::ToolTipBase, Theme::raised);
    set(QPalette::ToolTipText, Theme::ink);
    set(QPalette::PlaceholderText, Theme::quiet);
    set(QPalette::Highlight, AccentTheme::color());
    set(QPalette::HighlightedText, AccentTheme::inkOnAccent());
    set(QPalette::Mid, Theme::lineStrong);
    p.setColor(QPalette::Disabled, QPalette::Text, Theme::quiet.resolve(scheme));
    p.setColor(QPalette::Disabled, QPalette::WindowText, Theme::quiet.resolve(scheme));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, Theme::quiet.resolve(scheme));
    return p;
}

}  // namespace

std::string_view AppAppearance::rawValue() const { return raws[static_cast<std::size_t>(value_)]; }

std::optional<AppAppearance> AppAppearance::parse(std::string_view raw) {
    for (std::size_t i = 0; i < raws.size(); ++i)
        if (raws[i] == raw) return AppAppearance(static_cast<Case>(i));
    return std::nullopt;
}

AppAppearance AppAppearance::stored() {
    if (const char* forced = std::getenv("QVX_RENDER_APPEARANCE"))
        if (auto appearance = parse(forced)) return *appearance;
    const auto text = settingText(settingKey);
    if (text == "light") return Case::light;
    if (text == "system") return Case::system;
    return Case::dark;
}

ColourScheme AppAppearance::schemeFor(AppAppearance appearance) {
    switch (appearance.value()) {
    case Case::dark: return ColourScheme::dark;
    case Case::light: return ColourScheme::light;
    case Case::system: break;
    }
    SystemScheme ask;
    {
        std::lock_guard lock(sourceMutex);
        ask = source();
    }
    return (ask ? ask() : std::nullopt).value_or(ColourScheme::dark);
}

void AppAppearance::apply() {
    const ColourScheme scheme = schemeFor(stored());
    setCurrentColourScheme(scheme);
    // The kit's look of the platform's own controls (scroll bars), both schemes.
    KitStyle::install();
    repaintAll();
}

void AppAppearance::repaintAll() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    QApplication::setPalette(paletteFor(currentColourScheme()));
    // Painted widgets resolve their colours when drawn; ask them all.
    for (QWidget* widget : QApplication::allWidgets()) widget->update();
}

void AppAppearance::store(AppAppearance appearance) {
    setSettingValue(settingKey, std::string(appearance.rawValue()));
    apply();
}

void AppAppearance::setSystemSchemeSource(SystemScheme s) {
    std::lock_guard lock(sourceMutex);
    source() = std::move(s);
}

void AppAppearance::resetSystemSchemeSource() { setSystemSchemeSource(&AppAppearance::portalColourScheme); }

std::optional<ColourScheme> AppAppearance::portalColourScheme() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop",
                                                       "/org/freedesktop/portal/desktop",
                                                       "org.freedesktop.portal.Settings", "Read");
    call << QString("org.freedesktop.appearance") << QString("color-scheme");
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    // The value comes wrapped in one or two variants.
    QVariant value = reply.arguments().front();
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok) return std::nullopt;
    if (scheme == 1) return ColourScheme::dark;
    if (scheme == 2) return ColourScheme::light;
    return std::nullopt;
}

}  // namespace tavrel::app
