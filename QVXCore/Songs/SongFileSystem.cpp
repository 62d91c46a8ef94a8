#include "QVXCore/Songs/SongFileSystem.h"

#include "QVXCore/Support/Files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace tavrel {

namespace fs = std::filesystem;

bool SongFileSystem::exists(const fs::path& path) const {
    std::error_code error;
    return fs::exists(fs::status(path, error));
}

std::expected<std::string, std::error_code> SongFileSystem::read(const fs::path& path) const {
    if (auto bytes = Files::read(path)) return std::move(*bytes);
    std::error_code error;
    const auto status = fs::status(path, error);
    if (error) return std::unexpected(error);
    if (fs::is_directory(status)) return std::unexpected(std::make_error_code(std::errc::is_a_directory));
    return std::unexpected(std::make_error_code(std::errc::io_error));
}

std::expected<std::vector<std::string>, std::error_code> SongFileSystem::list(const fs::path& folder) const {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return std::unexpected(error);
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return std::unexpected(error);
        names.push_back(it->path().filename().string());
    }
    if (error) return std::unexpected(error);
    return names;
}

std::optional<platform::WallTime> SongFileSystem::modified(const fs::path& path) const {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return platform::WallTime{std::chrono::duration_cast<platform::WallTime::duration>(
        std::chrono::seconds{st.st_mtim.tv_sec} + std::chrono::nanoseconds{st.st_mtim.tv_nsec})};
}

std::error_code SongFileSystem::writeNew(const fs::path& path, std::string_view bytes) {
    return Files::writeNoReplace(path, bytes);
}

int SongFileSystem::rename(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return errno != 0 ? errno : EIO;
    Files::syncFolder(to.has_parent_path() ? to.parent_path() : fs::path("."));
    return 0;
}

std::error_code SongFileSystem::remove(const fs::path& path) {
    std::error_code error;
    fs::remove(path, error);
    return error;
}

SongFileSystem& SongFileSystem::standard() {
    static SongFileSystem disk;
    return disk;
}

}  // namespace tavrel
