#include "QVXCore/Backup/DriveFiles.h"

#include "QVXCore/Backup/BackupManifest.h"
#include "QVXCore/Support/FileDescriptor.h"
#include "QVXCore/Support/Text.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

namespace tavrel {

namespace fs = std::filesystem;

namespace OskivaDrive {

std::string_view rawValue(File::Kind kind) {
    switch (kind) {
    case File::Kind::stem: return "stem";
    case File::Kind::master: return "master";
    case File::Kind::other: break;
    }
    return "other";
}

std::optional<File::Kind> fileKindFromRawValue(std::string_view raw) {
    for (auto kind : {File::Kind::stem, File::Kind::master, File::Kind::other})
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

}  // namespace OskivaDrive

namespace DriveFiles {

namespace {

std::string lowerASCII(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string extensionOf(const fs::path& path) {
    const std::string ext = path.filename().extension().string();
    return ext.empty() ? std::string() : lowerASCII(ext.substr(1));
}

[[noreturn]] void raise(int error, const fs::path& file, const char* what) {
    throw std::system_error(error, std::generic_category(), std::string(what) + " " + file.string());
}

struct DigestContext {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~DigestContext() { EVP_MD_CTX_free(context); }
};

}  // namespace

std::vector<Part> parts(std::int64_t fileSize, std::int64_t partSize) {
    std::vector<Part> out;
    if (fileSize <= 0 || partSize <= 0) return out;
    for (std::int64_t offset = 0; offset < fileSize;) {
        const std::int64_t length = std::min(fileSize - offset, partSize);
        out.push_back({static_cast<std::int64_t>(out.size()) + 1, offset, length});
        offset += length;
    }
    return out;
}

std::string fileDigest(const fs::path& file, std::size_t chunkSize, const std::function<bool()>& cancelled) {
    // O_NOFOLLOW: an entry swapped for a link after it was listed is not
    // followed; O_NONBLOCK: a pipe under the name cannot hold the caller.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) raise(errno, file, "Cannot open");
    struct stat info{};
    if (::fstat(fd.get(), &info) != 0) raise(errno, file, "Cannot read");
    if (!S_ISREG(info.st_mode)) raise(EINVAL, file, "Not a regular file:");
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    DigestContext digest;
    if (!digest.context || EVP_DigestInit_ex(digest.context, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available.");
    const std::size_t size = std::max<std::size_t>(chunkSize, 1);
    std::unique_ptr<char[]> buffer(new char[size]);
    while (true) {
        if (cancelled && cancelled()) throw Cancelled();
        std::size_t filled = 0;
        // Fill the chunk: one check per chunk, whatever read() gives at a time.
        while (filled < size) {
            const ssize_t n = ::read(fd.get(), buffer.get() + filled, size - filled);
            if (n < 0) {
                if (errno == EINTR) continue;
                raise(errno, file, "Cannot read");
            }
            if (n == 0) break;
            filled += static_cast<std::size_t>(n);
        }
        if (filled > 0) EVP_DigestUpdate(digest.context, buffer.get(), filled);
        if (filled < size) break;
    }
    unsigned char out[32];
    unsigned int length = 0;
    EVP_DigestFinal_ex(digest.context, out, &length);
    return digestHex(out);
}

std::string projectKey(const fs::path& path) { return sha256Hex(standardizedPath(path).string()); }

const std::set<std::string>& audioExtensions() {
    static const std::set<std::string> extensions = {"wav", "aif", "aiff", "caf", "flac", "mp3", "m4a", "aac"};
    return extensions;
}

bool isAudio(const fs::path& file) {
    const std::string name = file.filename().string();
    return !name.starts_with(".") && audioExtensions().contains(extensionOf(file));
}

std::vector<fs::path> audioFiles(const std::optional<fs::path>& folder, const BackupFileSystem& files) {
    std::vector<fs::path> out;
    if (!folder) return out;
    auto listed = files.list(*folder);
    if (!listed) return out;
    for (const auto& entry : *listed)
        if (const fs::path path = *folder / entry.name; isAudio(path)) out.push_back(path);
    std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
        return Text::compareForBrowser(a.filename().string(), b.filename().string()) < 0;
    });
    return out;
}

std::int64_t fileSize(const fs::path& file, const BackupFileSystem& files) {
    return files.attributes(file).size.value_or(0);
}

bool isInside(const std::optional<fs::path>& folder, const std::string& path) {
    if (!folder) return false;
    std::string base = standardizedPath(*folder).string();
    if (!base.ends_with("/")) base += "/";
    return path.starts_with(base);
}

OskivaDrive::File::Kind kind(const fs::path& file, const std::optional<fs::path>& stems,
                             const std::optional<fs::path>& masters, const std::vector<fs::path>& masterFiles) {
    using Kind = OskivaDrive::File::Kind;
    const std::string p = standardizedPath(file).string();
    for (const auto& master : masterFiles)
        if (standardizedPath(master).string() == p) return Kind::master;
    if (isInside(masters, p)) {
        if (!stems) return Kind::master;
        return standardizedPath(*stems) == standardizedPath(*masters) ? Kind::stem : Kind::master;
    }
    return isInside(stems, p) ? Kind::stem : Kind::other;
}

std::vector<std::pair<fs::path, OskivaDrive::File::Kind>> collect(const std::optional<fs::path>& stems,
                                                                 const std::optional<fs::path>& masters,
                                                                 const std::vector<fs::path>& masterFiles,
                                                                 const std::vector<fs::path>& further,
                                                                 const BackupFileSystem& files) {
    std::vector<fs::path> candidates = masterFiles;
    for (auto& f : audioFiles(masters, files)) candidates.push_back(std::move(f));
    for (auto& f : audioFiles(stems, files)) candidates.push_back(std::move(f));
    candidates.insert(candidates.end(), further.begin(), further.end());
    std::set<std::string> taken;
    std::vector<std::pair<fs::path, OskivaDrive::File::Kind>> out;
    for (const auto& candidate : candidates) {
        if (!isAudio(candidate)) continue;
        const std::string p = standardizedPath(candidate).string();
        if (taken.contains(p) || fileSize(candidate, files) < 1) continue;
        taken.insert(p);
        out.emplace_back(candidate, kind(candidate, stems, masters, masterFiles));
    }
    return out;
}

}  // namespace DriveFiles
}  // namespace tavrel
