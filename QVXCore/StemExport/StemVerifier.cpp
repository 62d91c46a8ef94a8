#include "QVXCore/StemExport/StemVerifier.h"

#include "Platform/Audio/AudioFile.h"
#include "QVXCore/Delivery/BlankStem.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <map>
#include <mutex>
#include <unordered_map>

namespace tavrel::StemVerifier {

namespace fs = std::filesystem;
using platform::AudioFile;

namespace {

constexpr int64_t kChunk = 65536;
constexpr std::size_t kCacheLimit = 2000;

// ---- the process-wide cache ----

struct MeasureCache {
    std::mutex lock;
    std::unordered_map<std::string, StemFile> files;

    static MeasureCache& shared() {
        static MeasureCache cache;
        return cache;
    }
};

std::mutex readerLock;
AttributesReader attributesReader;
std::atomic<std::size_t> measurements{0};

FileAttributes statAttributes(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return {static_cast<long long>(st.st_size),
            static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9};
}

FileAttributes attributesOf(const fs::path& path) {
    AttributesReader reader;
    {
        std::lock_guard lock(readerLock);
        reader = attributesReader;
    }
    return reader ? reader(path) : statAttributes(path);
}

fs::path standardised(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

double decibels(double power) { return power > 0 ? 10 * std::log10(power) : -200; }

// ---- one file read through ----

std::optional<StemFile> readThrough(const fs::path& path, double floorDb) {
    // A pipe or device under an audio name would hold the reader.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    auto file = AudioFile::open(path);
    if (!file) return std::nullopt;
    auto buffer = file->makeBuffer(kChunk);
    if (!buffer) return std::nullopt;
    ++measurements;

    const auto& format = file->format();
    const int channels = file->channels();
    const double rate = file->sampleRate();
    const int64_t block = std::max<int64_t>(16, std::llround(rate * 0.01));
    const double perFrame = channels > 0 ? channels : 1;

    float peak = 0;
    double blockSum = 0;
    int64_t blockFill = 0;
    std::vector<float> levels;
    levels.reserve(static_cast<std::size_t>(file->length() / block + 2));

    while (file->position() < file->length()) {
        auto got = file->read(*buffer, kChunk);
        if (!got || *got <= 0) break;
        const int64_t frames = *got;
        for (int64_t start = 0; start < frames;) {
            const int64_t n = std::min(block - blockFill, frames - start);
            double segment = 0;
            for (int c = 0; c < channels; ++c) {
                const float* samples = buffer->channel(c) + start;
                // Four lanes so the loop keeps the pipeline full.
                float m0 = 0, m1 = 0, m2 = 0, m3 = 0;
                double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
                int64_t i = 0;
                for (; i + 4 <= n; i += 4) {
                    const float a = samples[i], b = samples[i + 1], d = samples[i + 2], e = samples[i + 3];
                    m0 = std::max(m0, std::fabs(a));
                    m1 = std::max(m1, std::fabs(b));
                    m2 = std::max(m2, std::fabs(d));
                    m3 = std::max(m3, std::fabs(e));
                    s0 += double(a) * a;
                    s1 += double(b) * b;
                    s2 += double(d) * d;
                    s3 += double(e) * e;
                }
                for (; i < n; ++i) {
                    m0 = std::max(m0, std::fabs(samples[i]));
                    s0 += double(samples[i]) * samples[i];
                }
                peak = std::max({peak, m0, m1, m2, m3});
                segment += (s0 + s1) + (s2 + s3);
            }
            blockSum += segment / perFrame;
            blockFill += n;
            start += n;
            if (blockFill == block) {
                levels.push_back(static_cast<float>(decibels(blockSum / static_cast<double>(block))));
                blockSum = 0;
                blockFill = 0;
            }
        }
    }
    if (blockFill > 0) levels.push_back(static_cast<float>(decibels(blockSum / static_cast<double>(blockFill))));

    StemFile measured;
    measured.fileName = path.filename().string();
    measured.sampleRate = rate;
    measured.channels = channels;
    if (format.bitDepth > 0) measured.bitDepth = format.bitDepth;
    measured.isFloat = format.isFloat;
    measured.frames = file->length();
    measured.seconds = rate > 0 ? static_cast<double>(measured.frames) / rate : 0;
    measured.peakDb = peak > 0 ? 20 * std::log10(static_cast<double>(peak)) : -200;
    measured.silent = floorDb > measured.peakDb;
    if (!measured.silent) {
        const auto verdict = BlankStem::verdict(levels, measured.peakDb);
        if (verdict.kind == BlankStem::Verdict::Kind::onlyFloor) measured.onlyFloorDb = verdict.floorDb;
    }
    return measured;
}

// ---- names ----

std::string replaced(std::string text, char from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        if (ch == from)
            out += to;
        else
            out += ch;
    }
    return out;
}

std::string lowerExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return Text::lowercased(extension);
}

std::string stemOf(std::string_view fileName) { return fs::path(std::string(fileName)).stem().string(); }

// The stem without one trailing "_" and digits.
std::string trimmedStem(const std::string& stem) {
    std::size_t end = stem.size();
    while (end > 0 && stem[end - 1] >= '0' && stem[end - 1] <= '9') --end;
    if (end < stem.size() && end > 0 && stem[end - 1] == '_') return stem.substr(0, end - 1);
    return stem;
}

std::string joined(const std::vector<std::string>& parts, std::string_view separator = ", ") {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

std::vector<fs::path> entries(const fs::path& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) found.push_back(it->path());
    return found;
}

long long whole(double hz) { return static_cast<long long>(hz); }

}  // namespace

// ---- measuring ----

std::optional<StemFile> measureFile(const fs::path& path, double floorDb) {
    const FileAttributes attributes = attributesOf(path);
    const std::string key = fmt::format("{}|{}|{}|{}", standardised(path).string(), attributes.size,
                                        attributes.modificationTime.value_or(-1.0), floorDb);
    auto& cache = MeasureCache::shared();
    {
        std::lock_guard lock(cache.lock);
        if (auto hit = cache.files.find(key); hit != cache.files.end()) return hit->second;
    }
    auto measured = readThrough(path, floorDb);
    if (measured && attributes.modificationTime) {
        std::lock_guard lock(cache.lock);
        if (cache.files.size() > kCacheLimit) cache.files.clear();
        cache.files.insert_or_assign(key, *measured);
    }
    return measured;
}

// ---- listing ----

void sortByName(std::vector<fs::path>& paths) {
    std::stable_sort(paths.begin(), paths.end(), [](const fs::path& a, const fs::path& b) {
        // UTF-8 bytes compare in code-point order.
        return a.filename().string() < b.filename().string();
    });
}

std::vector<fs::path> audioFiles(const fs::path& folder) {
    static const std::set<std::string> kAudio{"wav", "aif", "aiff", "caf"};
    std::vector<fs::path> found;
    for (auto& entry : entries(folder)) {
        if (entry.filename().string().starts_with('.')) continue;
        if (kAudio.contains(lowerExtension(entry))) found.push_back(entry);
    }
    sortByName(found);
    return found;
}

std::vector<fs::path> stemFiles(const fs::path& folder) {
    std::error_code ec;
    const fs::path tracks = folder / "Tracks";
    if (fs::exists(fs::symlink_status(tracks, ec))) return audioFiles(tracks);
    return audioFiles(folder);
}

std::vector<fs::path> filesOfType(const std::vector<fs::path>& paths, const DeliverySpec& spec) {
    const auto& accepted = spec.fileType.acceptedExtensions();
    std::vector<fs::path> kept;
    for (const auto& path : paths)
        if (accepted.contains(lowerExtension(path))) kept.push_back(path);
    return kept;
}

std::vector<fs::path> deliveryFiles(const fs::path& folder, const DeliverySpec& spec) {
    auto found = filesOfType(entries(folder), spec);
    sortByName(found);
    return found;
}

// ---- checks ----

std::vector<std::string> failures(const std::vector<StemCheck>& checks) {
    std::vector<std::string> lines;
    for (const auto& check : checks)
        if (check.isFailure()) lines.push_back(check.name + ": " + check.detail);
    return lines;
}

std::vector<std::string> warnings(const std::vector<StemCheck>& checks) {
    std::vector<std::string> lines;
    for (const auto& check : checks)
        if (check.isWarning()) lines.push_back("Warning \u2014 " + check.name + ": " + check.detail);
    return lines;
}

std::vector<std::string> reportLines(const std::vector<StemCheck>& checks) {
    auto lines = failures(checks);
    std::ranges::move(warnings(checks), std::back_inserter(lines));
    return lines;
}

bool allPass(const std::vector<StemCheck>& checks) {
    return std::none_of(checks.begin(), checks.end(), [](const StemCheck& c) { return c.isFailure(); });
}

// ---- names ----

std::set<std::string> nameVariants(std::string_view trackName) {
    const std::string lower = Text::lowercased(trackName);
    return {replaced(replaced(lower, '/', "_"), ':', "_"), replaced(replaced(lower, '/', ""), ':', ""),
            replaced(replaced(lower, '/', ""), ':', "_")};
}

std::string matchKey(std::string_view name) {
    return replaced(replaced(Text::lowercased(name), '/', "_"), ':', "_");
}

std::vector<std::string> tracksWithoutFile(const std::vector<std::string>& trackNames,
                                           const std::vector<std::string>& fileNames) {
    std::set<std::string> keys;
    for (const auto& name : fileNames) {
        const std::string stem = stemOf(name);
        keys.insert(matchKey(stem));
        keys.insert(matchKey(trimmedStem(stem)));
    }
    std::vector<std::string> missing;
    for (const auto& track : trackNames) {
        const auto forms = nameVariants(track);
        if (std::none_of(forms.begin(), forms.end(), [&](const std::string& f) { return keys.contains(f); }))
            missing.push_back(track);
    }
    return missing;
}

// ---- verifying ----

Verification verify(const Inputs& in) {
    const DeliverySpec& spec = in.spec;
    const auto listed = deliveryFiles(in.folder, spec);
    const std::size_t L = listed.size();

    Verification result;
    for (const auto& path : listed)
        if (auto measured = measureFile(path, measuringFloorDb)) result.files.push_back(std::move(*measured));
    auto& files = result.files;
    const std::size_t M = files.size();

    std::map<std::string, std::string> table;
    for (const auto& track : in.trackNames)
        for (const auto& form : nameVariants(track)) table.try_emplace(form, track);
    for (auto& file : files) {
        const std::string stem = stemOf(file.fileName);
        auto found = table.find(matchKey(stem));
        if (found == table.end()) found = table.find(matchKey(trimmedStem(stem)));
        if (found != table.end()) file.matchedTrack = found->second;
    }

    auto& checks = result.checks;
    auto namesOf = [&](auto&& keep) {
        std::vector<std::string> names;
        for (const auto& file : files)
            if (keep(file)) names.push_back(file.fileName);
        return names;
    };

    // 1. Files exported
    {
        const bool passed = L >= 1 && M == L;
        std::string detail = fmt::format("{} file(s)", L);
        if (M < L) detail += fmt::format(", of which {} could not be read", L - M);
        checks.emplace_back("Files exported", passed, detail);
    }

    // 2. Sample rate
    {
        std::optional<double> expected;
        std::string name;
        const auto& project = in.projectSampleRate;
        if (spec.convertToRate && (!project || *project != *spec.convertToRate)) {
            expected = *spec.convertToRate;
            name = fmt::format("Sample rate is {} Hz, as asked", *spec.convertToRate);
            if (project) name += fmt::format(" (the project runs at {} Hz)", whole(*project));
        } else if (project) {
            expected = *project;
            name = fmt::format("Sample rate matches the project ({} Hz)", whole(*project));
        }
        if (expected) {
            const auto wrong = namesOf([&](const StemFile& f) { return f.sampleRate != *expected; });
            checks.emplace_back(name, wrong.empty(), wrong.empty() ? "all files" : joined(wrong));
        }
    }

    // 3. Bit depth
    {
        const bool wantsFloat = spec.bitDepth == DeliverySpec::BitDepth::b32float;
        const int depth = spec.bitDepth.rawValue();
        std::vector<std::string> wrong;
        for (const auto& f : files) {
            const bool differs = wantsFloat ? !f.isFloat : (f.isFloat || f.bitDepth != depth);
            if (!differs) continue;
            wrong.push_back(f.fileName + " is " +
                            (f.isFloat ? std::string("float") : fmt::format("{}-bit", f.bitDepth.value_or(0))));
        }
        const std::string name = wantsFloat ? "Bit depth is 32-bit float" : fmt::format("Bit depth is {}-bit", depth);
        checks.emplace_back(name, wrong.empty(), wrong.empty() ? "all files" : joined(wrong));
    }

    // 4. Same length
    if (spec.alignToProjectLength && M >= 1) {
        int64_t longest = 0;
        for (const auto& f : files) longest = std::max(longest, f.frames);
        const auto differing = namesOf([&](const StemFile& f) { return f.frames != longest; });
        const double rate = files.front().sampleRate;
        const std::string detail =
            differing.empty()
                ? fmt::format("{:.2f}s each", rate > 0 ? static_cast<double>(longest) / rate : 0.0)
                : fmt::format("{} file(s) differ: {}", differing.size(), joined(differing));
        checks.emplace_back("All files the same length (aligned)", differing.empty(), detail);
    }

    // 5. No clipping
    {
        std::vector<std::string> clipping;
        for (const auto& f : files)
            if (!f.isFloat && f.peakDb >= -0.01) clipping.push_back(fmt::format("{} peaks at {:.2f} dBFS", f.fileName, f.peakDb));
        checks.emplace_back("No clipping", clipping.empty(),
                            clipping.empty() ? "every file peaks below 0 dBFS" : joined(clipping), true);
    }

    // 6. No blank files
    {
        std::vector<std::string> blank;
        for (const auto& f : files)
            if (f.isBlank()) blank.push_back(f.fileName + " (" + f.blankNote().value_or("") + ")");
        checks.emplace_back("No blank files", blank.empty(),
                            blank.empty() ? "every file has something on it"
                                          : joined(blank) +
                                                " \u2014 an empty track exports as silence, or as a bare noise "
                                                "floor; worth checking before sending");
    }

    // 7. Named after a track
    {
        const auto unmatched = namesOf([](const StemFile& f) { return !f.matchedTrack; });
        checks.emplace_back("Every file is named after a track", unmatched.empty(),
                            unmatched.empty() ? "all names match the session"
                                              : "no matching track for: " + joined(unmatched));
    }

    // 8. Folder mixes
    if (!in.folderStacks.empty()) {
        std::set<std::string> stackKeys;
        for (const auto& stack : in.folderStacks) stackKeys.insert(matchKey(stack));
        const auto mixes =
            namesOf([&](const StemFile& f) { return f.matchedTrack && stackKeys.contains(matchKey(*f.matchedTrack)); });
        checks.emplace_back("No folder mix duplicates its own tracks", mixes.empty(),
                            mixes.empty() ? "no folder-stack files"
                                          : joined(mixes) +
                                                " \u2014 a folder stack's mix of tracks that are also exported on "
                                                "their own. Leave it out of the delivery, or tell the engineer not "
                                                "to import both.");
    }

    // 9. Blank stems set aside
    if (!in.setAsideBlanks.empty()) {
        checks.emplace_back("Blank stems left out", true,
                            fmt::format("{} with nothing on them, set aside, not delivered: {}",
                                        in.setAsideBlanks.size(), joined(in.setAsideBlanks)));
    }

    // 10. Coverage
    if (!in.tracksWithRegions.empty()) {
        std::set<std::string> covered;
        for (const auto& f : files)
            if (f.matchedTrack) covered.insert(matchKey(*f.matchedTrack));
        for (const auto& name : in.setAsideBlanks) covered.insert(matchKey(trimmedStem(stemOf(name))));
        std::vector<std::string> missing;
        for (const auto& track : in.tracksWithRegions)
            if (!covered.contains(matchKey(track))) missing.push_back(track);
        checks.emplace_back("Every track with regions has a file", missing.empty(),
                            missing.empty()
                                ? fmt::format("{} track(s) with regions, all exported", in.tracksWithRegions.size())
                                : "missing: " + joined(missing));
    }
    return result;
}

// ---- tests ----

void setAttributesReaderForTests(AttributesReader reader) {
    std::lock_guard lock(readerLock);
    attributesReader = std::move(reader);
}

std::size_t measurementsForTests() { return measurements.load(); }

std::size_t cachedRecordsForTests() {
    auto& cache = MeasureCache::shared();
    std::lock_guard lock(cache.lock);
    return cache.files.size();
}

void resetCacheForTests() {
    auto& cache = MeasureCache::shared();
    std::lock_guard lock(cache.lock);
    cache.files.clear();
}

}  // namespace tavrel::StemVerifier
