#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tavrel::app {

// The pages of the main window, in sidebar order. Stored as the raw value.
enum class AppScreen {
    prep, listen, session, library, export_, deliveries, backup,
    cleanup, sounds, presets, plugins, products, naming, settings,
};

inline constexpr std::array<AppScreen, 14> allAppScreens{
    AppScreen::prep,    AppScreen::listen,  AppScreen::session,  AppScreen::library, AppScreen::export_,
    AppScreen::deliveries, AppScreen::backup, AppScreen::cleanup, AppScreen::sounds, AppScreen::presets,
    AppScreen::plugins, AppScreen::products, AppScreen::naming, AppScreen::settings};

// "prep", "listen", ..., "export", ...
std::string_view rawValue(AppScreen screen);
std::optional<AppScreen> appScreenFromRawValue(std::string_view raw);

// The groups of the action catalogue, in this order.
enum class AppActionGroup { session, tidy, export_, cleanup, sounds, go };

}  // namespace tavrel::app
