// What tells us which set Live has open: the titles of its windows and the
// lines its log writes as it starts and loads sets. The first line is a
// window title, the whole input the log, and each line also a set's name to
// look up among the sets the log names.

#include "FuzzCheck.h"
#include "QVXCore/DAW/OpenProjects.h"

#include <algorithm>

using tavrel::fuzz::check;
namespace OpenProjects = tavrel::OpenProjects;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = tavrel::fuzz::text(data, size);
    const auto firstLine = input.substr(0, std::min(input.find('\n'), input.size()));

    if (const auto title = OpenProjects::liveTitle(firstLine)) {
        check(!title->name.empty());
        check(title->name.front() != ' ' && title->name.back() != ' ');
        check(firstLine.find(title->name) != std::string_view::npos);
    }

    const auto sets = OpenProjects::liveLogSets(input);
    for (std::size_t i = 0; i < sets.size(); ++i) {
        check(sets[i].is_absolute());
        check(input.find(sets[i].string()) != std::string_view::npos);
        for (std::size_t j = i + 1; j < sets.size(); ++j) check(sets[i] != sets[j]);
    }

    std::size_t start = 0;
    for (int lines = 0; start <= input.size() && lines < 16; ++lines) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        const std::string name(input.substr(start, end - start));
        const auto everything = OpenProjects::findLiveSetFile(name, sets, [](const auto&) { return true; });
        if (everything) {
            check(everything->stem().string() == name);
            check(std::ranges::find(sets, *everything) != sets.end());
        }
        check(!OpenProjects::findLiveSetFile(name, sets, [](const auto&) { return false; }));
        start = end + 1;
    }
    return 0;
}
