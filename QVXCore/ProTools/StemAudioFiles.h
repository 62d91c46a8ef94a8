#pragma once

#include "Platform/Audio/AudioFileWriter.h"
#include "Platform/Audio/AudioFormat.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavrel {

// What the stem audio operations share: block sizes, their failures, and
// new files that appear at their destination only once complete.
namespace StemAudioFiles {

inline constexpr int64_t blockFrames = 32768;
inline constexpr int64_t scanBlockFrames = 16384;

// Input that does not fit the operation (rates, channel counts, ranges).
platform::AudioError unsuitable(std::string message);
// A buffer that could not be made.
platform::AudioError noBuffer(const std::filesystem::path& file);

// The on-disk format of a new file made from a source in `source`'s format:
// the same samples with `channels` channels, in the container the
// destination's extension names (the source's when the extension names
// none). Decoded lossy audio going into a plain container is stored as
// 24-bit integers, as is float audio going into FLAC and audio going into
// Apple Lossless at a depth other than 16 or 24 bits.
platform::AudioFormat derivedFormat(const platform::AudioFormat& source, const std::filesystem::path& destination,
                                    int channels);

// A new file written beside its destination as ".qvx-<word>-<name>" and
// renamed over it by commit(). Dropped without commit, the hidden file is
// removed and the destination left as it was.
class StagedFile {
public:
    static platform::AudioResult<StagedFile> create(const std::filesystem::path& destination,
                                                    const platform::AudioFormat& format, std::string_view word);

    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    ~StagedFile();

    platform::AudioFileWriter& writer() { return *writer_; }
    // Closes the file and puts it in the destination's place.
    platform::AudioResult<void> commit();

private:
    StagedFile(std::filesystem::path destination, std::filesystem::path staging, platform::AudioFileWriter writer);

    std::filesystem::path destination_;
    std::filesystem::path staging_;
    std::optional<platform::AudioFileWriter> writer_;
    bool done_ = false;
};

}  // namespace StemAudioFiles
}  // namespace tavrel
