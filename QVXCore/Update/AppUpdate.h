#pragma once

#include "QVXCore/Update/Catalog.h"

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// Everything that happens to a downloaded release between its file being on
// disk and the new program running: size, digest and signature checked, the
// archive unpacked safely into a hidden folder beside the installed one, its
// identity checked, and a detached script that swaps the folders once this
// process has exited. Nothing downloaded is unpacked before its signature
// has been checked against the pinned key.
namespace tavrel::Update::AppUpdate {

namespace fs = std::filesystem;

struct Failure {
    enum class Kind { checksum, size, signature, wrongApp, notWritable, tool, noAppInside, system };
    Kind kind = Kind::system;
    std::string expected;  // checksum, size
    std::string got;       // checksum, size
    std::string text;      // signature's reason, wrongApp's and tool's sentence, notWritable's folder, system's error

    static Failure checksum(std::string expected, std::string got) { return {Kind::checksum, std::move(expected), std::move(got), {}}; }
    static Failure size(int64_t expected, int64_t got) { return {Kind::size, std::to_string(expected), std::to_string(got), {}}; }
    static Failure signature(std::string reason) { return {Kind::signature, {}, {}, std::move(reason)}; }
    static Failure wrongApp(std::string sentence) { return {Kind::wrongApp, {}, {}, std::move(sentence)}; }
    static Failure notWritable(std::string folder) { return {Kind::notWritable, {}, {}, std::move(folder)}; }
    static Failure tool(std::string sentence) { return {Kind::tool, {}, {}, std::move(sentence)}; }
    static Failure noAppInside() { return {Kind::noAppInside, {}, {}, {}}; }
    // A file or process error, passed on as the system words it.
    static Failure system(std::string sentence) { return {Kind::system, {}, {}, std::move(sentence)}; }

    std::string errorDescription() const;
    bool operator==(const Failure&) const = default;
};

template <class T = void>
using Result = std::expected<T, Failure>;

// The small file at the top of an update archive that names what it is.
inline constexpr std::string_view infoFileName = "Info.json";

// The public key this build trusts (raw Ed25519, 64 hex digits); empty when
// the build has none, and then nothing is offered.
std::string signingKey();

// Size first (a truncated download never costs a digest), then SHA-256
// against the published digest in either case.
Result<> verifyDownload(const fs::path& file, int64_t size, std::string_view sha256);
Result<std::string> sha256Hex(const fs::path& file);

// The detached Ed25519 signature (64 raw bytes) of `file` against `publicKeyHex`.
Result<> checkSignature(const fs::path& file, const fs::path& signatureFile, std::string_view publicKeyHex);

// Unpacks a tar or zip archive into `folder`, which must exist. Refuses the
// whole archive, writing nothing further, at an absolute path, a "..", a link
// leading out of the folder, a hard link, a device or any other special file.
Result<> unpack(const fs::path& archive, const fs::path& folder);

// The information file of an unpacked folder against the identifier and
// version the feed published.
Result<> checkBundle(const fs::path& folder, std::string_view identifier, std::string_view version);

// Names beside the installed folder `target`.
fs::path stagedPath(const fs::path& target, std::string_view version);
fs::path asidePath(const fs::path& target);

// Unpacks `archive` into the hidden staged folder beside `target` and checks
// it; the staged folder is removed again when the check fails.
Result<fs::path> stage(const fs::path& archive, const fs::path& target, std::string_view identifier,
                       std::string_view version);

// The whole preparation of a downloaded release, in order: a download entry,
// size and digest, signature ("<file>.sig" beside it), then staging.
Result<fs::path> prepare(const CatalogRelease& release, const fs::path& downloaded, const fs::path& target,
                         std::string_view identifier, std::string_view publicKeyHex);

// The swap script: waits (at most 60 s) for `pid` to exit, moves the
// installed folder aside, the staged one in (back on failure), logs, and
// with `relaunch` starts that program (a path inside the new folder) detached.
std::string swapScript(pid_t pid, const fs::path& staged, const fs::path& target,
                       const std::optional<fs::path>& relaunch, const fs::path& log);

// Writes "swap.sh" (0700, atomically) into the 0700 work folder and starts it
// in a session of its own; returns at once.
Result<> launchSwap(pid_t pid, const fs::path& staged, const fs::path& target, const std::optional<fs::path>& relaunch,
                    const fs::path& workFolder);

// Wraps a text in single quotes for the shell.
std::string shellQuoted(std::string_view text);

}  // namespace tavrel::Update::AppUpdate
