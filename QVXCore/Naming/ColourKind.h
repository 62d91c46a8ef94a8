#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "QVXCore/Naming/TrackRole.h"
#include "QVXCore/Support/Json.h"

namespace tavrel {

// What tracks are coloured by: between the 27 roles and the 7 families.
// The declaration order is the order of allCases and of every per-kind
// table. Stored and sent as the raw value, which equals the case name.
class ColourKind {
public:
    enum Case : uint8_t { drums, bass, guitar, keys, synth, pad, strings, instrument, vocals, fx };
    static constexpr std::size_t count = 10;

    constexpr ColourKind(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }
    constexpr std::size_t index() const { return case_; }

    std::string_view rawValue() const;
    // Exact and case-sensitive.
    static std::optional<ColourKind> fromRawValue(std::string_view raw);
    static const std::array<ColourKind, count>& allCases();
    // Shown in pickers; `instrument` reads "mixed inst.".
    std::string_view label() const;
    TrackRole::Family family() const;

    // None for bus, folder and unknown. No role maps to `instrument`: that
    // kind is reached only through the instrument family (mixed stacks).
    static std::optional<ColourKind> forRole(TrackRole role);
    // None for routing and unknown.
    static std::optional<ColourKind> forFamily(TrackRole::Family family);

private:
    Case case_;
};

}  // namespace tavrel

// One JSON string, the raw value. Decoding anything else throws
// nlohmann::json::type_error.
template <>
struct nlohmann::adl_serializer<tavrel::ColourKind> {
    static void to_json(json& j, tavrel::ColourKind kind);
    static tavrel::ColourKind from_json(const json& j);
};

template <>
struct std::hash<tavrel::ColourKind> {
    std::size_t operator()(tavrel::ColourKind kind) const noexcept { return kind.index(); }
};
