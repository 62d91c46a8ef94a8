#pragma once

#include "QVXCore/Songs/Rhymes.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// Rhymes for words in Japanese, Korean and Chinese script, from one word
// list per language in a folder the caller names. Nothing is loaded until
// `load` is called for a language.
class CJKRhymes {
public:
    enum class Language { zh, ko, ja };
    static std::optional<Language> languageFromRawValue(std::string_view raw);
    static std::string_view rawValue(Language language);

    struct Unit {
        std::string a, b;
        bool operator==(const Unit&) const = default;
    };
    struct Entry {
        std::string word, alt;
        std::vector<Unit> units;
        int rank = 0;
    };
    struct Ending {
        Language language = Language::zh;
        std::string word;
        std::vector<Unit> units;
        bool traditional = false;
        std::string reading;
    };
    struct Japanese {
        std::map<std::string, std::string> reading;
        std::vector<Entry> list;
        std::map<std::string, std::vector<int>> byLast;
    };
    struct Korean {
        std::vector<Entry> list;
        std::map<std::string, std::vector<int>> byLast;
    };
    struct Chinese {
        std::map<std::string, std::string> chars;
        std::map<std::string, int> word;
        std::vector<Entry> list;
        std::map<std::string, std::vector<int>> byLast;
    };

    explicit CJKRhymes(std::filesystem::path folder) : folder_(std::move(folder)) {}
    static std::shared_ptr<CJKRhymes> shared(const std::filesystem::path& folder);
    static std::shared_ptr<CJKRhymes> create(const std::filesystem::path& folder);

    bool isLoaded(Language language) const;
    bool load(Language language);
    std::optional<Ending> ending(std::string_view word, std::string_view context) const;
    std::optional<Rhymes::Lookup> lookup(std::string_view word, std::string_view context, int limit) const;
    std::vector<std::string> rhymeKeys(std::string_view word, std::string_view context) const;

    static bool isCJK(std::string_view character);
    static bool containsCJK(std::string_view text);
    static bool isJapaneseScript(std::string_view character);
    static std::optional<Language> language(std::string_view word, std::string_view context);
    static std::optional<std::string> trailingRun(std::string_view text);
    static int syllableCount(std::string_view text);

    // Japanese.
    static Japanese parseJapanese(std::string_view text);
    static std::string toHiragana(std::string_view text);
    static std::vector<std::string> kanaVowels(std::string_view kana);
    static std::vector<std::string> collapsedVowels(const std::vector<Unit>& units);
    // Korean.
    static Korean parseKorean(std::string_view text);
    static std::optional<Unit> hangulUnit(std::string_view character);
    static std::optional<std::string> koreanVowel(std::string_view character);
    static std::optional<std::string> koreanFinal(std::string_view character);
    // Chinese.
    static Chinese parseChinese(std::string_view words, std::string_view chars);
    static std::string pinyinFinal(std::string_view syllable);
    static std::string rhymeClass(std::string_view syllable);

    static int matchedUnits(Language language, const std::vector<Unit>& query, const std::vector<Unit>& candidate);
    static bool isNearRhyme(Language language, const std::vector<Unit>& query, const std::vector<Unit>& candidate);

private:
    std::filesystem::path folder_;
    mutable std::mutex lock_;
    std::shared_ptr<const Chinese> zh_;
    std::shared_ptr<const Korean> ko_;
    std::shared_ptr<const Japanese> ja_;
};

}  // namespace tavrel
