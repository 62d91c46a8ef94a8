#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Key estimation from a twelve-bin pitch-class profile (index 0 = C). Pure
// functions; any thread.
namespace tavrel::MusicAnalysis {

// An estimated key with its nearest rival.
struct Key {
    int tonic = 0;  // pitch class 0 (C) to 11 (B)
    bool minor = false;
    double strength = 0;  // the winner's score
    double margin = 0;    // the winner's score minus the runner-up's; never negative
    std::optional<int> runnerUpTonic;
    bool runnerUpMinor = false;
    bool fromModel = false;  // false for a key found from a profile

    Key() = default;
    Key(int tonic, bool minor, double strength, double margin, std::optional<int> runnerUpTonic,
        bool runnerUpMinor)
        : tonic(tonic),
          minor(minor),
          strength(strength),
          margin(margin),
          runnerUpTonic(runnerUpTonic),
          runnerUpMinor(runnerUpMinor) {}

    // "Eb minor"; the runner-up's name when there is one; the relative key's.
    std::string name() const;
    std::optional<std::string> runnerUpName() const;
    std::string relativeName() const;

    bool operator==(const Key&) const = default;
};

using Profile = std::array<double, 12>;

// Weights of the scale degrees, index 0 = tonic.
inline constexpr Profile majorProfile{0.238, 0.006, 0.111, 0.006, 0.137, 0.094,
                                      0.016, 0.214, 0.009, 0.080, 0.008, 0.081};
inline constexpr Profile minorProfile{0.220, 0.006, 0.104, 0.123, 0.019, 0.103,
                                      0.012, 0.214, 0.062, 0.022, 0.061, 0.052};

// Pearson correlation of two twelve-value sequences; 0 when either is flat.
double correlation(const Profile& a, const Profile& b);

// Element k is profile[(by + k) mod 12]: pitch class `by` moves to index 0.
Profile rotated(const Profile& profile, int by);

// The best of the 24 major and minor keys for the profile (any overall
// scale). None unless there are exactly twelve finite values with a positive
// sum, and none when the best correlation is below 0.4. Equal scores keep the
// lower tonic first, major before minor.
std::optional<Key> keyOfProfile(std::span<const double> profile);

// The best major or minor correlation over the 24 keys, from -1 up.
double keyClarity(const Profile& profile);

// Note names by pitch class: "C", "C#", "D", "Eb", ... "Bb", "B".
extern const std::array<std::string_view, 12> noteNames;

// "Db major", "C# minor"; any whole number is wrapped into 0...11.
std::string keyName(int tonic, bool minor);
// "b" and "#" right after a note letter (A to G, either case) of the input
// become the music flat and sharp signs; walked by user-perceived character.
std::string prettyAccidentals(std::string_view text);
// The seven notes of the key's scale, tonic first, spelled with flats for
// the flat keys and with sharps otherwise.
std::vector<std::string> scaleNotes(int tonic, bool minor);
// The tonic of the relative key (tonic 0 to 11).
int relativeTonic(int tonic, bool minor);
// Whether the key's scale is spelled with flats.
bool usesFlats(int tonic, bool minor);

}  // namespace tavrel::MusicAnalysis
