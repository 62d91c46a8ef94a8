#include "Platform/Audio/AudioFile.h"

#include "Platform/Audio/AudioBackends.h"

#include <algorithm>
#include <system_error>

namespace tavrel::platform {

AudioFile::AudioFile(std::filesystem::path path, std::unique_ptr<detail::AudioSource> source)
    : path_(std::move(path)), source_(std::move(source)), format_(source_->format()), length_(source_->length()) {}

AudioFile::AudioFile(AudioFile&&) noexcept = default;
AudioFile& AudioFile::operator=(AudioFile&&) noexcept = default;
AudioFile::~AudioFile() = default;

AudioResult<AudioFile> AudioFile::open(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return std::unexpected(detail::openError(path, "there is no such file"));
    if (error) return std::unexpected(detail::openError(path, error.message()));
    if (std::filesystem::is_directory(status)) return std::unexpected(detail::openError(path, "it is a folder"));
    if (auto problem = detail::notRegularFile(path)) return std::unexpected(*problem);

    auto source = detail::openWithSndfile(path);
    if (!source) {
        // M4A and the rest of the MPEG-4 family go to FFmpeg; when that fails
        // too, the sentence of the library that fits the name is kept.
        auto viaFFmpeg = detail::openWithFFmpeg(path);
        if (!viaFFmpeg) {
            if (detail::isMP4Name(path)) return std::unexpected(viaFFmpeg.error());
            return std::unexpected(source.error());
        }
        source = std::move(viaFFmpeg);
    }
    return AudioFile(path, std::move(*source));
}

AudioResult<void> AudioFile::seek(int64_t frame) {
    frame = std::clamp<int64_t>(frame, 0, length_);
    if (auto moved = source_->seek(frame); !moved) return moved;
    position_ = frame;
    return {};
}

AudioResult<int64_t> AudioFile::read(AudioBuffer& buffer, int64_t frames) {
    if (buffer.channels() != channels()) {
        buffer.setFrameLength(0);
        return std::unexpected(detail::channelMismatch(path_, channels(), buffer.channels()));
    }
    if (frames <= 0) {
        buffer.setFrameLength(0);
        return 0;
    }
    auto got = source_->read(buffer, frames);
    if (!got) {
        buffer.setFrameLength(0);
        return got;
    }
    position_ += *got;
    return got;
}

}  // namespace tavrel::platform
