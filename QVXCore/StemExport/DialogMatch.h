#pragma once

#include "QVXCore/Delivery/DeliverySpec.h"
#include "QVXCore/Logic/DialogControls.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrel {

// What one control of a Logic dialog means, whatever its label says in this
// Logic's version or language: the English labels Logic has shown it under,
// and for optional controls words that all appear in any wording of it.
struct DialogMeaning {
    std::string name;  // "audio tail"; the key a match is reported under
    std::vector<std::string> aliases;
    bool required = false;
    std::vector<std::string> keywords;  // lower case; optional meanings only

    bool operator==(const DialogMeaning&) const = default;
};

// Matching meanings to the controls of a dialog, in the order its
// accessibility tree lists them.
namespace DialogMatch {

// The folded forms an English label may show under: with Logic running, its
// translations too (LogicLocale::titles); for prepared lists, the label alone.
using Variants = std::function<std::set<std::string>(std::string_view englishLabel)>;

// Trimmed, "…" removed, a trailing "..." dropped, "’" made "'", trimmed
// again, lower-cased.
std::string fold(std::string_view label);
// The one folded form of the label.
std::set<std::string> plainVariants(std::string_view englishLabel);
// Logic's translations of the label, for that Logic.
Variants logicVariants(int32_t pid);

struct Found {
    std::map<std::string, int> indices;  // meaning name → control index
    std::vector<DialogMeaning> missingRequired;
    std::vector<DialogMeaning> missingOptional;

    bool operator==(const Found&) const = default;
};

// The index of the control (of exactly `role`, not in `used`) that shows the
// meaning: by its own title or description, then a bare control by the first
// static text one or two places after it, then (optional meanings only) by
// keywords.
std::optional<int> find(const std::vector<std::string>& aliases, bool required,
                        const std::vector<std::string>& keywords, std::string_view role,
                        const std::vector<DialogControl>& controls, const std::set<int>& used,
                        const Variants& variants);
// Every meaning in order, each to a control no earlier meaning took.
Found match(const std::vector<DialogMeaning>& meanings, std::string_view role,
            const std::vector<DialogControl>& controls, const Variants& variants);
// The first text whose folded form is a variant of the title, unchanged.
std::optional<std::string> firstShowing(std::string_view englishTitle, const std::vector<std::string>& texts,
                                        const Variants& variants);

}  // namespace DialogMatch

// Logic's File › Export dialog.
namespace LogicExportDialog {

// Its five check boxes; the order decides who gets a contested control.
const std::vector<DialogMeaning>& meanings();
// Meaning name → the state the delivery wants.
std::map<std::string, bool> wantedStates(const DeliverySpec& spec);
// "range", "type", "depth" or "normalize", by the items a pop-up offers.
std::optional<std::string> popUpKind(const std::vector<std::string>& items, const DialogMatch::Variants& variants);

}  // namespace LogicExportDialog

// The Bounce window's check boxes that would put the bounce somewhere else.
namespace LogicBounceSideEffects {

const std::vector<DialogMeaning>& meanings();
// Every check box that matches one, grouped by meaning in table order, with
// the label to show for it.
std::vector<std::pair<int, std::string>> find(const std::vector<DialogControl>& controls,
                                              const DialogMatch::Variants& variants);

}  // namespace LogicBounceSideEffects

// How Logic's Edit menu answered while an export was awaited.
enum class LogicAnswer {
    answers,     // readable now
    busy,        // readable before, not now
    unreadable,  // never readable
};

namespace LogicAnswers {
LogicAnswer from(bool foundItem, bool readBefore);
}  // namespace LogicAnswers

// When an export counts as finished though Logic's menu cannot tell.
namespace ExportDone {

// 0, 30 or 10 seconds of standing still.
double stillSeconds(LogicAnswer answer);
bool isDone(LogicAnswer answer, bool progressWindowUp, double stillSeconds);
// The note added to the export's notes; none for `answers`.
std::optional<std::string> note(LogicAnswer answer);

}  // namespace ExportDone

}  // namespace tavrel
