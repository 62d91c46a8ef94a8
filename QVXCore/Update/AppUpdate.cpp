#include "QVXCore/Update/AppUpdate.h"

#include "QVXCore/Support/FileDescriptor.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/SafeUnpack.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace tavrel::Update::AppUpdate {

namespace {

std::string errnoText(const fs::path& path, int error) {
    return fmt::format("{}: {}", path.string(), std::strerror(error));
}

std::optional<std::string> hexBytes(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = value(hex[i]), low = value(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(char(high * 16 + low));
    }
    return out;
}

// A version as it may appear in a file name: anything but letters, digits,
// ".", "+", "-" and "_" becomes "_", so a label can never name another folder.
std::string nameSafe(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        const bool fine = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                          c == '+' || c == '-' || c == '_';
        out.push_back(fine ? char(c) : '_');
    }
    return out;
}

void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

}  // namespace

std::string Failure::errorDescription() const {
    switch (kind) {
        case Kind::checksum: return "the download doesn't match what the server published";
        case Kind::size: return fmt::format("the download is {} bytes, not {}", got, expected);
        case Kind::signature: return fmt::format("the new version isn't signed by Oskiva ({})", text);
        case Kind::notWritable: return "the app can't write to " + text;
        case Kind::noAppInside: return "there is no app in the download";
        case Kind::wrongApp:
        case Kind::tool:
        case Kind::system: return text;
    }
    return text;
}

std::string signingKey() { return TAVREL_UPDATE_SIGNING_KEY; }

Result<std::string> sha256Hex(const fs::path& file) {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::unexpected(Failure::system(errnoText(file, errno)));
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return std::unexpected(Failure::system("the digest could not be started"));
    std::vector<unsigned char> block(1 << 20);
    for (;;) {
        const ssize_t got = ::read(fd.get(), block.data(), block.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(Failure::system(errnoText(file, errno)));
        }
        if (got == 0) break;
        EVP_DigestUpdate(context.get(), block.data(), std::size_t(got));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

Result<> verifyDownload(const fs::path& file, int64_t size, std::string_view sha256) {
    struct stat st {};
    const int64_t got = ::stat(file.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
    if (got != size) return std::unexpected(Failure::size(size, got));
    auto digest = sha256Hex(file);
    if (!digest) return std::unexpected(digest.error());
    if (*digest != lowercasedASCII(sha256)) return std::unexpected(Failure::checksum(std::string(sha256), *digest));
    return {};
}

Result<> checkSignature(const fs::path& file, const fs::path& signatureFile, std::string_view publicKeyHex) {
    auto rawKey = hexBytes(publicKeyHex);
    if (!rawKey || rawKey->size() != 32) return std::unexpected(Failure::signature("no key to check it with"));
    auto signature = Files::read(signatureFile, 1024);
    if (!signature || signature->size() != 64) return std::unexpected(Failure::signature("unreadable"));

    std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(rawKey->data()),
                                    rawKey->size()),
        EVP_PKEY_free);
    if (!key) return std::unexpected(Failure::signature("no key to check it with"));

    // Ed25519 signs the whole message in one go: map the file instead of
    // reading it into memory.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::unexpected(Failure::system(errnoText(file, errno)));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return std::unexpected(Failure::system(errnoText(file, errno)));
    const std::size_t length = std::size_t(st.st_size);
    void* mapped = nullptr;
    if (length > 0) {
        mapped = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd.get(), 0);
        if (mapped == MAP_FAILED) return std::unexpected(Failure::system(errnoText(file, errno)));
    }
    std::unique_ptr<void, std::function<void(void*)>> mapping(mapped, [length](void* p) {
        if (p) ::munmap(p, length);
    });

    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return std::unexpected(Failure::signature("unreadable"));
    static const unsigned char empty = 0;
    const int verdict =
        EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                         mapped ? static_cast<const unsigned char*>(mapped) : &empty, length);
    if (verdict == 1) return {};
    return std::unexpected(Failure::signature("someone else's signature"));
}

Result<> unpack(const fs::path& archivePath, const fs::path& folder) {
    auto unpacked = SafeUnpack::unpack(archivePath, folder);
    if (unpacked) return {};
    const auto& refusal = unpacked.error();
    using Kind = SafeUnpack::Refusal::Kind;
    if (refusal.kind == Kind::unsafeEntry)
        return std::unexpected(Failure::tool(
            fmt::format("the download holds \"{}\", {}; nothing was installed", refusal.entry, refusal.detail)));
    return std::unexpected(Failure::tool(fmt::format("the download could not be unpacked: {}",
                                                     refusal.detail.empty() ? refusal.entry : refusal.detail)));
}

Result<> checkBundle(const fs::path& folder, std::string_view identifier, std::string_view version) {
    const fs::path info = folder / infoFileName;
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(info, ec))) return std::unexpected(Failure::noAppInside());
    auto text = Files::read(info, 64 * 1024);
    auto value = text ? Json::parse(*text) : std::nullopt;
    if (!value || !value->is_object())
        return std::unexpected(Failure::wrongApp(fmt::format("the new version's {} can't be read", infoFileName)));
    const auto foundIdentifier = Json::get<std::string>(*value, "identifier");
    if (foundIdentifier != identifier)
        return std::unexpected(
            Failure::wrongApp(fmt::format("the download is a different app ({})", foundIdentifier.value_or("?"))));
    const auto foundVersion = Json::get<std::string>(*value, "version");
    if (foundVersion != version)
        return std::unexpected(
            Failure::wrongApp(fmt::format("the download is version {}, not {}", foundVersion.value_or("?"), version)));
    return {};
}

fs::path stagedPath(const fs::path& target, std::string_view version) {
    return target.parent_path() / ("." + target.stem().string() + " " + nameSafe(version) + ".update");
}

fs::path asidePath(const fs::path& target) { return target.parent_path() / ("." + target.stem().string() + ".replaced"); }

Result<fs::path> stage(const fs::path& archivePath, const fs::path& target, std::string_view identifier,
                       std::string_view version) {
    const fs::path folder = target.parent_path();
    if (::access(folder.c_str(), W_OK) != 0 || ::access(target.c_str(), W_OK) != 0)
        return std::unexpected(Failure::notWritable(folder.string()));
    const fs::path staged = stagedPath(target, version);
    removeQuietly(staged);
    // Private while it fills; it takes the installed folder's mode once checked.
    if (::mkdir(staged.c_str(), 0700) != 0) return std::unexpected(Failure::system(errnoText(staged, errno)));
    auto checked = unpack(archivePath, staged);
    if (checked) checked = checkBundle(staged, identifier, version);
    if (!checked) {
        removeQuietly(staged);
        return std::unexpected(checked.error());
    }
    struct stat installed {};
    if (::stat(target.c_str(), &installed) == 0) (void)::chmod(staged.c_str(), installed.st_mode & 0777);
    return staged;
}

Result<fs::path> prepare(const CatalogRelease& release, const fs::path& downloaded, const fs::path& target,
                         std::string_view identifier, std::string_view publicKeyHex) {
    if (!release.mac) return std::unexpected(Failure::noAppInside());
    if (auto fine = verifyDownload(downloaded, release.mac->size, release.mac->sha256); !fine)
        return std::unexpected(fine.error());
    fs::path signature = downloaded;
    signature += ".sig";
    if (auto fine = checkSignature(downloaded, signature, publicKeyHex); !fine) return std::unexpected(fine.error());
    return stage(downloaded, target, identifier, release.version);
}

std::string shellQuoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string swapScript(pid_t pid, const fs::path& staged, const fs::path& target,
                       const std::optional<fs::path>& relaunch, const fs::path& log) {
    const auto stagedQ = shellQuoted(staged.string());
    const auto targetQ = shellQuoted(target.string());
    const auto asideQ = shellQuoted(asidePath(target).string());
    std::string script;
    script += "#!/bin/sh\n";
    script += "LOG=" + shellQuoted(log.string()) + "\n";
    script += "say() { printf '%s %s\\n' \"$(date '+%Y-%m-%d %H:%M:%S')\" \"$1\" >> \"$LOG\"; }\n";
    script += "n=0\n";
    script += fmt::format("while kill -0 {} 2>/dev/null; do\n", pid);
    script += "  n=$((n + 1))\n";
    script += "  if [ \"$n\" -gt 600 ]; then say \"the app still running after 60 s: not updated\"; exit 1; fi\n";
    script += "  sleep 0.1\n";
    script += "done\n";
    script += "if [ ! -d " + stagedQ + " ]; then say \"nothing staged\"; exit 1; fi\n";
    script += "rm -rf " + asideQ + "\n";
    script += "if ! mv -T " + targetQ + " " + asideQ + "; then say \"could not move the old app aside\"; exit 1; fi\n";
    script += "if mv -T " + stagedQ + " " + targetQ + "; then\n";
    script += "  rm -rf " + asideQ + "\n";
    script += "  say \"updated \"" + shellQuoted(target.filename().string()) + "\n";
    script += "else\n";
    script += "  mv -T " + asideQ + " " + targetQ + "\n";
    script += "  say \"could not put the new app in place: the old one is back\"\n";
    script += "  exit 1\n";
    script += "fi\n";
    if (relaunch)
        script += "setsid -f " + shellQuoted(relaunch->string()) + " </dev/null >/dev/null 2>&1\n";
    else
        script += ":\n";
    return script;
}

Result<> launchSwap(pid_t pid, const fs::path& staged, const fs::path& target, const std::optional<fs::path>& relaunch,
                    const fs::path& workFolder) {
    std::error_code ec;
    fs::create_directories(workFolder, ec);
    if (ec) return std::unexpected(Failure::system(errnoText(workFolder, ec.value())));
    // The script runs as the user and outlives us: keep its folder private.
    if (::chmod(workFolder.c_str(), 0700) != 0) return std::unexpected(Failure::system(errnoText(workFolder, errno)));
    const fs::path script = workFolder / "swap.sh";
    if (auto written = Files::writeAtomically(script, swapScript(pid, staged, target, relaunch, workFolder / "update.log"),
                                              0700);
        !written)
        return std::unexpected(Failure::system(written.error()));

    // Everything the child needs is made before fork: after it, only calls
    // that are safe in a copy of a threaded process.
    const std::string shell = "/bin/sh";
    const std::string scriptText = script.string();
    char* const argv[] = {const_cast<char*>(shell.c_str()), const_cast<char*>(scriptText.c_str()), nullptr};
    const pid_t child = ::fork();
    if (child < 0) return std::unexpected(Failure::system(fmt::format("the update could not be started: {}", std::strerror(errno))));
    if (child == 0) {
        ::setsid();
        // A grandchild, so the script is nobody's child here and leaves no zombie.
        if (::fork() != 0) ::_exit(0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::close_range(3, ~0U, 0);  // nothing of ours stays open in the script
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return {};
}

}  // namespace tavrel::Update::AppUpdate
