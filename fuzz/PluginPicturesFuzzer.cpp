// Plug-in pictures from outside: each input is read as an image (header,
// decoding, thumbnails, the flat-colour and detail measures, PNG written
// back), as a picture catalogue and as a "web" index, and the catalogue is
// matched against a few plug-ins. Nothing may crash; measures stay in range
// and a decoded picture written as PNG reads back at its size.

#include "FuzzCheck.h"
#include "QVXCore/Plugins/PluginImage.h"
#include "QVXCore/Plugins/PluginLooks.h"
#include "QVXCore/Plugins/PluginLooksCatalog.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

fs::path root;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::error_code error;
    const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string folder = (base / "tavrel-pictures-fuzz-XXXXXX").string();
    if (!::mkdtemp(folder.data())) std::abort();
    root = folder;
    std::atexit([] {
        std::error_code error;
        fs::remove_all(root, error);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tavrel::fuzz::check;
    namespace Image = tavrel::PluginImage;
    namespace Looks = tavrel::PluginLooks;
    const auto bytes = tavrel::fuzz::text(data, size);

    const auto header = Image::headerSize(bytes);
    {
        std::ofstream out(root / "picture.png", std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    check(Image::fileHeaderSize(root / "picture.png") == header);
    if (const auto image = Image::decode(bytes)) {
        check(image->isWellFormed() && header && header->width == image->width && header->height == image->height);
        for (const int side : {48, 64}) {
            const auto thumbnail = Image::thumbnail(*image, side);
            check(thumbnail && thumbnail->isWellFormed() && thumbnail->width <= std::max(side, image->width));
            const double share = Looks::dominantShare(*thumbnail);
            check(share > 0 && share <= 1);
            const double detail = Looks::detail(*thumbnail);
            check(detail >= 0 && detail <= 255);
        }
        const auto png = Image::encodePNG(*image);
        check(png.has_value());
        const auto back = Image::decode(*png);
        check(back && back->width == image->width && back->height == image->height);
    }

    const auto catalog = tavrel::PluginLooksCatalog::init(tavrel::PluginLooksCatalog::parse(bytes, root));
    using tavrel::CatalogPlugin;
    for (const auto& [name, maker] : {std::pair<const char*, const char*>{"Pro-Q 3", "FabFilter"},
                                      {"Vintage Tape (s)", "Brainworx"}, {"--", ""}}) {
        CatalogPlugin plugin(name, std::string(maker), CatalogPlugin::Kind::effect, {CatalogPlugin::Format::vst3});
        if (const auto match = catalog.match(plugin)) {
            bool listed = false;
            for (const auto& entry : catalog.entries) listed = listed || entry == *match;
            check(listed);
        }
    }
    for (const auto& entry : catalog.entries)
        check(std::ranges::none_of(entry.installed, [](const std::string& n) { return n.empty(); }));
    (void)Looks::parseWebPages(bytes);
    return 0;
}
