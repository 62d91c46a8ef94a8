#pragma once

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

namespace tavrel::RateConversion {

// The largest absolute sample before and after a conversion.
struct Peaks {
    float before = 0;
    float after = 0;
    bool floatFile = false;  // the source stores floating-point samples

    // An integer file whose converted audio went past full scale.
    bool clips() const { return !floatFile && after > 1.0f; }
    bool operator==(const Peaks&) const = default;
};

class Failure : public std::exception {
public:
    enum class Kind { unreadable, unwritable, converter };
    Failure(Kind kind, std::string text);
    Kind kind() const { return kind_; }
    const std::string& text() const { return text_; }
    const char* what() const noexcept override { return sentence_.c_str(); }

private:
    Kind kind_;
    std::string text_;
    std::string sentence_;
};

// Converts the file in place to `sampleRate`, keeping its name and format
// but for the rate, through a hidden ".converting-" file beside it that
// takes the name only when whole. None when the file already has the rate
// (it is left untouched). Throws Failure; the source is then unchanged.
std::optional<Peaks> convert(const std::filesystem::path& url, double sampleRate);
// The same, telling only whether a conversion took place.
bool convertIfNeeded(const std::filesystem::path& url, double sampleRate);

}  // namespace tavrel::RateConversion
