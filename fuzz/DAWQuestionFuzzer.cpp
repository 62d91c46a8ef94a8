// A question window of a DAW as the answerer reads it: the first line its
// title, then one text a line up to a line "--", then one button title a
// line. The rules never choose a button the window does not have, never one
// isSafeButton refuses where they consult it, never "Yes", and a busy window
// or one without text gets no answer.

#include "FuzzCheck.h"
#include "QVXCore/Export/DAWAnswerer.h"

#include <algorithm>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrel;
    using fuzz::check;
    if (size > 4096) return 0;
    auto text = fuzz::text(data, size);
    std::vector<std::string> lines;
    while (!text.empty()) {
        const auto at = text.find('\n');
        lines.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    if (lines.empty()) return 0;
    const auto title = lines.front();
    std::vector<std::string> texts, buttons;
    bool inButtons = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (!inButtons && lines[i] == "--") {
            inButtons = true;
            continue;
        }
        (inButtons ? buttons : texts).push_back(lines[i]);
    }
    for (const bool openedHere : {false, true}) {
        const auto answer = DAWQuestion::answer(title, texts, buttons, openedHere);
        if (!answer) continue;
        check(std::ranges::find(buttons, answer->button) != buttons.end());
        check(DAWQuestion::normalised(answer->button) != "yes");
        check(!answer->why.empty());
        const auto n = DAWQuestion::normalised(answer->button);
        if (n.starts_with("don't save") || n.starts_with("do not save")) check(openedHere);
    }
    (void)DAWQuestionReader::looksBusy(title, texts, buttons);
    (void)DAWQuestion::isNotice(texts, buttons);
    (void)DAWAnswerer::isProToolsVersionTitle(title);
    return 0;
}
