#pragma once

#include "QVXCore/Delivery/DeliveryAudit.h"
#include "QVXCore/Delivery/DeliverySpec.h"
#include "QVXCore/Export/ExportRunOutput.h"
#include "QVXCore/Master/Loudness.h"
#include "QVXCore/Master/MasterSpec.h"
#include "QVXCore/StemExport/StemFile.h"
#include "QVXCore/StemExport/StemMethod.h"
#include "QVXCore/Support/Json.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {

// The kind of receiver an export is made for, with the fixed record of what
// such receivers ask for, the words for it, and the preset that meets the
// asks. Stored and sent as its raw value.
class DeliveryTarget {
public:
    enum Case : std::uint8_t { mixEngineer, mastering, stemMastering, sync, release, trackouts, collaborator };
    static constexpr std::size_t count = 7;

    // The sample rate receivers ask for.
    struct RateAsk {
        enum class Kind { exactly, between, projectRate };
        Kind kind = Kind::projectRate;
        int low = 0;   // Hz; the rate itself for exactly
        int high = 0;  // Hz, included

        static RateAsk exactlyAt(int rate) { return {Kind::exactly, rate, rate}; }
        static RateAsk inRange(int low, int high) { return {Kind::between, low, high}; }
        static RateAsk sessionRate() { return {}; }
        bool operator==(const RateAsk&) const = default;
    };

    // What the receivers ask for. Not stored.
    struct Asks {
        ExportRun::Output output;
        std::optional<StemMethod> method;           // required; none takes any
        std::optional<StemMethod> preferredMethod;  // the preset's when none is required
        std::set<DeliverySpec::FileType> fileTypes;
        std::set<DeliverySpec::BitDepth> bitDepths;
        DeliverySpec::BitDepth preferredDepth;
        RateAsk rate;
        bool normaliseOff;
        std::optional<bool> effectsPrinted;  // true printed, false dry, none either
        std::optional<bool> preferredEffectsPrinted;
        bool stereoStems;
        std::optional<double> stemPeakCeiling;  // dBFS
        bool stemsAddUp;
        std::optional<std::set<MasterSpec::Format>> masterFormats;
        std::optional<double> samplePeakCeiling;      // dBFS
        std::optional<double> truePeakCeiling;        // dBTP
        std::optional<double> louderTruePeakCeiling;  // dBTP, above -14 LUFS
        std::optional<double> silentEnds;             // seconds
        bool aacClipCheck;
        bool reportsLoudness;

        bool operator==(const Asks&) const = default;
    };

    // The export settings a preset gives. Not stored.
    struct Settings {
        ExportRun::Output output;
        StemMethod method;
        DeliverySpec stems;
        MasterSpec master;

        bool operator==(const Settings&) const = default;

        // The rate the mix comes out at (Hz), none for the session's own.
        std::optional<int> mixRate() const;
    };

    constexpr DeliveryTarget(Case c) : case_(c) {}
    constexpr operator Case() const { return case_; }

    static const std::array<DeliveryTarget, count>& allCases();
    // "mixEngineer", "mastering", "stemMastering", "sync", "release",
    // "trackouts", "collaborator"; exact.
    std::string_view rawValue() const;
    static std::optional<DeliveryTarget> fromRawValue(std::string_view raw);

    std::string_view label() const;       // "sync & licensing"
    std::string_view shortLabel() const;  // "sync"
    std::string_view forPhrase() const;   // "for sync & licensing"
    std::string_view receivers() const;   // "Music libraries"
    std::string_view sources() const;     // whom the asks follow

    const Asks& asks() const;
    // One line summing the asks up; `makesMP3` is whether the exporting DAW
    // writes MP3.
    std::string asksSummary(bool makesMP3) const;
    // The settings that meet the asks, made from the current ones.
    Settings preset(const Settings& current, bool makesMP3) const;

    // Where the current settings differ from the asks, as sentences.
    std::vector<std::string> advice(const Settings& current, bool makesMP3) const;
    // The rate sentence for a rate (none: the session's own) and a subject
    // ("stems", "the stems and the mix", "the mix").
    std::optional<std::string> rateAdvice(std::optional<int> rate, std::string_view subject) const;

    // Without MP3, an asked mp3 becomes aac.
    static std::set<MasterSpec::Format> makeableFormats(const std::set<MasterSpec::Format>& formats, bool makesMP3);
    // 48000 → "48 kHz", 44100 → "44.1 kHz".
    static std::string rateText(int hz);
    // "WAV or AIFF".
    static std::string fileTypesText(const std::set<DeliverySpec::FileType>& types);
    // "24-bit or 32-bit float".
    static std::string bitDepthsText(const std::set<DeliverySpec::BitDepth>& depths);

    // ---- Checking a delivery against the asks (DeliveryCheck.cpp) ----

    // Every check of the delivered stems and mix files against the asks, as
    // hard checks. Unreadable stems are left out of every stem row; MP3 and
    // AAC files of the mix are not checked.
    std::vector<StemCheck> checkDelivery(const std::vector<std::filesystem::path>& stems,
                                         const std::vector<std::filesystem::path>& mixes) const;
    // The rate row of (file name, Hz) pairs; subject "Stems" or "The mix".
    // None when the session's own rate is asked for.
    std::optional<StemCheck> rateCheck(const std::vector<std::pair<std::string, double>>& files,
                                       std::string_view subject) const;
    // "The stems add up to the mix".
    static StemCheck sumCheck(const std::expected<DeliveryAudit::Sum, DeliveryAudit::SumProblem>& sum);
    // "Mix.wav: -9.2 LUFS integrated, true peak -0.8 dBTP. At Spotify's ...".
    static std::string loudnessLine(std::optional<double> integrated, std::string_view fileName, double truePeak);
    static std::string loudnessLine(const LoudnessReading& reading, std::string_view fileName);

private:
    Case case_;
};

}  // namespace tavrel

// One JSON string, the raw value; decoding anything else throws.
template <>
struct nlohmann::adl_serializer<tavrel::DeliveryTarget> {
    static void to_json(json& j, tavrel::DeliveryTarget target);
    static tavrel::DeliveryTarget from_json(const json& j);
};

template <>
struct std::hash<tavrel::DeliveryTarget> {
    std::size_t operator()(tavrel::DeliveryTarget target) const noexcept {
        return static_cast<std::size_t>(static_cast<tavrel::DeliveryTarget::Case>(target));
    }
};
