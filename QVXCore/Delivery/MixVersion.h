#pragma once

#include "QVXCore/Support/Json.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// A copy of a mix at another depth and rate, written next to it.
struct MixVersion {
    int bitDepth = 24;
    int sampleRate = 48000;

    bool operator==(const MixVersion&) const = default;

    std::string id() const;     // "24-48000"
    std::string label() const;  // "24-48", "16-44.1"

    Json::Value toJson() const;
    static std::optional<MixVersion> fromJson(const Json::Value& json);

    static const std::vector<MixVersion>& presets();

    // Never up in depth or rate; a version equal to the mix is not made.
    bool worthMaking(std::optional<int> mixBitDepth, bool mixIsFloat, std::optional<int> mixSampleRate) const;

    struct Written {
        std::filesystem::path url;
        bool clipped = false;  // some sample was held at the limit
        bool operator==(const Written&) const = default;
    };

    class Failure : public std::exception {
    public:
        enum class Kind { unreadable, unwritable, converter };
        Failure(Kind kind, std::string text);
        Kind kind() const { return kind_; }
        const char* what() const noexcept override { return sentence_.c_str(); }

    private:
        Kind kind_;
        std::string sentence_;
    };

    // Writes "<name> (<label>).<ext>" beside the mix through a hidden file
    // that takes the name only when whole, so a failure leaves an earlier
    // version in place. Dithered at 16 bits and below. Throws Failure.
    Written write(const std::filesystem::path& mix) const;
};

}  // namespace tavrel

template <>
struct std::hash<tavrel::MixVersion> {
    std::size_t operator()(const tavrel::MixVersion& v) const noexcept {
        return std::hash<long long>()((static_cast<long long>(v.bitDepth) << 32) ^ v.sampleRate);
    }
};
