#include "QVXCore/Support/SafeUnpack.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace tavrel::SafeUnpack {

namespace fs = std::filesystem;

namespace {

// Whether a relative archive path stays inside the folder it is unpacked in.
bool staysInside(const fs::path& relative) {
    if (relative.empty() || relative.is_absolute() || relative.has_root_name()) return false;
    for (const auto& part : relative)
        if (part == "..") return false;
    return true;
}

std::string textOf(const char* text, const char* fallback) { return text ? text : fallback; }

}  // namespace

std::expected<void, Refusal> unpack(const fs::path& archivePath, const fs::path& folder, const Limits& limits,
                                    const Skip& skip) {
    using Handle = std::unique_ptr<archive, int (*)(archive*)>;
    Handle reader(archive_read_new(), archive_read_free);
    Handle writer(archive_write_disk_new(), archive_write_free);
    if (!reader || !writer) return std::unexpected(Refusal{Refusal::Kind::couldNotWrite, {}, "out of memory"});
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_read_support_format_zip(reader.get());
    // No owners, no set-id bits, nothing through links or above the folder;
    // the checks below refuse such entries before libarchive sees them.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    // Entries are written under the folder's real path, so the link check
    // meets no link on the way to it.
    std::error_code ec;
    const fs::path root = fs::canonical(folder, ec);
    if (ec) return std::unexpected(Refusal{Refusal::Kind::couldNotWrite, {}, ec.message()});
    const auto archiveSize = fs::file_size(archivePath, ec);
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 1 << 16) != ARCHIVE_OK)
        return std::unexpected(
            Refusal{Refusal::Kind::notAnArchive, {}, textOf(archive_error_string(reader.get()), "not an archive")});

    std::uint64_t byteCap = limits.maxBytes;
    if (limits.maxRatio > 0 && !ec) {
        // Kept in doubles until it is known to fit: 2^64 does not.
        const double byRatio = limits.maxRatio * double(std::max<std::uintmax_t>(archiveSize, 1));
        if (byRatio < double(byteCap)) byteCap = std::uint64_t(byRatio);
    }
    std::uint64_t entries = 0, written = 0;
    auto refuse = [](Refusal::Kind kind, std::string name, std::string detail = {}) {
        return std::unexpected(Refusal{kind, std::move(name), std::move(detail)});
    };
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status < ARCHIVE_WARN)
            return refuse(Refusal::Kind::damaged, {}, textOf(archive_error_string(reader.get()), "damaged"));
        const std::string name = textOf(archive_entry_pathname(entry), "");
        const fs::path relative = fs::path(name).lexically_normal();
        if (relative == ".") continue;  // the archive's own top
        if (++entries > limits.maxEntries) return refuse(Refusal::Kind::tooMany, name);
        if (!staysInside(fs::path(name))) return refuse(Refusal::Kind::unsafeEntry, name, "it points outside");
        if (archive_entry_hardlink(entry)) return refuse(Refusal::Kind::unsafeEntry, name, "a hard link");
        const auto type = archive_entry_filetype(entry);
        if (type == AE_IFLNK) {
            const fs::path target = textOf(archive_entry_symlink(entry), "");
            if (target.empty() || target.is_absolute() ||
                !staysInside((relative.parent_path() / target).lexically_normal()))
                return refuse(Refusal::Kind::unsafeEntry, name, "a link leading out");
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            return refuse(Refusal::Kind::unsafeEntry, name, "not a file or a folder");
        }
        if (skip && skip(relative)) {
            if (archive_read_data_skip(reader.get()) < ARCHIVE_WARN)
                return refuse(Refusal::Kind::damaged, name, textOf(archive_error_string(reader.get()), "damaged"));
            continue;
        }
        const std::string destination = (root / relative).string();
        archive_entry_set_pathname(entry, destination.c_str());
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN)
            return refuse(Refusal::Kind::couldNotWrite, name, textOf(archive_error_string(writer.get()), ""));
        if (type == AE_IFREG) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            for (;;) {
                const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
                if (read == ARCHIVE_EOF) break;
                if (read < ARCHIVE_WARN)
                    return refuse(Refusal::Kind::damaged, name, textOf(archive_error_string(reader.get()), "damaged"));
                // Counted as it arrives: a header may claim less than follows.
                written += size;
                if (written > byteCap) return refuse(Refusal::Kind::tooLarge, name);
                if (archive_write_data_block(writer.get(), block, size, offset) < ARCHIVE_WARN)
                    return refuse(Refusal::Kind::couldNotWrite, name, textOf(archive_error_string(writer.get()), ""));
            }
        }
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN)
            return refuse(Refusal::Kind::couldNotWrite, name, textOf(archive_error_string(writer.get()), ""));
    }
    if (archive_write_close(writer.get()) < ARCHIVE_WARN)
        return refuse(Refusal::Kind::couldNotWrite, {}, textOf(archive_error_string(writer.get()), ""));
    return {};
}

}  // namespace tavrel::SafeUnpack
