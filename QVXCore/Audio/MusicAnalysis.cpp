#include "QVXCore/Audio/MusicAnalysis.h"

#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace tavrel::MusicAnalysis {

namespace {

constexpr double weakestKey = 0.4;

constexpr std::array<std::string_view, 12> majorTonics{"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};
constexpr std::array<std::string_view, 12> minorTonics{"C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"};
constexpr std::array<std::string_view, 12> sharpSpelling{"C", "C#", "D", "D#", "E", "F",
                                                        "F#", "G", "G#", "A", "A#", "B"};
constexpr std::array<int, 7> majorSteps{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> minorSteps{0, 2, 3, 5, 7, 8, 10};
constexpr std::array<int, 6> flatMajors{5, 10, 3, 8, 1, 6};
constexpr std::array<int, 6> flatMinors{2, 7, 0, 5, 10, 3};

int wrapped(int pitchClass) { return ((pitchClass % 12) + 12) % 12; }

double mean(const Profile& values) { return std::accumulate(values.begin(), values.end(), 0.0) / 12.0; }

}  // namespace

double correlation(const Profile& a, const Profile& b) {
    const double meanA = mean(a), meanB = mean(b);
    double products = 0, squaresA = 0, squaresB = 0;
    for (std::size_t i = 0; i < 12; ++i) {
        const double da = a[i] - meanA, db = b[i] - meanB;
        products += da * db;
        squaresA += da * da;
        squaresB += db * db;
    }
    if (!(squaresA > 0) || !(squaresB > 0)) return 0;
    return products / std::sqrt(squaresA * squaresB);
}

Profile rotated(const Profile& profile, int by) {
    const int start = ((by % 12) + 12) % 12;
    Profile out{};
    for (int k = 0; k < 12; ++k) out[static_cast<std::size_t>(k)] = profile[static_cast<std::size_t>((start + k) % 12)];
    return out;
}

std::optional<Key> keyOfProfile(std::span<const double> profile) {
    if (profile.size() != 12) return std::nullopt;
    Profile values{};
    std::ranges::copy(profile, values.begin());
    // Infinities or NaN would make every score NaN and the ordering meaningless.
    if (!std::ranges::all_of(values, [](double v) { return std::isfinite(v); })) return std::nullopt;
    if (!(std::accumulate(values.begin(), values.end(), 0.0) > 0)) return std::nullopt;

    struct Candidate {
        int tonic;
        bool minor;
        double score;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(24);
    for (int tonic = 0; tonic < 12; ++tonic) {
        const Profile turned = rotated(values, tonic);
        candidates.push_back({tonic, false, correlation(turned, majorProfile)});
        candidates.push_back({tonic, true, correlation(turned, minorProfile)});
    }
    std::ranges::stable_sort(candidates, std::ranges::greater{}, &Candidate::score);

    const Candidate& best = candidates[0];
    const Candidate& second = candidates[1];
    if (!(best.score >= weakestKey)) return std::nullopt;
    return Key(best.tonic, best.minor, best.score, best.score - second.score, second.tonic, second.minor);
}

double keyClarity(const Profile& profile) {
    double best = -1;
    for (int tonic = 0; tonic < 12; ++tonic) {
        const Profile turned = rotated(profile, tonic);
        best = std::max({best, correlation(turned, majorProfile), correlation(turned, minorProfile)});
    }
    return best;
}

const std::array<std::string_view, 12> noteNames{"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};

std::string keyName(int tonic, bool minor) {
    const auto index = static_cast<std::size_t>(wrapped(tonic));
    return std::string(minor ? minorTonics[index] : majorTonics[index]) + (minor ? " minor" : " major");
}

std::string prettyAccidentals(std::string_view text) {
    static constexpr std::string_view letters = "ABCDEFGabcdefg";
    std::string out;
    out.reserve(text.size() + 8);
    std::string_view previous;
    for (std::string_view character : Text::characters(text)) {
        const bool afterLetter = previous.size() == 1 && letters.find(previous[0]) != std::string_view::npos;
        if (afterLetter && character == "b")
            out += "\u266D";
        else if (afterLetter && character == "#")
            out += "\u266F";
        else
            out += character;
        previous = character;
    }
    return out;
}

bool usesFlats(int tonic, bool minor) {
    const int pitchClass = wrapped(tonic);
    const auto& flats = minor ? flatMinors : flatMajors;
    return std::ranges::find(flats, pitchClass) != flats.end();
}

std::vector<std::string> scaleNotes(int tonic, bool minor) {
    const int root = wrapped(tonic);
    const auto& spelling = usesFlats(root, minor) ? majorTonics : sharpSpelling;
    std::vector<std::string> notes;
    for (int step : minor ? minorSteps : majorSteps)
        notes.emplace_back(spelling[static_cast<std::size_t>((step + root) % 12)]);
    return notes;
}

int relativeTonic(int tonic, bool minor) { return wrapped(tonic + (minor ? 3 : 9)); }

std::string Key::name() const { return keyName(tonic, minor); }

std::optional<std::string> Key::runnerUpName() const {
    if (!runnerUpTonic) return std::nullopt;
    return keyName(*runnerUpTonic, runnerUpMinor);
}

std::string Key::relativeName() const { return minor ? keyName(tonic + 3, false) : keyName(tonic + 9, true); }

}  // namespace tavrel::MusicAnalysis
