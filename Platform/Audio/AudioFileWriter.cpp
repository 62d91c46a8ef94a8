#include "Platform/Audio/AudioFileWriter.h"

#include "Platform/Audio/AudioBackends.h"

namespace tavrel::platform {

AudioFileWriter::AudioFileWriter(std::filesystem::path path, AudioFormat format,
                                 std::unique_ptr<detail::AudioSink> sink)
    : path_(std::move(path)), format_(std::move(format)), sink_(std::move(sink)) {}

AudioFileWriter::AudioFileWriter(AudioFileWriter&&) noexcept = default;
AudioFileWriter& AudioFileWriter::operator=(AudioFileWriter&& other) noexcept {
    if (this != &other) {
        if (sink_) (void)sink_->close();
        path_ = std::move(other.path_);
        format_ = std::move(other.format_);
        sink_ = std::move(other.sink_);
        length_ = other.length_;
    }
    return *this;
}

AudioFileWriter::~AudioFileWriter() {
    if (sink_) (void)sink_->close();
}

AudioResult<AudioFileWriter> AudioFileWriter::create(const std::filesystem::path& path, const AudioFormat& format) {
    AudioResult<std::unique_ptr<detail::AudioSink>> sink;
    switch (format.fileType) {
    case AudioFileType::m4a: sink = detail::createWithFFmpeg(path, format); break;
    case AudioFileType::other: return std::unexpected(detail::unsupportedFormat(path, format));
    default: sink = detail::createWithSndfile(path, format); break;
    }
    if (!sink) return std::unexpected(sink.error());
    return AudioFileWriter(path, format, std::move(*sink));
}

AudioResult<void> AudioFileWriter::write(const AudioBuffer& buffer) {
    if (!sink_) return std::unexpected(detail::writeError(path_, "the file is already closed"));
    if (auto written = sink_->write(buffer); !written) return written;
    length_ += buffer.frameLength();
    return {};
}

AudioResult<void> AudioFileWriter::close() {
    if (!sink_) return {};
    auto closed = sink_->close();
    sink_.reset();
    return closed;
}

}  // namespace tavrel::platform
