#include "Platform/Audio/AudioBackends.h"

#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

namespace tavrel::platform::detail {

namespace {

// Interleaving goes through a small scratch block, so memory does not follow
// the caller's buffer size.
constexpr int64_t kScratchFrames = 8192;
// Raw writes go out in pieces of about this many bytes.
constexpr int64_t kRawWriteBytes = 1 << 20;

std::atomic<uint64_t>& aiffLimit() {
    static std::atomic<uint64_t> bytes{aiffSoundBytesLimit};
    return bytes;
}

// Bytes of one stored sample; 0 for the compressed formats.
int64_t storedSampleBytes(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 1;
    case SF_FORMAT_PCM_16: return 2;
    case SF_FORMAT_PCM_24: return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 4;
    case SF_FORMAT_DOUBLE: return 8;
    default: return 0;
    }
}

// sf_strerror(nullptr) reads library-wide state; opens are serialised so
// the reason belongs to the open that failed.
std::mutex& openLock() {
    static std::mutex lock;
    return lock;
}

AudioFileType fileTypeOf(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64: return AudioFileType::wav;
    case SF_FORMAT_AIFF: return AudioFileType::aiff;
    case SF_FORMAT_CAF: return AudioFileType::caf;
    case SF_FORMAT_FLAC: return AudioFileType::flac;
    case SF_FORMAT_MPEG: return AudioFileType::mp3;
    default: return AudioFileType::other;
    }
}

// Bits per stored sample and whether they are floating point.
std::pair<int, bool> depthOf(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_DPCM_8: return {8, false};
    case SF_FORMAT_DWVW_12: return {12, false};
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_DWVW_16:
    case SF_FORMAT_DPCM_16:
    case SF_FORMAT_ALAC_16: return {16, false};
    case SF_FORMAT_ALAC_20: return {20, false};
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_DWVW_24:
    case SF_FORMAT_ALAC_24: return {24, false};
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_ALAC_32: return {32, false};
    case SF_FORMAT_FLOAT: return {32, true};
    case SF_FORMAT_DOUBLE: return {64, true};
    default: return {0, false};
    }
}

// Plain samples in a container without compression.
bool isPlainPCM(int format) {
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_FLAC:
    case SF_FORMAT_OGG:
    case SF_FORMAT_MPEG: return false;
    default: break;
    }
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE: return true;
    default: return false;
    }
}

// How plain samples lie on disk, for reading them without libsndfile's
// conversion: it converts into an interleaved buffer that would then be
// split again, so one pass here does both. The values are libsndfile's to
// the bit: integers scaled by 2^-(bits-1), floats as stored.
enum class RawSamples { none, int16, int24, int32, float32 };

RawSamples rawSamplesOf(int format) {
    if (!isPlainPCM(format)) return RawSamples::none;
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16: return RawSamples::int16;
    case SF_FORMAT_PCM_24: return RawSamples::int24;
    case SF_FORMAT_PCM_32: return RawSamples::int32;
    case SF_FORMAT_FLOAT: return RawSamples::float32;
    default: return RawSamples::none;
    }
}

int bytesOf(RawSamples samples) {
    switch (samples) {
    case RawSamples::int16: return 2;
    case RawSamples::int24: return 3;
    case RawSamples::int32:
    case RawSamples::float32: return 4;
    case RawSamples::none: break;
    }
    return 0;
}

template <RawSamples kind, bool bigEndian>
inline float decodeSample(const unsigned char* b) {
    constexpr float scale = 1.0f / 2147483648.0f;  // 2^-31
    if constexpr (kind == RawSamples::int16) {
        const uint32_t v = bigEndian ? (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16)
                                     : (uint32_t(b[1]) << 24 | uint32_t(b[0]) << 16);
        return static_cast<float>(static_cast<int32_t>(v)) * scale;
    } else if constexpr (kind == RawSamples::int24) {
        const uint32_t v = bigEndian ? (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8)
                                     : (uint32_t(b[2]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[0]) << 8);
        return static_cast<float>(static_cast<int32_t>(v)) * scale;
    } else {
        const uint32_t v = bigEndian ? (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3])
                                     : (uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]);
        if constexpr (kind == RawSamples::int32) return static_cast<float>(static_cast<int32_t>(v)) * scale;
        else return std::bit_cast<float>(v);
    }
}

// Splits `frames` interleaved frames into the channels of `out` from frame
// `at`. One and two channels, by far the most common, get loops of their own.
template <RawSamples kind, bool bigEndian>
void decodeFrames(const unsigned char* in, int64_t frames, int channels, AudioBuffer& out, int64_t at) {
    constexpr int width = kind == RawSamples::int16 ? 2 : kind == RawSamples::int24 ? 3 : 4;
    if (channels == 1) {
        float* mono = out.channel(0) + at;
        for (int64_t i = 0; i < frames; ++i) mono[i] = decodeSample<kind, bigEndian>(in + i * width);
    } else if (channels == 2) {
        float* left = out.channel(0) + at;
        float* right = out.channel(1) + at;
        for (int64_t i = 0; i < frames; ++i) {
            left[i] = decodeSample<kind, bigEndian>(in + i * 2 * width);
            right[i] = decodeSample<kind, bigEndian>(in + i * 2 * width + width);
        }
    } else {
        for (int c = 0; c < channels; ++c) {
            float* samples = out.channel(c) + at;
            for (int64_t i = 0; i < frames; ++i)
                samples[i] = decodeSample<kind, bigEndian>(in + (i * channels + c) * width);
        }
    }
}

template <bool bigEndian>
void decodeAny(RawSamples kind, const unsigned char* in, int64_t frames, int channels, AudioBuffer& out, int64_t at) {
    switch (kind) {
    case RawSamples::int16: return decodeFrames<RawSamples::int16, bigEndian>(in, frames, channels, out, at);
    case RawSamples::int24: return decodeFrames<RawSamples::int24, bigEndian>(in, frames, channels, out, at);
    case RawSamples::int32: return decodeFrames<RawSamples::int32, bigEndian>(in, frames, channels, out, at);
    case RawSamples::float32: return decodeFrames<RawSamples::float32, bigEndian>(in, frames, channels, out, at);
    case RawSamples::none: return;
    }
}

class SndfileSource final : public AudioSource {
public:
    SndfileSource(std::filesystem::path path, SNDFILE* file, const SF_INFO& info)
        : path_(std::move(path)), file_(file), info_(info), raw_(rawSamplesOf(info.format)) {
        if (raw_ != RawSamples::none) {
            const bool swapped = sf_command(file_, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE;
            bigEndian_ = (std::endian::native == std::endian::big) != swapped;
            frameBytes_ = bytesOf(raw_) * info.channels;
        }
        format_.fileType = fileTypeOf(info.format);
        format_.sampleRate = info.samplerate;
        format_.channels = info.channels;
        std::tie(format_.bitDepth, format_.isFloat) = depthOf(info.format);
        if (!isPlainPCM(info.format)) {
            format_.bitRate = probeBitRate(path_);
            // FFmpeg states none for FLAC: the average over the whole file.
            std::error_code error;
            const auto bytes = std::filesystem::file_size(path_, error);
            if (!format_.bitRate && !error && info.frames > 0) {
                const double bits = static_cast<double>(bytes) * 8.0 * info.samplerate / static_cast<double>(info.frames);
                if (bits >= 1 && bits <= INT_MAX) format_.bitRate = static_cast<int>(std::lround(bits));
            }
        }
    }
    ~SndfileSource() override { sf_close(file_); }

    const AudioFormat& format() const override { return format_; }
    int64_t length() const override { return info_.frames; }

    AudioResult<void> seek(int64_t frame) override {
        if (sf_seek(file_, frame, SEEK_SET) < 0) return std::unexpected(readError(path_, sf_strerror(file_)));
        position_ = frame;
        return {};
    }

    AudioResult<int64_t> read(AudioBuffer& buffer, int64_t frames) override {
        return raw_ != RawSamples::none ? readRaw(buffer, frames) : readConverted(buffer, frames);
    }

private:
    // Plain samples: the bytes as stored, decoded and split in one pass.
    AudioResult<int64_t> readRaw(AudioBuffer& buffer, int64_t frames) {
        const int64_t wanted = std::max<int64_t>(0, std::min({frames, buffer.capacity(), info_.frames - position_}));
        int64_t done = 0;
        while (done < wanted) {
            const int64_t chunk = std::min(kScratchFrames, wanted - done);
            bytes_.resize(static_cast<std::size_t>(chunk * frameBytes_));
            const sf_count_t got = sf_read_raw(file_, bytes_.data(), chunk * frameBytes_);
            if (got < 0 || (got < chunk * frameBytes_ && sf_error(file_) != SF_ERR_NO_ERROR))
                return std::unexpected(readError(path_, sf_strerror(file_)));
            const int64_t whole = got / frameBytes_;
            if (bigEndian_) decodeAny<true>(raw_, bytes_.data(), whole, info_.channels, buffer, done);
            else decodeAny<false>(raw_, bytes_.data(), whole, info_.channels, buffer, done);
            done += whole;
            if (whole < chunk) break;
        }
        position_ += done;
        buffer.setFrameLength(done);
        return done;
    }

    AudioResult<int64_t> readConverted(AudioBuffer& buffer, int64_t frames) {
        const int channels = info_.channels;
        const int64_t wanted = std::min(frames, buffer.capacity());
        int64_t done = 0;
        while (done < wanted) {
            const int64_t chunk = std::min(kScratchFrames, wanted - done);
            scratch_.resize(static_cast<std::size_t>(chunk * channels));
            const sf_count_t got = sf_readf_float(file_, scratch_.data(), chunk);
            // A short read is the end of the file unless the library says
            // otherwise.
            if (got < 0 || (got < chunk && sf_error(file_) != SF_ERR_NO_ERROR))
                return std::unexpected(readError(path_, sf_strerror(file_)));
            for (int c = 0; c < channels; ++c) {
                float* out = buffer.channel(c) + done;
                for (sf_count_t i = 0; i < got; ++i) out[i] = scratch_[static_cast<std::size_t>(i * channels + c)];
            }
            done += got;
            if (got < chunk) break;
        }
        position_ += done;
        buffer.setFrameLength(done);
        return done;
    }

    std::filesystem::path path_;
    SNDFILE* file_;
    SF_INFO info_;
    AudioFormat format_;
    RawSamples raw_;
    bool bigEndian_ = false;
    int frameBytes_ = 0;
    int64_t position_ = 0;
    std::vector<float> scratch_;
    std::vector<unsigned char> bytes_;
};

// The format code for a wanted on-disk format; 0 when there is none.
int sndfileFormat(const AudioFormat& format) {
    int major = 0;
    switch (format.fileType) {
    // RF64 downgraded to plain WAV below 4 GB, so very long files still fit.
    case AudioFileType::wav: major = SF_FORMAT_RF64; break;
    case AudioFileType::aiff: major = SF_FORMAT_AIFF; break;
    case AudioFileType::caf: major = SF_FORMAT_CAF; break;
    case AudioFileType::flac: major = SF_FORMAT_FLAC; break;
    case AudioFileType::mp3: return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    default: return 0;
    }
    if (format.isFloat) {
        if (format.bitDepth == 32) return major | SF_FORMAT_FLOAT;
        if (format.bitDepth == 64) return major | SF_FORMAT_DOUBLE;
        return 0;
    }
    switch (format.bitDepth) {
    case 8: return major | (format.fileType == AudioFileType::wav ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8);
    case 16: return major | SF_FORMAT_PCM_16;
    case 24: return major | SF_FORMAT_PCM_24;
    case 32: return major | SF_FORMAT_PCM_32;
    default: return 0;
    }
}

// LAME's constant bit rates run from 32 to 320 kbit/s; libsndfile picks
// one from a level where 0 is the highest.
double mp3CompressionLevel(int bitRate) {
    const double kbps = std::clamp(bitRate / 1000.0, 32.0, 320.0);
    return (320.0 - kbps) / (320.0 - 32.0);
}


// The file a sink writes, handed to libsndfile through its virtual I/O so
// that every write the library makes is seen here. The library does not
// check what its encoders (FLAC, MP3) and its closing header write reach the
// file; a short or failed write is kept here and fails the sink.
class OutputFile {
public:
    explicit OutputFile(int fd) : fd_(fd) {}
    ~OutputFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The first write failure (an errno value); 0 while none.
    int failure() const { return failure_; }
    // Closes the descriptor; the errno value of a failure, else 0.
    int close() {
        if (fd_ < 0) return 0;
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

    static SF_VIRTUAL_IO& io() {
        static SF_VIRTUAL_IO calls{&length, &seek, &read, &write, &tell};
        return calls;
    }

private:
    static OutputFile& of(void* data) { return *static_cast<OutputFile*>(data); }

    static sf_count_t length(void* data) {
        struct stat status{};
        if (::fstat(of(data).fd_, &status) != 0) return -1;
        return status.st_size;
    }
    static sf_count_t seek(sf_count_t offset, int whence, void* data) {
        return ::lseek(of(data).fd_, offset, whence);
    }
    static sf_count_t tell(void* data) { return ::lseek(of(data).fd_, 0, SEEK_CUR); }
    static sf_count_t read(void* out, sf_count_t count, void* data) {
        auto* bytes = static_cast<char*>(out);
        sf_count_t done = 0;
        while (done < count) {
            const ssize_t got = ::read(of(data).fd_, bytes + done, static_cast<std::size_t>(count - done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += got;
        }
        return done;
    }
    // Every byte, or the failure kept: a write that makes no progress (a
    // full disk, the file-size limit) ends at once, never retried.
    static sf_count_t write(const void* in, sf_count_t count, void* data) {
        OutputFile& file = of(data);
        if (file.failure_) return 0;
        const auto* bytes = static_cast<const char*>(in);
        sf_count_t done = 0;
        while (done < count) {
            const ssize_t put = ::write(file.fd_, bytes + done, static_cast<std::size_t>(count - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                file.failure_ = put < 0 ? errno : ENOSPC;
                break;
            }
            done += put;
        }
        return done;
    }

    int fd_;
    int failure_ = 0;
};

class SndfileSink final : public AudioSink {
public:
    // `integerBits` is the stored depth of integer PCM, else 0.
    SndfileSink(std::filesystem::path path, std::unique_ptr<OutputFile> output, SNDFILE* file, int channels,
                int integerBits, bool clamp, int format)
        : path_(std::move(path)), output_(std::move(output)), file_(file), channels_(channels), integerBits_(integerBits), clamp_(clamp),
          scale_(std::ldexp(1.0, integerBits - 1)) {
        // libsndfile writes an AIFF past 4 GB and wraps its sizes: the file
        // then reads as a fraction of itself.
        if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF)
            if (const int64_t bytes = storedSampleBytes(format) * channels; bytes > 0)
                maxFrames_ = static_cast<int64_t>(aiffSoundBytes()) / bytes;
        const RawSamples raw = rawSamplesOf(format);
        if (integerBits_ > 0 && raw != RawSamples::none && raw != RawSamples::float32) {
            rawBytes_ = bytesOf(raw);
            const bool swapped = sf_command(file_, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) == SF_TRUE;
            bigEndian_ = (std::endian::native == std::endian::big) != swapped;
        }
    }
    ~SndfileSink() override {
        if (file_) sf_close(file_);
    }

    AudioResult<void> write(const AudioBuffer& buffer) override {
        if (!file_) return std::unexpected(writeError(path_, "the file is already closed"));
        if (buffer.channels() != channels_) return std::unexpected(channelMismatch(path_, channels_, buffer.channels()));
        const int64_t frames = buffer.frameLength();
        if (maxFrames_ >= 0 && frames > maxFrames_ - framesWritten_)
            return std::unexpected(writeError(path_, "an AIFF file holds at most 4 GB of audio"));
        auto written = rawBytes_ > 0 ? writeRaw(buffer, frames) : writeConverted(buffer, frames);
        if (written) framesWritten_ += frames;
        return written;
    }

    // Samples libsndfile converts: floats, or integers for it to narrow.
    AudioResult<void> writeConverted(const AudioBuffer& buffer, int64_t frames) {
        for (int64_t done = 0; done < frames;) {
            const int64_t chunk = std::min(kScratchFrames, frames - done);
            scratch_.resize(static_cast<std::size_t>(chunk * channels_));
            sf_count_t written;
            if (integerBits_ > 0) {
                integers_.resize(static_cast<std::size_t>(chunk * channels_));
                for (int c = 0; c < channels_; ++c) {
                    const float* in = buffer.channel(c) + done;
                    for (int64_t i = 0; i < chunk; ++i)
                        integers_[static_cast<std::size_t>(i * channels_ + c)] = toInteger(in[i]);
                }
                written = sf_writef_int(file_, integers_.data(), chunk);
            } else {
                scratch_.resize(static_cast<std::size_t>(chunk * channels_));
                for (int c = 0; c < channels_; ++c) {
                    const float* in = buffer.channel(c) + done;
                    for (int64_t i = 0; i < chunk; ++i)
                        scratch_[static_cast<std::size_t>(i * channels_ + c)] = writable(in[i], clamp_);
                }
                written = sf_writef_float(file_, scratch_.data(), chunk);
            }
            // An encoder writes what it has buffered when it likes and still
            // counts every frame taken: only the file tells.
            if (written != chunk || output_->failure()) return std::unexpected(failedWrite());
            done += chunk;
        }
        return {};
    }

    // The header takes the final lengths only as the file closes, so the
    // file is flushed after that, not before.
    AudioResult<void> close() override {
        if (!file_) return {};
        const int result = sf_close(file_);
        file_ = nullptr;
        // The encoders' last blocks and the final header go out as the
        // library closes; a failure there is only seen by the file.
        if (const int failure = output_->failure())
            return std::unexpected(writeError(path_, std::generic_category().message(failure)));
        if (result != 0) return std::unexpected(writeError(path_, sf_error_number(result)));
        if (const int failure = output_->close())
            return std::unexpected(writeError(path_, std::generic_category().message(failure)));
        return syncToDisk(path_);
    }

private:
    AudioError failedWrite() const {
        if (const int failure = output_->failure())
            return writeError(path_, std::generic_category().message(failure));
        return writeError(path_, sf_strerror(file_));
    }

    // Plain integer samples: rounded, clamped and laid out as stored here,
    // in one pass, and handed over as bytes. The bytes are those libsndfile
    // writes from toInteger's values.
    AudioResult<void> writeRaw(const AudioBuffer& buffer, int64_t frames) {
        const int64_t chunkFrames = std::max<int64_t>(1, kRawWriteBytes / (rawBytes_ * channels_));
        for (int64_t done = 0; done < frames;) {
            const int64_t chunk = std::min(chunkFrames, frames - done);
            bytes_.resize(static_cast<std::size_t>(chunk * channels_ * rawBytes_));
            for (int c = 0; c < channels_; ++c) {
                unsigned char* out = bytes_.data() + c * rawBytes_;
                const float* in = buffer.channel(c) + done;
                const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(channels_) * rawBytes_;
                switch (rawBytes_ * 2 + (bigEndian_ ? 1 : 0)) {
                case 4: storeSamples<2, false>(in, chunk, out, stride); break;
                case 5: storeSamples<2, true>(in, chunk, out, stride); break;
                case 6: storeSamples<3, false>(in, chunk, out, stride); break;
                case 7: storeSamples<3, true>(in, chunk, out, stride); break;
                case 8: storeSamples<4, false>(in, chunk, out, stride); break;
                default: storeSamples<4, true>(in, chunk, out, stride); break;
                }
            }
            const auto wanted = static_cast<sf_count_t>(bytes_.size());
            if (sf_write_raw(file_, bytes_.data(), wanted) != wanted || output_->failure())
                return std::unexpected(failedWrite());
            done += chunk;
        }
        return {};
    }

    // The value toInteger gives, in the stored width. The sample times the
    // scale is exact; adding 2^52 + 2^51 rounds it half to even, as
    // nearbyint does, and leaves it in the low bits of the sum: no library
    // call and no conversion back per sample.
    template <int width, bool bigEndian>
    void storeSamples(const float* in, int64_t count, unsigned char* out, std::ptrdiff_t stride) const {
        const double scale = scale_;
        const auto top = static_cast<int64_t>(scale_) - 1;
        constexpr double magic = 6755399441055744.0;
        constexpr auto magicBits = std::bit_cast<int64_t>(magic);
        for (int64_t i = 0; i < count; ++i, out += stride) {
            float x = in[i];
            x = x != x ? 0.0f : x;  // NaN is silence
            x = x < -1.0f ? -1.0f : x > 1.0f ? 1.0f : x;
            int64_t v = std::bit_cast<int64_t>(static_cast<double>(x) * scale + magic) - magicBits;
            v = v > top ? top : v;  // the sample is -1 at least, so the value -scale at least
            const auto u = static_cast<uint32_t>(v);
            for (int b = 0; b < width; ++b) out[bigEndian ? width - 1 - b : b] = static_cast<unsigned char>(u >> (8 * b));
        }
    }

    // libsndfile truncates when it narrows floats to 16 or 24 bits, so
    // samples are rounded to the stored depth here and handed over as 32-bit
    // integers, which it narrows exactly.
    int32_t toInteger(float sample) const {
        const double top = scale_ - 1;
        const double value = std::clamp(std::nearbyint(static_cast<double>(writable(sample, true)) * scale_), -scale_, top);
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(value)) << (32 - integerBits_));
    }

    std::filesystem::path path_;
    std::unique_ptr<OutputFile> output_;  // outlives file_
    SNDFILE* file_;
    int channels_;
    int integerBits_;
    bool clamp_;
    double scale_;
    std::vector<float> scratch_;
    std::vector<int> integers_;
    int64_t maxFrames_ = -1;  // the most the container can state; -1: no limit
    int64_t framesWritten_ = 0;
    int rawBytes_ = 0;  // bytes of a stored sample when written raw
    bool bigEndian_ = false;
    std::vector<unsigned char> bytes_;
};

}  // namespace

uint64_t aiffSoundBytes() { return aiffLimit().load(); }

void setAIFFSoundBytesForTests(std::optional<uint64_t> bytes) { aiffLimit() = bytes.value_or(aiffSoundBytesLimit); }

AudioResult<std::unique_ptr<AudioSource>> openWithSndfile(const std::filesystem::path& path) {
    SF_INFO info{};
    SNDFILE* file = nullptr;
    {
        std::lock_guard lock(openLock());
        file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file) return std::unexpected(openError(path, sf_strerror(nullptr)));
    }
    if (info.channels < 1 || info.samplerate < 1 || info.frames < 0) {
        sf_close(file);
        return std::unexpected(openError(path, "the file states no channels or no sample rate"));
    }
    return std::make_unique<SndfileSource>(path, file, info);
}

AudioResult<std::unique_ptr<AudioSink>> createWithSndfile(const std::filesystem::path& path, const AudioFormat& format) {
    SF_INFO info{};
    info.format = sndfileFormat(format);
    info.channels = format.channels;
    info.samplerate = static_cast<int>(format.sampleRate);
    if (info.format == 0 || format.channels < 1 || format.sampleRate < 1 ||
        format.sampleRate != static_cast<double>(info.samplerate) || !sf_format_check(&info))
        return std::unexpected(unsupportedFormat(path, format));
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);  // as libsndfile makes it
    if (fd < 0) return std::unexpected(createError(path, std::generic_category().message(errno)));
    auto output = std::make_unique<OutputFile>(fd);
    SNDFILE* file = nullptr;
    {
        std::lock_guard lock(openLock());
        file = sf_open_virtual(&OutputFile::io(), SFM_WRITE, &info, output.get());
        if (!file) {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
            return std::unexpected(createError(path, sf_strerror(nullptr)));
        }
    }
    if (format.fileType == AudioFileType::wav) sf_command(file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
    if (format.fileType == AudioFileType::mp3) {
        int mode = SF_BITRATE_MODE_CONSTANT;
        sf_command(file, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
        double level = mp3CompressionLevel(format.bitRate.value_or(256000));
        sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    }
    const int integerBits = format.isFloat || format.isLossy() ? 0 : format.bitDepth;
    return std::make_unique<SndfileSink>(path, std::move(output), file, format.channels, integerBits, format.isLossy(),
                                         info.format);
}

}  // namespace tavrel::platform::detail
