#include "QVXCore/Songs/NoteThreads.h"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>

namespace tavrel::NoteThreads {

namespace {

constexpr std::string_view stampSource =
    "^\\s*(?:[-\u2022*\u00b7\u2013\u2014]+\\s*|\\d+[.)]\\s+)?[@(\\[]?\\s*(\\d{1,2}):([0-5]\\d)(?::([0-5]\\d))?\\b";
constexpr std::string_view tailSource = "^\\s*[)\\]]?\\s*[-\u2013\u2014:,.]?\\s*";

const Text::Regex* tailPattern() {
    static const Text::Regex* pattern = [] { return new Text::Regex(tailSource); }();
    return pattern;
}

// ASCII decimal digits only: other scripts' digits match \d but are no time.
std::optional<std::int64_t> asciiNumber(const std::optional<std::string>& group) {
    if (!group || group->empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : *group) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isLetterOrNumber(UChar32 c) {
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_getNumericValue(c) != U_NO_NUMERIC_VALUE;
}

bool isNumberOnly(std::string_view word) {
    std::size_t i = 0;
    while (i < word.size()) {
        UChar32 c;
        U8_NEXT(word.data(), i, word.size(), c);
        if (c < 0 || u_getNumericValue(c) == U_NO_NUMERIC_VALUE) return false;
    }
    return !word.empty();
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::string piece;
    for (char c : text) {
        if (c == ' ') {
            if (!piece.empty()) out.push_back(std::move(piece));
            piece.clear();
        } else {
            piece.push_back(c);
        }
    }
    if (!piece.empty()) out.push_back(std::move(piece));
    return out;
}

std::string lastComponent(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string withoutExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string extensionOf(std::string_view path) {
    const std::string name = lastComponent(path);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : Text::lowercased(name.substr(dot + 1));
}

bool isAudio(std::string_view path) {
    static const std::set<std::string> audio = {"wav", "aif", "aiff", "flac", "mp3", "m4a", "caf"};
    return audio.contains(extensionOf(path));
}

bool isLossless(std::string_view path) {
    static const std::set<std::string> lossless = {"wav", "aif", "aiff", "flac", "caf"};
    return lossless.contains(extensionOf(path));
}

std::string baseName(std::string_view path) { return plainName(withoutExtension(lastComponent(path)), true); }

}  // namespace

const Text::Regex* stampPattern() {
    static std::once_flag once;
    static const Text::Regex* pattern = nullptr;
    std::call_once(once, [] {
        try {
            pattern = new Text::Regex(stampSource);
        } catch (const std::exception&) {
            pattern = nullptr;
        }
    });
    return pattern;
}

std::optional<Stamp> readStamp(std::string_view text) {
    const Text::Regex* pattern = stampPattern();
    if (!pattern) return std::nullopt;
    const auto match = pattern->search(text);
    if (!match || match->begin != 0) return std::nullopt;
    const auto minutesOrHours = asciiNumber(match->groups[1]);
    const auto secondsOrMinutes = asciiNumber(match->groups[2]);
    if (!minutesOrHours || !secondsOrMinutes) return std::nullopt;
    std::int64_t seconds = *minutesOrHours * 60 + *secondsOrMinutes;
    if (match->groups.size() > 3)
        if (const auto third = asciiNumber(match->groups[3]))
            seconds = *minutesOrHours * 3600 + *secondsOrMinutes * 60 + *third;
    const std::string rest = tailPattern()->replaceAll(text.substr(match->end), "");
    return Stamp{static_cast<double>(seconds), Text::trimmed(rest, Text::Trim::spacesAndTabs)};
}

std::vector<std::string_view> nonEmptyLines(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0, i = 0;
    const auto cut = [&](std::size_t end, std::size_t next) {
        if (end > start) out.push_back(text.substr(start, end - start));
        start = i = next;
    };
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') cut(i, i + 2);
        else if (byte >= 0x0A && byte <= 0x0D) cut(i, i + 1);
        else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) cut(i, i + 2);
        else if (byte == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                 (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
            cut(i, i + 3);
        else ++i;
    }
    cut(text.size(), text.size());
    return out;
}

std::int64_t stampedLineCount(std::string_view text) {
    std::int64_t count = 0;
    for (auto line : nonEmptyLines(text))
        if (readStamp(line)) ++count;
    return count;
}

std::string timeText(double seconds) {
    if (!std::isfinite(seconds)) return "0:00";
    const double whole = std::floor(seconds);
    if (whole >= 9.2e18) return "0:00";
    const std::int64_t t = whole < 0 ? 0 : static_cast<std::int64_t>(whole);
    if (t < 3600) return fmt::format("{}:{:02}", t / 60, t % 60);
    return fmt::format("{}:{:02}:{:02}", t / 3600, (t / 60) % 60, t % 60);
}

std::string plainName(std::string_view name, bool dropLeadingNumber) {
    const std::string lower = Text::lowercased(name);
    std::string spaced;
    std::size_t i = 0;
    while (i < lower.size()) {
        const std::size_t begin = i;
        UChar32 c;
        U8_NEXT(lower.data(), i, lower.size(), c);
        if (c >= 0 && isLetterOrNumber(c)) spaced.append(lower, begin, i - begin);
        else spaced.push_back(' ');
    }
    auto pieces = words(spaced);
    if (dropLeadingNumber && pieces.size() >= 2 && isNumberOnly(pieces.front())) pieces.erase(pieces.begin());
    std::string out;
    for (const auto& piece : pieces) {
        if (!out.empty()) out.push_back(' ');
        out += piece;
    }
    return out;
}

bool isMasterOrMix(std::string_view path) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : Text::lowercased(path)) {
        if (c == '/') {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            piece.clear();
        } else {
            piece.push_back(c);
        }
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    if (pieces.empty()) return false;
    for (std::size_t k = 0; k + 1 < pieces.size(); ++k)
        if (pieces[k] == "master" || pieces[k] == "mix") return true;
    return pieces.back().find("master") != std::string::npos;
}

std::optional<Scored> nameScore(std::string_view path, std::string_view key) {
    const std::string base = baseName(path);
    if (base.empty()) return std::nullopt;
    const auto length = [](std::string_view text) { return static_cast<std::int64_t>(Text::characterCount(text)); };
    if (base == key) return Scored{std::string(path), 0};
    if (base.find(key) != std::string::npos) return Scored{std::string(path), 1 + length(base) - length(key)};
    if (key.find(base) != std::string_view::npos) return Scored{std::string(path), 100 + length(key) - length(base)};
    const auto keyWords = words(key);
    const std::set<std::string> keySet(keyWords.begin(), keyWords.end());
    std::set<std::string> shared;
    for (const auto& word : words(base))
        if (keySet.contains(word)) shared.insert(word);
    if (shared.empty()) return std::nullopt;
    return Scored{std::string(path), 1000 - 10 * static_cast<std::int64_t>(shared.size())};
}

std::optional<Scored> wordScore(std::string_view path, const std::set<std::string>& textWords) {
    std::int64_t kept = 0;
    for (const auto& word : words(baseName(path))) {
        if (Text::characterCount(word) < 2 || isNumberOnly(word)) continue;
        if (!textWords.contains(word)) return std::nullopt;
        ++kept;
    }
    if (kept == 0 || textWords.empty()) return std::nullopt;
    return Scored{std::string(path), kept};
}

std::optional<std::string> fileForName(const std::optional<std::string>& name, const std::vector<std::string>& files) {
    std::vector<std::string> audio;
    for (const auto& file : files)
        if (isAudio(file)) audio.push_back(file);
    const std::string key = name ? plainName(*name, false) : std::string();
    if (!key.empty()) {
        std::optional<Scored> best;
        for (const auto& file : audio) {
            auto scored = nameScore(file, key);
            if (!scored) continue;
            if (!best || scored->score < best->score ||
                (scored->score == best->score && isLossless(scored->path) && !isLossless(best->path)))
                best = std::move(scored);
        }
        if (!best) return std::nullopt;
        return best->path;
    }
    std::optional<std::string> first;
    for (const auto& file : audio) {
        if (!isMasterOrMix(file)) continue;
        if (isLossless(file)) return file;
        if (!first) first = file;
    }
    return first;
}

std::optional<std::string> fileForText(std::string_view text, const std::vector<std::string>& files) {
    const auto list = words(plainName(text, false));
    const std::set<std::string> textWords(list.begin(), list.end());
    std::optional<Scored> best;
    for (const auto& file : files) {
        if (!isAudio(file)) continue;
        auto scored = wordScore(file, textWords);
        if (!scored) continue;
        if (!best || scored->score > best->score ||
            (scored->score == best->score && isLossless(scored->path) && !isLossless(best->path)))
            best = std::move(scored);
    }
    if (!best) return std::nullopt;
    return best->path;
}

std::vector<std::pair<std::size_t, std::vector<std::size_t>>> threadPositions(const std::vector<Note>& notes) {
    // The first note of each id stands for it when a chain is followed.
    std::unordered_map<std::string, std::size_t> firstWithID;
    for (std::size_t k = 0; k < notes.size(); ++k) firstWithID.try_emplace(notes[k].id, k);

    const auto parentOf = [&](std::size_t k) -> std::optional<std::size_t> {
        const auto& parent = notes[k].parent;
        if (!parent) return std::nullopt;
        auto found = firstWithID.find(*parent);
        if (found == firstWithID.end()) return std::nullopt;
        return found->second;
    };

    std::vector<bool> opens(notes.size(), false);
    for (std::size_t k = 0; k < notes.size(); ++k) {
        if (!parentOf(k) || *notes[k].parent == notes[k].id) {
            opens[k] = true;
            continue;
        }
        // Caught in a cycle: its own id comes round again.
        std::set<std::size_t> seen;
        for (auto at = parentOf(k); at && seen.insert(*at).second; at = parentOf(*at)) {
            if (notes[*at].id == notes[k].id) {
                opens[k] = true;
                break;
            }
        }
    }
    std::set<std::string> openerIDs;
    for (std::size_t k = 0; k < notes.size(); ++k)
        if (opens[k]) openerIDs.insert(notes[k].id);

    std::map<std::string, std::vector<std::size_t>> groups;
    for (std::size_t k = 0; k < notes.size(); ++k) {
        if (opens[k]) continue;
        std::optional<std::string> root;
        std::set<std::size_t> seen;
        for (std::optional<std::size_t> at = k; at && seen.insert(*at).second; at = parentOf(*at)) {
            if (!notes[*at].parent) break;
            const std::string& parent = *notes[*at].parent;
            if (openerIDs.contains(parent)) {
                root = parent;
                break;
            }
            if (!parentOf(*at)) break;
        }
        if (root) groups[*root].push_back(k);
        else {
            opens[k] = true;  // nothing to hang it on: it stands alone
        }
    }

    // A time that is not a number sorts last rather than breaking the order.
    const auto createdKey = [&](std::size_t k) { return std::isnan(notes[k].created) ? HUGE_VAL : notes[k].created; };
    const auto byCreated = [&](std::vector<std::size_t>& positions) {
        std::stable_sort(positions.begin(), positions.end(),
                         [&](std::size_t a, std::size_t b) { return createdKey(a) < createdKey(b); });
    };
    std::vector<std::size_t> openers;
    for (std::size_t k = 0; k < notes.size(); ++k)
        if (opens[k]) openers.push_back(k);
    byCreated(openers);
    std::vector<std::pair<std::size_t, std::vector<std::size_t>>> out;
    for (std::size_t opener : openers) {
        std::vector<std::size_t> answers;
        if (auto group = groups.find(notes[opener].id); group != groups.end()) answers = group->second;
        byCreated(answers);
        out.emplace_back(opener, std::move(answers));
    }
    return out;
}

}  // namespace tavrel::NoteThreads
