// The tail of a Pro Tools log: any bytes give a plug-in text that names a
// plug-in (never empty), and a text with neither marker names none.

#include "FuzzCheck.h"
#include "QVXCore/ProTools/ProToolsLog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tavrel::fuzz::check;
    const auto text = tavrel::fuzz::text(data, size);
    const auto plugin = tavrel::ProToolsLog::pluginBeingLoaded(text);
    if (plugin) {
        check(!plugin->empty());
        check(text.find("InstantiatePlugIn") != std::string_view::npos);
    }
    return 0;
}
