#include "QVXCore/Naming/NameReadability.h"

#include "QVXCore/Naming/ClassifierRules.h"
#include "QVXCore/Naming/WordLists.h"
#include "QVXCore/Support/Text.h"

#include <cmath>
#include <mutex>

namespace tavrel::NameReadability {

namespace {

constexpr double readableScore = -4.0;

std::size_t letterCode(char letter) { return static_cast<std::size_t>(letter - 'a' + 1); }

bool isPlainLowerWord(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < 'a' || c > 'z') return false;
    }
    return true;
}

bool isAscii(std::string_view text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

std::string lower(std::string_view text) {
    if (isAscii(text)) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    return Text::lowercased(Text::nfc(text));
}

// Calls `visit` with every line-feed piece of `text`, lower-cased, that is
// made of 'a'...'z' only.
template <class Visit>
void forEachListWord(std::string_view text, Visit visit) {
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) {
            std::string word = lower(text.substr(start, end - start));
            if (isPlainLowerWord(word)) visit(std::move(word));
        }
        start = end + 1;
    }
}

// The loaded model behind a lock so tests can make the next use reload it.
struct ModelCache {
    std::mutex mutex;
    bool loaded = false;
    std::shared_ptr<const Model> model;
};

ModelCache& cache() {
    static ModelCache instance;
    return instance;
}

std::shared_ptr<const Model> loadModel() {
    auto mainList = WordLists::read(WordLists::mainListPath());
    if (!mainList) return nullptr;
    return buildModel(mainList, WordLists::read(WordLists::nameListPath()));
}

}  // namespace

const std::unordered_set<std::string>& studioWords() {
    static const std::unordered_set<std::string> words{
        "gtr", "gtrs", "gta", "egtr", "agtr", "dbl", "dbls", "vox", "vocs", "bgv", "bgvs",
        "lv", "amp", "mic", "di", "pno", "kbd", "kbds", "syn", "vln", "vla", "tpt",
        "tbn", "sfx", "dly", "verb", "rvb", "shkr", "toms", "tom", "rm", "ctr", "btm",
        "elec", "ac", "eg", "ld", "adlib", "adlibs", "rnb", "ukg", "kpop", "dnb", "edm",
        "lofi", "hiphop", "afro", "jersey", "drill", "amapiano", "basshall", "bongoflava",
    };
    return words;
}

std::shared_ptr<const Model> buildModel(const std::optional<std::string>& mainList,
                                        const std::optional<std::string>& nameList) {
    if (!mainList) return nullptr;
    auto made = std::make_shared<Model>();
    constexpr std::size_t n = letterCodes;
    forEachListWord(*mainList, [&](std::string word) {
        std::size_t a = 0, b = 0;
        for (char letter : word) {
            std::size_t c = letterCode(letter);
            made->letterCounts[(a * n + b) * n + c] += 1;
            made->contextCounts[a * n + b] += 1;
            a = b;
            b = c;
        }
        made->letterCounts[(a * n + b) * n + 0] += 1;
        made->contextCounts[a * n + b] += 1;
        made->dictionary.insert(std::move(word));
    });
    if (nameList) forEachListWord(*nameList, [&](std::string word) { made->dictionary.insert(std::move(word)); });
    return made;
}

std::shared_ptr<const Model> model() {
    ModelCache& c = cache();
    std::lock_guard lock(c.mutex);
    if (!c.loaded) {
        // Loading under the lock: the first callers wait for the one load.
        c.model = loadModel();
        c.loaded = true;
    }
    return c.model;
}

void resetForTests() {
    ModelCache& c = cache();
    std::lock_guard lock(c.mutex);
    c.loaded = false;
    c.model.reset();
}

LetterScore letterScore(std::string_view word, std::span<const double> letterCounts,
                        std::span<const double> contextCounts) {
    constexpr std::size_t n = letterCodes;
    double sum = 0;
    int terms = 0;
    std::size_t a = 0, b = 0;
    // Tables of the wrong size read as empty past their end rather than
    // being read out of bounds.
    auto read = [](std::span<const double> table, std::size_t index) {
        return index < table.size() ? table[index] : 0.0;
    };
    auto add = [&](std::size_t c) {
        double count = read(letterCounts, (a * n + b) * n + c);
        double context = read(contextCounts, a * n + b);
        sum += std::log((count + 0.5) / (context + 13.5));
        ++terms;
        a = b;
        b = c;
    };
    for (char letter : word) {
        // Callers pass 'a'...'z' only; anything else reads as the edge.
        add(letter >= 'a' && letter <= 'z' ? letterCode(letter) : 0);
    }
    add(0);
    return {sum / terms, terms};
}

bool isReadable(std::string_view word) {
    const std::string w = lower(word);
    if (TrackClassifier::vocabulary().contains(w)) return true;
    if (studioWords().contains(w)) return true;
    if (w.size() < 3 || TrackClassifier::hasNonLetter(w)) return false;
    auto m = model();
    if (!m) return true;
    if (m->dictionary.contains(w)) return true;
    return letterScore(w, m->letterCounts, m->contextCounts).average >= readableScore;
}

bool looksLikeGibberish(std::string_view word) {
    const std::string w = lower(word);
    return w.size() >= 3 && !TrackClassifier::hasNonLetter(w) && !isReadable(w);
}

bool isDictionaryWord(std::string_view word) {
    auto m = model();
    return m && m->dictionary.contains(lower(word));
}

}  // namespace tavrel::NameReadability
