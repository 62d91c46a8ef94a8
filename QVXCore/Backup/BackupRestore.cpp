#include "QVXCore/Backup/BackupRestore.h"

#include "QVXCore/Backup/DriveFiles.h"
#include "QVXCore/Support/FileDescriptor.h"
#include "QVXCore/Support/Text.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <cerrno>
#include <map>
#include <random>
#include <system_error>

namespace tavrel::BackupRestore {

namespace fs = std::filesystem;

namespace {

std::string lowerASCII(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool isLogicPackageName(std::string_view root) {
    const std::string ext = fs::path(std::string(root)).extension().string();
    return !ext.empty() && lowerASCII(ext.substr(1)) == "logicx";
}

[[noreturn]] void raise(int error, const fs::path& path, const char* what) {
    throw std::system_error(error, std::generic_category(), fmt::format("{} {}", what, path.string()));
}

// Makes each folder below `base` in turn, opening every one without following
// a link, so a link put inside the copy cannot lead the restore out of it.
void makeFoldersBelow(const fs::path& base, const std::vector<std::string>& parts) {
    FileDescriptor current(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!current) raise(errno, base, "Cannot open");
    fs::path reached = base;
    for (const auto& part : parts) {
        reached /= part;
        if (::mkdirat(current.get(), part.c_str(), 0755) != 0 && errno != EEXIST) raise(errno, reached, "Cannot make");
        FileDescriptor next(::openat(current.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) raise(errno, reached, "Cannot open");
        current.reset(next.release());
    }
}

std::string randomTag() {
    std::random_device random;
    return fmt::format("{:08X}", static_cast<std::uint32_t>(random()));
}

void setModified(const fs::path& file, std::int64_t seconds) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
    ::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW);  // a failure leaves the fetch time
}

struct Entry {
    const BackupManifest::File* file;
    std::vector<std::string> parts;
};

}  // namespace

const char* Failure::what() const noexcept {
    switch (case_) {
    case Case::unsafePath: return "That backup has a file outside its folder: not restored.";
    case Case::wrongContents: return "A file came back damaged: not restored.";
    case Case::notAFolder: break;
    }
    return "That folder isn't there.";
}

std::optional<std::vector<std::string>> safeComponents(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return std::nullopt;
    for (const char c : path)
        if (static_cast<unsigned char>(c) < 32 || c == 127) return std::nullopt;
    // Names must read back the same; bytes that are not UTF-8 are refused too.
    if (!Text::isValidUTF8(path)) return std::nullopt;
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string_view piece =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (piece.empty() || piece == "." || piece == "..") return std::nullopt;
        parts.emplace_back(piece);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

std::string restoredName(std::string_view root, platform::WallTime date, const BackupCalendar& calendar) {
    const auto f = calendar.fields(date);
    const std::string stamp = fmt::format("{:04d}-{:02d}-{:02d} {:02d}.{:02d}", f.year, f.month, f.day, f.hour, f.minute);
    std::string base(root);
    if (isLogicPackageName(root)) base = fs::path(base).stem().string();
    return base + " (backup " + stamp + ")";
}

fs::path freeFolder(const fs::path& folder, const std::string& name, const BackupFileSystem& files) {
    fs::path candidate = folder / name;
    for (int number = 2; files.existsNoFollow(candidate); ++number) candidate = folder / fmt::format("{} {}", name, number);
    return candidate;
}

fs::path restore(const BackupManifest& manifest, const fs::path& destination, platform::WallTime date,
                 const BackupCalendar& calendar, const Fetch& fetch, const HashFile& hashFile, const Progress& progress,
                 const std::function<bool()>& cancelled, BackupFileSystem& files) {
    std::vector<Entry> entries;
    entries.reserve(manifest.files.size());
    for (const auto& file : manifest.files) {
        auto parts = safeComponents(file.p);
        if (!parts) throw Failure::unsafePath(file.p);
        entries.push_back({&file, std::move(*parts)});
    }
    if (!safeComponents(manifest.root) || manifest.root.find('/') != std::string::npos)
        throw Failure::unsafePath(manifest.root);
    if (!files.isDirectory(destination).value_or(false)) throw Failure::notAFolder();

    const std::string name = restoredName(manifest.root, date, calendar);
    const fs::path temporary = destination / ("." + name + ".oskiva-restoring-" + randomTag());
    if (::mkdir(temporary.c_str(), 0755) != 0) raise(errno, temporary, "Cannot make");

    try {
        const bool package = isLogicPackageName(manifest.root);
        std::vector<std::string> targetParts;
        if (package) targetParts.push_back(manifest.root);
        makeFoldersBelow(temporary, targetParts);
        const fs::path target = package ? temporary / manifest.root : temporary;

        std::map<std::string, fs::path> firstCopy;
        const auto total = static_cast<std::int64_t>(entries.size());
        for (std::int64_t i = 0; i < total; ++i) {
            if (cancelled && cancelled()) throw Cancelled();
            const auto& [file, parts] = entries[static_cast<std::size_t>(i)];
            fs::path url = target;
            for (const auto& part : parts) url /= part;
            makeFoldersBelow(target, std::vector<std::string>(parts.begin(), parts.end() - 1));

            if (file->s == 0 && file->h == BackupManifest::emptyHash) {
                FileDescriptor fd(::open(url.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
                if (!fd) throw Failure::wrongContents(file->p);
            } else if (auto earlier = firstCopy.find(file->h); earlier != firstCopy.end()) {
                if (auto error = Files::copyNoReplace(earlier->second, url)) raise(error.value(), url, "Cannot copy to");
            } else {
                fetch(file->h, url);
                std::string digest;
                try {
                    digest = hashFile(url);
                } catch (const Cancelled&) {
                    throw;
                } catch (const std::exception&) {
                    throw Failure::wrongContents(file->p);
                }
                if (digest != file->h) throw Failure::wrongContents(file->p);
                firstCopy.emplace(file->h, url);
            }
            setModified(url, file->m);
            if (progress) progress(i + 1, total);
        }

        // Moved without replacing: a name taken since it was chosen, even by
        // an empty folder, makes the restore take the next number.
        for (int attempt = 0;; ++attempt) {
            const fs::path final = freeFolder(destination, name, files);
            auto moved = files.moveNoReplace(temporary, final);
            if (moved) return final;
            if (!files.existsNoFollow(final) || attempt >= 100) throw std::runtime_error(moved.error());
        }
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(temporary, ignored);
        throw;
    }
}

}  // namespace tavrel::BackupRestore
