#pragma once

#include "QVXCore/Delivery/DeliverySpec.h"
#include "QVXCore/Support/Json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tavrel {

// How a project's master is bounced: formats, the uncompressed file's type
// and depth, rate, dither, split channels, compressed bit rates, offline or
// real time, tail and normalisation. A plain value, stored as JSON under its
// field names. The raw values are the labels of the bounce window's choices.
struct MasterSpec {
    class Format {
    public:
        enum Case : std::uint8_t { pcm, mp3, aac };
        static constexpr std::size_t count = 3;

        constexpr Format(Case c) : case_(c) {}
        constexpr operator Case() const { return case_; }

        // "PCM", "MP3", "M4A: AAC".
        std::string_view rawValue() const;
        static std::optional<Format> fromRawValue(std::string_view raw);
        static const std::array<Format, count>& allCases();

        // Lower-case extensions of this format's files.
        const std::set<std::string>& extensions() const;

    private:
        Case case_;
    };

    class SampleRate {
    public:
        enum Case : std::uint8_t { project, r44100, r48000, r88200, r96000 };
        static constexpr std::size_t count = 5;

        constexpr SampleRate(Case c) : case_(c) {}
        constexpr operator Case() const { return case_; }

        // The rate in Hz; 0 for the project's own rate.
        int rawValue() const;
        static std::optional<SampleRate> fromRawValue(long long raw);
        static const std::array<SampleRate, count>& allCases();

        // None for the project's rate.
        std::optional<int> hz() const;

    private:
        Case case_;
    };

    class Dither {
    public:
        enum Case : std::uint8_t { none, powr1, powr2, powr3 };
        static constexpr std::size_t count = 4;

        constexpr Dither(Case c) : case_(c) {}
        constexpr operator Case() const { return case_; }

        // "None", "POW-r #1", "POW-r #2", "POW-r #3".
        std::string_view rawValue() const;
        static std::optional<Dither> fromRawValue(std::string_view raw);
        static const std::array<Dither, count>& allCases();

    private:
        Case case_;
    };

    class Mode {
    public:
        enum Case : std::uint8_t { offline, realtime };
        static constexpr std::size_t count = 2;

        constexpr Mode(Case c) : case_(c) {}
        constexpr operator Case() const { return case_; }

        // "Offline", "Realtime".
        std::string_view rawValue() const;
        static std::optional<Mode> fromRawValue(std::string_view raw);
        static const std::array<Mode, count>& allCases();

    private:
        Case case_;
    };

    // The first eleven fields; alsoVersions starts absent.
    MasterSpec(std::set<Format> formats, DeliverySpec::FileType fileType, DeliverySpec::BitDepth bitDepth,
               SampleRate sampleRate, Dither dither, bool splitChannels, int mp3BitRate, int aacBitRate, Mode mode,
               bool includeAudioTail, DeliverySpec::Normalize normalize);

    std::set<Format> formats;
    DeliverySpec::FileType fileType;
    DeliverySpec::BitDepth bitDepth;
    SampleRate sampleRate;
    Dither dither;
    bool splitChannels;  // separate mono files
    int mp3BitRate;      // kbps
    int aacBitRate;      // kbps
    Mode mode;
    bool includeAudioTail;
    DeliverySpec::Normalize normalize;
    std::optional<bool> alsoVersions;

    bool operator==(const MasterSpec&) const = default;

    // PCM as WAVE, 24-bit, the project's rate, no dither, interleaved,
    // MP3 320 and AAC 256 kbps, offline, with tail, not normalised.
    static const MasterSpec& standard();

    // A PCM file with integer samples (16 or 24 bits) is asked for; false
    // without PCM, also for no formats at all.
    bool wantsIntegerPCM() const;
    // Dither only means something for integer PCM.
    bool usesDither() const { return wantsIntegerPCM(); }

    // One line for reports: "wav 24-bit, project rate · offline · normalise off".
    std::string summary() const;

    // Every field under its name; formats as raw values in case order;
    // alsoVersions only when present.
    Json::Value toJson() const;
    // Every key but alsoVersions is required (null counts as missing); a wrong
    // type or a raw value outside the tables fails the whole value. Unknown
    // keys are ignored.
    static std::optional<MasterSpec> fromJson(const Json::Value& json);
    std::string encoded() const;
    static std::optional<MasterSpec> decode(std::string_view bytes);
};

}  // namespace tavrel
