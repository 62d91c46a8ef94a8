#include "QVXCore/ProTools/StemWords.h"

#include "QVXCore/Support/Text.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <system_error>

namespace tavrel::StemPrep {

namespace fs = std::filesystem;

namespace {

using Words = std::vector<std::string_view>;

template <class Table>
bool contains(const Table& table, std::string_view value) {
    return std::find(table.begin(), table.end(), value) != table.end();
}

bool isSeparator(char c) { return c == ' ' || c == '_' || c == '-'; }

std::vector<std::string> splitAtSeparators(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isSeparator(text[i])) {
            if (i > start) pieces.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

std::vector<std::string> splitAtSpaces(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            if (i > start) pieces.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

std::string join(const std::vector<std::string>& pieces) {
    std::string text;
    for (const std::string& piece : pieces) {
        if (!text.empty()) text += ' ';
        text += piece;
    }
    return text;
}

// Separators are ASCII, so trimming bytes never cuts a character.
std::string_view trimSeparators(std::string_view text) {
    while (!text.empty() && isSeparator(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSeparator(text.back())) text.remove_suffix(1);
    return text;
}

bool parsesAsInteger(std::string_view text, long long& value) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return false;
    }
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

const Words guitarWords{"gtr", "gtrs", "guitar", "guitars"};
const Words keysWords{"keys", "key", "piano", "pno", "kbd", "kbds"};
const Words bellWords{"keys", "bells"};
const Words synthWords{"synth", "synths", "syn"};
const Words padWords{"pad", "pads"};
const Words stringsWords{"strings", "str", "orch", "orchestra"};
const Words brassWords{"brass", "horns", "orch", "orchestra", "strings"};
const Words leadVocalWords{"lead vox", "ld vox", "main vox", "lead vocal", "lead vocals", "leads", "lead"};
const Words backingVocalWords{"bgv", "bgvs", "bv", "bvs", "backing", "bkg", "backgrounds", "background vocals"};
const Words bass808Words{"808", "808s"};
const Words percussionWords{"perc", "percussion"};

const Words drumsFamilyWords{"drums", "drum", "drm", "drms", "kit", "beat", "beats", "perc", "percussion"};
const Words bassFamilyWords{"bass", "bs", "808", "808s", "low end", "sub"};
const Words instrumentFamilyWords{"music",   "mus",    "inst",      "instr", "instruments", "instrument",
                                  "melody",  "melodics", "keys",    "gtr",   "synths",      "synth"};
const Words vocalsFamilyWords{"vox", "vocal", "vocals", "voc", "vo", "lead vox", "bgv", "bgvs"};
const Words fxFamilyWords{"fx", "sfx", "efx", "effects", "risers", "transitions", "trans"};

const std::set<std::string_view>& meaningfulWords() {
    static const std::set<std::string_view> all = [] {
        std::set<std::string_view> words;
        for (const TrackRole role : TrackRole::allCases())
            for (const auto word : roleFolderWords(role)) words.insert(word);
        for (std::size_t i = 0; i < TrackRole::Family::count; ++i)
            for (const auto word : familyFolderWords(static_cast<TrackRole::Family::Case>(i))) words.insert(word);
        words.insert(vocalWords.begin(), vocalWords.end());
        words.insert(printWords.begin(), printWords.end());
        words.insert(extraInstrumentWords.begin(), extraInstrumentWords.end());
        return words;
    }();
    return all;
}

bool isPrintWords(const std::vector<std::string>& fileWords) {
    for (const std::string& word : fileWords)
        if (contains(printWords, word)) return true;
    for (std::size_t i = 0; i + 1 < fileWords.size(); ++i)
        if (contains(printPhrases, fileWords[i] + ' ' + fileWords[i + 1])) return true;
    return false;
}

std::string withoutDryAndWet(const std::vector<std::string>& fileWords) {
    std::vector<std::string> kept;
    for (const std::string& word : fileWords)
        if (word != "dry" && word != "wet") kept.push_back(word);
    return join(kept);
}

}  // namespace

std::span<const std::string_view> roleFolderWords(TrackRole role) {
    switch (role) {
    case TrackRole::guitar: return guitarWords;
    case TrackRole::keys: return keysWords;
    case TrackRole::bell: return bellWords;
    case TrackRole::synth:
    case TrackRole::lead:
    case TrackRole::pluck:
    case TrackRole::arp: return synthWords;
    case TrackRole::pad: return padWords;
    case TrackRole::strings: return stringsWords;
    case TrackRole::brass: return brassWords;
    case TrackRole::vocalLead: return leadVocalWords;
    case TrackRole::vocalBacking: return backingVocalWords;
    case TrackRole::bass808: return bass808Words;
    case TrackRole::percussion: return percussionWords;
    default: return {};
    }
}

std::span<const std::string_view> familyFolderWords(TrackRole::Family family) {
    switch (family) {
    case TrackRole::Family::drums: return drumsFamilyWords;
    case TrackRole::Family::bass: return bassFamilyWords;
    case TrackRole::Family::instrument: return instrumentFamilyWords;
    case TrackRole::Family::vocals: return vocalsFamilyWords;
    case TrackRole::Family::fx: return fxFamilyWords;
    default: return {};
    }
}

bool isMeaningfulWord(std::string_view word) { return meaningfulWords().contains(word); }

std::vector<std::string> wordsOf(std::string_view text) {
    static const Text::Regex run(R"([\p{L}\p{M}\p{N}]+)");
    const std::string lower = Text::lowercased(text);
    std::vector<std::string> result;
    for (const auto& match : run.searchAll(lower)) result.push_back(lower.substr(match.begin, match.end - match.begin));
    return result;
}

std::vector<std::string> words(const fs::path& file) { return wordsOf(file.filename().stem().string()); }

bool isNumberOnly(std::string_view text) {
    static const Text::Regex numbers(R"(\p{N}+)");
    return numbers.fullMatch(text);
}

std::string commonPrefix(const std::vector<std::string>& names) {
    if (names.size() < 3) return {};
    std::vector<std::vector<std::string>> pieces;
    for (const std::string& name : names) {
        auto split = splitAtSeparators(name);
        for (auto& piece : split) piece = Text::lowercased(piece);
        pieces.push_back(std::move(split));
    }
    std::size_t n = 0;
    for (;; ++n) {
        bool sharesNext = true;
        for (const auto& split : pieces)
            if (split.size() <= n + 1 || split[n] != pieces.front()[n]) sharesNext = false;
        if (!sharesNext) break;
    }
    if (n == 0) return {};
    for (std::size_t i = 0; i < n; ++i)
        if (isMeaningfulWord(pieces.front()[i])) return {};

    const std::string& first = names.front();
    std::size_t ended = 0;
    for (std::size_t i = 1; i < first.size(); ++i) {
        if (isSeparator(first[i]) && !isSeparator(first[i - 1]) && ++ended == n) return first.substr(0, i + 1);
    }
    return {};
}

std::string stripPrefix(std::string_view name, std::string_view prefix) {
    if (prefix.empty() || !Text::lowercased(name).starts_with(Text::lowercased(prefix))) return std::string(name);
    const std::size_t dropped = Text::prefixCharacters(name, Text::characterCount(prefix)).size();
    return std::string(trimSeparators(name.substr(dropped)));
}

bool isKeyOrTempoWord(std::string_view word) {
    static const Text::Regex tempo(R"(^\d+bpm$)", true);
    static const Text::Regex key(R"(^[A-G](#|b)?(maj|min|m)?$)");
    if (tempo.fullMatch(word)) return true;
    if (long long value = 0; parsesAsInteger(word, value)) return value >= 60 && value <= 220;
    return word.size() > 1 && key.fullMatch(word);
}

std::string familyName(std::string_view name, std::string_view tag, TrackRole role) {
    std::string spaced(name);
    std::replace(spaced.begin(), spaced.end(), '_', ' ');
    std::replace(spaced.begin(), spaced.end(), '-', ' ');
    std::vector<std::string> pieces = splitAtSpaces(spaced);

    std::size_t leadingNumbers = 0;
    while (leadingNumbers < pieces.size() && isNumberOnly(pieces[leadingNumbers])) ++leadingNumbers;
    pieces.erase(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(leadingNumbers));

    const std::string lowerTag = Text::lowercased(tag);
    const std::string_view familyRaw = role.family().rawValue();
    std::erase_if(pieces, [&](const std::string& piece) {
        if (isKeyOrTempoWord(piece)) return true;
        const std::string lower = Text::lowercased(piece);
        return lower == lowerTag || lower == familyRaw;
    });
    for (std::string& piece : pieces) {
        if (Text::lowercased(piece) != piece) continue;
        const auto characters = Text::characters(piece);
        if (characters.empty()) continue;
        piece = Text::uppercased(characters.front()) + piece.substr(characters.front().size());
    }

    const std::string rest = join(pieces);
    if (!rest.empty()) return std::string(tag) + ' ' + rest;
    const std::string_view title = role.title();
    if (Text::lowercased(title) == lowerTag) return std::string(tag);
    return std::string(tag) + ' ' + std::string(title);
}

bool isPrint(const fs::path& file) { return isPrintWords(words(file)); }

std::map<fs::path, std::string> groups(const std::vector<fs::path>& files, const std::map<fs::path, TrackRole>& roles) {
    std::vector<std::vector<std::string>> fileWords;
    fileWords.reserve(files.size());
    for (const fs::path& file : files) fileWords.push_back(words(file));

    std::map<fs::path, std::string> result;
    std::set<fs::path> judged;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const fs::path& file = files[i];
        if (!judged.insert(file).second) continue;
        const auto& own = fileWords[i];
        const auto found = roles.find(file);
        const TrackRole role = found == roles.end() ? TrackRole(TrackRole::unknown) : found->second;
        const bool vocal = role.family() == TrackRole::Family::vocals ||
                           std::any_of(own.begin(), own.end(), [](const auto& w) { return contains(vocalWords, w); });

        if (isPrintWords(own)) {
            result[file] = printsGroup;
            continue;
        }
        if (vocal && contains(own, "dry")) {
            const std::string key = withoutDryAndWet(own);
            bool twin = false;
            for (std::size_t j = 0; j < files.size() && !twin; ++j)
                twin = files[j] != file && withoutDryAndWet(fileWords[j]) == key;
            if (twin) {
                result[file] = voxDryGroup;
                continue;
            }
        }
        if (vocal && std::any_of(own.begin(), own.end(), [](const auto& w) { return contains(vocalEffectWords, w); })) {
            result[file] = voxFXGroup;
            continue;
        }
        if (role == TrackRole::unknown) result[file] = needsReviewGroup;
    }
    return result;
}

std::optional<std::string_view> groupName(TrackRole role) {
    switch (role.family()) {
    case TrackRole::Family::drums: return "Drums";
    case TrackRole::Family::bass: return "Bass";
    case TrackRole::Family::fx: return "FX";
    case TrackRole::Family::routing:
    case TrackRole::Family::unknown: return std::nullopt;
    default: break;
    }
    switch (role) {
    case TrackRole::guitar: return "Guitars";
    case TrackRole::keys:
    case TrackRole::bell: return "Keys";
    case TrackRole::pad: return "Pads";
    case TrackRole::strings:
    case TrackRole::brass: return "Strings";
    case TrackRole::vocalLead:
    case TrackRole::vocalChop: return "Vocals";
    case TrackRole::vocalBacking: return "BGV";
    default: return "Synths";  // lead, synth, pluck, arp
    }
}

std::optional<TrackRole> folderRole(std::string_view folderName) {
    static constexpr std::array<std::pair<std::string_view, TrackRole::Case>, 10> table{{
        {"Drums", TrackRole::drums},   {"Bass", TrackRole::bass},        {"Guitars", TrackRole::guitar},
        {"Keys", TrackRole::keys},     {"Synths", TrackRole::synth},     {"Pads", TrackRole::pad},
        {"Strings", TrackRole::strings}, {"Vocals", TrackRole::vocalLead}, {"BGV", TrackRole::vocalBacking},
        {"FX", TrackRole::fx},
    }};
    for (const auto& [name, role] : table)
        if (name == folderName) return TrackRole(role);
    return std::nullopt;
}

}  // namespace tavrel::StemPrep
