#pragma once

#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/Strips/LogicStrip.h"
#include "QVXCore/Support/Json.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// One file of the preset index: a saved channel strip, a patch or a plug-in
// preset, of Logic, Live or Pro Tools alike (`daw` says whose).
struct LogicPreset {
    class Kind {
    public:
        enum Case : std::uint8_t { channelStrip, patch, pluginPreset };
        static constexpr std::size_t count = 3;

        constexpr Kind(Case c) : case_(c) {}
        constexpr operator Case() const { return case_; }

        std::string_view rawValue() const;
        static std::optional<Kind> fromRawValue(std::string_view raw);
        static const std::array<Kind, count>& allCases();

    private:
        Case case_;
    };

    // The kind of strip a preset is for; also the order the presets page offers them.
    class Target {
    public:
        enum Case : std::uint8_t { track, bus, instrument, master, output };
        static constexpr std::size_t count = 5;

        constexpr Target(Case c) : case_(c) {}
        constexpr operator Case() const { return case_; }

        std::string_view rawValue() const;
        static std::optional<Target> fromRawValue(std::string_view raw);
        static const std::array<Target, count>& allCases();

        // "audio tracks", "buses", "instrument tracks", "the master", "outputs".
        std::string_view plural() const;
        // The whole lower-cased name: "track" or "audio", "bus" or "aux",
        // "instrument", "master", "output"; nothing else (no plurals).
        static std::optional<Target> fromFolderName(std::string_view name);

    private:
        Case case_;
    };

    std::filesystem::path url;  // a patch is its package folder
    std::string name;           // the file's name without its extension
    Kind kind;
    Target target;
    std::vector<std::string> folders;  // outermost first
    bool isUser = true;
    std::vector<std::string> plugins;    // in slot order
    std::vector<std::string> slotNames;  // beside `plugins`, for Logic strips and patches
    std::optional<LogicStrip::PluginRef> plugin;
    bool forAnyStrip = false;
    DAWKind daw = DAWKind::logic;

    LogicPreset(std::filesystem::path url, std::string name, Kind kind, Target target, std::vector<std::string> folders,
                bool isUser);

    // The file's path text.
    std::string id() const { return url.string(); }
    // Whether it may go on a strip of `strip` (any preset when none is given).
    bool fits(std::optional<Target> strip) const;

    // The stored form; "plugin" only when there is one.
    Json::Value toJson() const;
    // None when a key but "plugin" is missing, a value has another type or a
    // raw value names no case; nothing has a default.
    static std::optional<LogicPreset> fromJson(const Json::Value& json);

    bool operator==(const LogicPreset&) const = default;
};

}  // namespace tavrel

template <>
struct std::hash<tavrel::LogicPreset> {
    std::size_t operator()(const tavrel::LogicPreset& preset) const noexcept;
};
