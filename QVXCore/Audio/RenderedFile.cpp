#include "QVXCore/Audio/RenderedFile.h"

#include "Platform/Audio/AudioFileWriter.h"
#include "QVXCore/Support/Files.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace tavrel::RenderedFile {

namespace fs = std::filesystem;

namespace {

constexpr int64_t chunkFrames = 1 << 16;

fs::path besideName(const fs::path& path) {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    return path.parent_path() / fmt::format(".{}.{:016x}.partial", path.filename().string(), generator());
}

// The writer names the file it was given; the user knows only the real name.
std::string naming(std::string message, const fs::path& partial, const fs::path& path) {
    const std::string hidden = partial.filename().string();
    for (auto at = message.find(hidden); at != std::string::npos; at = message.find(hidden, at))
        message.replace(at, hidden.size(), path.filename().string());
    return message;
}

}  // namespace

std::expected<void, Failure> write(const fs::path& path, const platform::AudioFormat& format,
                                   std::span<const float> mono) {
    const fs::path partial = besideName(path);
    const auto fail = [&](const std::string& message, bool noMemory = false) -> std::expected<void, Failure> {
        std::error_code ignored;
        fs::remove(partial, ignored);
        return std::unexpected(Failure{noMemory, naming(message, partial, path)});
    };
    auto writer = platform::AudioFileWriter::create(partial, format);
    if (!writer) return fail(writer.error().message);
    const auto total = static_cast<int64_t>(mono.size());
    auto buffer = platform::AudioBuffer::make(format.channels, std::clamp<int64_t>(total, 1, chunkFrames));
    if (!buffer) return fail("no memory for the audio", true);
    for (int64_t done = 0; done < total;) {
        const int64_t n = std::min(buffer->capacity(), total - done);
        for (int c = 0; c < format.channels; ++c)
            std::copy_n(mono.data() + done, n, buffer->channel(c));
        buffer->setFrameLength(n);
        if (auto written = writer->write(*buffer); !written) return fail(written.error().message);
        done += n;
    }
    if (auto closed = writer->close(); !closed) return fail(closed.error().message);

    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) (void)::chmod(partial.c_str(), old.st_mode & 07777);
    if (std::rename(partial.c_str(), path.c_str()) != 0)
        return fail(fmt::format("Couldn\u2019t put \u201c{}\u201d in place: {}.", path.filename().string(),
                                std::strerror(errno)));
    Files::syncFolder(path.parent_path().empty() ? fs::path(".") : path.parent_path());
    return {};
}

}  // namespace tavrel::RenderedFile
