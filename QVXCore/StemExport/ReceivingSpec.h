#pragma once

#include "QVXCore/Delivery/DeliveryTarget.h"
#include "QVXCore/Delivery/ExportSet.h"
#include "QVXCore/Support/Json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {

// What a receiver of stems asks for, as published through the delivery
// service and carried by a share link's code. Read leniently: a key that is
// missing or unreadable takes its default.
struct ReceivingSpec {
    class Format {
    public:
        enum Case : std::uint8_t { wav, aiff };
        static constexpr std::size_t count = 2;
        constexpr Format(Case c) : case_(c) {}
        constexpr operator Case() const { return case_; }
        std::string_view rawValue() const;  // "wav", "aiff"
        static std::optional<Format> fromRawValue(std::string_view raw);
        static const std::array<Format, count>& allCases();

    private:
        Case case_;
    };

    class Effects {
    public:
        enum Case : std::uint8_t { dry, wet, both };
        static constexpr std::size_t count = 3;
        constexpr Effects(Case c) : case_(c) {}
        constexpr operator Case() const { return case_; }
        std::string_view rawValue() const;  // "dry", "wet", "both"
        static std::optional<Effects> fromRawValue(std::string_view raw);
        static const std::array<Effects, count>& allCases();

    private:
        Case case_;
    };

    class Naming {
    public:
        enum Case : std::uint8_t { track, numberTrack, songTrack };
        static constexpr std::size_t count = 3;
        constexpr Naming(Case c) : case_(c) {}
        constexpr operator Case() const { return case_; }
        std::string_view rawValue() const;  // "track", "number-track", "song-track"
        static std::optional<Naming> fromRawValue(std::string_view raw);
        static const std::array<Naming, count>& allCases();
        std::string_view example() const;  // "Kick", "01 Kick", "Song – Kick"

    private:
        Case case_;
    };

    // A rate in Hz, or the session's own. In JSON a bare integer or "session".
    struct Rate {
        std::optional<int> hz;  // none: the session's rate

        static Rate session() { return {}; }
        static Rate of(int hz) { return {hz}; }
        bool isSession() const { return !hz; }
        bool operator==(const Rate&) const = default;

        // "the session's rate", "48 kHz", "44.1 kHz".
        std::string label() const;
        // session, 44100, 48000, 88200, 96000: the editor's choices.
        static const std::vector<Rate>& choices();
    };

    ReceivingSpec(std::string title, std::string from) : title(std::move(title)), from(std::move(from)) {}

    long long v = 1;
    std::string title;
    std::string from;
    std::optional<std::string> sendTo;
    Format format = Format::wav;
    long long bits = 24;  // 16, 24 or 32 (float)
    Rate rate;
    bool normalise = false;
    Effects effects = Effects::wet;
    bool sameLength = true;
    double tail = 2.0;  // seconds, 0 to 10
    bool skipBlank = true;
    bool mix = true;
    Naming naming = Naming::numberTrack;
    std::optional<std::string> notes;

    bool operator==(const ReceivingSpec&) const = default;

    // All fifteen keys in order, sendTo and notes only when present. None
    // when the tail is not a finite number.
    std::optional<std::string> encoded() const;
    std::optional<Json::Value> toJson() const;
    // None only for input that is not an object, or a title or sender that
    // is missing or not text; every other key falls back on its own.
    static std::optional<ReceivingSpec> fromJson(const Json::Value& json);
    static std::optional<ReceivingSpec> decode(std::string_view bytes);

    // (label, value) rows for the page that shows a received spec.
    std::vector<std::pair<std::string, std::string>> summaryRows() const;
    // What the person exporting has to do by hand.
    std::vector<std::string> handSteps() const;
    // "for " and the sender.
    std::string setName() const;
    // An export set that meets the spec, over the export page's settings.
    ExportSet exportSet(const ExportSet::Settings& current, DeliveryTarget target) const;

    // The 8-letter-or-digit code a share link carries: "tavrel://spec/<code>"
    // or "https://<host>/s/<code>"; none for anything else.
    static std::optional<std::string> linkCode(std::string_view url, std::string_view webHost);
    static std::optional<std::string> linkCode(std::string_view url);  // the host from the setting
    static std::string webLink(std::string_view code, std::string_view webHost);
    static std::string webLink(std::string_view code);

    // The maker's web host of share links: the setting "makerWebHost", else
    // the maker's site.
    static constexpr std::string_view webHostSettingKey = "makerWebHost";
    static constexpr std::string_view defaultWebHost = "tavrel.oskiva.com";
    static std::string webHost();
};

}  // namespace tavrel
