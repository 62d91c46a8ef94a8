// Property lists as a Logic bundle and an application bundle hold them: the
// same bytes, XML or binary, as ProjectInformation.plist, MetaData.plist and
// Info.plist. Reading must give values or warnings, never a crash.

#include "FuzzCheck.h"
#include "QVXCore/DAW/DAWNames.h"
#include "QVXCore/Projects/ProjectBundleReader.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

fs::path root;

void put(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every input is written three times: memory is thirty times faster than a disk.
    std::error_code error;
    const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string folder = (base / "tavrel-plist-fuzz-XXXXXX").string();
    if (!::mkdtemp(folder.data())) std::abort();
    root = folder;
    fs::create_directories(root / "Song.logicx" / "Resources");
    fs::create_directories(root / "Song.logicx" / "Alternatives" / "000");
    fs::create_directories(root / "App.app" / "Contents");
    std::atexit([] {
        std::error_code error;
        fs::remove_all(root, error);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tavrel::fuzz::check;
    const auto bytes = tavrel::fuzz::text(data, size);
    const fs::path bundle = root / "Song.logicx";
    put(bundle / "Resources" / "ProjectInformation.plist", bytes);
    put(bundle / "Alternatives" / "000" / "MetaData.plist", bytes);
    put(root / "App.app" / "Contents" / "Info.plist", bytes);

    const tavrel::Redactor redactor("fuzz", true);
    const auto info = tavrel::ProjectBundleReader::read(bundle, redactor);
    check(info.has_value());
    check(info->alternative == "000" && info->alternativeCount == 1);
    check(info->audioFileCount == static_cast<std::int64_t>(info->audioFiles.size()));
    check(tavrel::ProjectBundleInfo::fromJson(info->toJson()).has_value());

    (void)tavrel::DAWNamesStore::appVersion(root / "App.app");
    return 0;
}
