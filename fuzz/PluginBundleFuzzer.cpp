// Plug-in bundles' property lists and Logic's tag files: each input is the
// Info.plist of a component, a VST3, a VST and a CLAP bundle and one tag
// file, and the catalogue is scanned over them. Readers skip what they cannot
// use; nothing may crash, and a list read must write back as XML that reads.

#include "FuzzCheck.h"
#include "QVXCore/Plugins/InstalledAudioUnits.h"
#include "QVXCore/Plugins/PluginCatalog.h"
#include "QVXCore/Support/PlistValue.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

fs::path root;
tavrel::PluginCatalog::Roots roots;

void put(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::error_code error;
    const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string folder = (base / "tavrel-plugin-fuzz-XXXXXX").string();
    if (!::mkdtemp(folder.data())) std::abort();
    root = folder;
    roots = tavrel::PluginCatalog::Roots{{root / "Components"}, {root / "VST3"}, {root / "VST"}, {root / "CLAP"}, root / "Tags"};
    for (const auto& bundle : {root / "Components/Vox.component", root / "VST3/Vox.vst3", root / "VST/Vox.vst",
                               root / "CLAP/Vox.clap"})
        fs::create_directories(bundle / "Contents");
    fs::create_directories(root / "Tags");
    std::atexit([] {
        std::error_code error;
        fs::remove_all(root, error);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tavrel::fuzz::check;
    namespace Catalog = tavrel::PluginCatalog;
    const auto bytes = tavrel::fuzz::text(data, size);
    for (const char* bundle : {"Components/Vox.component", "VST3/Vox.vst3", "VST/Vox.vst", "CLAP/Vox.clap"})
        put(root / bundle / "Contents" / "Info.plist", bytes);
    put(root / "Tags" / "61756678-566f7831-41636d65.tagset", bytes);

    if (const auto value = tavrel::Plist::Value::read(bytes)) check(tavrel::Plist::Value::read(value->xml()).has_value());

    const auto installed = tavrel::InstalledAudioUnits::scan(roots.components);
    const auto units = Catalog::readComponents(roots.components);
    check(installed.count() <= units.size());
    const auto tags = Catalog::readTags(*roots.tags);
    for (const auto& [component, list] : tags) check(!list.empty());
    (void)Catalog::makerFromBundle(root / "VST/Vox.vst");

    const auto catalogue = Catalog::scan(roots, true);
    std::set<std::string> ids;
    for (const auto& plugin : catalogue) {
        check(ids.insert(plugin.id()).second);
        check(plugin.components.size() == plugin.variants.size());
        check(tavrel::CatalogPlugin::fromJson(plugin.toJson()) == plugin);
    }
    return 0;
}
