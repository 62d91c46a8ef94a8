#include "QVXCore/Backup/BackupBuild.h"

#include "QVXCore/Backup/DriveFiles.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavrel {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start) out.emplace_back(path.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return out;
}

std::int64_t wholeSeconds(double seconds) {
    // Times the file system cannot mean (not finite, past 64-bit seconds) count as 0.
    if (!std::isfinite(seconds)) return 0;
    const double floored = std::floor(seconds);
    if (floored < -9.2e18 || floored > 9.2e18) return 0;
    return static_cast<std::int64_t>(floored);
}

struct Walk {
    const BackupRoot& root;
    const BackupHashCache& oldCache;
    const BackupBuild::Digest& digest;
    const BackupBuild::CancelCheck& cancelled;
    std::int64_t sizeLimit;
    const BackupFileSystem& files;

    std::vector<BackupManifest::File> list;
    std::vector<BackupBuild::Skipped> skipped;
    BackupHashCache newCache;
    std::int64_t read = 0;

    void folder(const fs::path& url, const std::string& prefix) {
        auto listed = files.list(url);
        if (!listed) {
            skipped.push_back({prefix.empty() ? std::string(".") : prefix.substr(0, prefix.size() - 1), 0,
                               BackupBuild::Skipped::Why::unreadable});
            return;
        }
        std::vector<std::pair<std::string, const BackupFileSystem::Entry*>> entries;
        entries.reserve(listed->size());
        for (const auto& entry : *listed) entries.emplace_back(Text::nfc(entry.name), &entry);
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

        for (const auto& [key, entry] : entries) {
            if (cancelled && cancelled()) throw Cancelled();
            const std::string path = prefix + entry->name;
            if (!entry->kind) continue;
            // A name that is not UTF-8 cannot be written into a manifest.
            if (!Text::isValidUTF8(entry->name)) {
                skipped.push_back({path, entry->size.value_or(0), BackupBuild::Skipped::Why::unreadable});
                continue;
            }
            switch (*entry->kind) {
            case BackupFileSystem::Entry::Kind::link:
                skipped.push_back({path, 0, BackupBuild::Skipped::Why::link});
                break;
            case BackupFileSystem::Entry::Kind::folder:
                if (!BackupBuild::isExcluded(path, true, root.daw)) folder(url / entry->name, path + "/");
                break;
            case BackupFileSystem::Entry::Kind::regular:
                file(url / entry->name, path, *entry);
                break;
            case BackupFileSystem::Entry::Kind::other:
                break;
            }
        }
    }

    void file(const fs::path& url, const std::string& path, const BackupFileSystem::Entry& entry) {
        if (BackupBuild::isExcluded(path, false, root.daw)) return;
        const std::int64_t size = entry.size.value_or(0);
        const double modified = entry.modified.value_or(0);
        if (size > sizeLimit) {
            skipped.push_back({path, size, BackupBuild::Skipped::Why::tooBig});
            return;
        }
        std::string hash;
        if (auto cached = oldCache.lookup(path, size, modified)) {
            hash = *cached;
        } else {
            try {
                hash = digest(url);
            } catch (const Cancelled&) {
                throw;
            } catch (const std::exception&) {
                skipped.push_back({path, size, BackupBuild::Skipped::Why::unreadable});
                return;
            }
            ++read;
        }
        newCache.entries[path] = {size, modified, hash};
        list.push_back({path, hash, size, wholeSeconds(modified)});
        if (static_cast<std::int64_t>(list.size()) > BackupBuild::maxFiles)
            throw BackupBuild::Failure::tooManyFiles(static_cast<std::int64_t>(list.size()));
    }
};

}  // namespace

const char* BackupBuild::Failure::what() const noexcept {
    switch (case_) {
    case Case::tooManyFiles: return "Over 50,000 files: too many to back up.";
    case Case::manifestTooBig: return "Too many files to back up.";
    case Case::notAFolder: break;
    }
    return "The project isn't on this Mac.";
}

std::string_view rawValue(BackupBuild::Skipped::Why why) {
    switch (why) {
    case BackupBuild::Skipped::Why::tooBig: return "tooBig";
    case BackupBuild::Skipped::Why::link: return "link";
    case BackupBuild::Skipped::Why::unreadable: break;
    }
    return "unreadable";
}

std::optional<BackupBuild::Skipped::Why> skippedWhyFromRawValue(std::string_view raw) {
    using Why = BackupBuild::Skipped::Why;
    for (auto why : {Why::tooBig, Why::link, Why::unreadable})
        if (rawValue(why) == raw) return why;
    return std::nullopt;
}

std::optional<std::string> tooBigSentence(const std::vector<BackupBuild::Skipped>& skipped) {
    std::vector<const BackupBuild::Skipped*> big;
    for (const auto& s : skipped)
        if (s.why == BackupBuild::Skipped::Why::tooBig) big.push_back(&s);
    if (big.empty()) return std::nullopt;
    if (big.size() == 1) return big.front()->path + " is over 4 GB: not backed up.";
    return fmt::format("{} files over 4 GB: not backed up.", big.size());
}

BackupBuild BackupBuild::build(const BackupRoot& root, BackupHashCache& cache, const Digest& digest,
                               const CancelCheck& cancelled, std::int64_t sizeLimit, const BackupFileSystem& files) {
    if (!files.isDirectory(root.folder).value_or(false)) throw Failure::notAFolder();
    Walk walk{root, cache, digest, cancelled, sizeLimit, files, {}, {}, {}, 0};
    walk.folder(root.folder, "");
    BackupManifest manifest = BackupManifest::make(root.name(), root.daw, std::move(walk.list));
    std::string json = manifest.canonicalJSON();
    if (static_cast<std::int64_t>(json.size()) > maxManifestBytes)
        throw Failure::manifestTooBig(static_cast<std::int64_t>(json.size()));
    cache = std::move(walk.newCache);
    std::string hash = sha256Hex(json);
    return {root, std::move(manifest), std::move(json), std::move(hash), std::move(walk.skipped), walk.read};
}

BackupBuild BackupBuild::build(const BackupRoot& root, BackupHashCache& cache, const CancelCheck& cancelled) {
    const Digest digest = [&cancelled](const fs::path& file) {
        return DriveFiles::fileDigest(file, DriveFiles::digestChunk, cancelled);
    };
    return build(root, cache, digest, cancelled, maxFileBytes);
}

bool BackupBuild::isExcluded(std::string_view path, bool folder, BackupRoot::DAW daw) {
    const auto parts = components(path);
    if (parts.empty()) return false;
    const std::size_t folderCount = folder ? parts.size() : parts.size() - 1;
    for (std::size_t i = 0; i < folderCount; ++i)
        if (Text::lowercased(parts[i]).ends_with(".nosync")) return true;
    if (!folder && parts.back() == ".DS_Store") return true;
    std::vector<std::string> lower;
    for (const auto& part : parts) lower.push_back(Text::lowercased(part));
    switch (daw) {
    case BackupRoot::DAW::ableton:
        if (lower[0] == "backup" && (folder || lower.size() >= 2)) return true;
        if (lower.size() >= 3 && lower[0] == "samples" && lower[1] == "processed" && lower[2] == "freeze" &&
            (folder || lower.size() >= 4))
            return true;
        return false;
    case BackupRoot::DAW::protools:
        if (lower[0] == "session file backups" && (folder || lower.size() >= 2)) return true;
        return !folder && lower.back() == "wavecache.wfm";
    case BackupRoot::DAW::logic:
    case BackupRoot::DAW::other: break;
    }
    return false;
}

bool BackupBuild::changeMatters(const std::vector<fs::path>& changed, const fs::path& folder, BackupRoot::DAW daw) {
    std::string base = standardizedPath(folder).string();
    if (!base.ends_with("/")) base += "/";
    const std::string self = base.substr(0, base.size() - 1);
    for (const auto& change : changed) {
        const std::string path = change.string();
        if (path == self) return true;
        if (!path.starts_with(base)) continue;
        const std::string rest = path.substr(base.size());
        if (rest.empty()) continue;
        if (isExcluded(rest, false, daw) || isExcluded(rest, true, daw)) continue;
        return true;
    }
    return false;
}

fs::path BackupBuild::fileURL(std::string_view path) const {
    fs::path url = root.folder;
    for (const auto& part : components(path)) url /= part;
    return url;
}

}  // namespace tavrel
