#include "Sources/HarrowdeskDiagnostics/Shell/AppScreen.h"

namespace tavrel::app {

namespace {
constexpr std::array<std::string_view, 14> raws{"prep",    "listen",  "session",  "library", "export",
                                                "deliveries", "backup", "cleanup", "sounds", "presets",
                                                "plugins", "products", "naming", "settings"};
}

std::string_view rawValue(AppScreen screen) { return raws[static_cast<std::size_t>(screen)]; }

std::optional<AppScreen> appScreenFromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < raws.size(); ++i)
        if (raws[i] == raw) return allAppScreens[i];
    return std::nullopt;
}

}  // namespace tavrel::app
