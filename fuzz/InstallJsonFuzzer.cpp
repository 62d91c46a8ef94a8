// An install.json the uninstaller reads before it takes a folder as ours:
// anyone may have written it. Ours only when the text names the identifier.

#include "FuzzCheck.h"
#include "main/Plan.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrel::uninstaller;
    const auto text = tavrel::fuzz::text(data, size);
    if (!namesOurIdentifier(text)) return 0;
    // Whatever else the object holds, its identifier is ours after a round trip
    // through a wrapper.
    tavrel::fuzz::check(namesOurIdentifier(std::string(" \n") + std::string(text) + "\n"));
    return 0;
}
