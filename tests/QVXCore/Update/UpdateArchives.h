#pragma once

// Update archives, signing keys and gone processes for the self-update tests,
// made the way the maker's build makes them.

#include "QVXCore/Support/Files.h"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tavrel::test {

namespace fs = std::filesystem;

// A process identifier that no longer runs.
inline pid_t goneProcess() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

struct Entry {
    enum Type { file, folder, link, hardLink, fifo };
    Entry(std::string path, std::string contents) : path(std::move(path)), contents(std::move(contents)) {}
    Entry(std::string path, Type type, std::string target = {})
        : path(std::move(path)), type(type), target(std::move(target)) {}
    std::string path;
    std::string contents;  // a file's bytes
    Type type = file;
    std::string target;  // a link's
};

// A gzipped tar of `entries`, written with libarchive as the maker's build would.
inline void writeArchive(const fs::path& path, const std::vector<Entry>& entries) {
    archive* writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_pax_restricted(writer);
    ASSERT_EQ(archive_write_open_filename(writer, path.c_str()), ARCHIVE_OK);
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.c_str());
        switch (e.type) {
            case Entry::file:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_perm(entry, 0755);
                archive_entry_set_size(entry, la_int64_t(e.contents.size()));
                break;
            case Entry::folder: archive_entry_set_filetype(entry, AE_IFDIR); archive_entry_set_perm(entry, 0755); break;
            case Entry::link:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink(entry, e.target.c_str());
                break;
            case Entry::hardLink:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink(entry, e.target.c_str());
                break;
            case Entry::fifo: archive_entry_set_filetype(entry, AE_IFIFO); archive_entry_set_perm(entry, 0644); break;
        }
        archive_write_header(writer, entry);
        if (e.type == Entry::file) archive_write_data(writer, e.contents.data(), e.contents.size());
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
}

inline std::string info(const char* identifier, const char* version) {
    return fmt::format(R"({{"identifier": "{}", "version": "{}"}})", identifier, version);
}

// A throw-away Ed25519 key: its public half in hex, and signing.
class Key {
public:
    Key() {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &key_);
        EVP_PKEY_CTX_free(context);
    }
    ~Key() { EVP_PKEY_free(key_); }
    std::string publicHex() const {
        unsigned char raw[32];
        size_t length = sizeof raw;
        EVP_PKEY_get_raw_public_key(key_, raw, &length);
        std::string hex;
        for (unsigned char c : raw) hex += fmt::format("{:02x}", c);
        return hex;
    }
    void sign(const fs::path& file, const fs::path& signature) const {
        const std::string message = *Files::read(file, 1 << 30);
        unsigned char out[64];
        size_t length = sizeof out;
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_);
        EVP_DigestSign(context, out, &length, reinterpret_cast<const unsigned char*>(message.data()), message.size());
        EVP_MD_CTX_free(context);
        ASSERT_TRUE(Files::writeAtomically(signature, std::string_view(reinterpret_cast<char*>(out), length)));
    }

private:
    EVP_PKEY* key_ = nullptr;
};

}  // namespace tavrel::test
