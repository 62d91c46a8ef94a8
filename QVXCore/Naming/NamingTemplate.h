#pragma once

#include "QVXCore/Naming/NamingProfile.h"
#include "QVXCore/Support/Json.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace tavrel {

// The four naming styles every installation has without files. Stored and
// sent by raw value (the case name).
class NamingTemplate {
public:
    enum Case : std::uint8_t { producer, engineer, delivery, cleanup };
    static constexpr std::size_t count = 4;

    constexpr NamingTemplate(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }

    // "producer", "engineer", "delivery", "cleanup"; exact and with case.
    std::string_view rawValue() const;
    static std::optional<NamingTemplate> fromRawValue(std::string_view raw);
    static const std::array<NamingTemplate, count>& allCases();

    // The built-in profile: the same value in every run (fixed id).
    NamingProfile profile() const;
    // 1D0C0A11-0000-4000-8000-00000000000N, N = 1 to 4 in case order.
    NamingProfile::ID profileID() const;
    // Producer, Mixing engineer, Stem delivery, Clean up existing.
    static std::vector<NamingProfile> builtInProfiles();

private:
    Case case_;
};

}  // namespace tavrel

// One JSON string, the raw value; decoding anything else throws.
template <>
struct nlohmann::adl_serializer<tavrel::NamingTemplate> {
    static void to_json(json& j, tavrel::NamingTemplate value);
    static tavrel::NamingTemplate from_json(const json& j);
};

template <>
struct std::hash<tavrel::NamingTemplate> {
    std::size_t operator()(tavrel::NamingTemplate value) const noexcept {
        return static_cast<std::size_t>(static_cast<tavrel::NamingTemplate::Case>(value));
    }
};
