// What the release feed and a downloaded update hand us. The first byte picks:
//   c  a product catalogue          r  a latest-release document
//   a  a stored what's-new record   v  two version texts (split at a newline)
//   z  an update archive, unpacked into a scratch folder
// (any other byte picks by its value).
// Reading gives a record or an error, never a crash; what reads writes back
// as JSON that reads the same; versions order consistently; an archive never
// writes outside its folder.

#include "FuzzCheck.h"
#include "QVXCore/Update/AppUpdate.h"
#include "QVXCore/Update/AppVersion.h"
#include "QVXCore/Update/Catalog.h"
#include "QVXCore/Update/UpdateArrival.h"

#include <unistd.h>

#include <filesystem>

namespace {

using tavrel::fuzz::check;
namespace fs = std::filesystem;
namespace Update = tavrel::Update;

void catalogue(std::string_view text) {
    auto catalog = Update::readCatalog(text);
    if (!catalog) return;
    check(Update::readCatalogValue(Update::toJson(*catalog)) == *catalog);
    for (const auto& product : catalog->products)
        if (product.release) (void)Update::UpdateOffer::shouldOffer(*product.release, "1.0", std::nullopt);
}

void release(std::string_view text) {
    auto read = Update::readRelease(text);
    if (!read) return;
    check(Update::readReleaseValue(Update::toJson(*read)) == *read);
    if (read->mac) {
        if (auto name = read->mac->safeFileName()) check(name->find('/') == std::string::npos && name->front() != '.');
    }
}

void arrival(std::string_view text) {
    auto value = tavrel::Json::parse(text);
    if (!value) return;
    auto record = Update::UpdateArrival::fromJson(*value);
    if (!record) return;
    check(Update::UpdateArrival::fromJson(record->toJson()) == *record);
    (void)record->columns();
}

void versions(std::string_view text) {
    const auto newline = text.find('\n');
    auto a = Update::AppVersion::parse(text.substr(0, newline));
    auto b = Update::AppVersion::parse(newline == std::string_view::npos ? "" : text.substr(newline + 1));
    if (!a || !b) return;
    check(!(*a < *a));
    check(!((*a < *b) && (*b < *a)));
    check((*a == *b) == (!(*a < *b) && !(*b < *a)));
}

void archive(std::string_view bytes) {
    static const fs::path scratch = [] {
        fs::path folder = fs::temp_directory_path() / ("tavrel-fuzz-update-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        return folder;
    }();
    const fs::path file = scratch / "download";
    const fs::path into = scratch / "stage";
    std::error_code ec;
    fs::remove_all(into, ec);
    fs::create_directories(into);
    {
        FILE* out = std::fopen(file.c_str(), "wb");
        if (!out) return;
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    (void)Update::AppUpdate::unpack(file, into);
    // Only the two names of the scratch folder exist beside each other.
    for (const auto& entry : fs::directory_iterator(scratch, ec))
        check(entry.path() == file || entry.path() == into);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const auto text = tavrel::fuzz::text(data + 1, size - 1);
    static constexpr std::string_view picks = "cravz";
    const char pick = picks.find(char(data[0])) != std::string_view::npos ? char(data[0]) : picks[data[0] % picks.size()];
    switch (pick) {
        case 'c': catalogue(text); break;
        case 'r': release(text); break;
        case 'a': arrival(text); break;
        case 'v': versions(text); break;
        default: archive(text); break;
    }
    return 0;
}
