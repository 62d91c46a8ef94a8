// VST3 module information (JSON with JSON5 relaxations) and the stored
// catalogue records: each input is read as both. Nothing may crash or throw;
// what reads must write and read back the same.

#include "FuzzCheck.h"
#include "QVXCore/Plugins/CatalogPlugin.h"
#include "QVXCore/Plugins/PluginCatalog.h"
#include "QVXCore/Support/Json.h"
#include "QVXCore/Support/Json5.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tavrel::fuzz::check;
    const auto bytes = tavrel::fuzz::text(data, size);
    (void)tavrel::PluginCatalog::moduleInfo(bytes);
    const auto value = tavrel::Json5::parse(bytes);
    if (!value) return 0;
    (void)tavrel::Json::dump(*value);
    // Strict JSON is JSON5 too.
    if (const auto strict = tavrel::Json::parse(bytes)) check(tavrel::Json5::parse(tavrel::Json::dump(*strict)).has_value());
    const auto record = tavrel::CatalogPlugin::fromJson(*value);
    if (record) check(tavrel::CatalogPlugin::fromJson(record->toJson()) == record);
    if (value->is_array())
        for (const auto& item : *value)
            if (const auto plugin = tavrel::CatalogPlugin::fromJson(item))
                check(tavrel::CatalogPlugin::fromJson(plugin->toJson()) == plugin);
    return 0;
}
