#include "QVXCore/ProTools/StemChannels.h"

#include "Platform/Audio/AudioFile.h"
#include "QVXCore/ProTools/StemAudioFiles.h"
#include "QVXCore/Support/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace tavrel::StemChannels {

namespace fs = std::filesystem;
using platform::AudioBuffer;
using platform::AudioFile;
using platform::AudioResult;
using StemAudioFiles::blockFrames;

namespace {

struct HeaderCache {
    std::mutex lock;
    std::unordered_map<std::string, Header> entries;
};

HeaderCache& headerCache() {
    static HeaderCache cache;
    return cache;
}

// Size and modification time as they stand now; either may be unknown.
std::string changeStamp(const fs::path& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    const long long bytes = error ? -1 : static_cast<long long>(size);
    double seconds = 0;
    const auto modified = fs::last_write_time(file, error);
    if (!error) {
        const auto since1970 = std::chrono::file_clock::to_sys(modified).time_since_epoch();
        seconds = std::chrono::duration<double>(since1970).count();
    }
    return fmt::format("{}|{}", bytes, seconds);
}

std::string standardizedPath(const fs::path& file) {
    std::error_code error;
    fs::path absolute = fs::absolute(file, error);
    if (error) absolute = file;
    return absolute.lexically_normal().string();
}

struct Mark {
    std::string_view text;
    bool isLeft;
};

constexpr std::array<Mark, 8> marks{{
    {".L", true},
    {".R", false},
    {"_L", true},
    {"_R", false},
    {".Left", true},
    {".Right", false},
    {"_Left", true},
    {"_Right", false},
}};

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The marks are ASCII, and no other character lower-cases to one of their
// letters, so comparing the trailing bytes caselessly is the caseless rule.
bool endsWithCaseless(std::string_view name, std::string_view mark) {
    if (name.size() < mark.size()) return false;
    const std::string_view tail = name.substr(name.size() - mark.size());
    return std::equal(tail.begin(), tail.end(), mark.begin(), mark.end(),
                      [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

std::string extensionWithoutDot(const fs::path& file) {
    std::string extension = file.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    return extension;
}

std::string quoted(const fs::path& file) { return "\u201c" + file.filename().string() + "\u201d"; }

}  // namespace

fs::path Pair::joinedURL() const { return left.parent_path() / (name + left.extension().string()); }

std::optional<Header> header(const fs::path& file) {
    const std::string stamp = changeStamp(file);
    const std::string key = standardizedPath(file);
    HeaderCache& cache = headerCache();
    {
        std::lock_guard guard(cache.lock);
        auto found = cache.entries.find(key);
        if (found != cache.entries.end() && found->second.stamp == stamp) return found->second;
    }
    // Opened without the lock: pages ask for other files meanwhile.
    auto audio = AudioFile::open(file);
    if (!audio) return std::nullopt;
    const double rate = std::trunc(audio->sampleRate());
    Header fresh{audio->channels(), rate >= 0 && rate <= 2147483647.0 ? static_cast<int>(rate) : 0, stamp};
    std::lock_guard guard(cache.lock);
    cache.entries[key] = fresh;
    return fresh;
}

std::optional<int> channelCount(const fs::path& file) {
    auto found = header(file);
    if (!found) return std::nullopt;
    return found->channels;
}

std::optional<int> sampleRate(const fs::path& file) {
    auto found = header(file);
    if (!found) return std::nullopt;
    return found->rate;
}

void resetHeaderCache() {
    HeaderCache& cache = headerCache();
    std::lock_guard guard(cache.lock);
    cache.entries.clear();
}

std::optional<Side> side(const fs::path& file) {
    const std::string name = file.stem().string();
    for (const Mark& mark : marks) {
        if (name.size() <= mark.text.size() || !endsWithCaseless(name, mark.text)) continue;
        std::string base = Text::trimmed(std::string_view(name).substr(0, name.size() - mark.text.size()),
                                         Text::Trim::spacesAndTabs);
        if (base.empty()) return std::nullopt;
        return Side{std::move(base), mark.isLeft};
    }
    return std::nullopt;
}

std::vector<Pair> pairs(const std::vector<fs::path>& files, const std::map<fs::path, int>& channelCounts) {
    struct Entry {
        fs::path file;
        std::string base;
    };
    std::map<std::string, Entry> lefts;
    std::map<std::string, Entry> rights;
    for (const fs::path& file : files) {
        if (auto count = channelCounts.find(file); count != channelCounts.end() && count->second != 1) continue;
        auto found = side(file);
        if (!found) continue;
        const std::string key = file.parent_path().string() + "/" + Text::lowercased(found->base) + "." +
                                Text::lowercased(extensionWithoutDot(file));
        (found->isLeft ? lefts : rights)[key] = Entry{file, found->base};
    }
    std::vector<Pair> result;
    for (const auto& [key, left] : lefts) {
        auto right = rights.find(key);
        if (right != rights.end()) result.push_back(Pair{left.file, right->second.file, left.base});
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const Pair& a, const Pair& b) { return a.left.string() < b.left.string(); });
    return result;
}

std::vector<fs::path> afterJoining(const std::vector<fs::path>& files, const std::vector<Pair>& pairs) {
    std::vector<fs::path> result;
    for (const fs::path& file : files) {
        auto asLeft = std::find_if(pairs.begin(), pairs.end(), [&](const Pair& pair) { return pair.left == file; });
        if (asLeft != pairs.end()) {
            result.push_back(asLeft->joinedURL());
            continue;
        }
        const bool isRight = std::any_of(pairs.begin(), pairs.end(), [&](const Pair& pair) { return pair.right == file; });
        if (!isRight) result.push_back(file);
    }
    return result;
}

AudioResult<void> join(const Pair& pair, const fs::path& destination) {
    auto left = AudioFile::open(pair.left);
    if (!left) return std::unexpected(left.error());
    auto right = AudioFile::open(pair.right);
    if (!right) return std::unexpected(right.error());
    if (left->sampleRate() != right->sampleRate())
        return std::unexpected(StemAudioFiles::unsuitable(fmt::format(
            "{} and {} can\u2019t be joined: their sample rates differ.", quoted(pair.left), quoted(pair.right))));
    if (left->channels() != 1 || right->channels() != 1)
        return std::unexpected(StemAudioFiles::unsuitable(fmt::format(
            "{} and {} can\u2019t be joined: each must have one channel.", quoted(pair.left), quoted(pair.right))));

    auto staged =
        StemAudioFiles::StagedFile::create(destination, StemAudioFiles::derivedFormat(left->format(), destination, 2), "join");
    if (!staged) return std::unexpected(staged.error());
    auto leftBuffer = AudioBuffer::make(1, blockFrames);
    auto rightBuffer = AudioBuffer::make(1, blockFrames);
    auto output = AudioBuffer::make(2, blockFrames);
    if (!leftBuffer || !rightBuffer || !output) return std::unexpected(StemAudioFiles::noBuffer(destination));

    const int64_t total = std::max(left->length(), right->length());
    for (int64_t written = 0; written < total;) {
        const int64_t block = std::min(blockFrames, total - written);
        // A side that has ended (or reads short) is silent for the rest.
        for (auto [file, buffer] : {std::pair{&*left, &*leftBuffer}, std::pair{&*right, &*rightBuffer}}) {
            buffer->setFrameLength(0);
            if (file->position() < file->length()) {
                auto got = file->read(*buffer, std::min(block, file->length() - file->position()));
                if (!got) return std::unexpected(got.error());
            }
        }
        output->setFrameLength(block);
        for (int channel = 0; channel < 2; ++channel) {
            const AudioBuffer& input = channel == 0 ? *leftBuffer : *rightBuffer;
            float* out = output->channel(channel);
            const int64_t have = std::min(input.frameLength(), block);
            std::copy_n(input.channel(0), have, out);
            std::fill(out + have, out + block, 0.0f);
        }
        if (auto done = staged->writer().write(*output); !done) return done;
        written += block;
    }
    return staged->commit();
}

bool isFakeStereo(const fs::path& file) {
    auto audio = AudioFile::open(file);
    if (!audio || audio->channels() != 2 || audio->length() < 1) return false;
    auto buffer = audio->makeBuffer(blockFrames);
    if (!buffer) return false;
    bool sounding = false;
    while (audio->position() < audio->length()) {
        auto got = audio->read(*buffer);
        if (!got) return false;
        if (*got == 0) break;
        const float* left = buffer->channel(0);
        const float* right = buffer->channel(1);
        float peak = 0;
        float difference = 0;
        for (int64_t i = 0; i < *got; ++i) {
            const float d = std::fabs(left[i] - right[i]);
            // Unreadable samples are no evidence of one signal.
            if (std::isnan(d)) return false;
            peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
            difference = std::max(difference, d);
        }
        const float tolerance = std::max(peak * 0.000032f, 0.0000001f);
        if (difference > tolerance) return false;
        if (peak > 0.00001f) sounding = true;
    }
    return sounding;
}

AudioResult<void> makeMono(const fs::path& source, const fs::path& destination) {
    auto audio = AudioFile::open(source);
    if (!audio) return std::unexpected(audio.error());
    if (audio->channels() != 2)
        return std::unexpected(StemAudioFiles::unsuitable(
            fmt::format("{} can\u2019t be made one-channel: it doesn\u2019t have two channels.", quoted(source))));

    auto staged =
        StemAudioFiles::StagedFile::create(destination, StemAudioFiles::derivedFormat(audio->format(), destination, 1), "mono");
    if (!staged) return std::unexpected(staged.error());
    auto input = audio->makeBuffer(blockFrames);
    auto output = AudioBuffer::make(1, blockFrames);
    if (!input || !output) return std::unexpected(StemAudioFiles::noBuffer(destination));

    while (audio->position() < audio->length()) {
        auto got = audio->read(*input);
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
        std::copy_n(input->channel(0), *got, output->channel(0));
        output->setFrameLength(*got);
        if (auto done = staged->writer().write(*output); !done) return done;
    }
    return staged->commit();
}

}  // namespace tavrel::StemChannels
