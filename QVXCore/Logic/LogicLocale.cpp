#include "QVXCore/Logic/LogicLocale.h"

#include "Platform/Workspace/Workspace.h"
#include "QVXCore/Accessibility/AXSafe.h"
#include "QVXCore/Logic/LogicMenu.h"
#include "QVXCore/Logic/LogicTitle.h"
#include "QVXCore/Logic/StringsFile.h"
#include "QVXCore/Support/Settings.h"

#include <mutex>
#include <optional>

namespace tavrel::LogicLocale {

namespace {

struct Remembered {
    int32_t pid = 0;
    std::string language;
    TranslationTable table;
};

// One lock for the remembered language and the table cache. Loaders hold it
// while they read and parse their file; detection never holds it across a
// call into Logic.
struct State {
    std::mutex mutex;
    std::optional<Remembered> remembered;
    std::map<std::string, TranslationTable> cache;
};

State& state() {
    static State instance;
    return instance;
}

Current english() { return Current{"en", {}}; }

std::optional<std::string> textSetting(const char* key) {
    if (auto value = settingValue(key); value && value->is_string()) {
        auto text = value->get<std::string>();
        if (!text.empty()) return text;
    }
    return std::nullopt;
}

// Logic's bundle folder, when the process is a running Logic.
std::optional<std::filesystem::path> logicBundleOf(int32_t pid) {
    for (const auto& application : platform::workspace().runningApplications()) {
        if (application.pid != pid) continue;
        if (application.bundleIdentifier != std::string(logicBundleIdentifier)) return std::nullopt;
        if (auto configured = textSetting(logicBundleSettingKey)) return std::filesystem::path(*configured);
        if (!application.bundlePath || application.bundlePath->empty()) return std::nullopt;
        return std::filesystem::path(*application.bundlePath);
    }
    return std::nullopt;
}

std::filesystem::path appKitLoctable() {
    const auto folder = textSetting(appKitResourcesSettingKey).value_or(defaultAppKitResources);
    return std::filesystem::path(folder) / "Document.loctable";
}

std::optional<std::string> entry(const TranslationTable& table, const std::string& normalisedEnglish) {
    auto found = table.find(normalisedEnglish);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

}  // namespace

const std::vector<std::string>& candidateLanguages() {
    static const std::vector<std::string> codes{"en", "zh_CN", "de", "ja", "ko", "fr", "es"};
    return codes;
}

std::string normalisedTitle(std::string_view title) { return LogicTitle::normalised(title); }

TranslationTable logicTable(const std::string& language, const std::filesystem::path& bundle) {
    if (language == "en") return {};
    auto& s = state();
    std::lock_guard lock(s.mutex);
    const std::string key = bundle.string() + "|" + language;
    if (auto cached = s.cache.find(key); cached != s.cache.end()) return cached->second;
    TranslationTable table;
    const auto file = bundle / "Contents" / "Resources" / (language + ".lproj") / "Localizable.strings";
    if (auto strings = StringsFile::readTable(file)) {
        for (const auto& [english, localisedText] : *strings) table[normalisedTitle(english)] = localisedText;
    }
    s.cache[key] = table;
    return table;
}

TranslationTable appKitTable(const std::string& language) {
    if (language == "en") return {};
    auto& s = state();
    std::lock_guard lock(s.mutex);
    const std::string key = "appkit|" + language;
    if (auto cached = s.cache.find(key); cached != s.cache.end()) return cached->second;
    TranslationTable table;
    if (auto tables = StringsFile::readTables(appKitLoctable())) {
        auto englishTexts = tables->find("en");
        auto localisedTexts = tables->find(language);
        if (englishTexts != tables->end() && localisedTexts != tables->end()) {
            for (const auto& [key, localisedText] : localisedTexts->second) {
                if (auto english = englishTexts->second.find(key); english != englishTexts->second.end())
                    table[normalisedTitle(english->second)] = localisedText;
            }
        }
    }
    s.cache[key] = table;
    return table;
}

Current current(int32_t pid) {
    auto& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (s.remembered && s.remembered->pid == pid) return Current{s.remembered->language, s.remembered->table};
    }

    const auto bundle = logicBundleOf(pid);
    if (!bundle) return english();
    const auto bar = LogicMenu::menuBar(pid);
    if (!bar) return english();  // not yet readable: try again next time

    TitleSet barTitles;
    for (const auto& child : AXSafe::children(*bar)) {
        if (auto title = AXSafe::string(child, "AXTitle")) barTitles.insert(normalisedTitle(*title));
    }

    Current answer = english();
    if (!barTitles.contains("edit")) {
        for (const auto& code : candidateLanguages()) {
            if (code == "en") continue;
            auto table = logicTable(code, *bundle);
            auto edit = entry(table, "edit");
            if (edit && barTitles.contains(normalisedTitle(*edit))) {
                answer = Current{code, std::move(table)};
                break;
            }
        }
    }

    std::lock_guard lock(s.mutex);
    s.remembered = Remembered{pid, answer.language, answer.table};
    return answer;
}

std::string language(int32_t pid) { return current(pid).language; }

TitleSet titles(std::string_view englishTitle, int32_t pid) {
    const auto [code, table] = current(pid);
    const std::string n = normalisedTitle(englishTitle);
    TitleSet set{n};
    if (auto logic = entry(table, n)) set.insert(normalisedTitle(*logic));
    if (auto appKit = entry(appKitTable(code), n)) set.insert(normalisedTitle(*appKit));
    return set;
}

std::string localised(std::string_view englishTitle, int32_t pid) {
    if (auto logic = entry(current(pid).table, normalisedTitle(englishTitle))) return *logic;
    return std::string(englishTitle);
}

void forget() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.remembered.reset();
}

void resetForTests() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.remembered.reset();
    s.cache.clear();
}

}  // namespace tavrel::LogicLocale
