#include "QVXCore/Live/RemoteScriptInstaller.h"

#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Json.h"
#include "QVXCore/Support/Places.h"
#include "QVXCore/Support/Settings.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <expected>
#include <limits>
#include <mutex>
#include <random>
#include <system_error>

namespace tavrel::RemoteScriptInstaller {

namespace fs = std::filesystem;

namespace {

constexpr const char* missingScript = "The script is missing from the app.";
constexpr const char* foreignFolder =
    "A folder called Tavrel is already there and was not put there by Tavrel. Nothing was changed.";
constexpr const char* notInstalled = "Tavrel's script is not installed.";

// A manifest is a line or two; anything this large is not one.
constexpr std::uintmax_t manifestLimit = 1u << 20;

constexpr unsigned kRenameExchange = 1u << 1;  // RENAME_EXCHANGE

// Byte-compiled caches beside the shipped sources are not part of the script.
constexpr const char* bytecodeFolderName = "__pycache__";

std::mutex hookMutex;
StepHook stepHook;  // guarded by hookMutex

// Installs and removals in this process go one at a time, so one never clears
// the staging folder of another.
std::mutex workMutex;

int injectedError(Step step, const fs::path& path) {
    StepHook hook;
    {
        std::lock_guard lock(hookMutex);
        hook = stepHook;
    }
    return hook ? hook(step, path) : 0;
}

std::error_code errorCode(int error) { return {error, std::generic_category()}; }

std::string quoted(const fs::path& path) {
    auto name = path.filename();
    if (name.empty()) name = path.parent_path().filename();
    return "\u201c" + (name.empty() ? path.string() : name.string()) + "\u201d";
}

std::string couldNot(std::string_view action, const fs::path& path, const std::error_code& error) {
    return fmt::format("Couldn\u2019t {} {}: {}.", action, quoted(path), error.message());
}

std::string randomSuffix() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return fmt::format("{:012x}", generator() & 0xffffffffffffULL);
}

fs::path freshWorkPath(const fs::path& folder) { return folder / (std::string(workPrefix) + randomSuffix()); }

bool somethingAt(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

void removeQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

// A replaced copy that cannot be removed stays hidden until the next install.
void removeOld(const fs::path& path) {
    if (injectedError(Step::removeOld, path) == 0) removeQuietly(path);
}

// Staging folders and old copies left behind by an install that stopped.
void clearLeftovers(const fs::path& folder) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().starts_with(workPrefix)) removeQuietly(it->path());
    }
}

std::expected<fs::path, std::string> createWorkFolder(const fs::path& folder) {
    std::error_code ec;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = freshWorkPath(folder);
        if (fs::create_directory(candidate, ec)) return candidate;
        if (ec) return std::unexpected(couldNot("create a folder in", folder, ec));
    }
    return std::unexpected(couldNot("create a folder in", folder, errorCode(EEXIST)));
}

// Copies the folders and files under `source` into the empty folder `target`,
// each file on disk before it has its name, each folder's entry flushed.
// Anything else (a link to a folder, a device, a dangling link) stops the copy.
std::optional<std::string> copyTree(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    fs::recursive_directory_iterator it(source, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path& from = it->path();
        const fs::path to = target / from.lexically_relative(source);
        std::error_code entryError;
        const auto linkStatus = it->symlink_status(entryError);
        if (!entryError && fs::is_directory(linkStatus)) {
            // The target itself, when the source holds the Remote Scripts folder.
            if (from.filename() == bytecodeFolderName || fs::equivalent(from, target, entryError)) {
                it.disable_recursion_pending();
                continue;
            }
            fs::create_directory(to, entryError);
            if (entryError) return couldNot("create", to, entryError);
            Files::syncFolder(to.parent_path());
            continue;
        }
        const auto status = it->status(entryError);
        if (entryError || !fs::is_regular_file(status))
            return fmt::format("Couldn\u2019t copy {}: it is not a file or a folder.", quoted(from));
        if (int error = injectedError(Step::copyFile, from)) return couldNot("copy", from, errorCode(error));
        if (const auto copied = Files::copyNoReplace(from, to)) return couldNot("copy", from, copied);
    }
    if (ec) return couldNot("read", source, ec);
    return std::nullopt;
}

// Swaps two folders in one step; 0 or the errno.
int exchange(const fs::path& a, const fs::path& b) {
#ifdef SYS_renameat2
    if (::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), kRenameExchange) == 0) return 0;
    return errno;
#else
    return ENOSYS;
#endif
}

bool exchangeUnsupported(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }

// Moves without replacing anything; the sentence on failure.
std::optional<std::string> move(Step step, const fs::path& from, const fs::path& to) {
    if (int error = injectedError(step, from)) return couldNot("move", from, errorCode(error));
    if (auto moved = Files::moveNoReplace(from, to); !moved) return moved.error();
    return std::nullopt;
}

// Puts the staged copy where the installed one is. On failure the installed
// copy is where it was and the staged one is gone.
std::optional<std::string> replaceInstalled(const fs::path& staging, const fs::path& target, const fs::path& folder) {
    int error = injectedError(Step::exchange, target);
    if (error == 0) error = exchange(staging, target);
    if (error == 0) {
        Files::syncFolder(folder);
        removeOld(staging);  // the old copy now has the staging name
        return std::nullopt;
    }
    if (!exchangeUnsupported(error)) {
        removeQuietly(staging);
        return couldNot("replace", target, errorCode(error));
    }

    // No swapping here: two moves that never replace, the old copy put back
    // if the second one fails.
    const fs::path aside = freshWorkPath(folder);
    if (auto problem = move(Step::moveAside, target, aside)) {
        removeQuietly(staging);
        return problem;
    }
    if (auto problem = move(Step::moveIn, staging, target)) {
        (void)Files::moveNoReplace(aside, target);
        removeQuietly(staging);
        return problem;
    }
    removeOld(aside);
    return std::nullopt;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    return out << (outcome.succeeded() ? "installed(" : "failed(") << outcome.text() << ")";
}

fs::path remoteScriptsFolder() { return Places::inHome("Music/Ableton/User Library/Remote Scripts"); }

fs::path installedFolder() { return remoteScriptsFolder() / scriptFolderName; }

std::optional<fs::path> resourcesFolder() { return Places::resources(); }

std::optional<fs::path> bundledFolder() {
    auto resources = resourcesFolder();
    if (!resources) return std::nullopt;
    return *resources / "AbletonRemoteScript" / scriptFolderName;
}

bool isInstalled() {
    std::error_code ec;
    return fs::exists(installedFolder() / manifestFileName, ec);
}

std::optional<std::int64_t> manifestVersion(const std::optional<fs::path>& folder) {
    if (!folder) return std::nullopt;
    auto bytes = Files::read(*folder / manifestFileName, manifestLimit);
    if (!bytes) return std::nullopt;
    return versionInManifest(*bytes);
}

std::optional<std::int64_t> versionInManifest(std::string_view bytes) {
    auto manifest = Json::parse(bytes);
    if (!manifest || !manifest->is_object()) return std::nullopt;
    auto it = manifest->find("version");
    if (it == manifest->end()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_number_float()) {
        // 4.0 is a whole number; 4.5 and anything out of range are not.
        const double value = it->get<double>();
        if (!std::isfinite(value) || value != std::trunc(value) || value < -0x1p63 || value >= 0x1p63)
            return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    return std::nullopt;
}

std::optional<std::int64_t> installedVersion() {
    if (!isInstalled()) return std::nullopt;
    return manifestVersion(installedFolder());
}

std::optional<std::int64_t> bundledVersion() { return manifestVersion(bundledFolder()); }

Outcome install(const std::optional<fs::path>& source) {
    std::error_code ec;
    if (!source || source->empty() || !fs::is_regular_file(*source / entryFileName, ec))
        return Outcome::failed(missingScript);

    std::lock_guard lock(workMutex);
    const fs::path target = installedFolder();
    const bool replacing = isInstalled();
    if (!replacing && somethingAt(target)) return Outcome::failed(foreignFolder);

    const fs::path folder = remoteScriptsFolder();
    fs::create_directories(folder, ec);
    if (ec) return Outcome::failed(couldNot("create", folder, ec));
    clearLeftovers(folder);

    // The new copy is complete before anything installed is touched.
    auto staging = createWorkFolder(folder);
    if (!staging) return Outcome::failed(staging.error());
    if (auto problem = copyTree(*source, *staging)) {
        removeQuietly(*staging);
        return Outcome::failed(*problem);
    }

    if (replacing) {
        if (auto problem = replaceInstalled(*staging, target, folder)) return Outcome::failed(*problem);
    } else if (auto problem = move(Step::moveIn, *staging, target)) {
        removeQuietly(*staging);
        return Outcome::failed(*problem);
    }
    return Outcome::installed(target.string());
}

bool updateIfNewer(const std::optional<fs::path>& source) {
    if (!isInstalled()) return false;
    const auto installed = manifestVersion(installedFolder());
    if (!installed) return false;
    const auto offered = manifestVersion(source);
    if (!offered || *installed >= *offered) return false;
    return install(source).succeeded();
}

Outcome remove() {
    std::lock_guard lock(workMutex);
    if (!isInstalled()) return Outcome::failed(notInstalled);
    const fs::path target = installedFolder();
    // Moved out of Live's sight in one step first, so a removal that stops
    // part-way never leaves a half script (or a manifest-less "Tavrel" that
    // would then count as someone else's).
    const fs::path aside = freshWorkPath(remoteScriptsFolder());
    if (auto problem = move(Step::moveAside, target, aside)) return Outcome::failed(*problem);
    removeOld(aside);
    return Outcome::installed(target.string());
}

void setStepHookForTests(StepHook hook) {
    std::lock_guard lock(hookMutex);
    stepHook = std::move(hook);
}

}  // namespace tavrel::RemoteScriptInstaller
