#include "QVXCore/Songs/Rhymes.h"

#include "Platform/System/Clock.h"
#include "QVXCore/Songs/CJKRhymes.h"
#include "QVXCore/Songs/SongNotes.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <map>
#include <unordered_set>

namespace tavrel {

namespace {

constexpr std::array<const char*, 39> phoneSymbols = {
    "AA", "AE", "AH", "AO", "AW", "AY", "EH", "ER", "EY", "IH", "IY", "OW", "OY", "UH", "UW", "B", "CH", "D", "DH", "F",
    "G",  "HH", "JH", "K",  "L",  "M",  "N",  "NG", "P",  "R",  "S",  "SH", "T",  "TH", "V",  "W", "Y",  "Z", "ZH"};

// 26 first letters x 27 second bytes ("@" standing for none) -> phone number.
const std::array<std::uint8_t, 702>& symbolTable() {
    static const std::array<std::uint8_t, 702> table = [] {
        std::array<std::uint8_t, 702> t{};
        for (std::size_t n = 0; n < phoneSymbols.size(); ++n) {
            const std::string_view s = phoneSymbols[n];
            const int second = s.size() > 1 ? s[1] - 64 : 0;
            t[static_cast<std::size_t>((s[0] - 65) * 27 + second)] = static_cast<std::uint8_t>(n + 1);
        }
        return t;
    }();
    return table;
}

std::uint8_t consonantClass(std::uint8_t number) {
    switch (number) {
        case 29: case 16: case 33: case 18: case 24: case 21: return 100;  // P B T D K G
        case 26: case 27: case 28: return 101;                               // M N NG
        case 17: case 23: return 103;                                        // CH JH
        case 25: case 30: return 104;                                        // L R
        case 36: case 37: return 105;                                        // W Y
        default: return 102;
    }
}

char32_t firstScalar(std::string_view character) {
    if (character.empty()) return 0;
    std::int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(character.data()), i, static_cast<std::int32_t>(character.size()), c);
    return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
}

bool isLetter(std::string_view character) { return u_isalpha(static_cast<UChar32>(firstScalar(character))); }

bool isSmallKana(char32_t c) {
    static constexpr std::u32string_view small = U"ぁぃぅぇぉゃゅょゎァィゥェォャュョヮ";
    return small.find(c) != std::u32string_view::npos;
}

bool onlyAToZ(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

bool Rhymes::Lookup::isEmpty() const {
    return near.empty() && related.empty() &&
           std::all_of(rhymes.begin(), rhymes.end(), [](const Group& g) { return g.words.empty(); });
}

std::vector<std::string> Rhymes::Lookup::allRhymes() const {
    std::vector<std::string> out;
    for (const Group& g : rhymes) out.insert(out.end(), g.words.begin(), g.words.end());
    return out;
}

Rhymes::Buckets Rhymes::Buckets::build(std::span<const std::uint64_t> keys) {
    Buckets b;
    std::map<std::uint64_t, std::uint64_t> counts;
    for (std::uint64_t k : keys)
        if (k != 0) ++counts[k];
    std::uint64_t total = 0;
    std::unordered_map<std::uint64_t, std::uint64_t> next;
    for (auto [k, count] : counts) {
        b.ranges[k] = (total << 32) | count;
        next[k] = total;
        total += count;
    }
    b.order.resize(total);
    for (std::size_t e = 0; e < keys.size(); ++e)
        if (keys[e] != 0) b.order[next[keys[e]]++] = static_cast<std::int32_t>(e);
    return b;
}

std::span<const std::int32_t> Rhymes::Buckets::entries(std::uint64_t key) const {
    const auto it = ranges.find(key);
    if (key == 0 || it == ranges.end()) return {};
    return std::span<const std::int32_t>(order).subspan(it->second >> 32, it->second & 0xFFFFFFFFu);
}

std::string Rhymes::normalised(std::string_view word) {
    std::string text = replaceAll(Text::lowercased(word), "\u2019", "'");
    const std::size_t first = text.find_first_not_of('\'');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of('\'') - first + 1);
}

std::optional<std::uint8_t> Rhymes::phoneCode(std::string_view token) {
    int stress = 0;
    if (token.size() >= 2 && token.back() >= '0' && token.back() <= '2') {
        stress = token.back() - '0';
        token.remove_suffix(1);
    }
    if (token.empty() || token.size() > 2) return std::nullopt;
    if (token[0] < 'A' || token[0] > 'Z') return std::nullopt;
    int second = 0;
    if (token.size() == 2) {
        if (token[1] < 64 || token[1] > 90) return std::nullopt;
        second = token[1] - 64;
    }
    const std::uint8_t number = symbolTable()[static_cast<std::size_t>((token[0] - 65) * 27 + second)];
    if (number == 0) return std::nullopt;
    if (number <= 15) return static_cast<std::uint8_t>(number + 64 * stress);
    return number;
}

std::optional<std::size_t> Rhymes::rhymeTailStart(std::span<const std::uint8_t> phones) {
    std::optional<std::size_t> anyVowel;
    for (std::size_t i = phones.size(); i-- > 0;) {
        if (!isVowel(phones[i])) continue;
        if ((phones[i] >> 6) != 0) return i;
        if (!anyVowel) anyVowel = i;
    }
    return anyVowel;
}

std::optional<std::vector<std::uint8_t>> Rhymes::rhymeTail(std::span<const std::uint8_t> phones) {
    const auto start = rhymeTailStart(phones);
    if (!start) return std::nullopt;
    return std::vector<std::uint8_t>(phones.begin() + static_cast<std::ptrdiff_t>(*start), phones.end());
}

std::uint64_t Rhymes::key(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return 0;
    if (bytes.size() <= 8) {
        std::uint64_t k = 0;
        for (std::uint8_t b : bytes) k = (k << 8) + b;
        return k;
    }
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    return h | (std::uint64_t(1) << 63);
}

std::uint64_t Rhymes::perfectKey(std::span<const std::uint8_t> phones) {
    std::vector<std::uint8_t> numbers;
    numbers.reserve(phones.size());
    for (std::uint8_t p : phones) numbers.push_back(p & 0x3F);
    return key(numbers);
}

std::uint64_t Rhymes::nearKey(std::span<const std::uint8_t> phones) {
    std::vector<std::uint8_t> classes;
    classes.reserve(phones.size());
    for (std::uint8_t p : phones) classes.push_back(isVowel(p) ? (p & 0x3F) : consonantClass(p & 0x3F));
    return key(classes);
}

std::uint64_t Rhymes::trimmedNearKey(std::span<const std::uint8_t> phones) {
    if (phones.size() < 2 || isVowel(phones.back())) return 0;
    return nearKey(phones.first(phones.size() - 1));
}

std::expected<std::shared_ptr<const Rhymes>, std::error_code> Rhymes::load(
    const std::filesystem::path& dictionary, const std::optional<std::set<std::string>>& vocabulary,
    const std::optional<std::vector<std::string>>& rankList) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(dictionary, error))
        return std::unexpected(error ? error : std::make_error_code(std::errc::no_such_file_or_directory));
    const auto bytes = Files::read(dictionary);
    if (!bytes) return std::unexpected(std::make_error_code(std::errc::io_error));
    std::optional<std::vector<std::string>> ranks = rankList;
    if (!ranks && !vocabulary) {
        if (const auto text = Files::read(dictionary.parent_path() / "en-rank.txt")) {
            ranks.emplace();
            std::size_t start = 0;
            while (start <= text->size()) {
                std::size_t end = text->find('\n', start);
                if (end == std::string::npos) end = text->size();
                if (end > start) ranks->emplace_back(text->substr(start, end - start));
                start = end + 1;
            }
        }
    }
    return fromBytes(*bytes, vocabulary, ranks);
}

std::expected<std::shared_ptr<const Rhymes>, std::error_code> Rhymes::fromBytes(
    std::string_view bytes, const std::optional<std::set<std::string>>& vocabulary,
    const std::optional<std::vector<std::string>>& rankList, std::int64_t maxCount) {
    const auto started = platform::clock().monotonicNow();
    auto r = std::make_shared<Rhymes>();
    const std::size_t reserveScale = std::min<std::size_t>(1, bytes.size() / 1000000);
    r->words_.reserve(130000 * reserveScale);
    r->entryWord_.reserve(140000 * reserveScale);
    r->phoneStart_.push_back(0);
    std::vector<std::int32_t> lastEntry;
    std::vector<std::uint8_t> coded;
    const auto tooLarge = std::unexpected(std::make_error_code(std::errc::file_too_large));

    std::size_t lineStart = 0;
    while (lineStart < bytes.size()) {
        std::size_t lineEnd = bytes.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = bytes.size();
        const std::string_view line = bytes.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        if (line.empty() || line[0] == ' ' || line[0] == '#') continue;
        const std::size_t space = line.find(' ', 1);
        if (space == std::string_view::npos) continue;
        std::string_view word = line.substr(0, space);
        if (word.back() == ')') {
            const std::size_t open = word.rfind('(');
            if (open != std::string_view::npos && open >= 1) word = word.substr(0, open);
        }
        const bool plain = !word.empty() && onlyAToZ(word);
        bool commented = false;
        coded.clear();
        std::size_t i = space;
        while (i < line.size()) {
            const char c = line[i];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
                continue;
            }
            if (c == '#') {
                commented = true;
                break;
            }
            const std::size_t end = line.find_first_of(" \t\r", i);
            const std::string_view token = line.substr(i, end == std::string_view::npos ? line.size() - i : end - i);
            if (const auto code = phoneCode(token)) coded.push_back(*code);
            i += token.size();
        }
        if (coded.empty()) continue;
        const std::int64_t e = static_cast<std::int64_t>(r->entryWord_.size());
        if (e + 1 >= maxCount || static_cast<std::int64_t>(r->phones_.size() + coded.size()) > maxCount)
            return tooLarge;
        const std::string text = Text::isValidUTF8(word) ? std::string(word) : Text::nfc(word);
        std::int32_t w;
        if (const auto it = r->index_.find(text); it != r->index_.end()) {
            w = it->second;
            r->entryNext_[static_cast<std::size_t>(lastEntry[static_cast<std::size_t>(w)])] = static_cast<std::int32_t>(e);
            lastEntry[static_cast<std::size_t>(w)] = static_cast<std::int32_t>(e);
            if (commented) r->flags_[static_cast<std::size_t>(w)] &= static_cast<std::uint8_t>(~1u);
        } else {
            if (static_cast<std::int64_t>(r->words_.size()) + 1 >= maxCount) return tooLarge;
            w = static_cast<std::int32_t>(r->words_.size());
            r->words_.push_back(text);
            r->index_.emplace(text, w);
            r->firstEntry_.push_back(static_cast<std::int32_t>(e));
            lastEntry.push_back(static_cast<std::int32_t>(e));
            r->flags_.push_back(plain && !commented ? 1 : 0);
        }
        r->entryWord_.push_back(w);
        r->entryNext_.push_back(-1);
        r->phones_.insert(r->phones_.end(), coded.begin(), coded.end());
        r->phoneStart_.push_back(static_cast<std::int32_t>(r->phones_.size()));
    }

    if (vocabulary)
        for (std::size_t w = 0; w < r->words_.size(); ++w)
            if ((r->flags_[w] & 1) && vocabulary->contains(r->words_[w])) r->flags_[w] |= 2;

    std::vector<std::uint64_t> perfect, near, trimmed;
    perfect.reserve(r->entryCount());
    near.reserve(r->entryCount());
    trimmed.reserve(r->entryCount());
    for (std::size_t e = 0; e < r->entryCount(); ++e) {
        const auto phones = r->phonesOf(static_cast<std::int32_t>(e));
        const auto start = rhymeTailStart(phones);
        if (!start) {
            perfect.push_back(0), near.push_back(0), trimmed.push_back(0);
            continue;
        }
        const auto tail = phones.subspan(*start);
        perfect.push_back(perfectKey(tail));
        near.push_back(nearKey(tail));
        trimmed.push_back(trimmedNearKey(tail));
    }
    r->perfect_ = Buckets::build(perfect);
    r->near_ = Buckets::build(near);
    r->nearTrim_ = Buckets::build(trimmed);
    r->hasVocabulary_ = std::any_of(r->flags_.begin(), r->flags_.end(), [](std::uint8_t f) { return f & 2; });

    if (rankList && !rankList->empty()) {
        r->order_.assign(r->words_.size(), unranked);
        for (std::size_t j = 0; j < rankList->size() && j < static_cast<std::size_t>(unranked); ++j)
            if (const auto it = r->index_.find((*rankList)[j]); it != r->index_.end())
                if (r->order_[static_cast<std::size_t>(it->second)] == unranked)
                    r->order_[static_cast<std::size_t>(it->second)] = static_cast<std::int32_t>(j);
    }
    r->loadSeconds_ = std::chrono::duration<double>(platform::clock().monotonicNow() - started).count();
    return r;
}

std::shared_future<std::shared_ptr<const Rhymes>> Rhymes::shared(const std::filesystem::path& dictionary) {
    static std::mutex tableLock;
    static std::map<std::filesystem::path, std::shared_future<std::shared_ptr<const Rhymes>>> table;
    std::lock_guard guard(tableLock);
    if (const auto it = table.find(dictionary); it != table.end()) return it->second;
    auto task = std::async(std::launch::async, [dictionary]() -> std::shared_ptr<const Rhymes> {
                    auto loaded = load(dictionary);
                    return loaded ? *loaded : nullptr;
                }).share();
    table.emplace(dictionary, task);
    return task;
}

std::optional<std::int32_t> Rhymes::wordNumber(std::string_view normalisedWord) const {
    const auto it = index_.find(std::string(normalisedWord));
    if (it == index_.end()) return std::nullopt;
    return it->second;
}

bool Rhymes::isKnown(std::string_view word) const { return wordNumber(normalised(word)).has_value(); }

std::uint8_t Rhymes::flags(std::string_view word) const {
    const auto w = wordNumber(normalised(word));
    return w ? flags_[static_cast<std::size_t>(*w)] : 0;
}

std::optional<std::int32_t> Rhymes::rank(std::string_view word) const {
    const auto w = wordNumber(normalised(word));
    if (!w || order_.empty()) return std::nullopt;
    return order_[static_cast<std::size_t>(*w)];
}

std::vector<std::int32_t> Rhymes::entries(std::int32_t word) const {
    std::vector<std::int32_t> out;
    if (word < 0 || static_cast<std::size_t>(word) >= firstEntry_.size()) return out;
    for (std::int32_t e = firstEntry_[static_cast<std::size_t>(word)]; e != -1; e = entryNext_[static_cast<std::size_t>(e)])
        out.push_back(e);
    return out;
}

std::span<const std::uint8_t> Rhymes::phonesOf(std::int32_t entry) const {
    const auto e = static_cast<std::size_t>(entry);
    return std::span<const std::uint8_t>(phones_).subspan(static_cast<std::size_t>(phoneStart_[e]),
                                                          static_cast<std::size_t>(phoneStart_[e + 1] - phoneStart_[e]));
}

std::string Rhymes::pronunciationText(std::int32_t entry) const {
    std::string out;
    for (std::uint8_t p : phonesOf(entry)) {
        if (!out.empty()) out += ' ';
        out += phoneSymbols[static_cast<std::size_t>((p & 0x3F) - 1)];
        if (isVowel(p)) out += static_cast<char>('0' + (p >> 6));
    }
    return out;
}

std::optional<std::vector<std::string>> Rhymes::pronunciations(std::string_view word) const {
    const auto w = wordNumber(normalised(word));
    if (!w) return std::nullopt;
    std::vector<std::string> out;
    for (std::int32_t e : entries(*w)) out.push_back(pronunciationText(e));
    return out;
}

bool Rhymes::suggestible(std::int32_t word) const {
    const std::uint8_t f = flags_[static_cast<std::size_t>(word)];
    if (!(f & 1) || (hasVocabulary_ && !(f & 2))) return false;
    return order_.empty() || order_[static_cast<std::size_t>(word)] != unranked;
}

std::string Rhymes::webExport() const {
    std::string out;
    out.reserve(1600000);
    for (std::size_t w = 0; w < words_.size(); ++w) {
        const std::uint8_t f = flags_[w];
        if (!(f & 1) || (hasVocabulary_ && !(f & 2))) continue;
        for (std::int32_t e : entries(static_cast<std::int32_t>(w))) out += words_[w] + " " + pronunciationText(e) + "\n";
    }
    return out;
}

// Lookups -----------------------------------------------------------------

bool Rhymes::isCJKCharacter(std::string_view character) {
    const char32_t c = firstScalar(character);
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           c == 0x3005 || (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC ||
           (c >= 0xAC00 && c <= 0xD7A3);
}

bool Rhymes::containsCJK(std::string_view text) {
    for (std::string_view c : Text::characters(text))
        if (isCJKCharacter(c)) return true;
    return false;
}

std::vector<std::string> Rhymes::splitWords(std::string_view text) {
    std::vector<std::string> words;
    std::string current;
    std::string_view last;
    const auto close = [&] {
        if (!current.empty()) words.push_back(std::move(current));
        current.clear();
    };
    for (std::string_view c : Text::characters(text)) {
        const bool letter = isLetter(c);
        if (!current.empty() && letter && isCJKCharacter(c) != isCJKCharacter(last)) close();
        if (letter || c == "'" || c == "\u2019") {
            current += c;
            last = c;
        } else {
            close();
        }
    }
    close();
    std::vector<std::string> out;
    for (const std::string& w : words)
        if (std::string n = normalised(w); !n.empty()) out.push_back(std::move(n));
    return out;
}

int Rhymes::estimatedSyllables(std::string_view word) {
    std::string letters;
    // The characters are views into the lowered text: it must outlive them.
    const std::string lowered = Text::lowercased(word);
    for (std::string_view c : Text::characters(lowered))
        if (isLetter(c)) letters += c;
    if (letters.empty()) return 0;
    const auto vowel = [](char c) { return std::string_view("aeiouy").find(c) != std::string_view::npos; };
    int count = 0;
    bool inRun = false;
    for (char c : letters) {
        const bool v = vowel(c);
        if (v && !inRun) ++count;
        inRun = v;
    }
    const std::size_t n = letters.size();
    if (n >= 3 && letters[n - 1] == 'e' && !vowel(letters[n - 2])) {
        const bool subtract = letters[n - 2] != 'l' || vowel(letters[n - 3]);
        if (subtract && count > 1) --count;
    }
    return std::max(count, 1);
}

int Rhymes::wordSyllables(std::string_view word) const {
    const std::string n = normalised(word);
    if (const auto w = wordNumber(n)) {
        const auto phones = phonesOf(firstEntry_[static_cast<std::size_t>(*w)]);
        return static_cast<int>(std::count_if(phones.begin(), phones.end(), isVowel));
    }
    return estimatedSyllables(n);
}

int Rhymes::cjkSyllables(std::string_view text) {
    int count = 0;
    for (std::string_view c : Text::characters(text))
        if (isCJKCharacter(c) && !isSmallKana(firstScalar(c))) ++count;
    return count;
}

int Rhymes::syllables(std::string_view text) const {
    if (SongNotes::isSectionLabel(Text::trimmed(text))) return 0;
    int count = cjkSyllables(text);
    for (const std::string& w : splitWords(text))
        if (!containsCJK(w)) count += wordSyllables(w);
    return count;
}

std::vector<std::string> Rhymes::related(std::string_view, int) const { return {}; }

Rhymes::QueryTails Rhymes::queryTails(std::string_view query) const {
    QueryTails out;
    const auto words = splitWords(query);
    for (const std::string& w : words)
        if (index_.contains(w)) out.own.insert(w);
    if (words.empty()) return out;
    const auto last = wordNumber(words.back());
    if (!last) return out;
    std::optional<std::int32_t> before;
    if (words.size() >= 2) before = wordNumber(words[words.size() - 2]);
    for (std::int32_t e : entries(*last)) {
        std::vector<std::uint8_t> phones(phonesOf(e).begin(), phonesOf(e).end());
        const bool stressed = std::any_of(phones.begin(), phones.end(),
                                          [](std::uint8_t p) { return isVowel(p) && (p >> 6) != 0; });
        if (!stressed && before) {
            const auto prev = phonesOf(firstEntry_[static_cast<std::size_t>(*before)]);
            phones.insert(phones.begin(), prev.begin(), prev.end());
        }
        if (auto tail = rhymeTail(phones)) out.tails.push_back(std::move(*tail));
    }
    return out;
}

void Rhymes::sortSuggestions(std::vector<std::pair<int, std::int32_t>>& scored) const {
    std::sort(scored.begin(), scored.end(), [&](const auto& x, const auto& y) {
        if (x.first != y.first) return x.first < y.first;
        if (!order_.empty()) {
            const auto rx = order_[static_cast<std::size_t>(x.second)], ry = order_[static_cast<std::size_t>(y.second)];
            if (rx != ry) return rx < ry;
        }
        const std::string& a = words_[static_cast<std::size_t>(x.second)];
        const std::string& b = words_[static_cast<std::size_t>(y.second)];
        const auto ca = Text::characterCount(a), cb = Text::characterCount(b);
        if (ca != cb) return ca < cb;
        return a < b;
    });
}

std::vector<std::string> Rhymes::perfectRhymes(std::string_view query) const {
    const QueryTails q = queryTails(query);
    std::set<std::int32_t> found;
    for (const auto& tail : q.tails)
        for (std::int32_t e : perfect_.entries(perfectKey(tail))) {
            const std::int32_t w = entryWord_[static_cast<std::size_t>(e)];
            if (!q.own.contains(words_[static_cast<std::size_t>(w)])) found.insert(w);
        }
    std::vector<std::pair<int, std::int32_t>> scored;
    for (std::int32_t w : found)
        if (suggestible(w)) scored.emplace_back(0, w);
    sortSuggestions(scored);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < scored.size() && i < 1000; ++i) out.push_back(words_[static_cast<std::size_t>(scored[i].second)]);
    return out;
}

std::vector<std::string> Rhymes::nearRhymes(std::string_view query, const std::vector<std::string>& perfect,
                                            int limit) const {
    const QueryTails q = queryTails(query);
    std::map<std::int32_t, int> scores;
    std::set<std::int32_t> perfectWords;
    const auto add = [&](std::span<const std::int32_t> bucket, int score) {
        for (std::int32_t e : bucket) {
            const std::int32_t w = entryWord_[static_cast<std::size_t>(e)];
            if (q.own.contains(words_[static_cast<std::size_t>(w)])) continue;
            auto [it, inserted] = scores.emplace(w, score);
            if (!inserted) it->second = std::min(it->second, score);
        }
    };
    for (const auto& tail : q.tails) {
        for (std::int32_t e : perfect_.entries(perfectKey(tail))) perfectWords.insert(entryWord_[static_cast<std::size_t>(e)]);
        if (const std::uint64_t n = nearKey(tail); n != 0) {
            add(near_.entries(n), 0);
            add(nearTrim_.entries(n), 1);
        }
        if (tail.size() >= 2 && !isVowel(tail.back())) {
            const std::uint64_t m = nearKey(std::span(tail).first(tail.size() - 1));
            add(near_.entries(m), 1);
            add(nearTrim_.entries(m), 1);
        }
    }
    const std::unordered_set<std::string> perfectTexts(perfect.begin(), perfect.end());
    std::vector<std::pair<int, std::int32_t>> scored;
    for (auto [w, score] : scores)
        if (!perfectWords.contains(w) && !perfectTexts.contains(words_[static_cast<std::size_t>(w)]) && suggestible(w))
            scored.emplace_back(score, w);
    sortSuggestions(scored);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < scored.size() && i < static_cast<std::size_t>(std::max(limit, 0)); ++i)
        out.push_back(words_[static_cast<std::size_t>(scored[i].second)]);
    return out;
}

Rhymes::Lookup Rhymes::lookup(std::string_view query, int limit) const {
    limit = std::max(limit, 0);
    Lookup result;
    const auto words = splitWords(query);
    if (words.empty()) {
        result.query = std::string(query);
        return result;
    }
    result.word = words.back();
    result.known = index_.contains(result.word);
    const auto perfect = perfectRhymes(query);
    for (int bucket = 1; bucket <= 3; ++bucket) {
        Lookup::Group group{bucket, {}, std::nullopt};
        for (const std::string& w : perfect) {
            if (group.words.size() >= static_cast<std::size_t>(limit)) break;
            const int s = wordSyllables(w);
            if (bucket < 3 ? s == bucket : s >= 3) group.words.push_back(w);
        }
        if (!group.words.empty()) result.rhymes.push_back(std::move(group));
    }
    result.near = nearRhymes(query, perfect, limit);
    result.query = Text::trimmed(query);
    result.syllables = words.size() == 1 ? wordSyllables(result.word) : syllables(query);
    return result;
}

std::set<std::uint64_t> Rhymes::rhymeKeys(std::int32_t word) const {
    std::set<std::uint64_t> keys;
    for (std::int32_t e : entries(word))
        if (const auto tail = rhymeTail(phonesOf(e))) {
            keys.insert(perfectKey(*tail));
            keys.insert(nearKey(*tail) | (std::uint64_t(1) << 62));
        }
    return keys;
}

namespace {
std::string spellingTail(std::string_view word) {
    std::string letters;
    // The characters are views into the lowered text: it must outlive them.
    const std::string lowered = Text::lowercased(word);
    for (std::string_view c : Text::characters(lowered))
        if (isLetter(c)) letters += c;
    const auto vowel = [](char c) { return std::string_view("aeiouy").find(c) != std::string_view::npos; };
    if (letters.size() > 2 && letters.back() == 'e' && !vowel(letters[letters.size() - 2])) letters.pop_back();
    std::size_t i = letters.size();
    while (i > 0 && !vowel(letters[i - 1])) --i;
    if (i == 0) return letters;
    while (i > 0 && vowel(letters[i - 1])) --i;
    return letters.substr(i);
}
}  // namespace

bool Rhymes::areRhymes(std::string_view a, std::string_view b) const {
    const std::string x = normalised(a), y = normalised(b);
    if (x.empty() || y.empty()) return false;
    if (x == y) return true;
    const auto wx = wordNumber(x), wy = wordNumber(y);
    if (wx && wy) {
        const auto kx = rhymeKeys(*wx), ky = rhymeKeys(*wy);
        return std::any_of(kx.begin(), kx.end(), [&](std::uint64_t k) { return ky.contains(k); });
    }
    return spellingTail(x) == spellingTail(y);
}

std::vector<std::optional<std::string>> Rhymes::scheme(const std::vector<std::string>& lines,
                                                       const CJKRhymes* cjk) const {
    std::string context;
    if (cjk)
        for (std::size_t i = 0; i < lines.size(); ++i) context += (i ? "\n" : "") + lines[i];
    std::vector<std::pair<std::string, std::string>> ends;
    int counter = 0;
    std::vector<std::optional<std::string>> out;
    const auto keysShared = [&](const std::string& x, const std::string& y) {
        const auto kx = cjk->rhymeKeys(x, context), ky = cjk->rhymeKeys(y, context);
        return std::any_of(kx.begin(), kx.end(), [&](const std::string& k) {
            return std::find(ky.begin(), ky.end(), k) != ky.end();
        });
    };
    for (const std::string& raw : lines) {
        const std::string line = Text::trimmed(raw);
        if (line.empty() || SongNotes::isSectionLabel(line)) {
            out.emplace_back();
            ends.clear();
            counter = 0;
            continue;
        }
        const auto words = splitWords(line);
        if (words.empty()) {
            out.emplace_back();
            continue;
        }
        const std::string& w = words.back();
        const bool wCJK = containsCJK(w);
        std::optional<std::string> letter;
        for (const auto& [earlier, earlierLetter] : ends) {
            bool match = earlier == w;
            if (!match && containsCJK(earlier)) match = wCJK && cjk && keysShared(earlier, w);
            else if (!match) match = !wCJK && areRhymes(earlier, w);
            if (match) {
                letter = earlierLetter;
                break;
            }
        }
        if (!letter) {
            letter = std::string(1, static_cast<char>('A' + counter % 26));
            ++counter;
        }
        ends.emplace_back(w, *letter);
        out.push_back(letter);
    }
    return out;
}

}  // namespace tavrel
