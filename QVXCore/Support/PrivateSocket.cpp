#include "QVXCore/Support/PrivateSocket.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "QVXCore/Support/FileDescriptor.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

namespace tavrel::PrivateSocket {

namespace fs = std::filesystem;

namespace {

// A token is short; anything much larger is not one of ours.
constexpr std::size_t tokenLimit = 65'536;

// -1: the effective user.
std::atomic<long long> servedUser{-1};

uid_t served() {
    const long long user = servedUser.load();
    return user < 0 ? ::geteuid() : static_cast<uid_t>(user);
}

}  // namespace

bool isPrivate(const struct stat& info, mode_t type) {
    return (info.st_mode & S_IFMT) == type && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

bool isPrivatePath(const fs::path& path, mode_t type) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && isPrivate(info, type);
}

std::expected<void, std::string> makePrivateFolder(const fs::path& folder) {
    if (folder.empty()) return std::unexpected("no folder");
    // Parents first, each made 0700 only when it is new.
    fs::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return std::unexpected(fmt::format("mkdir {}", errno));
    }
    if (!isPrivatePath(folder, S_IFDIR)) return std::unexpected("folder not private");
    return {};
}

std::optional<std::string> readToken(const fs::path& file) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !isPrivate(info, S_IFREG)) return std::nullopt;
    std::string bytes;
    char chunk[4096];
    while (true) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
        if (bytes.size() > tokenLimit) return std::nullopt;
    }
    if (!Text::isValidUTF8(bytes)) return std::nullopt;
    return Text::trimmed(bytes);
}

bool writePrivateFile(const fs::path& file, std::string_view bytes) {
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp makes the file 0600 and opens it exclusively.
    FileDescriptor fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.get() < 0) return false;
    const fs::path temporary(name.data());
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::unlink(temporary.c_str());
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fchmod(fd.get(), 0600) != 0 || ::fsync(fd.get()) != 0 || fd.close() != 0 ||
        ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    Files::syncFolder(folder);
    return true;
}

std::string hexString(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        text.push_back(digits[value >> 4]);
        text.push_back(digits[value & 15]);
    }
    return text;
}

std::string randomHex(std::size_t count) {
    std::string bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
        throw std::runtime_error("the secure random source failed");
    return hexString(bytes);
}

std::string proof(std::string_view token, std::string_view nonce) {
    unsigned char code[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), token.data(), static_cast<int>(token.size()),
         reinterpret_cast<const unsigned char*>(nonce.data()), nonce.size(), code, &length);
    return hexString(std::string_view(reinterpret_cast<const char*>(code), length));
}

bool sameProof(std::string_view expected, std::string_view received) {
    if (expected.size() != received.size()) return false;
    return CRYPTO_memcmp(expected.data(), received.data(), expected.size()) == 0;
}

std::optional<sockaddr_un> address(const fs::path& path) {
    const std::string& bytes = path.native();
    sockaddr_un result{};
    static_assert(sizeof result.sun_path > pathLimit);
    if (bytes.empty() || bytes.size() > pathLimit || bytes.find('\0') != std::string::npos) return std::nullopt;
    result.sun_family = AF_UNIX;
    std::memcpy(result.sun_path, bytes.data(), bytes.size());
    return result;
}

bool peerIsOwner(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == served();
}

void setServedUserForTests(std::optional<uid_t> user) { servedUser = user ? static_cast<long long>(*user) : -1; }

std::expected<std::string, LineError> readLine(int fd, std::string& buffer, std::size_t limit) {
    std::size_t lineEnd = buffer.find('\n');
    std::string chunk;
    while (lineEnd == std::string::npos) {
        if (buffer.size() > limit) {
            buffer.clear();
            return std::unexpected(LineError::tooLong);
        }
        const std::size_t searchFrom = buffer.size();
        chunk.resize(65'536);
        ssize_t n;
        do {
            n = ::recv(fd, chunk.data(), chunk.size(), 0);
        } while (n < 0 && errno == EINTR);
        if (n == 0) return std::unexpected(LineError::closed);
        if (n < 0) return std::unexpected(LineError::failed);
        buffer.append(chunk.data(), static_cast<std::size_t>(n));
        lineEnd = buffer.find('\n', searchFrom);
    }
    if (lineEnd > limit) {
        buffer.erase(0, lineEnd + 1);
        return std::unexpected(LineError::tooLong);
    }
    std::string line = buffer.substr(0, lineEnd);
    buffer.erase(0, lineEnd + 1);
    return line;
}

}  // namespace tavrel::PrivateSocket
