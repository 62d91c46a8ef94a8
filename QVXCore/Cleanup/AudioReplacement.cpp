#include "QVXCore/Cleanup/AudioReplacement.h"

#include "Platform/Audio/AudioFile.h"
#include "QVXCore/Support/FileDescriptor.h"
#include "QVXCore/Support/Files.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <array>
#include <mutex>
#include <random>
#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace tavrel::AudioReplacement {

namespace {

// Our own temporary files, made new by this run, are the only thing it deletes.
void removeTemporary(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

constexpr std::size_t blockSize = 1 << 20;

std::mutex hookMutex;
AfterOverwriteHook afterOverwriteHook;

std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

std::expected<void, std::error_code> writeAll(int fd, const char* data, std::size_t count) {
    while (count > 0) {
        const ssize_t done = ::write(fd, data, count);
        if (done < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(lastError());
        }
        data += done;
        count -= std::size_t(done);
    }
    return {};
}

// Copies `count` bytes (or everything with toEnd) from `from` on.
std::expected<void, std::error_code> copyRange(int source, int64_t from, int64_t count, bool toEnd, int destination) {
    if (::lseek(source, from, SEEK_SET) < 0) return std::unexpected(lastError());
    std::vector<char> block(blockSize);
    if (toEnd) {
        for (;;) {
            const ssize_t got = ::read(source, block.data(), block.size());
            if (got < 0) return std::unexpected(lastError());
            if (got == 0) return {};
            if (auto w = writeAll(destination, block.data(), std::size_t(got)); !w) return w;
        }
    }
    while (count > 0) {
        const ssize_t got = ::read(source, block.data(), std::size_t(std::min<int64_t>(count, int64_t(blockSize))));
        if (got < 0) return std::unexpected(lastError());
        if (got == 0) return std::unexpected(std::make_error_code(std::errc::io_error));
        if (auto w = writeAll(destination, block.data(), std::size_t(got)); !w) return w;
        count -= got;
    }
    return {};
}

std::string upperHexUUIDPrefix() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return fmt::format("{:08X}", static_cast<uint32_t>(random()));
}

std::string keptName(const fs::path& original, std::set<std::string>& used) {
    std::string name = original.filename().string();
    for (int n = 2; used.contains(name); ++n) {
        name = fmt::format("{} {}{}", original.stem().string(), n, original.extension().string());
    }
    used.insert(name);
    return name;
}

std::vector<Entry> readList(const fs::path& listFile) {
    const auto text = Files::read(listFile);
    if (!text) return {};
    try {
        return decodeList(*text);
    } catch (const nlohmann::json::exception&) {
        return {};
    }
}

void writeList(const std::vector<Entry>& entries, const fs::path& listFile) {
    (void)Files::writeAtomically(listFile, encodeList(entries));
}

}  // namespace

std::string encodeList(const std::vector<Entry>& entries) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& e : entries) {
        nlohmann::ordered_json item;
        item["original"] = e.original;
        item["backup"] = e.backup;
        item["originalSHA256"] = e.originalSHA256;
        item["cleanedSHA256"] = e.cleanedSHA256;
        list.push_back(std::move(item));
    }
    return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::vector<Entry> decodeList(std::string_view text) {
    const auto json = Json::parse(text);
    if (!json || !json->is_array()) throw nlohmann::json::type_error::create(302, "not a list of originals", nullptr);
    std::vector<Entry> entries;
    for (const auto& item : *json) {
        entries.push_back(Entry{item.at("original").get<std::string>(), item.at("backup").get<std::string>(),
                                item.at("originalSHA256").get<std::string>(), item.at("cleanedSHA256").get<std::string>()});
    }
    return entries;
}

void setAfterOverwriteHookForTests(AfterOverwriteHook hook) {
    std::lock_guard lock(hookMutex);
    afterOverwriteHook = std::move(hook);
}

std::expected<std::string, std::error_code> fileDigest(const fs::path& file) {
    const FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::unexpected(lastError());
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
    }
    std::vector<char> block(blockSize);
    for (;;) {
        const ssize_t got = ::read(fd.get(), block.data(), block.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(lastError());
        }
        if (got == 0) break;
        EVP_DigestUpdate(context.get(), block.data(), std::size_t(got));
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned length = 0;
    EVP_DigestFinal_ex(context.get(), digest.data(), &length);
    std::string hex;
    for (unsigned i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

std::expected<void, std::error_code> overwrite(const fs::path& target, const fs::path& source) {
    const FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) return std::unexpected(lastError());
    FileDescriptor out(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
    if (!out) return std::unexpected(lastError());
    if (::ftruncate(out.get(), 0) != 0) return std::unexpected(lastError());
    if (auto copied = copyRange(in.get(), 0, 0, true, out.get()); !copied) return copied;
    if (::fsync(out.get()) != 0) return std::unexpected(lastError());
    return {};
}

std::expected<std::optional<fs::path>, std::error_code> splice(const fs::path& original, const fs::path& cleaned) {
    const auto a = AudioLayout::read(original);
    const auto b = AudioLayout::read(cleaned);
    if (!a || !b || a->byteCount != b->byteCount || a->format.sampleRate != b->format.sampleRate ||
        a->format.formatID != b->format.formatID || a->format.formatFlags != b->format.formatFlags ||
        a->format.bytesPerFrame != b->format.bytesPerFrame || a->format.channelsPerFrame != b->format.channelsPerFrame) {
        return std::optional<fs::path>();
    }
    std::error_code error;
    const fs::path folder = fs::temp_directory_path(error);
    if (error) return std::unexpected(error);
    const fs::path temporary = folder / ("tavrel-layout-" + upperHexUUIDPrefix() + original.extension().string());
    // Made new, never opened over something already there.
    FileDescriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out) return std::unexpected(lastError());
    auto fail = [&](std::error_code e) -> std::expected<std::optional<fs::path>, std::error_code> {
        out.reset();
        removeTemporary(temporary);
        return std::unexpected(e);
    };
    const FileDescriptor originalIn(::open(original.c_str(), O_RDONLY | O_CLOEXEC));
    const FileDescriptor cleanedIn(::open(cleaned.c_str(), O_RDONLY | O_CLOEXEC));
    if (!originalIn || !cleanedIn) return fail(lastError());
    if (auto r = copyRange(originalIn.get(), 0, a->offset, false, out.get()); !r) return fail(r.error());
    if (auto r = copyRange(cleanedIn.get(), b->offset, a->byteCount, false, out.get()); !r) return fail(r.error());
    if (auto r = copyRange(originalIn.get(), a->offset + a->byteCount, 0, true, out.get()); !r) return fail(r.error());
    if (::fsync(out.get()) != 0) return fail(lastError());
    out.reset();
    const auto written = AudioLayout::read(temporary);
    if (!written || !(*written == *a)) return fail(std::make_error_code(std::errc::io_error));
    return std::optional<fs::path>(temporary);
}

std::vector<fs::path> projectRoot(const fs::path& project) {
    const std::string extension = Text::lowercased(project.extension().string());
    if (extension == ".logicx") {
        const fs::path parent = project.parent_path();
        if (parent.filename() == project.stem()) return {project, parent};
        return {project};
    }
    if (extension == ".als") return {project.parent_path()};
    return {};
}

std::optional<std::string> outsideProjectProblem(const fs::path& file, const std::vector<fs::path>& projectFolders) {
    std::error_code error;
    const std::string p = fs::weakly_canonical(file, error).lexically_normal().string();
    for (const auto& folder : projectFolders) {
        std::error_code folderError;
        std::string q = fs::weakly_canonical(folder, folderError).lexically_normal().string();
        while (q.size() > 1 && q.back() == '/') q.pop_back();
        if (p.size() > q.size() + 1 && p.compare(0, q.size(), q) == 0 && p[q.size()] == '/') return std::nullopt;
    }
    return file.filename().string() + " is not in the project's own folder — it may belong to other projects too";
}

std::optional<std::string> cleanedFileProblem(const fs::path& original, const fs::path& cleaned) {
    const auto a = platform::AudioFile::open(original);
    if (!a) return original.filename().string() + " could not be read";
    const auto b = platform::AudioFile::open(cleaned);
    if (!b) return "the cleaned " + cleaned.filename().string() + " could not be read";
    if (a->sampleRate() != b->sampleRate()) {
        return fmt::format("sample rate {} is not the original's {}", static_cast<int64_t>(b->sampleRate()),
                           static_cast<int64_t>(a->sampleRate()));
    }
    if (a->channels() != b->channels()) {
        return fmt::format("{} channel(s), not the original's {}", b->channels(), a->channels());
    }
    if (a->length() != b->length()) return fmt::format("{} frames, not the original's {}", b->length(), a->length());
    return std::nullopt;
}

Result apply(const std::vector<Plan>& plans, const std::vector<fs::path>& projectFolders, const fs::path& originals) {
    Result result;
    result.originals = originals;
    const fs::path listFile = originals / listName;
    std::error_code error;
    fs::create_directories(originals, error);
    if (error) {
        result.stoppedAt = "The folder for the originals could not be made: " + error.message();
        return result;
    }
    // Earlier calls' entries stay listed, so their originals can still be put back.
    std::vector<Entry> list = readList(listFile);
    std::set<std::string> used;
    for (const auto& entry : list) used.insert(entry.backup);

    for (const auto& plan : plans) {
        const std::string name = plan.original.filename().string();
        std::optional<fs::path> spliced;
        auto stop = [&](const std::string& text) {
            result.stoppedAt = text;
            if (spliced) removeTemporary(*spliced);
            return result;
        };
        if (auto outside = outsideProjectProblem(plan.original, projectFolders)) {
            return stop(fmt::format("Stopped at {}: {}. Nothing of it was changed.", name, *outside));
        }
        if (auto problem = cleanedFileProblem(plan.original, plan.cleaned)) {
            return stop(fmt::format("Stopped at {}: the cleaned file's {}. Nothing of it was changed.", name, *problem));
        }
        const std::string kept = keptName(plan.original, used);
        const fs::path keptPath = originals / kept;
        if (auto made = splice(plan.original, plan.cleaned); made && *made) spliced = **made;
        const fs::path source = spliced ? *spliced : plan.cleaned;

        const auto originalDigest = fileDigest(plan.original);
        std::expected<std::string, std::error_code> sourceDigest = std::unexpected(std::error_code());
        std::error_code copyError;
        if (originalDigest) sourceDigest = fileDigest(source);
        if (originalDigest && sourceDigest) copyError = Files::copyNoReplace(plan.original, keptPath);
        if (!originalDigest || !sourceDigest || copyError) {
            const std::error_code why = !originalDigest ? originalDigest.error() : !sourceDigest ? sourceDigest.error() : copyError;
            return stop(fmt::format("Stopped at {}: its original could not be kept ({}). Nothing of it was changed.", name,
                                    why.message()));
        }
        if (const auto keptDigest = fileDigest(keptPath); !keptDigest || *keptDigest != *originalDigest) {
            return stop(fmt::format("Stopped at {}: the kept copy does not match the original. Nothing of it was changed.", name));
        }

        const std::vector<Entry> listBefore = list;
        const std::string path = plan.original.string();
        Entry entry{path, kept, *originalDigest, *sourceDigest};
        const auto listed = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.original == path; });
        if (listed != list.end()) {
            // The first kept copy is the true original; only the cleaned digest moves on.
            listed->cleanedSHA256 = *sourceDigest;
        } else {
            list.push_back(entry);
        }
        result.replaced.push_back(entry);
        writeList(list, listFile);

        auto written = overwrite(plan.original, source);
        {
            std::lock_guard lock(hookMutex);
            if (afterOverwriteHook) afterOverwriteHook(plan.original);
        }
        const auto after = fileDigest(plan.original);
        if (written && after && *after == *sourceDigest) {
            if (spliced) removeTemporary(*spliced);
            continue;
        }
        const bool putBack = overwrite(plan.original, keptPath).has_value() &&
                             fileDigest(plan.original).value_or(std::string()) == *originalDigest;
        result.replaced.pop_back();
        list = listBefore;
        writeList(list, listFile);
        return stop(fmt::format("Stopped at {}: after writing it did not read back as the cleaned audio. {}", name,
                                putBack ? std::string("Its original was put back.")
                                        : "Its original is kept in " + originals.filename().string() + "."));
    }
    return result;
}

std::pair<int, std::optional<std::string>> restore(const fs::path& originals) {
    const fs::path listFile = originals / listName;
    const auto text = Files::read(listFile);
    std::vector<Entry> entries;
    try {
        if (!text) throw nlohmann::json::other_error::create(501, "no list", nullptr);
        entries = decodeList(*text);
    } catch (const nlohmann::json::exception&) {
        return {0, "No list of originals in " + originals.filename().string() + "."};
    }
    int restored = 0;
    std::vector<std::string> changedSince;
    for (const auto& entry : entries) {
        const fs::path original(entry.original);
        const std::string name = original.filename().string();
        const fs::path kept = originals / entry.backup;
        if (const auto digest = fileDigest(kept); !digest || *digest != entry.originalSHA256) {
            return {restored, "The kept copy of " + name + " has changed — it was not put back."};
        }
        const auto current = fileDigest(original);
        if (current && *current == entry.originalSHA256) {
            ++restored;  // already back
            continue;
        }
        if (!current || *current != entry.cleanedSHA256) {
            // Changed since it was cleaned: someone else's work, not ours to overwrite.
            changedSince.push_back(name);
            continue;
        }
        const auto written = overwrite(original, kept);
        const auto after = fileDigest(original);
        if (!written || !after || *after != entry.originalSHA256) {
            return {restored, name + " did not read back as its original after putting it back."};
        }
        ++restored;
    }
    if (!changedSince.empty()) {
        std::string names;
        for (std::size_t i = 0; i < changedSince.size(); ++i) names += (i ? ", " : "") + changedSince[i];
        return {restored, names + (changedSince.size() == 1 ? " has changed since it was cleaned — it was left as it is."
                                                            : " have changed since they were cleaned — they were left as they are.")};
    }
    return {restored, std::nullopt};
}

}  // namespace tavrel::AudioReplacement
