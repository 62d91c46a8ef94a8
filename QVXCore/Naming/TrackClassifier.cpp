#include "QVXCore/Naming/TrackClassifier.h"

#include "QVXCore/Naming/NameReadability.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <set>

namespace tavrel::TrackClassifier {

namespace {

constexpr double maximumConfidence = 0.97;
constexpr double reviewBelow = 0.8;
constexpr double ambiguityPenalty = 0.15;
constexpr double repeatBonus = 0.03;
constexpr double openHatFallback = 0.9;
constexpr std::size_t meaningfulLengthLimit = 24;
constexpr std::size_t underscoreLengthLimit = 17;  // with one "_", shorter than this

// Per-role working state of one classification, indexed by TrackRole::index().
struct Tally {
    std::array<std::optional<double>, TrackRole::count> score{};
    std::array<int, TrackRole::count> lastToken{};
    std::array<std::optional<std::size_t>, TrackRole::count> firstRule{};

    Tally() { lastToken.fill(-1); }
    bool has(TrackRole role) const { return score[role.index()].has_value(); }
    double get(TrackRole role) const { return *score[role.index()]; }
    void remove(TrackRole role) { score[role.index()].reset(); }
};

bool contains(const std::vector<std::string>& tokens, std::string_view word) {
    return std::find(tokens.begin(), tokens.end(), word) != tokens.end();
}

bool startsWith(const std::string& line, std::string_view prefix) { return line.starts_with(prefix); }

std::vector<std::string> splitAtAny(std::string_view text, std::string_view separators) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || separators.find(text[i]) != std::string_view::npos) {
            parts.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// 'GTR', 'VOX', 'DI': 2 to 6 characters, a letter, unchanged in capitals.
bool isCode(const std::string& part) {
    std::size_t length = Text::characterCount(part);
    if (length < 2 || length > 6) return false;
    if (!Text::canonicallyEqual(Text::uppercased(part), part)) return false;
    const auto size = static_cast<int32_t>(part.size());
    for (int32_t i = 0; i < size;) {
        UChar32 c;
        U8_NEXT(reinterpret_cast<const uint8_t*>(part.data()), i, size, c);
        if (c >= 0 && u_isalpha(c)) return true;
    }
    return false;
}

}  // namespace

Classification classify(std::string_view name) { return classify(name, NameTokenizer::standard()); }

Classification classify(std::string_view rawName, const NameTokenizer& tokenizer) {
    const std::string name = Text::trimmed(Text::nfc(rawName));
    const bool isDefault = isDefaultName(name);
    const NameTokenizer::Result tokenized = tokenizer.tokenize(name);
    const auto& tokens = tokenized.tokens;

    Tally tally;
    std::vector<std::string> evidence;
    std::optional<std::string> subrole;

    const auto& table = rules();
    for (std::size_t p = 0; p < tokens.size(); ++p) {
        for (std::size_t j = 0; j < table.size(); ++j) {
            const Rule& rule = table[j];
            if (!rule.keywords.contains(tokens[p])) continue;
            const std::size_t r = rule.role.index();
            tally.lastToken[r] = static_cast<int>(p);
            if (!tally.firstRule[r] || *tally.firstRule[r] > j) tally.firstRule[r] = j;
            if (auto& s = tally.score[r]) {
                const bool repeated = *s > 0;
                *s = std::max(*s, rule.weight) + (repeated ? repeatBonus : 0.0);
            } else {
                s = std::max(rule.weight, 0.0);
            }
            evidence.push_back(fmt::format("token \"{}\" -> {}", tokens[p], rule.role.rawValue()));
            if (!subrole) subrole = rule.subrole;
        }
    }

    // Modifiers that settle common pairs of words.
    if (tally.has(TrackRole::hat) || tally.has(TrackRole::openHat)) {
        if (contains(tokens, "open")) {
            double open = tally.has(TrackRole::openHat) ? tally.get(TrackRole::openHat) : 0.0;
            double hat = tally.has(TrackRole::hat) ? tally.get(TrackRole::hat) : openHatFallback;
            tally.score[TrackRole(TrackRole::openHat).index()] = std::max(open, hat);
            tally.remove(TrackRole::hat);
            evidence.push_back("modifier \"open\" -> open_hat");
        } else if (contains(tokens, "closed")) {
            if (!subrole) subrole = "closed";
            evidence.push_back("modifier \"closed\" -> closed hat");
        }
    }
    if (tally.has(TrackRole::bass808)) tally.remove(TrackRole::bass);
    if (tally.has(TrackRole::subBass)) tally.remove(TrackRole::bass);
    if (tally.has(TrackRole::openHat)) tally.remove(TrackRole::hat);
    if (tally.has(TrackRole::vocalChop)) {
        tally.remove(TrackRole::vocalLead);
        tally.remove(TrackRole::vocalBacking);
    }
    if (tally.has(TrackRole::vocalBacking)) tally.remove(TrackRole::vocalLead);
    if (tally.has(TrackRole::vocalLead) && tally.has(TrackRole::lead)) {
        tally.score[TrackRole(TrackRole::vocalLead).index()] =
            std::max(tally.get(TrackRole::vocalLead), tally.get(TrackRole::lead));
        tally.remove(TrackRole::lead);
        evidence.push_back("modifier \"lead\" beside a vocal word -> vocal_lead");
    }
    if (tally.has(TrackRole::fx) && tally.has(TrackRole::vocalLead)) {
        tally.score[TrackRole(TrackRole::fx).index()] =
            std::max(tally.get(TrackRole::fx), tally.get(TrackRole::vocalLead));
        tally.remove(TrackRole::vocalLead);
        evidence.push_back("an effect word beside a vocal word -> fx");
    }
    for (TrackRole drum : {TrackRole::kick, TrackRole::snare, TrackRole::clap, TrackRole::hat,
                           TrackRole::openHat, TrackRole::percussion}) {
        if (tally.has(drum)) {
            tally.remove(TrackRole::drums);
            break;
        }
    }

    // Highest score; then the later last token; then the earlier first rule.
    std::optional<TrackRole> best;
    for (TrackRole role : TrackRole::allCases()) {
        if (!tally.has(role)) continue;
        if (!best) {
            best = role;
            continue;
        }
        const std::size_t a = role.index(), b = best->index();
        const std::size_t ruleA = tally.firstRule[a].value_or(SIZE_MAX);
        const std::size_t ruleB = tally.firstRule[b].value_or(SIZE_MAX);
        const double scoreA = *tally.score[a], scoreB = *tally.score[b];
        if (scoreA > scoreB || (scoreA == scoreB && tally.lastToken[a] > tally.lastToken[b]) ||
            (scoreA == scoreB && tally.lastToken[a] == tally.lastToken[b] && ruleA < ruleB)) {
            best = role;
        }
    }

    Classification result;
    result.currentNameIsMeaningful = !isDefault && isMeaningfulName(name);

    if (!best) {
        result.role = TrackRole::unknown;
        result.confidence = 0;
        result.needsReview = true;
        if (!tokens.empty()) {
            result.evidence = {fmt::format("no rule matched: {}", fmt::join(tokens, ", "))};
            result.safeEvidence = {fmt::format("no rule matched among {} token(s)", tokens.size())};
        } else {
            const std::string line = "no usable tokens after removing library codes, tempo, key and random letters";
            result.evidence = {line};
            result.safeEvidence = {line};
        }
        return result;
    }

    double confidence = std::min(tally.get(*best), maximumConfidence);
    std::set<TrackRole::Family::Case> families;
    for (TrackRole role : TrackRole::allCases()) {
        if (tally.has(role)) families.insert(role.family());
    }
    if (families.size() >= 2) {
        evidence.push_back(fmt::format("ambiguous: matched {} different families", families.size()));
        confidence -= ambiguityPenalty;
    }

    std::vector<std::string> safe;
    for (const std::string& line : evidence) {
        if (startsWith(line, "token ") || startsWith(line, "modifier ") || startsWith(line, "ambiguous")) {
            safe.push_back(line);
        }
    }
    if (tokenized.detectedTempo) {
        std::string line = fmt::format("tempo {} ignored", *tokenized.detectedTempo);
        evidence.push_back(line);
        safe.push_back(std::move(line));
    }
    if (tokenized.detectedKey) {
        evidence.push_back(fmt::format("key {} ignored", *tokenized.detectedKey));
        safe.push_back("key ignored");
    }
    if (!tokenized.discarded.empty()) {
        evidence.push_back(
            fmt::format("dropped as library/format noise: {}", fmt::join(tokenized.discarded, ", ")));
        safe.push_back(fmt::format("dropped {} token(s) as library/format noise", tokenized.discarded.size()));
    }

    result.role = *best;
    result.subrole = subrole;
    result.needsReview = confidence < reviewBelow;
    result.confidence = std::clamp(confidence, 0.0, maximumConfidence);
    result.evidence = std::move(evidence);
    result.safeEvidence = std::move(safe);
    return result;
}

bool isMeaningfulName(std::string_view rawName) {
    const std::string name = Text::nfc(rawName);
    const std::size_t length = Text::characterCount(name);
    if (name.empty() || length > meaningfulLengthLimit) return false;
    if (isDefaultName(name) || hasTakeNumber(name)) return false;

    const auto underscores = std::count(name.begin(), name.end(), '_');
    if (underscores > 1) return false;
    if (underscores == 1 && length >= underscoreLengthLimit) return false;

    int codes = 0;
    for (const std::string& part : splitAtAny(name, "_- ")) {
        if (isCode(part) && ++codes >= 2) return false;
    }

    const std::vector<std::string> words = NameTokenizer::words(name);
    if (words.empty()) return false;
    bool anyReadable = false;
    for (const std::string& word : words) {
        const std::string lower = Text::lowercased(word);
        if (NameReadability::looksLikeGibberish(lower)) return false;
        if (NameReadability::isReadable(lower)) anyReadable = true;
    }
    return anyReadable;
}

}  // namespace tavrel::TrackClassifier
