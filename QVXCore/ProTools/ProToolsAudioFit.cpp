#include "QVXCore/ProTools/ProToolsAudioFit.h"

#include "QVXCore/ProTools/ProTools.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace tavrel {

namespace fs = std::filesystem;
using platform::AudioBuffer;
using platform::AudioFile;
using platform::AudioFileWriter;

namespace ProToolsAudioFit {

bool isSilent(AudioFile& file, int64_t first, int64_t count, float threshold) {
    if (count <= 0) return true;
    if (first < 0) return false;
    const int64_t available = file.length() - first;
    const int64_t frames = std::min(available, count);
    if (frames <= 0) return true;
    // A range that cannot be looked at is not known to be silent.
    auto buffer = file.makeBuffer(std::min(frames, scanBlockFrames));
    if (!buffer) return false;
    if (!file.seek(first)) return false;
    for (int64_t done = 0; done < frames;) {
        auto got = file.read(*buffer, frames - done);
        if (!got) return false;
        if (*got == 0) break;
        for (int c = 0; c < buffer->channels(); ++c) {
            const float* samples = buffer->channel(c);
            // Written so that a NaN sample is not silence.
            for (int64_t i = 0; i < *got; ++i)
                if (!(std::fabs(samples[i]) <= threshold)) return false;
        }
        done += *got;
    }
    return true;
}

platform::AudioResult<void> writeSilence(int64_t count, AudioBuffer& buffer, AudioFileWriter& file) {
    for (int64_t remaining = count; remaining > 0;) {
        const int64_t frames = std::min(remaining, buffer.capacity());
        buffer.silence(frames);
        if (auto written = file.write(buffer); !written) return written;
        remaining -= frames;
    }
    return {};
}

std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    return names;
}

std::vector<std::string> newFolderEntries(const std::vector<std::string>& entries, const std::set<std::string>& seen) {
    std::vector<std::string> fresh;
    for (const std::string& entry : entries)
        if (!entry.starts_with('.') && !seen.contains(entry)) fresh.push_back(entry);
    return fresh;
}

}  // namespace ProToolsAudioFit

namespace {

using Failure = PTSLClient::Failure;
using Status = PTSLClient::Result<void>;

// The audio layer's sentence, shown as it is.
std::unexpected<Failure> failed(const platform::AudioError& error) {
    return std::unexpected(Failure::local(error.message));
}

// A rewrite of one file: the source open for reading, and the new version
// being written beside it under a hidden name until it replaces the file.
class Rewrite {
public:
    static PTSLClient::Result<Rewrite> begin(const fs::path& file, std::string_view operation) {
        auto source = AudioFile::open(file);
        if (!source) return failed(source.error());
        const fs::path temporary = file.parent_path() / fmt::format(".qvx-{}-{}", operation, file.filename().string());
        std::error_code ignored;
        fs::remove(temporary, ignored);
        auto writer = AudioFileWriter::create(temporary, source->format());
        if (!writer) return failed(writer.error());
        auto buffer = source->makeBuffer(ProToolsAudioFit::copyBlockFrames);
        if (!buffer) {
            (void)writer->close();
            fs::remove(temporary, ignored);
            return std::unexpected(Failure::local(fmt::format("There is not enough memory to rewrite \u201c{}\u201d.", file.filename().string())));
        }
        return Rewrite(file, temporary, std::move(*source), std::move(*writer), std::move(*buffer));
    }

    Rewrite(Rewrite&& other) noexcept
        : file_(std::move(other.file_)), temporary_(std::move(other.temporary_)), source_(std::move(other.source_)),
          writer_(std::move(other.writer_)), buffer_(std::move(other.buffer_)), replaced_(other.replaced_) {
        other.replaced_ = true;  // the moved-from one must not remove the file
    }
    ~Rewrite() {
        if (!replaced_) {
            (void)writer_.close();
            std::error_code ignored;
            fs::remove(temporary_, ignored);
        }
    }

    AudioFile& source() { return source_; }

    // Copies up to `frames` frames from the source's start; gives how many
    // there were.
    PTSLClient::Result<int64_t> copy(int64_t frames) {
        int64_t copied = 0;
        while (copied < frames) {
            auto got = source_.read(buffer_, frames - copied);
            if (!got) return failed(got.error());
            if (*got == 0) break;
            if (auto written = writer_.write(buffer_); !written) return failed(written.error());
            copied += *got;
        }
        return copied;
    }

    Status silence(int64_t frames) {
        if (auto written = ProToolsAudioFit::writeSilence(frames, buffer_, writer_); !written)
            return failed(written.error());
        return {};
    }

    // Finishes the new file and puts it in the old one's place.
    Status replace() {
        if (auto closed = writer_.close(); !closed) return failed(closed.error());
        std::error_code error;
        fs::rename(temporary_, file_, error);
        if (error)
            return std::unexpected(Failure::local(fmt::format("Couldn\u2019t replace \u201c{}\u201d: {}.",
                                                             file_.filename().string(), error.message())));
        replaced_ = true;
        return {};
    }

private:
    Rewrite(fs::path file, fs::path temporary, AudioFile source, AudioFileWriter writer, AudioBuffer buffer)
        : file_(std::move(file)), temporary_(std::move(temporary)), source_(std::move(source)),
          writer_(std::move(writer)), buffer_(std::move(buffer)) {}

    fs::path file_;
    fs::path temporary_;
    AudioFile source_;
    AudioFileWriter writer_;
    AudioBuffer buffer_;
    bool replaced_ = false;
};

}  // namespace

Status ProTools::trimAudioFile(const fs::path& file, double fraction) {
    int64_t length = 0;
    {
        auto source = AudioFile::open(file);
        if (!source) return failed(source.error());
        length = source->length();
    }
    const double wanted = static_cast<double>(length) * fraction;
    if (!std::isfinite(wanted)) return {};
    const double target = std::round(wanted);  // halves away from zero
    if (target <= 0 || target >= static_cast<double>(length)) return {};

    auto rewrite = Rewrite::begin(file, "trim");
    if (!rewrite) return std::unexpected(rewrite.error());
    if (auto copied = rewrite->copy(static_cast<int64_t>(target)); !copied) return std::unexpected(copied.error());
    return rewrite->replace();
}

Status ProTools::placeAudioFile(const fs::path& file, std::int64_t offset, std::int64_t total) {
    // The arithmetic would leave nothing of the audio: refuse before touching
    // the file.
    if (offset < 0 || total <= offset)
        return std::unexpected(Failure::local(
            fmt::format("Can\u2019t place audio at frame {} of {} frames.", offset, total)));
    auto rewrite = Rewrite::begin(file, "place");
    if (!rewrite) return std::unexpected(rewrite.error());
    if (auto head = rewrite->silence(offset); !head) return head;
    const int64_t span = total - offset;
    auto copied = rewrite->copy(std::min(span, rewrite->source().length()));
    if (!copied) return std::unexpected(copied.error());
    if (auto tail = rewrite->silence(span - *copied); !tail) return tail;
    return rewrite->replace();
}

std::vector<std::string> ProTools::padToLongest(const std::vector<fs::path>& files) {
    struct Opened {
        fs::path path;
        int64_t length;
        double rate;
    };
    std::vector<Opened> opened;
    for (const fs::path& path : files) {
        auto file = AudioFile::open(path);
        if (file && file->sampleRate() > 0) opened.push_back({path, file->length(), file->sampleRate()});
    }
    double longest = 0;  // seconds
    for (const Opened& file : opened) longest = std::max(longest, static_cast<double>(file.length) / file.rate);

    std::vector<std::string> padded;
    for (const Opened& file : opened) {
        const auto target = static_cast<int64_t>(std::round(file.rate * longest));
        if (target - file.length >= 1 && placeAudioFile(file.path, 0, target))
            padded.push_back(file.path.filename().string());
    }
    return padded;
}

bool ProTools::hasSilentEnds(const fs::path& file, std::int64_t head, std::int64_t tail, float threshold) {
    auto audio = AudioFile::open(file);
    if (!audio) return false;
    return ProToolsAudioFit::isSilent(*audio, 0, head, threshold) &&
           ProToolsAudioFit::isSilent(*audio, std::max<int64_t>(0, audio->length() - tail), tail, threshold);
}

bool ProTools::bounceEndsAreSilent(const fs::path& file, std::int64_t start, std::int64_t end, std::int64_t quarter,
                                   std::int64_t total) {
    const int64_t head = start > 0 ? quarter : 0;
    const int64_t tail = end < total ? 4 * quarter : 0;
    return hasSilentEnds(file, head, tail, 0.0001f);
}

}  // namespace tavrel
