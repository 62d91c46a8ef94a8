#include "QVXCore/Songs/CJKRhymes.h"

#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <set>

namespace tavrel {

namespace {

char32_t firstScalar(std::string_view character) {
    if (character.empty()) return 0;
    std::int32_t i = 0;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(character.data()), i, static_cast<std::int32_t>(character.size()), c);
    return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
}

std::string utf8(char32_t c) {
    std::string out;
    std::uint8_t buffer[4];
    std::int32_t length = 0;
    UBool error = false;
    U8_APPEND(buffer, length, 4, static_cast<UChar32>(c), error);
    if (!error) out.assign(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
    return out;
}

bool isHan(char32_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || c == 0x3005;
}
bool isKana(char32_t c) { return (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC; }
bool isHangul(char32_t c) { return c >= 0xAC00 && c <= 0xD7A3; }
bool hasHan(std::string_view text) {
    for (std::string_view c : Text::characters(text))
        if (isHan(firstScalar(c))) return true;
    return false;
}
bool hasKana(std::string_view text) {
    for (std::string_view c : Text::characters(text))
        if (isKana(firstScalar(c))) return true;
    return false;
}

std::vector<std::string> chars(std::string_view text) {
    std::vector<std::string> out;
    for (std::string_view c : Text::characters(text)) out.emplace_back(c);
    return out;
}

std::string joined(const std::vector<std::string>& pieces, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) out += pieces[i];
    return out;
}

// Non-empty lines with their rank (position among non-empty lines).
std::vector<std::string_view> nonEmptyLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t end = line.find(' ', i);
        if (end == std::string_view::npos) end = line.size();
        out.push_back(line.substr(i, end - i));
        i = end;
    }
    return out;
}

const std::string& nearClass(const std::string& cls) {
    static const std::map<std::string, std::string> pairs = {{"ren", "zhong"}, {"zhong", "ren"}, {"yan", "jiang"},
                                                             {"jiang", "yan"}, {"suo", "xie"},   {"xie", "suo"}};
    static const std::string none;
    const auto it = pairs.find(cls);
    return it == pairs.end() ? none : it->second;
}

int leastMatch(CJKRhymes::Language l) { return l == CJKRhymes::Language::ja ? 2 : 1; }

std::optional<std::string> groupLabel(CJKRhymes::Language l, int depth) {
    switch (l) {
        case CJKRhymes::Language::zh: return std::array{"单押", "双押", "三押"}[static_cast<std::size_t>(depth - 1)];
        case CJKRhymes::Language::ko: return std::array{"1음절", "2음절", "3음절+"}[static_cast<std::size_t>(depth - 1)];
        case CJKRhymes::Language::ja:
            if (depth == 1) return std::nullopt;
            return depth == 2 ? "2音" : "3音+";
    }
    return std::nullopt;
}

}  // namespace

std::optional<CJKRhymes::Language> CJKRhymes::languageFromRawValue(std::string_view raw) {
    if (raw == "zh") return Language::zh;
    if (raw == "ko") return Language::ko;
    if (raw == "ja") return Language::ja;
    return std::nullopt;
}

std::string_view CJKRhymes::rawValue(Language language) {
    switch (language) {
        case Language::zh: return "zh";
        case Language::ko: return "ko";
        case Language::ja: return "ja";
    }
    return "";
}

std::shared_ptr<CJKRhymes> CJKRhymes::shared(const std::filesystem::path& folder) {
    static std::mutex registryLock;
    static std::map<std::filesystem::path, std::shared_ptr<CJKRhymes>> registry;
    std::lock_guard guard(registryLock);
    auto& slot = registry[folder];
    if (!slot) slot = std::make_shared<CJKRhymes>(folder);
    return slot;
}

std::shared_ptr<CJKRhymes> CJKRhymes::create(const std::filesystem::path& folder) {
    return std::make_shared<CJKRhymes>(folder);
}

bool CJKRhymes::isLoaded(Language language) const {
    std::lock_guard guard(lock_);
    switch (language) {
        case Language::zh: return zh_ != nullptr;
        case Language::ko: return ko_ != nullptr;
        case Language::ja: return ja_ != nullptr;
    }
    return false;
}

bool CJKRhymes::load(Language language) {
    if (isLoaded(language)) return true;
    const auto readText = [&](const char* name) -> std::optional<std::string> {
        auto text = Files::read(folder_ / name);
        if (!text || !Text::isValidUTF8(*text)) return std::nullopt;
        return text;
    };
    switch (language) {
        case Language::ja: {
            const auto text = readText("ja.txt");
            if (!text) return false;
            auto table = std::make_shared<const Japanese>(parseJapanese(*text));
            std::lock_guard guard(lock_);
            if (!ja_) ja_ = std::move(table);
            return true;
        }
        case Language::ko: {
            const auto text = readText("ko.txt");
            if (!text) return false;
            auto table = std::make_shared<const Korean>(parseKorean(*text));
            std::lock_guard guard(lock_);
            if (!ko_) ko_ = std::move(table);
            return true;
        }
        case Language::zh: {
            const auto words = readText("zh.txt");
            if (!words) return false;
            const auto characters = readText("zh-chars.txt");
            if (!characters) return false;
            auto table = std::make_shared<const Chinese>(parseChinese(*words, *characters));
            std::lock_guard guard(lock_);
            if (!zh_) zh_ = std::move(table);
            return true;
        }
    }
    return false;
}

bool CJKRhymes::isCJK(std::string_view character) {
    const char32_t c = firstScalar(character);
    return isHan(c) || isKana(c) || isHangul(c);
}

bool CJKRhymes::containsCJK(std::string_view text) {
    for (std::string_view c : Text::characters(text))
        if (isCJK(c)) return true;
    return false;
}

bool CJKRhymes::isJapaneseScript(std::string_view character) {
    const char32_t c = firstScalar(character);
    return isHan(c) || isKana(c);
}

std::optional<std::string> CJKRhymes::trailingRun(std::string_view text) {
    const auto cs = chars(text);
    std::size_t last = cs.size();
    while (last > 0) {
        const auto c = static_cast<UChar32>(firstScalar(cs[last - 1]));
        if (u_isalpha(c) || u_isdigit(c) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE) break;
        --last;
    }
    if (last == 0 || !isCJK(cs[last - 1])) return std::nullopt;
    std::size_t first = last - 1;
    while (first > 0 && isCJK(cs[first - 1])) --first;
    return joined(cs, first, last);
}

std::optional<CJKRhymes::Language> CJKRhymes::language(std::string_view word, std::string_view context) {
    const auto run = trailingRun(word);
    if (!run) return std::nullopt;
    const auto cs = chars(*run);
    const char32_t last = firstScalar(cs.back());
    if (isHangul(last)) return Language::ko;
    if (isKana(last)) return Language::ja;
    if (hasKana(word) || hasKana(context)) return Language::ja;
    if (isHan(last)) return Language::zh;
    return std::nullopt;
}

int CJKRhymes::syllableCount(std::string_view text) { return Rhymes::cjkSyllables(text); }

// Japanese ------------------------------------------------------------------

std::string CJKRhymes::toHiragana(std::string_view text) {
    std::string out;
    std::int32_t i = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c >= 0x30A1 && c <= 0x30F6) out += utf8(static_cast<char32_t>(c - 0x60));
        else out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    return out;
}

std::vector<std::string> CJKRhymes::kanaVowels(std::string_view kana) {
    static const std::map<char32_t, std::string> small = {{U'ゃ', "a"}, {U'ゅ', "u"}, {U'ょ', "o"},
                                                          {U'ぁ', "a"}, {U'ぃ', "i"}, {U'ぅ', "u"},
                                                          {U'ぇ', "e"}, {U'ぉ', "o"}, {U'ゎ', "a"}};
    static const std::array<std::pair<const char*, std::u32string_view>, 5> rows = {{
        {"a", U"あかさたなはまやらわがざだばぱ"},
        {"i", U"いきしちにひみりぎじぢびぴゐ"},
        {"u", U"うくすつぬふむゆるぐずづぶぷゔ"},
        {"e", U"えけせてねへめれげぜでべぺゑ"},
        {"o", U"おこそとのほもよろをごぞどぼぽ"},
    }};
    std::vector<std::string> out;
    const std::string hira = toHiragana(kana);
    std::int32_t i = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(hira.data());
    const auto length = static_cast<std::int32_t>(hira.size());
    while (i < length) {
        UChar32 raw = 0;
        U8_NEXT(bytes, i, length, raw);
        const auto c = static_cast<char32_t>(raw);
        if (const auto it = small.find(c); it != small.end()) {
            if (!out.empty()) out.back() = it->second;
            continue;
        }
        if (c == U'っ') {
            out.emplace_back("Q");
            continue;
        }
        if (c == U'ん') {
            out.emplace_back("N");
            continue;
        }
        if (c == U'ー') {
            if (!out.empty() && out.back() != "N" && out.back() != "Q") out.push_back(out.back());
            continue;
        }
        if (c == U'う' && !out.empty() && out.back() == "o") {
            out.emplace_back("o");
            continue;
        }
        if (c == U'い' && !out.empty() && out.back() == "e") {
            out.emplace_back("e");
            continue;
        }
        for (const auto& [vowel, row] : rows)
            if (row.find(c) != std::u32string_view::npos) {
                out.emplace_back(vowel);
                break;
            }
    }
    return out;
}

std::vector<std::string> CJKRhymes::collapsedVowels(const std::vector<Unit>& units) {
    std::vector<std::string> out;
    for (const Unit& u : units) {
        if (u.a == "N" || u.a == "Q") continue;
        if (!out.empty() && out.back() == u.a) continue;
        out.push_back(u.a);
    }
    return out;
}

CJKRhymes::Japanese CJKRhymes::parseJapanese(std::string_view text) {
    Japanese table;
    bool candidates = true;
    int rank = -1;
    for (std::string_view line : nonEmptyLines(text)) {
        ++rank;
        if (line == "#") {
            candidates = false;
            continue;
        }
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) continue;
        const std::string word(line.substr(0, space));
        std::string reading(line.substr(space + 1));
        if (reading == "-") reading = toHiragana(word);
        table.reading.try_emplace(word, reading);
        if (!candidates) continue;
        const auto vowels = kanaVowels(reading);
        if (vowels.size() < 2) continue;
        table.byLast[vowels.back()].push_back(static_cast<int>(table.list.size()));
        Entry entry{word, word, {}, rank};
        for (const auto& v : vowels) entry.units.push_back({v, ""});
        table.list.push_back(std::move(entry));
    }
    return table;
}

namespace {

std::optional<CJKRhymes::Ending> japaneseEnding(const std::vector<std::string>& cs, const CJKRhymes::Japanese& table) {
    static const std::array<std::string_view, 11> endings = {"う", "る", "く", "い", "す", "つ", "む", "ぶ", "ぬ", "ぐ", "しい"};
    std::string R, S;
    const std::size_t N = cs.size();
    std::size_t n = N;
    while (n > 0) {
        const bool kanaNext = n < N && isKana(firstScalar(cs[n]));
        bool found = false;
        for (std::size_t L = std::min<std::size_t>(n, 8); L >= 1 && !found; --L) {
            const std::string W = joined(cs, n - L, n);
            if (!hasHan(W)) continue;
            std::optional<std::string> r;
            if (kanaNext && !hasKana(W))
                for (std::string_view e : endings) {
                    const auto it = table.reading.find(W + std::string(e));
                    if (it != table.reading.end() && it->second.ends_with(e)) {
                        r = it->second.substr(0, it->second.size() - e.size());
                        break;
                    }
                }
            if (!r)
                if (const auto it = table.reading.find(W); it != table.reading.end()) r = it->second;
            if (r) {
                R = *r + R;
                S = W + S;
                n -= L;
                found = true;
            }
        }
        if (!found) {
            const std::string& c = cs[n - 1];
            if (isHan(firstScalar(c))) break;
            R = CJKRhymes::toHiragana(c) + R;
            S = c + S;
            --n;
        }
        if (CJKRhymes::kanaVowels(R).size() >= 4) break;
    }
    const auto vowels = CJKRhymes::kanaVowels(R);
    if (vowels.empty()) return std::nullopt;
    CJKRhymes::Ending ending{CJKRhymes::Language::ja, S, {}, false, R};
    for (const auto& v : vowels) ending.units.push_back({v, ""});
    return ending;
}

}  // namespace

// Korean --------------------------------------------------------------------

std::optional<CJKRhymes::Unit> CJKRhymes::hangulUnit(std::string_view character) {
    static constexpr std::array<int, 21> vowelClass = {0, 5, 2, 7, 4, 5, 6, 7, 8, 9, 15, 15, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    static constexpr std::array<const char*, 28> finalClass = {"",  "k", "k", "k", "n", "n", "n", "t", "l", "k",
                                                               "m", "l", "l", "l", "p", "l", "m", "p", "p", "t",
                                                               "t", "ng", "t", "t", "k", "t", "p", "t"};
    const char32_t v = firstScalar(character);
    if (!isHangul(v)) return std::nullopt;
    const std::uint32_t s = v - 0xAC00;
    return Unit{std::to_string(vowelClass[(s % 588) / 28]), finalClass[s % 28]};
}

std::optional<std::string> CJKRhymes::koreanVowel(std::string_view character) {
    if (auto u = hangulUnit(character)) return u->a;
    return std::nullopt;
}

std::optional<std::string> CJKRhymes::koreanFinal(std::string_view character) {
    if (auto u = hangulUnit(character)) return u->b;
    return std::nullopt;
}

CJKRhymes::Korean CJKRhymes::parseKorean(std::string_view text) {
    Korean table;
    int rank = -1;
    for (std::string_view line : nonEmptyLines(text)) {
        ++rank;
        Entry entry{std::string(line), std::string(line), {}, rank};
        bool ok = true;
        for (std::string_view c : Text::characters(line)) {
            const auto u = hangulUnit(c);
            if (!u) {
                ok = false;
                break;
            }
            entry.units.push_back(*u);
        }
        if (!ok || entry.units.empty()) continue;
        table.byLast[entry.units.back().a].push_back(static_cast<int>(table.list.size()));
        table.list.push_back(std::move(entry));
    }
    return table;
}

// Chinese -------------------------------------------------------------------

std::string CJKRhymes::pinyinFinal(std::string_view syllable) {
    std::string lower = Text::lowercased(syllable);
    for (std::string_view from : {std::string_view("u:"), std::string_view("ü")})
        for (std::size_t at = lower.find(from); at != std::string::npos; at = lower.find(from, at + 1))
            lower.replace(at, from.size(), "v");
    std::string p;
    for (char c : lower)
        if (c >= 'a' && c <= 'z') p += c;
    static const std::map<std::string, std::string> yw = {
        {"yi", "i"},    {"ya", "ia"},    {"yo", "io"},   {"ye", "ie"},  {"yao", "iao"},  {"you", "iu"},
        {"yan", "ian"}, {"yin", "in"},   {"yang", "iang"}, {"ying", "ing"}, {"yong", "iong"}, {"yu", "v"},
        {"yue", "ve"},  {"yuan", "van"}, {"yun", "vn"},  {"wu", "u"},   {"wa", "ua"},    {"wo", "uo"},
        {"wai", "uai"}, {"wei", "ui"},   {"wan", "uan"}, {"wen", "un"}, {"wang", "uang"}, {"weng", "ueng"}};
    if (const auto it = yw.find(p); it != yw.end()) return it->second;
    static const std::array<std::string_view, 21> initials = {"zh", "ch", "sh", "b", "p", "m", "f", "d", "t", "n", "l",
                                                              "g",  "k",  "h",  "j", "q", "x", "r", "z", "c", "s"};
    std::string_view initial;
    for (std::string_view i : initials)
        if (std::string_view(p).starts_with(i)) {
            initial = i;
            break;
        }
    std::string rest = p.substr(initial.size());
    if ((initial == "j" || initial == "q" || initial == "x") && rest.starts_with('u')) rest[0] = 'v';
    if (rest == "i") {
        if (initial == "zh" || initial == "ch" || initial == "sh" || initial == "r") rest = "ir";
        else if (initial == "z" || initial == "c" || initial == "s") rest = "ii";
    }
    if (rest == "ue") rest = "ve";
    return rest.empty() ? p : rest;
}

std::string CJKRhymes::rhymeClass(std::string_view syllable) {
    static const std::map<std::string, std::string> classes = [] {
        std::map<std::string, std::string> m;
        const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
            {"fa", {"a", "ia", "ua"}},          {"suo", {"o", "uo", "e", "io"}},
            {"xie", {"ie", "ve"}},              {"yi", {"i", "v", "er", "ir", "ii"}},
            {"gu", {"u"}},                      {"huai", {"ai", "uai"}},
            {"hui", {"ei", "ui"}},              {"yao", {"ao", "iao"}},
            {"you", {"ou", "iu"}},              {"yan", {"an", "ian", "uan", "van"}},
            {"ren", {"en", "in", "un", "vn"}},  {"jiang", {"ang", "iang", "uang"}},
            {"zhong", {"eng", "ing", "ong", "iong", "ueng"}}};
        for (const auto& [cls, finals] : table)
            for (const auto& f : finals) m[f] = cls;
        return m;
    }();
    const auto it = classes.find(pinyinFinal(syllable));
    return it == classes.end() ? std::string() : it->second;
}

CJKRhymes::Chinese CJKRhymes::parseChinese(std::string_view words, std::string_view characters) {
    Chinese table;
    for (std::string_view line : nonEmptyLines(characters)) {
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos || space == 0) continue;
        const auto cs = Text::characters(line.substr(0, space));
        if (cs.empty()) continue;
        table.chars[std::string(cs.front())] = std::string(line.substr(space + 1));
    }
    bool candidates = true;
    int rank = -1;
    for (std::string_view line : nonEmptyLines(words)) {
        ++rank;
        if (line == "#") {
            candidates = false;
            continue;
        }
        const auto f = fields(line);
        if (f.size() < 3) continue;
        Entry entry{std::string(f[0]), f[1] == "-" ? std::string(f[0]) : std::string(f[1]), {}, rank};
        for (std::size_t i = 2; i < f.size(); ++i) entry.units.push_back({rhymeClass(f[i]), ""});
        const int p = static_cast<int>(table.list.size());
        table.word.try_emplace(entry.word, p);
        table.word.try_emplace(entry.alt, p);
        if (candidates && !entry.units.back().a.empty()) table.byLast[entry.units.back().a].push_back(p);
        table.list.push_back(std::move(entry));
    }
    return table;
}

namespace {

std::optional<CJKRhymes::Ending> chineseEnding(const std::vector<std::string>& cs, const CJKRhymes::Chinese& table) {
    const std::size_t N = cs.size();
    std::size_t n = N, f = 1;
    bool traditional = false, first = true;
    std::vector<CJKRhymes::Unit> units;
    while (n > 0 && units.size() < 4) {
        bool matched = false;
        for (std::size_t L = std::min<std::size_t>(n, 4); L >= 1; --L) {
            const std::string W = joined(cs, n - L, n);
            const auto it = table.word.find(W);
            if (it == table.word.end()) continue;
            const auto& entry = table.list[static_cast<std::size_t>(it->second)];
            if (W != entry.word) traditional = true;
            units.insert(units.begin(), entry.units.begin(), entry.units.end());
            if (first) f = L;
            n -= L;
            matched = true;
            break;
        }
        if (!matched) {
            const auto it = table.chars.find(cs[n - 1]);
            if (it == table.chars.end()) break;
            units.insert(units.begin(), CJKRhymes::Unit{CJKRhymes::rhymeClass(it->second), ""});
            --n;
        }
        first = false;
    }
    if (units.empty()) return std::nullopt;
    const std::size_t from = std::max(N - std::min(N, std::max<std::size_t>(f, 2)), n);
    return CJKRhymes::Ending{CJKRhymes::Language::zh, joined(cs, from, N), std::move(units), traditional, ""};
}

}  // namespace

int CJKRhymes::matchedUnits(Language language, const std::vector<Unit>& query, const std::vector<Unit>& candidate) {
    const std::size_t count = std::min(query.size(), candidate.size());
    int matched = 0;
    for (std::size_t k = 1; k <= count; ++k) {
        const Unit& q = query[query.size() - k];
        const Unit& c = candidate[candidate.size() - k];
        bool agree = q.a == c.a;
        if (language == Language::ko && k == 1) agree = agree && q.b == c.b;
        if (language == Language::zh && q.a.empty()) agree = false;
        if (!agree) break;
        ++matched;
    }
    return matched;
}

bool CJKRhymes::isNearRhyme(Language language, const std::vector<Unit>& query, const std::vector<Unit>& candidate) {
    if (query.empty() || candidate.empty()) return false;
    switch (language) {
        case Language::ko: return query.back().a == candidate.back().a && query.back().b != candidate.back().b;
        case Language::zh: {
            const std::string& near = nearClass(query.back().a);
            return !near.empty() && near == candidate.back().a;
        }
        case Language::ja: {
            const auto x = collapsedVowels(query), y = collapsedVowels(candidate);
            return x.size() >= 2 && y.size() >= 2 && x[x.size() - 1] == y[y.size() - 1] && x[x.size() - 2] == y[y.size() - 2];
        }
    }
    return false;
}

std::optional<CJKRhymes::Ending> CJKRhymes::ending(std::string_view word, std::string_view context) const {
    const auto lang = language(word, context);
    if (!lang) return std::nullopt;
    const auto cs = chars(*trailingRun(word));
    std::unique_lock guard(lock_);
    const auto ja = ja_;
    const auto ko = ko_;
    const auto zh = zh_;
    guard.unlock();
    switch (*lang) {
        case Language::ja: return ja ? japaneseEnding(cs, *ja) : std::nullopt;
        case Language::zh: return zh ? chineseEnding(cs, *zh) : std::nullopt;
        case Language::ko: {
            if (!ko) return std::nullopt;
            Ending e{Language::ko, joined(cs, 0, cs.size()), {}, false, ""};
            for (const auto& c : cs)
                if (auto u = hangulUnit(c)) e.units.push_back(*u);
            if (e.units.empty()) return std::nullopt;
            return e;
        }
    }
    return std::nullopt;
}

std::optional<Rhymes::Lookup> CJKRhymes::lookup(std::string_view word, std::string_view context, int limit) const {
    // 4 x limit must stay in range, whatever the caller passes.
    limit = std::clamp(limit, 0, std::numeric_limits<int>::max() / 4);
    const auto E = ending(word, context);
    if (!E) return std::nullopt;
    const Language L = E->language;
    std::unique_lock guard(lock_);
    const auto ja = ja_;
    const auto ko = ko_;
    const auto zh = zh_;
    guard.unlock();
    const std::vector<Entry>* list = nullptr;
    const std::map<std::string, std::vector<int>>* byLast = nullptr;
    if (L == Language::ja && ja) list = &ja->list, byLast = &ja->byLast;
    if (L == Language::ko && ko) list = &ko->list, byLast = &ko->byLast;
    if (L == Language::zh && zh) list = &zh->list, byLast = &zh->byLast;
    if (!list) return std::nullopt;
    const Unit& u = E->units.back();
    std::vector<int> perfect, nearCandidates;
    if (const auto it = byLast->find(u.a); it != byLast->end()) perfect = it->second;
    if (L == Language::zh) {
        if (const std::string& nc = nearClass(u.a); !nc.empty())
            if (const auto it = byLast->find(nc); it != byLast->end()) nearCandidates = it->second;
    } else if (L == Language::ja) {
        for (const auto& [key, positions] : *byLast)
            if (key != u.a) nearCandidates.insert(nearCandidates.end(), positions.begin(), positions.end());
        std::sort(nearCandidates.begin(), nearCandidates.end());
    }
    const auto shown = [&](const Entry& e) -> const std::string& { return E->traditional ? e.alt : e.word; };
    const auto lastChar = [](const std::string& text) {
        const auto cs = Text::characters(text);
        return cs.empty() ? std::string() : std::string(cs.back());
    };
    std::set<std::string> seen;
    std::vector<const Entry*> nearList;
    std::array<std::vector<const Entry*>, 3> groups;
    for (int p : perfect) {
        const Entry& e = (*list)[static_cast<std::size_t>(p)];
        const std::string& s = shown(e);
        if (seen.contains(s) || s == E->word || E->word.ends_with(s)) continue;
        if (L != Language::ja && lastChar(s) == lastChar(E->word)) continue;
        const int m = matchedUnits(L, E->units, e.units);
        if (m >= leastMatch(L)) {
            seen.insert(s);
            groups[static_cast<std::size_t>(std::min(m, 3) - 1)].push_back(&e);
        } else if (isNearRhyme(L, E->units, e.units)) {
            seen.insert(s);
            nearList.push_back(&e);
        }
    }
    const auto bound = static_cast<std::size_t>(4) * static_cast<std::size_t>(limit);
    for (int p : nearCandidates) {
        if (bound < nearList.size()) break;
        const Entry& e = (*list)[static_cast<std::size_t>(p)];
        const std::string& s = shown(e);
        if (seen.contains(s) || s == E->word) continue;
        if (isNearRhyme(L, E->units, e.units)) {
            seen.insert(s);
            nearList.push_back(&e);
        }
    }
    const int n = L == Language::zh ? static_cast<int>(Text::characterCount(E->word)) : static_cast<int>(E->units.size());
    const auto closeness = [n](std::vector<const Entry*>& entries) {
        std::sort(entries.begin(), entries.end(), [n](const Entry* x, const Entry* y) {
            const int dx = std::abs(static_cast<int>(x->units.size()) - n), dy = std::abs(static_cast<int>(y->units.size()) - n);
            return dx != dy ? dx < dy : x->rank < y->rank;
        });
    };
    Rhymes::Lookup result;
    for (int depth = 3; depth >= 1; --depth) {
        auto& g = groups[static_cast<std::size_t>(depth - 1)];
        closeness(g);
        Rhymes::Lookup::Group group{depth, {}, groupLabel(L, depth)};
        for (std::size_t i = 0; i < g.size() && i < static_cast<std::size_t>(limit); ++i) group.words.push_back(shown(*g[i]));
        if (!group.words.empty()) result.rhymes.push_back(std::move(group));
    }
    closeness(nearList);
    for (std::size_t i = 0; i < nearList.size() && i < static_cast<std::size_t>(limit); ++i)
        result.near.push_back(shown(*nearList[i]));
    result.query = Text::trimmed(word);
    result.word = E->word;
    result.known = true;
    result.syllables = n;
    return result;
}

std::vector<std::string> CJKRhymes::rhymeKeys(std::string_view word, std::string_view context) const {
    const auto E = ending(word, context);
    if (!E) return {};
    const auto& units = E->units;
    switch (E->language) {
        case Language::zh:
            if (units.back().a.empty()) return {};
            return {"zh:" + units.back().a};
        case Language::ko: return {"ko:" + units.back().a + units.back().b};
        case Language::ja:
            if (units.size() < 2) return {};
            return {"ja:" + units[units.size() - 2].a + units.back().a};
    }
    return {};
}

}  // namespace tavrel
