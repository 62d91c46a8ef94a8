#pragma once

#include "QVXCore/Support/Json.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace tavrel {

// The edition of Pro Tools, as its main-window title names it. Declared in
// the editions' order, smallest first. Stored as the raw value.
class ProToolsTier {
public:
    enum Case : uint8_t { intro, artist, studio, ultimate };
    static constexpr std::size_t count = 4;

    constexpr ProToolsTier(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }

    // The edition's word as Pro Tools writes it: "Intro", "Artist",
    // "Studio", "Ultimate".
    std::string_view rawValue() const;
    // Exact, case-sensitive match of one of the four words.
    static std::optional<ProToolsTier> fromRawValue(std::string_view raw);
    static const std::array<ProToolsTier, count>& allCases();

    // How many audio tracks a session of this edition may hold: 8, 32, 512
    // or 2048.
    int audioTrackLimit() const;

    // The edition a main-window title names ("Pro Tools Ultimate 2024.10.1"
    // gives ultimate). "Dashboard", other titles, and main-window titles
    // without an edition word ("Pro Tools 2024.6", "Pro Tools First 2019.5")
    // give none.
    static std::optional<ProToolsTier> fromWindowTitle(std::string_view title);

private:
    Case case_;
};

}  // namespace tavrel

// One JSON string, the raw value; anything else throws
// nlohmann::json::type_error on decoding.
template <>
struct nlohmann::adl_serializer<tavrel::ProToolsTier> {
    static void to_json(json& j, tavrel::ProToolsTier tier);
    static tavrel::ProToolsTier from_json(const json& j);
};

template <>
struct std::hash<tavrel::ProToolsTier> {
    std::size_t operator()(tavrel::ProToolsTier tier) const noexcept {
        return std::hash<std::string_view>{}(tier.rawValue());
    }
};
