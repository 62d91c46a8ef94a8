#include "QVXCore/StemExport/DialogMatch.h"

#include "QVXCore/Logic/LogicLocale.h"
#include "QVXCore/Logic/LogicTitle.h"

#include <algorithm>

namespace tavrel {

namespace DialogMatch {

namespace {

std::set<std::string> aliasSet(const std::vector<std::string>& aliases, const Variants& variants) {
    std::set<std::string> all;
    for (const auto& alias : aliases) all.merge(variants(alias));
    return all;
}

bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

std::string fold(std::string_view label) { return LogicTitle::normalised(label); }

std::set<std::string> plainVariants(std::string_view englishLabel) { return {fold(englishLabel)}; }

Variants logicVariants(int32_t pid) {
    return [pid](std::string_view label) {
        auto titles = LogicLocale::titles(label, pid);
        titles.insert(fold(label));
        return std::set<std::string>(titles.begin(), titles.end());
    };
}

std::optional<int> find(const std::vector<std::string>& aliases, bool required,
                        const std::vector<std::string>& keywords, std::string_view role,
                        const std::vector<DialogControl>& controls, const std::set<int>& used,
                        const Variants& variants) {
    const auto all = aliasSet(aliases, variants);
    const int count = static_cast<int>(controls.size());
    auto eligible = [&](int i) { return controls[i].role == role && !used.contains(i); };

    for (int i = 0; i < count; ++i) {
        if (!eligible(i)) continue;
        const auto& control = controls[i];
        if (control.title && all.contains(fold(*control.title))) return i;
        if (control.desc && all.contains(fold(*control.desc))) return i;
    }
    // A bare control takes its label from the static text beside it.
    for (int i = 0; i < count; ++i) {
        if (!eligible(i)) continue;
        const auto& control = controls[i];
        if (present(control.title) || present(control.desc)) continue;
        for (int j = i + 1; j <= i + 2 && j < count; ++j) {
            if (controls[j].role != "AXStaticText") continue;
            if (controls[j].value && all.contains(fold(*controls[j].value))) return i;
            break;
        }
    }
    if (required || keywords.empty() || controls.empty()) return std::nullopt;
    for (int i = 0; i < count; ++i) {
        if (!eligible(i)) continue;
        const auto& control = controls[i];
        const std::string label = fold(control.title ? *control.title : control.desc ? *control.desc : "");
        if (label.empty()) continue;
        if (std::ranges::all_of(keywords, [&](const std::string& word) { return label.contains(word); })) return i;
    }
    return std::nullopt;
}

Found match(const std::vector<DialogMeaning>& meanings, std::string_view role,
            const std::vector<DialogControl>& controls, const Variants& variants) {
    Found found;
    std::set<int> used;
    for (const auto& meaning : meanings) {
        if (const auto index =
                find(meaning.aliases, meaning.required, meaning.keywords, role, controls, used, variants)) {
            found.indices[meaning.name] = *index;
            used.insert(*index);
        } else if (meaning.required) {
            found.missingRequired.push_back(meaning);
        } else {
            found.missingOptional.push_back(meaning);
        }
    }
    return found;
}

std::optional<std::string> firstShowing(std::string_view englishTitle, const std::vector<std::string>& texts,
                                        const Variants& variants) {
    const auto forms = variants(englishTitle);
    for (const auto& text : texts)
        if (forms.contains(fold(text))) return text;
    return std::nullopt;
}

}  // namespace DialogMatch

namespace LogicExportDialog {

const std::vector<DialogMeaning>& meanings() {
    static const std::vector<DialogMeaning> table{
        {"bypass effects",
         {"Bypass Effect Plug-ins", "Bypass Effect Plug-Ins", "Bypass Effects Plug-ins", "Bypass Effect Plugins"},
         true,
         {}},
        {"audio tail", {"Include Audio Tail", "Include Audio Tails"}, true, {}},
        {"volume/pan automation",
         {"Include Volume/Pan Automation", "Include Volume/Pan Automation Data", "Include Volume and Pan Automation"},
         true,
         {}},
        {"add to project browser",
         {"Add resulting files to Project Browser", "Add resulting files to Project Audio Browser",
          "Add Resulting Files to Project Browser", "Add Resulting Files to Project Audio Browser",
          "Add to Project Browser", "Add to Project Audio Browser", "Add resulting files to Audio Bin"},
         false,
         {"add", "browser"}},
        {"tempo information", {"Include Tempo Information", "Include Tempo Info"}, false, {}},
    };
    return table;
}

std::map<std::string, bool> wantedStates(const DeliverySpec& spec) {
    return {
        {"bypass effects", spec.bypassEffects},
        {"audio tail", spec.includeAudioTail},
        {"volume/pan automation", spec.includeAutomation},
        {"add to project browser", false},
        {"tempo information", spec.includeTempoInfo},
    };
}

std::optional<std::string> popUpKind(const std::vector<std::string>& items, const DialogMatch::Variants& variants) {
    auto offers = [&](std::string_view english) {
        const auto forms = variants(english);
        return std::ranges::any_of(items, [&](const std::string& item) { return forms.contains(DialogMatch::fold(item)); });
    };
    auto anyContains = [&](std::string_view part) {
        return std::ranges::any_of(items, [&](const std::string& item) { return item.contains(part); });
    };
    if (items.empty()) return std::nullopt;
    if (offers("Extend File Length to Project End") || offers("Trim Silence at File End")) return "range";
    if (offers("WAVE") || offers("AIFF")) return "type";
    if (anyContains("24") && anyContains("16")) return "depth";
    if (offers("Overload Protection Only")) return "normalize";
    return std::nullopt;
}

}  // namespace LogicExportDialog

namespace LogicBounceSideEffects {

const std::vector<DialogMeaning>& meanings() {
    static const std::vector<DialogMeaning> table{
        {"add to project", {"Add to Project"}, false, {}},
        {"add to project browser", {"Add to Project Browser", "Add to Project Audio Browser"}, false, {"add", "browser"}},
        {"add to audio library", {"Add to Audio Library"}, false, {}},
        {"add to apple music library",
         {"Add to Apple Music Library", "Add to Apple Music", "Add to Music", "Add to Music Library",
          "Add to iTunes Library", "Add to iTunes"},
         false,
         {"add", "music"}},
        {"surround bounce", {"Surround Bounce"}, false, {}},
    };
    return table;
}

std::vector<std::pair<int, std::string>> find(const std::vector<DialogControl>& controls,
                                              const DialogMatch::Variants& variants) {
    std::vector<std::pair<int, std::string>> found;
    std::set<int> used;
    for (const auto& meaning : meanings()) {
        while (const auto index = DialogMatch::find(meaning.aliases, meaning.required, meaning.keywords,
                                                    "AXCheckBox", controls, used, variants)) {
            used.insert(*index);
            const auto& control = controls[static_cast<std::size_t>(*index)];
            std::string label;
            if (control.title && !control.title->empty())
                label = *control.title;
            else if (control.desc && !control.desc->empty())
                label = *control.desc;
            else if (static_cast<std::size_t>(*index) + 1 < controls.size() &&
                     controls[static_cast<std::size_t>(*index) + 1].value)
                label = *controls[static_cast<std::size_t>(*index) + 1].value;
            else if (!meaning.aliases.empty())
                label = meaning.aliases.front();
            else
                label = meaning.name;
            found.emplace_back(*index, std::move(label));
        }
    }
    return found;
}

}  // namespace LogicBounceSideEffects

namespace LogicAnswers {

LogicAnswer from(bool foundItem, bool readBefore) {
    if (foundItem) return LogicAnswer::answers;
    return readBefore ? LogicAnswer::busy : LogicAnswer::unreadable;
}

}  // namespace LogicAnswers

namespace ExportDone {

double stillSeconds(LogicAnswer answer) {
    switch (answer) {
        case LogicAnswer::answers: return 0;
        case LogicAnswer::busy: return 30;
        case LogicAnswer::unreadable: return 10;
    }
    return 0;
}

bool isDone(LogicAnswer answer, bool progressWindowUp, double still) {
    if (answer == LogicAnswer::answers) return true;
    if (progressWindowUp) return false;
    return still >= stillSeconds(answer);
}

std::optional<std::string> note(LogicAnswer answer) {
    switch (answer) {
        case LogicAnswer::answers: return std::nullopt;
        case LogicAnswer::busy:
            return "Logic's Edit menu stayed unreadable after the files were written; taken as done when every file "
                   "had stood still for 30 s with no progress window up";
        case LogicAnswer::unreadable:
            return "Logic's Edit menu could not be read in this Logic; taken as done when every file had stood still "
                   "for 10 s with no progress window up";
    }
    return std::nullopt;
}

}  // namespace ExportDone

}  // namespace tavrel
