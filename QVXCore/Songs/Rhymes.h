#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace tavrel {

class CJKRhymes;

// The English rhyme index: a pronouncing dictionary in the CMU text form,
// every pronunciation coded as phone bytes and grouped three ways by the sound
// of its ending, so a lookup is one map probe and one slice.
class Rhymes {
public:
    struct Lookup {
        struct Group {
            int syllables = 0;
            std::vector<std::string> words;
            std::optional<std::string> label;
            bool operator==(const Group&) const = default;
        };
        std::string query;
        std::string word;
        bool known = false;
        int syllables = 0;
        std::vector<Group> rhymes;
        std::vector<std::string> near;
        std::vector<std::string> related;

        bool operator==(const Lookup&) const = default;
        bool isEmpty() const;
        std::vector<std::string> allRhymes() const;
    };

    // Entries grouped by key: `ranges` holds start << 32 | count into `order`.
    struct Buckets {
        std::unordered_map<std::uint64_t, std::uint64_t> ranges;
        std::vector<std::int32_t> order;
        static Buckets build(std::span<const std::uint64_t> keys);
        std::span<const std::int32_t> entries(std::uint64_t key) const;
    };

    static constexpr std::int32_t unranked = 2147483647;

    // Reads the dictionary (and "en-rank.txt" beside it unless a vocabulary or
    // rank list is given). Fails with the read error, or file_too_large when
    // entry, word or phone numbers would not fit 32 bits.
    static std::expected<std::shared_ptr<const Rhymes>, std::error_code> load(
        const std::filesystem::path& dictionary, const std::optional<std::set<std::string>>& vocabulary = {},
        const std::optional<std::vector<std::string>>& rankList = {});
    // The same from bytes already read; `maxCount` bounds entry, word and
    // phone numbers (the 32-bit range unless a test lowers it).
    static std::expected<std::shared_ptr<const Rhymes>, std::error_code> fromBytes(
        std::string_view bytes, const std::optional<std::set<std::string>>& vocabulary = {},
        const std::optional<std::vector<std::string>>& rankList = {}, std::int64_t maxCount = 2147483647);
    // One construction per location for the whole process; a failed load
    // stays absent.
    static std::shared_future<std::shared_ptr<const Rhymes>> shared(const std::filesystem::path& dictionary);

    static std::string normalised(std::string_view word);
    static std::optional<std::uint8_t> phoneCode(std::string_view token);
    // Offset of the tail inside the run, none when the run has no vowel.
    static std::optional<std::size_t> rhymeTailStart(std::span<const std::uint8_t> phones);
    static std::optional<std::vector<std::uint8_t>> rhymeTail(std::span<const std::uint8_t> phones);
    static std::uint64_t key(std::span<const std::uint8_t> bytes);
    static std::uint64_t perfectKey(std::span<const std::uint8_t> phones);
    static std::uint64_t nearKey(std::span<const std::uint8_t> phones);
    static std::uint64_t trimmedNearKey(std::span<const std::uint8_t> phones);
    static bool isVowel(std::uint8_t phone) { return (phone & 0x30) == 0; }

    std::size_t wordCount() const { return words_.size(); }
    std::size_t entryCount() const { return entryWord_.size(); }
    bool isKnown(std::string_view word) const;
    std::vector<std::int32_t> entries(std::int32_t word) const;
    std::span<const std::uint8_t> phonesOf(std::int32_t entry) const;
    std::string pronunciationText(std::int32_t entry) const;
    std::optional<std::vector<std::string>> pronunciations(std::string_view word) const;
    std::string webExport() const;
    bool hasVocabulary() const { return hasVocabulary_; }
    std::uint8_t flags(std::string_view word) const;
    std::optional<std::int32_t> rank(std::string_view word) const;
    double loadSeconds() const { return loadSeconds_; }

    // Lookups and lyric analysis.
    Lookup lookup(std::string_view query, int limit) const;
    static std::vector<std::string> splitWords(std::string_view text);
    int syllables(std::string_view text) const;
    int wordSyllables(std::string_view word) const;
    static int estimatedSyllables(std::string_view word);
    static int cjkSyllables(std::string_view text);
    std::vector<std::string> related(std::string_view word, int limit) const;
    bool areRhymes(std::string_view a, std::string_view b) const;
    std::vector<std::optional<std::string>> scheme(const std::vector<std::string>& lines,
                                                   const CJKRhymes* cjk = nullptr) const;
    static bool containsCJK(std::string_view text);
    static bool isCJKCharacter(std::string_view character);

    std::vector<std::string> perfectRhymes(std::string_view query) const;
    std::vector<std::string> nearRhymes(std::string_view query, const std::vector<std::string>& perfect,
                                        int limit) const;

private:
    struct QueryTails {
        std::set<std::string> own;
        std::vector<std::vector<std::uint8_t>> tails;
    };
    QueryTails queryTails(std::string_view query) const;
    std::optional<std::int32_t> wordNumber(std::string_view normalisedWord) const;
    bool suggestible(std::int32_t word) const;
    void sortSuggestions(std::vector<std::pair<int, std::int32_t>>& scored) const;
    std::set<std::uint64_t> rhymeKeys(std::int32_t word) const;

    std::vector<std::string> words_;
    std::unordered_map<std::string, std::int32_t> index_;
    std::vector<std::int32_t> firstEntry_;
    std::vector<std::uint8_t> flags_;
    std::vector<std::int32_t> entryWord_;
    std::vector<std::int32_t> entryNext_;
    std::vector<std::int32_t> phoneStart_;
    std::vector<std::uint8_t> phones_;
    Buckets perfect_, near_, nearTrim_;
    bool hasVocabulary_ = false;
    std::vector<std::int32_t> order_;
    double loadSeconds_ = 0;
    mutable std::mutex lock_;  // around the word embedding; none on this platform
};

}  // namespace tavrel
