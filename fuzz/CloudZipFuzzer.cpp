// Zips from the cloud, as bytes: unpacked either way (a project download's
// one item, a fetched file's folder), they give a path inside the folder they
// were unpacked in or a CloudError with a sentence, and nothing is ever
// written beside that folder.

#include "FuzzCheck.h"
#include "QVXCore/Cloud/CloudDownloads.h"
#include "QVXCore/Cloud/CloudHTTP.h"
#include "QVXCore/Cloud/CloudValues.h"

#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// base/outer/inner: everything happens in inner; base and outer must end as they began.
const fs::path& base() {
    static const fs::path made = [] {
        std::string pattern = (fs::temp_directory_path() / "tavrel-zipfuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    return made;
}

bool holdsOnly(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    int count = 0;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (++count > 1 || it->path().filename() != name) return false;
    return count == 1;
}

bool inside(const fs::path& path, const fs::path& folder) {
    const auto relative = path.lexically_normal().lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrel;
    using tavrel::fuzz::check;
    const fs::path outer = base() / "outer", inner = outer / "inner";
    std::error_code ec;
    fs::remove_all(outer, ec);
    fs::create_directories(inner / "opened");
    const fs::path zip = inner / "Cloud.zip";
    std::ofstream(zip, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    try {
        check(inside(CloudDownloads::unpack(zip, inner / "opened"), inner / "opened"));
    } catch (const CloudError& error) {
        check(*error.what() != '\0');
    }
    try {
        const fs::path placed = CloudFile::unpackZip(zip);
        check(inside(placed, inner) && !fs::exists(zip));
    } catch (const CloudError& error) {
        check(fs::exists(zip) && *error.what() != '\0');
    }
    check(holdsOnly(base(), "outer") && holdsOnly(outer, "inner"));
    return 0;
}
