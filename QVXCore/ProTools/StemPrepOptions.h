#pragma once

#include "QVXCore/ProTools/StemLevel.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavrel::StemPrep {

// The sample rates a new session may take, in hertz.
inline constexpr std::array<int, 6> sampleRates{44100, 48000, 88200, 96000, 176400, 192000};

// The user's preparation settings, kept under the settings key "prepOptions".
struct Options {
    // Session bit depths, by the names Pro Tools' scripting service uses.
    class BitDepth {
    public:
        enum Case : std::uint8_t { b24, b32float };
        static constexpr std::size_t count = 2;

        constexpr BitDepth(Case c) : case_(c) {}
        constexpr operator Case() const { return case_; }

        // "Bit24", "Bit32Float".
        std::string_view rawValue() const;
        static std::optional<BitDepth> fromRawValue(std::string_view raw);
        static const std::array<BitDepth, count>& allCases();

    private:
        Case case_;
    };

    std::optional<int> rate;  // hertz; none takes the stems' rate
    BitDepth bitDepth = BitDepth::b24;
    bool makeGroups = true;      // make the standard group folders the stems need
    bool rename = true;          // suggested names rather than file names
    bool joinPairs = true;       // left/right one-channel files become stereo stems
    bool monoFakeStereo = true;  // two identical channels count as mono
    bool normalize = false;
    double normalizeTarget = -1.0;  // dBFS
    StemLevel::Measure normalizeBy = StemLevel::Measure::peak;
    bool stripSilence = false;

    bool operator==(const Options&) const = default;

    // Every field under its name; "rate" only when present.
    Json::Value toJson() const;
    // Each known key on its own: a missing or null key, or one whose value
    // cannot be used (wrong type, unknown case, a rate that is not a whole
    // positive number), keeps that option's default; unknown keys are
    // ignored. Anything but an object gives the defaults.
    static Options fromJson(const Json::Value& json);
};

inline constexpr std::string_view optionsSettingKey = "prepOptions";

// The stored options, or the defaults when nothing is stored.
Options storedOptions();
Files::Status storeOptions(const Options& options);

}  // namespace tavrel::StemPrep
