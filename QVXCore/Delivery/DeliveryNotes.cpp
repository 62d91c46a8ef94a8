#include "QVXCore/Delivery/DeliveryNotes.h"

#include "QVXCore/Support/Places.h"

#include <fmt/format.h>
#include <openssl/sha.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>

namespace tavrel::DeliveryNotes {

namespace fs = std::filesystem;

namespace {

std::mutex rootLock;
std::optional<fs::path> root;

// Absolute, "." and ".." taken out lexically, no trailing separator.
fs::path standardised(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) absolute = path;
    fs::path normal = absolute.lexically_normal();
    if (normal.filename().empty() && normal.has_relative_path()) normal = normal.parent_path();
    return normal;
}

bool isFile(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

fs::path folder() {
    std::lock_guard lock(rootLock);
    if (!root) root = Places::productSupport() / "Delivery Reports";
    return *root;
}

void setFolder(const fs::path& newRoot) {
    std::lock_guard lock(rootLock);
    root = newRoot;
}

fs::path notesFolder(const fs::path& delivered) {
    const std::string path = standardised(delivered).string();
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(path.data()), path.size(), digest);
    std::string suffix;
    for (int i = 0; i < 4; ++i) suffix += fmt::format("{:02x}", digest[i]);

    std::string name = standardised(delivered).filename().string();
    std::replace(name.begin(), name.end(), '/', '-');
    return folder() / (name + " " + suffix);
}

fs::path makeReportsFolder(std::string_view name, const fs::path& delivered) {
    const fs::path notes = notesFolder(delivered);
    std::error_code ec;
    fs::create_directories(notes, ec);
    return notes / name;
}

std::optional<fs::path> reportsFolder(std::string_view name, const fs::path& delivered) {
    if (fs::path stored = notesFolder(delivered) / name; isFile(stored)) return stored;
    if (fs::path inside = delivered / name; isFile(inside)) return inside;
    return std::nullopt;
}

}  // namespace tavrel::DeliveryNotes
