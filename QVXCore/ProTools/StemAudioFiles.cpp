#include "QVXCore/ProTools/StemAudioFiles.h"

#include <fmt/format.h>

#include <system_error>

namespace tavrel::StemAudioFiles {

namespace fs = std::filesystem;
using platform::AudioError;
using platform::AudioFileType;
using platform::AudioFormat;

AudioError unsuitable(std::string message) { return {AudioError::Kind::unsupported, std::move(message)}; }

AudioError noBuffer(const fs::path& file) {
    return {AudioError::Kind::noBuffer,
            fmt::format("There was no memory for the audio of \u201c{}\u201d.", file.filename().string())};
}

AudioFormat derivedFormat(const AudioFormat& source, const fs::path& destination, int channels) {
    AudioFormat format = source;
    format.channels = channels;
    format.fileType = platform::fileTypeForPath(destination).value_or(source.fileType);
    if (!format.isLossy()) {
        format.bitRate.reset();
        const bool noDepth = source.isLossy() || format.bitDepth <= 0;
        const bool floatInFLAC = format.fileType == AudioFileType::flac && format.isFloat;
        // Apple Lossless is written with 16 or 24 bits.
        const bool otherALAC = format.fileType == AudioFileType::m4a &&
                               (format.isFloat || (format.bitDepth != 16 && format.bitDepth != 24));
        if (noDepth || floatInFLAC || otherALAC) {
            format.bitDepth = 24;
            format.isFloat = false;
        }
    }
    return format;
}

StagedFile::StagedFile(fs::path destination, fs::path staging, platform::AudioFileWriter writer)
    : destination_(std::move(destination)), staging_(std::move(staging)), writer_(std::move(writer)) {}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : destination_(std::move(other.destination_)), staging_(std::move(other.staging_)),
      writer_(std::move(other.writer_)), done_(other.done_) {
    other.done_ = true;  // the moved-from one must not remove the file
}

StagedFile::~StagedFile() {
    if (done_) return;
    if (writer_) (void)writer_->close();
    std::error_code ignored;
    fs::remove(staging_, ignored);
}

platform::AudioResult<StagedFile> StagedFile::create(const fs::path& destination, const AudioFormat& format,
                                                     std::string_view word) {
    const fs::path staging =
        destination.parent_path() / fmt::format(".qvx-{}-{}", word, destination.filename().string());
    std::error_code ignored;
    fs::remove(staging, ignored);  // a leftover of an earlier, interrupted run
    auto writer = platform::AudioFileWriter::create(staging, format);
    if (!writer) {
        fs::remove(staging, ignored);
        return std::unexpected(writer.error());
    }
    return StagedFile(destination, staging, std::move(*writer));
}

platform::AudioResult<void> StagedFile::commit() {
    if (auto closed = writer_->close(); !closed) return closed;
    std::error_code error;
    fs::rename(staging_, destination_, error);
    if (error)
        return std::unexpected(AudioError{AudioError::Kind::writeFailed,
                                          fmt::format("Couldn\u2019t put \u201c{}\u201d in place: {}.",
                                                      destination_.filename().string(), error.message())});
    done_ = true;
    return {};
}

}  // namespace tavrel::StemAudioFiles
