#pragma once

#include "Sources/HarrowdeskDiagnostics/Theme/Palette.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace tavrel::app {

// The user's choice of appearance for the whole application. Stored as its
// raw value under the setting "appearance" (through the settings store, so a
// check run never changes it). QVX_RENDER_APPEARANCE overrides it for a run.
class AppAppearance {
public:
    enum class Case : std::uint8_t { dark, light, system };
    static constexpr std::size_t count = 3;

    constexpr AppAppearance(Case value) : value_(value) {}
    constexpr Case value() const { return value_; }
    constexpr bool operator==(const AppAppearance&) const = default;

    // "dark", "light", "system".
    std::string_view rawValue() const;
    // Exact, case-sensitive.
    static std::optional<AppAppearance> parse(std::string_view raw);

    // The variable when it names a case; else "light" or "system" as stored;
    // anything else (nothing, "dark", "Light") is dark.
    static AppAppearance stored();
    // Shows `stored()`: the palette of every window follows at once; the
    // first call puts the kit's style (its scroll bars) over the platform's.
    static void apply();
    // Paints every window again in the scheme now shown (after a change of
    // accent, for one).
    static void repaintAll();
    // Stores the choice, then applies it.
    static void store(AppAppearance appearance);

    // The scheme `appearance` shows: system asks the desktop (the settings
    // portal's colour scheme), dark when it does not answer.
    static ColourScheme schemeFor(AppAppearance appearance);
    // Where the desktop's scheme comes from; tests put their own. None
    // means the desktop has no preference or did not answer.
    using SystemScheme = std::function<std::optional<ColourScheme>()>;
    static void setSystemSchemeSource(SystemScheme source);
    static void resetSystemSchemeSource();
    // The freedesktop settings portal's "color-scheme", asked over the
    // session bus with a short time-out.
    static std::optional<ColourScheme> portalColourScheme();

private:
    Case value_;
};

}  // namespace tavrel::app
