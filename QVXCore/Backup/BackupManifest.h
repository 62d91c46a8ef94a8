#pragma once

#include "QVXCore/Backup/BackupRoot.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel {

// SHA-256 digests as 64 lower-case hex digits.
std::string digestHex(const unsigned char (&digest)[32]);
std::string sha256Hex(std::string_view bytes);

// The files of one backup snapshot. Its canonical bytes, written by hand,
// are what is stored, sent and hashed.
struct BackupManifest {
    struct File {
        std::string p;       // path inside the project folder, "/"-separated
        std::string h;       // SHA-256 of the contents
        std::int64_t s = 0;  // size in bytes
        std::int64_t m = 0;  // modification time, whole seconds since 1970, rounded down
        bool operator==(const File&) const = default;
    };
    // Bytes that are not a manifest.
    class DecodeError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    std::int64_t v = 1;
    std::string root;
    BackupRoot::DAW daw = BackupRoot::DAW::other;
    std::vector<File> files;

    bool operator==(const BackupManifest&) const = default;

    static constexpr std::string_view emptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

    // v 1 and the files in canonical order.
    static BackupManifest make(std::string root, BackupRoot::DAW daw, std::vector<File> files);
    // One line, no whitespace, files in the order of their NFC paths' code points.
    std::string canonicalJSON() const;
    std::string digest() const;
    std::int64_t totalBytes() const;
    // Throws DecodeError.
    static BackupManifest decode(std::string_view json);
};

// Sorts files as canonical bytes list them.
void sortCanonically(std::vector<BackupManifest::File>& files);
// The canonical quoting of one string.
std::string canonicalQuoted(std::string_view text);

// Digests of one project's files with the size and time they had when read,
// so a later build reads only what changed.
struct BackupHashCache {
    struct Entry {
        std::int64_t size = 0;
        double modified = 0;  // seconds since 1970, with the fraction
        std::string hash;
        bool operator==(const Entry&) const = default;
    };
    std::map<std::string, Entry> entries;

    bool operator==(const BackupHashCache&) const = default;

    // Exact size and time, to the bit; a time that is not a number never matches.
    std::optional<std::string> lookup(const std::string& path, std::int64_t size, double modified) const;
    // Never fails: anything but a well-formed cache gives an empty one.
    static BackupHashCache load(const std::filesystem::path& file);
    static BackupHashCache fromBytes(std::string_view bytes);
    std::string encoded() const;
    // Creates the folder, writes atomically; throws std::runtime_error with
    // the reason, leaving the old file as it was.
    void save(const std::filesystem::path& file) const;

    // The project's cache file, in "OskivaBackup" of the application-support
    // folder, named by its project key.
    static std::filesystem::path location(std::string_view projectKey);
};

}  // namespace tavrel
