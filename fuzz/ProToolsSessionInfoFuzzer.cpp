// The session-information text Pro Tools exports: any text gives spans that
// start before they end, and whole lines read the same way alone.

#include "FuzzCheck.h"
#include "QVXCore/ProTools/ProToolsSessionInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tavrel::fuzz::check;
    namespace Info = tavrel::ProToolsSessionInfo;
    const auto text = tavrel::fuzz::text(data, size);

    for (const auto& [track, span] : Info::clipSpans(text)) check(span.start < span.end);

    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const auto line = text.substr(start, end - start);
        (void)Info::trackName(line);
        if (const auto span = Info::clipSpan(line)) check(span->start < span->end);
        start = end + 1;
    }
    if (const auto number = Info::decimalInteger(text)) check(!text.empty());
    return 0;
}
