#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tavrel::NameReadability {

// Letter codes: 0 is the edge of a word, 1...26 are 'a'...'z'.
inline constexpr std::size_t letterCodes = 27;

// What the system word lists teach: their words and how English letters
// follow each other in the main list.
struct Model {
    std::unordered_set<std::string> dictionary;  // lower case, a-z only
    // Index (a * 27 + b) * 27 + c: how often c followed the pair a, b.
    std::vector<double> letterCounts = std::vector<double>(letterCodes * letterCodes * letterCodes, 0.0);
    // Index a * 27 + b: how often the pair a, b was followed by anything.
    std::vector<double> contextCounts = std::vector<double>(letterCodes * letterCodes, 0.0);
};

struct LetterScore {
    double average = 0;  // mean natural-log probability per term
    int terms = 0;       // letters + 1 (the word's end)
};

// A classifier vocabulary word, a studio word, or a word of three or more
// ASCII letters that is in the dictionary or whose letters read as English
// (letter score at least -4). Without a model every such word reads.
bool isReadable(std::string_view word);
// Three or more ASCII letters and not readable.
bool looksLikeGibberish(std::string_view word);
// False without a model.
bool isDictionaryWord(std::string_view word);

// `word` holds letters 'a'...'z' only.
LetterScore letterScore(std::string_view word, std::span<const double> letterCounts,
                        std::span<const double> contextCounts);

// The model, loaded from the word lists once per process on first use;
// null when the main list cannot be read.
std::shared_ptr<const Model> model();

// Builds a model from the texts of the two lists (UTF-8, one word a line);
// none when `mainList` is none. Exposed for tests.
std::shared_ptr<const Model> buildModel(const std::optional<std::string>& mainList,
                                        const std::optional<std::string>& nameList);

// The 52 built-in studio abbreviations and genre words.
const std::unordered_set<std::string>& studioWords();

// Tests: forget the loaded model so the next use reads the lists again
// (after their paths were changed in the settings).
void resetForTests();

}  // namespace tavrel::NameReadability
