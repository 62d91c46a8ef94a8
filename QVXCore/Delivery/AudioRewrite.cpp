#include "QVXCore/Delivery/AudioRewrite.h"

#include "QVXCore/Support/Files.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace tavrel::AudioRewrite {

namespace fs = std::filesystem;

namespace {

// A version-4 identifier in its canonical text form.
std::string randomIdentifier() {
    std::random_device device;
    unsigned char bytes[16];
    for (auto& byte : bytes) byte = static_cast<unsigned char>(device());
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    std::string text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += fmt::format("{:02X}", bytes[i]);
    }
    return text;
}

}  // namespace

fs::path resolved(const fs::path& path) {
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        fs::path target = fs::canonical(path, ec);
        if (!ec) return target;
    }
    return path;
}

Temporary::Temporary(const fs::path& path, std::string_view prefix) {
    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    path_ = path.parent_path() / (std::string(prefix) + randomIdentifier() + "." + extension);
}

Temporary::~Temporary() {
    if (!placed_) (void)::unlink(path_.c_str());
}

std::optional<std::string> Temporary::replace(const fs::path& target) {
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0) (void)::chmod(path_.c_str(), old.st_mode & 07777);
    if (std::rename(path_.c_str(), target.c_str()) != 0)
        return fmt::format("{} could not be replaced: {}", target.filename().string(), std::strerror(errno));
    placed_ = true;
    Files::syncFolder(target.parent_path());
    return std::nullopt;
}

}  // namespace tavrel::AudioRewrite
