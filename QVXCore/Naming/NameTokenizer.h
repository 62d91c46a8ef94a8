#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tavrel {

// Splits a track or file name into the lower-case words that say what the
// sound is, setting aside tempo, key, file/version words, capital-letter
// codes and stray letters. Pure; any thread.
struct NameTokenizer {
    // Never split, never dropped as a code or as unreadable. Lower case.
    std::unordered_set<std::string> protectedTokens;
    // Runs the stray-letter split and the unreadable-word drop.
    bool readsStrayLetters = false;

    struct Result {
        std::vector<std::string> tokens;     // lower case, in name order
        std::vector<std::string> discarded;  // as written (split remainders lower case)
        std::optional<int> detectedTempo;    // the last one found
        std::optional<std::string> detectedKey;  // the last one found, as written

        bool operator==(const Result&) const = default;
    };

    // A run-together word split into a known word and the rest.
    struct StrayLetterSplit {
        std::string known;
        std::string remainder;
        bool knownFirst = true;  // the known word leads ('kick' + 'k')

        bool operator==(const StrayLetterSplit&) const = default;
    };

    Result tokenize(std::string_view name) const;

    // The setup every caller uses: protectedTokens = TrackClassifier::vocabulary(),
    // readsStrayLetters = true. Built once.
    static const NameTokenizer& standard();

    // The bare word split: cut at separators, then at lower->upper,
    // letter->number and number->letter changes. Case kept.
    static std::vector<std::string> words(std::string_view name);

    // Splits a lower-case run-together word ('kickk', 'leadvox'); none when
    // it is short, not plain letters, a dictionary or studio word, or has no
    // known word at either end.
    static std::optional<StrayLetterSplit> splitStrayLetters(std::string_view lowerWord);

    // The known words a split may use: vocabulary words of more than three
    // letters plus "vox", minus the unsplit words; longest first, then in
    // ascending order.
    static const std::vector<std::string>& strayLetterWords();
};

}  // namespace tavrel
