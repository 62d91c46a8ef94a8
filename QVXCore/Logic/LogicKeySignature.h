#pragma once

#include "Platform/Accessibility/AXTypes.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// The project key of the Logic project in front: read from the Key
// Signature display of the control bar and set through its pop-up menu,
// read back until the display shows it. Also parses key names ("F# min",
// "E♭ major") and gives the titles under which Logic's menu lists a key.
// Synchronous, for background threads; nothing here throws.
namespace LogicKeySignature {

using platform::AXElement;

// A key: the pitch class of its tonic (C = 0 ... B = 11) and its mode.
struct Parsed {
    int64_t tonic = 0;
    bool minor = false;
    bool operator==(const Parsed&) const = default;
};

// How setting the key went.
class Outcome {
public:
    enum class Kind { set, alreadySet, refused, mismatch };

    // The display's text after the change.
    static Outcome set(std::string text) { return Outcome(Kind::set, std::move(text), {}); }
    // The display showed the key already; nothing was pressed.
    static Outcome alreadySet(std::string text) { return Outcome(Kind::alreadySet, std::move(text), {}); }
    // A finished sentence; nothing was changed.
    static Outcome refused(std::string sentence) { return Outcome(Kind::refused, std::move(sentence), {}); }
    // The pick was made but the display did not come to show the key.
    static Outcome mismatch(std::string expected, std::string read) {
        return Outcome(Kind::mismatch, std::move(read), std::move(expected));
    }

    Kind kind() const { return kind_; }
    // The display's text (set, alreadySet), the sentence (refused) or the
    // display's last text (mismatch).
    const std::string& text() const { return text_; }
    const std::string& sentence() const { return text_; }
    // mismatch: the first menu title of the key asked for, and what the
    // display read last.
    const std::string& expected() const { return expected_; }
    const std::string& read() const { return text_; }
    // "set(D♭ Major)", "refused(…)", "mismatch(expected D♭ Major, read C Major)".
    std::string description() const;

    bool operator==(const Outcome&) const = default;

private:
    Outcome(Kind kind, std::string text, std::string expected)
        : kind_(kind), text_(std::move(text)), expected_(std::move(expected)) {}
    Kind kind_;
    std::string text_;
    std::string expected_;
};
std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

// The display: an "AXPopUpButton" titled, else described, "Key Signature".
inline constexpr std::string_view displayName = "Key Signature";
// Elements below this depth are not searched (the window is depth 0).
inline constexpr int displaySearchDepth = 7;
inline constexpr double bringForwardSeconds = 4.0;
inline constexpr int readBackLooks = 30;
inline constexpr double readBackSeconds = 0.1;

// The pitch class of any tonic, 0 to 11.
int64_t pitchClass(int64_t tonic);

// "C", "c major", "F# min", "E♭ minor", "Cb" ...; none for anything else
// ("Am", "H", "C dorian", "").
std::optional<Parsed> parse(std::string_view text);

// The names Logic's key menu lists the key under, the preferred first:
// pitch class 1 major gives {"D♭ Major", "C♯ Major"}.
std::vector<std::string> menuTitles(int64_t tonic, bool minor);

// The display at or below the element, depth-first.
std::optional<AXElement> findDisplay(const AXElement& element, int depth);
// The display of Logic's main window.
std::optional<AXElement> display(int32_t pid);
// What the display shows.
std::optional<std::string> displayValue(int32_t pid);

// Sets the project's key when Logic shows `project`. Waits for the user to
// keep still before opening the menu and stops on Esc.
Outcome set(int64_t tonic, bool minor, int32_t pid, const std::filesystem::path& project);

}  // namespace LogicKeySignature
}  // namespace tavrel

template <>
struct std::hash<tavrel::LogicKeySignature::Parsed> {
    std::size_t operator()(const tavrel::LogicKeySignature::Parsed& key) const noexcept {
        return std::hash<int64_t>{}(key.tonic * 2 + (key.minor ? 1 : 0));
    }
};
