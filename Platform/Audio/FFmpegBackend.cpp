#include "Platform/Audio/AudioBackends.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <system_error>
#include <vector>

namespace tavrel::platform::detail {

namespace {

// FFmpeg's own log would print on the terminal; every failure comes back as
// a value instead.
void quietLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct ResamplerFreer {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FifoFreer {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
using Input = std::unique_ptr<AVFormatContext, InputCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecFreer>;
using Resampler = std::unique_ptr<SwrContext, ResamplerFreer>;
using Frame = std::unique_ptr<AVFrame, FrameFreer>;
using Packet = std::unique_ptr<AVPacket, PacketFreer>;
using Fifo = std::unique_ptr<AVAudioFifo, FifoFreer>;

// The MP4 family ("mov,mp4,m4a,3gp,3g2,mj2"); other containers are
// libsndfile's business.
bool isMP4Family(const AVInputFormat* format) {
    return format && (std::strstr(format->name, "mp4") || std::strstr(format->name, "mov"));
}

AudioResult<Input> openInput(const std::filesystem::path& path) {
    quietLibrary();
    if (auto problem = notRegularFile(path)) return std::unexpected(*problem);
    AVFormatContext* raw = nullptr;
    if (int result = avformat_open_input(&raw, path.c_str(), nullptr, nullptr); result < 0)
        return std::unexpected(openError(path, avError(result)));
    Input input(raw);
    if (int result = avformat_find_stream_info(input.get(), nullptr); result < 0)
        return std::unexpected(openError(path, avError(result)));
    return input;
}

// Everything needed to decode from the start of the file.
struct Decoder {
    Input input;
    Codec codec;
    Resampler resampler;
    Frame frame;
    Packet packet;
    int stream = -1;
    bool draining = false;
    bool ended = false;
};

AudioResult<Decoder> startDecoder(const std::filesystem::path& path) {
    auto input = openInput(path);
    if (!input) return std::unexpected(input.error());
    if (!isMP4Family((*input)->iformat)) return std::unexpected(openError(path, "not an MPEG-4 audio file"));
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(input->get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0 || !codec) return std::unexpected(openError(path, "it holds no audio that can be decoded"));
    Decoder decoder;
    decoder.input = std::move(*input);
    decoder.stream = stream;
    decoder.codec.reset(avcodec_alloc_context3(codec));
    decoder.frame.reset(av_frame_alloc());
    decoder.packet.reset(av_packet_alloc());
    if (!decoder.codec || !decoder.frame || !decoder.packet)
        return std::unexpected(AudioError{AudioError::Kind::noBuffer, "There was not enough memory to decode audio."});
    AVCodecParameters* parameters = decoder.input->streams[stream]->codecpar;
    if (int result = avcodec_parameters_to_context(decoder.codec.get(), parameters); result < 0)
        return std::unexpected(openError(path, avError(result)));
    if (int result = avcodec_open2(decoder.codec.get(), codec, nullptr); result < 0)
        return std::unexpected(openError(path, avError(result)));
    return decoder;
}

class FFmpegSource final : public AudioSource {
public:
    static AudioResult<std::unique_ptr<AudioSource>> open(const std::filesystem::path& path) {
        auto decoder = startDecoder(path);
        if (!decoder) return std::unexpected(decoder.error());
        std::unique_ptr<FFmpegSource> source(new FFmpegSource(path, std::move(*decoder)));
        if (source->format_.channels < 1 || source->format_.sampleRate < 1)
            return std::unexpected(openError(path, "the file states no channels or no sample rate"));
        if (source->length_ < 0) {
            // No stated duration: count the frames once.
            auto counted = source->skip(INT64_MAX);
            if (!counted) return std::unexpected(openError(path, counted.error().message));
            source->length_ = *counted;
            if (auto restarted = source->restart(); !restarted) return std::unexpected(restarted.error());
        }
        return source;
    }

    const AudioFormat& format() const override { return format_; }
    int64_t length() const override { return length_; }

    AudioResult<void> seek(int64_t frame) override {
        // Compressed audio has no exact random access: go back to the start
        // when needed and decode forward.
        if (frame < position_) {
            if (auto restarted = restart(); !restarted) return restarted;
        }
        if (auto skipped = skip(frame - position_); !skipped) return std::unexpected(skipped.error());
        return {};
    }

    AudioResult<int64_t> read(AudioBuffer& buffer, int64_t frames) override {
        int64_t wanted = std::min(frames, buffer.capacity());
        wanted = std::max<int64_t>(0, std::min(wanted, length_ - position_));
        int64_t done = 0;
        while (done < wanted) {
            if (pendingOffset_ == pendingCount_) {
                auto more = decodeMore();
                if (!more) return std::unexpected(more.error());
                if (!*more) break;
                continue;
            }
            const int64_t take = std::min(wanted - done, pendingCount_ - pendingOffset_);
            for (int c = 0; c < format_.channels; ++c)
                std::copy_n(pending_[c].data() + pendingOffset_, take, buffer.channel(c) + done);
            pendingOffset_ += take;
            done += take;
        }
        position_ += done;
        buffer.setFrameLength(done);
        return done;
    }

private:
    FFmpegSource(std::filesystem::path path, Decoder decoder) : path_(std::move(path)), decoder_(std::move(decoder)) {
        const AVStream* stream = decoder_.input->streams[decoder_.stream];
        const AVCodecParameters* parameters = stream->codecpar;
        format_.fileType = AudioFileType::m4a;
        format_.sampleRate = parameters->sample_rate;
        format_.channels = parameters->ch_layout.nb_channels;
        // Lossless ALAC keeps its depth; AAC and other lossy codecs have none.
        if (parameters->codec_id == AV_CODEC_ID_ALAC)
            format_.bitDepth = parameters->bits_per_raw_sample > 0 ? parameters->bits_per_raw_sample
                                                                   : parameters->bits_per_coded_sample;
        else
            format_.bitDepth = 0;
        format_.isFloat = false;
        const int64_t bitRate = parameters->bit_rate > 0 ? parameters->bit_rate : decoder_.input->bit_rate;
        if (bitRate > 0 && bitRate <= INT_MAX) format_.bitRate = static_cast<int>(bitRate);
        const int rate = parameters->sample_rate;
        if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE && rate > 0)
            length_ = av_rescale_q(stream->duration, stream->time_base, AVRational{1, rate});
        else if (decoder_.input->duration > 0 && decoder_.input->duration != AV_NOPTS_VALUE && rate > 0)
            length_ = av_rescale(decoder_.input->duration, rate, AV_TIME_BASE);
        else
            length_ = -1;
        pending_.resize(static_cast<std::size_t>(std::max(format_.channels, 0)));
    }

    AudioResult<void> restart() {
        auto decoder = startDecoder(path_);
        if (!decoder) return std::unexpected(readError(path_, decoder.error().message));
        decoder_ = std::move(*decoder);
        position_ = 0;
        pendingOffset_ = pendingCount_ = 0;
        return {};
    }

    // Passes over up to `frames` frames; gives how many there were.
    AudioResult<int64_t> skip(int64_t frames) {
        int64_t done = 0;
        while (done < frames) {
            if (pendingOffset_ == pendingCount_) {
                auto more = decodeMore();
                if (!more) return std::unexpected(more.error());
                if (!*more) break;
                continue;
            }
            const int64_t take = std::min(frames - done, pendingCount_ - pendingOffset_);
            pendingOffset_ += take;
            done += take;
        }
        position_ += done;
        return done;
    }

    // Decodes the next frame into the pending samples; false at the end.
    AudioResult<bool> decodeMore() {
        Decoder& d = decoder_;
        while (!d.ended) {
            int result = avcodec_receive_frame(d.codec.get(), d.frame.get());
            if (result == 0) {
                auto converted = convert(*d.frame);
                av_frame_unref(d.frame.get());
                if (!converted) return std::unexpected(converted.error());
                if (pendingCount_ > 0) return true;
                continue;
            }
            if (result == AVERROR_EOF) {
                d.ended = true;
                break;
            }
            if (result != AVERROR(EAGAIN)) return std::unexpected(readError(path_, avError(result)));
            if (d.draining) {
                d.ended = true;
                break;
            }
            result = av_read_frame(d.input.get(), d.packet.get());
            if (result == AVERROR_EOF) {
                avcodec_send_packet(d.codec.get(), nullptr);
                d.draining = true;
                continue;
            }
            if (result < 0) return std::unexpected(readError(path_, avError(result)));
            if (d.packet->stream_index == d.stream) result = avcodec_send_packet(d.codec.get(), d.packet.get());
            av_packet_unref(d.packet.get());
            if (result < 0 && result != AVERROR(EAGAIN)) return std::unexpected(readError(path_, avError(result)));
        }
        return false;
    }

    AudioResult<void> convert(AVFrame& frame) {
        const int channels = format_.channels;
        if (frame.ch_layout.nb_channels != channels)
            return std::unexpected(readError(path_, "the channel count changes inside the file"));
        if (!decoder_.resampler) {
            SwrContext* raw = nullptr;
            if (swr_alloc_set_opts2(&raw, &frame.ch_layout, AV_SAMPLE_FMT_FLTP, frame.sample_rate, &frame.ch_layout,
                                    static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr) < 0 ||
                swr_init(raw) < 0) {
                swr_free(&raw);
                return std::unexpected(readError(path_, "its samples cannot be converted"));
            }
            decoder_.resampler.reset(raw);
        }
        const int room = swr_get_out_samples(decoder_.resampler.get(), frame.nb_samples);
        if (room < 0) return std::unexpected(readError(path_, avError(room)));
        std::vector<uint8_t*> outputs(static_cast<std::size_t>(channels));
        for (int c = 0; c < channels; ++c) {
            pending_[c].resize(static_cast<std::size_t>(room));
            outputs[c] = reinterpret_cast<uint8_t*>(pending_[c].data());
        }
        const int got = swr_convert(decoder_.resampler.get(), outputs.data(), room,
                                    const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
        if (got < 0) return std::unexpected(readError(path_, avError(got)));
        pendingOffset_ = 0;
        pendingCount_ = got;
        return {};
    }

    std::filesystem::path path_;
    Decoder decoder_;
    AudioFormat format_;
    int64_t length_ = 0;
    int64_t position_ = 0;
    std::vector<std::vector<float>> pending_;
    int64_t pendingOffset_ = 0;
    int64_t pendingCount_ = 0;
};

class FFmpegSink final : public AudioSink {
public:
    static AudioResult<std::unique_ptr<AudioSink>> create(const std::filesystem::path& path, const AudioFormat& format) {
        quietLibrary();
        // A depth asks for Apple Lossless, which FFmpeg stores as 16 or 24
        // bits; none asks for AAC.
        const bool lossless = format.bitDepth > 0;
        const AVCodecID id = lossless ? AV_CODEC_ID_ALAC : AV_CODEC_ID_AAC;
        const AVCodec* encoder = avcodec_find_encoder(id);
        const int rate = static_cast<int>(format.sampleRate);
        const bool depthFits = lossless ? format.bitDepth == 16 || format.bitDepth == 24 : format.bitDepth == 0;
        if (!encoder || format.fileType != AudioFileType::m4a || format.isFloat || !depthFits ||
            format.channels < 1 || format.channels > 8 || rate < 1 || format.sampleRate != static_cast<double>(rate) ||
            !supportsRate(encoder, rate))
            return std::unexpected(unsupportedFormat(path, format));

        std::unique_ptr<FFmpegSink> sink(new FFmpegSink(path, format.channels, lossless ? format.bitDepth : 0));
        AVFormatContext* output = nullptr;
        if (int result = avformat_alloc_output_context2(&output, nullptr, "ipod", path.c_str()); result < 0)
            return std::unexpected(createError(path, avError(result)));
        sink->output_ = output;

        sink->codec_.reset(avcodec_alloc_context3(encoder));
        sink->frame_.reset(av_frame_alloc());
        sink->packet_.reset(av_packet_alloc());
        if (!sink->codec_ || !sink->frame_ || !sink->packet_)
            return std::unexpected(AudioError{AudioError::Kind::noBuffer, "There was not enough memory to encode audio."});
        AVCodecContext* codec = sink->codec_.get();
        codec->sample_fmt = sink->sampleFormat();
        codec->sample_rate = rate;
        av_channel_layout_default(&codec->ch_layout, format.channels);
        if (lossless) codec->bits_per_raw_sample = format.bitDepth;
        else codec->bit_rate = format.bitRate.value_or(256000);
        codec->time_base = AVRational{1, rate};
        if (output->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (int result = avcodec_open2(codec, encoder, nullptr); result < 0)
            return std::unexpected(createError(path, avError(result)));

        AVStream* stream = avformat_new_stream(output, nullptr);
        if (!stream) return std::unexpected(createError(path, "no stream could be added"));
        if (int result = avcodec_parameters_from_context(stream->codecpar, codec); result < 0)
            return std::unexpected(createError(path, avError(result)));
        stream->time_base = codec->time_base;
        sink->stream_ = stream;

        if (int result = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE); result < 0)
            return std::unexpected(createError(path, avError(result)));
        sink->fileOpen_ = sink->created_ = true;
        // The edit list that hides the encoder's priming and padding is kept
        // in the movie's time scale, by default milliseconds: in frames it
        // states the length exactly.
        AVDictionary* options = nullptr;
        av_dict_set_int(&options, "movie_timescale", rate, 0);
        const int written = avformat_write_header(output, &options);
        av_dict_free(&options);
        if (written < 0) return std::unexpected(createError(path, avError(written)));
        sink->fifo_.reset(av_audio_fifo_alloc(codec->sample_fmt, format.channels, std::max(codec->frame_size, 1)));
        if (!sink->fifo_)
            return std::unexpected(AudioError{AudioError::Kind::noBuffer, "There was not enough memory to encode audio."});
        return std::unique_ptr<AudioSink>(std::move(sink));
    }

    ~FFmpegSink() override {
        if (fileOpen_) avio_closep(&output_->pb);
        avformat_free_context(output_);
        // A file of ours that was never finished is no use to anyone.
        if (created_ && !closed_) {
            std::error_code ignored;
            std::filesystem::remove(path_, ignored);
        }
    }

    AudioResult<void> write(const AudioBuffer& buffer) override {
        if (closed_) return std::unexpected(writeError(path_, "the file is already closed"));
        if (failure_) return std::unexpected(*failure_);
        if (buffer.channels() != channels_) return std::unexpected(channelMismatch(path_, channels_, buffer.channels()));
        return kept(encodeAll(buffer));
    }

    AudioResult<void> close() override {
        if (closed_) return {};
        // After a failure the encoder and muxer are in no state to finish,
        // and what they would say next hides the cause.
        if (failure_) return std::unexpected(*failure_);
        return kept(finish());
    }

private:
    // `integerBits` is the stored depth of Apple Lossless, else 0 (AAC).
    FFmpegSink(std::filesystem::path path, int channels, int integerBits)
        : path_(std::move(path)), channels_(channels), integerBits_(integerBits), floats_(channels),
          shorts_(channels), integers_(channels) {}

    // The first failure is the one every later call reports.
    AudioResult<void> kept(AudioResult<void> result) {
        if (!result && !failure_) failure_ = result.error();
        return result;
    }

    AudioResult<void> encodeAll(const AudioBuffer& buffer) {
        const int64_t frames = buffer.frameLength();
        constexpr int64_t kChunk = 8192;
        std::vector<void*> inputs(static_cast<std::size_t>(channels_));
        for (int64_t done = 0; done < frames;) {
            const int chunk = static_cast<int>(std::min(kChunk, frames - done));
            for (int c = 0; c < channels_; ++c) {
                const float* in = buffer.channel(c) + done;
                if (integerBits_ == 16) {
                    auto& samples = shorts_[c];
                    samples.resize(static_cast<std::size_t>(chunk));
                    for (int i = 0; i < chunk; ++i) samples[i] = static_cast<int16_t>(toInteger(in[i]) >> 16);
                    inputs[c] = samples.data();
                } else if (integerBits_ > 0) {
                    auto& samples = integers_[c];
                    samples.resize(static_cast<std::size_t>(chunk));
                    for (int i = 0; i < chunk; ++i) samples[i] = toInteger(in[i]);
                    inputs[c] = samples.data();
                } else {
                    auto& samples = floats_[c];
                    samples.resize(static_cast<std::size_t>(chunk));
                    for (int i = 0; i < chunk; ++i) samples[i] = writable(in[i], true);
                    inputs[c] = samples.data();
                }
            }
            if (av_audio_fifo_write(fifo_.get(), inputs.data(), chunk) < chunk)
                return std::unexpected(writeError(path_, "there was not enough memory"));
            done += chunk;
            while (av_audio_fifo_size(fifo_.get()) >= codec_->frame_size) {
                if (auto sent = encode(codec_->frame_size); !sent) return sent;
            }
        }
        return {};
    }

    AudioResult<void> finish() {
        // The encoder takes a short last frame.
        if (const int rest = av_audio_fifo_size(fifo_.get()); rest > 0) {
            if (auto sent = encode(rest); !sent) return sent;
        }
        if (auto flushed = send(nullptr); !flushed) return flushed;
        if (int result = av_write_trailer(output_); result < 0)
            return std::unexpected(writeError(path_, avError(result)));
        if (int result = avio_closep(&output_->pb); result < 0) {
            fileOpen_ = false;
            return std::unexpected(writeError(path_, avError(result)));
        }
        fileOpen_ = false;
        closed_ = true;
        return syncToDisk(path_);
    }

    AVSampleFormat sampleFormat() const {
        if (integerBits_ == 16) return AV_SAMPLE_FMT_S16P;
        if (integerBits_ > 0) return AV_SAMPLE_FMT_S32P;  // the encoder takes the top 24 bits
        return AV_SAMPLE_FMT_FLTP;
    }

    // Rounded to the stored depth and clamped to full scale, left-aligned in
    // 32 bits.
    int32_t toInteger(float sample) const {
        const double scale = std::ldexp(1.0, integerBits_ - 1);
        const double value =
            std::clamp(std::nearbyint(static_cast<double>(writable(sample, true)) * scale), -scale, scale - 1);
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(value)) << (32 - integerBits_));
    }

    static bool supportsRate(const AVCodec* encoder, int rate) {
        if (!encoder->supported_samplerates) return true;
        for (const int* r = encoder->supported_samplerates; *r; ++r)
            if (*r == rate) return true;
        return false;
    }

    AudioResult<void> encode(int frames) {
        AVFrame* frame = frame_.get();
        av_frame_unref(frame);
        frame->nb_samples = frames;
        frame->format = codec_->sample_fmt;
        frame->sample_rate = codec_->sample_rate;
        if (av_channel_layout_copy(&frame->ch_layout, &codec_->ch_layout) < 0 || av_frame_get_buffer(frame, 0) < 0)
            return std::unexpected(writeError(path_, "there was not enough memory"));
        if (av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->data), frames) < frames)
            return std::unexpected(writeError(path_, "the queued audio could not be read back"));
        frame->pts = samplesSent_;
        samplesSent_ += frames;
        return send(frame);
    }

    AudioResult<void> send(AVFrame* frame) {
        if (int result = avcodec_send_frame(codec_.get(), frame); result < 0)
            return std::unexpected(writeError(path_, avError(result)));
        while (true) {
            int result = avcodec_receive_packet(codec_.get(), packet_.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return {};
            if (result < 0) return std::unexpected(writeError(path_, avError(result)));
            av_packet_rescale_ts(packet_.get(), codec_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            result = av_interleaved_write_frame(output_, packet_.get());
            if (result < 0) return std::unexpected(writeError(path_, avError(result)));
        }
    }

    std::filesystem::path path_;
    int channels_;
    AVFormatContext* output_ = nullptr;
    AVStream* stream_ = nullptr;
    Codec codec_;
    Frame frame_;
    Packet packet_;
    Fifo fifo_;
    int integerBits_;
    // Samples of one chunk in the encoder's own format, one array a channel.
    std::vector<std::vector<float>> floats_;
    std::vector<std::vector<int16_t>> shorts_;
    std::vector<std::vector<int32_t>> integers_;
    int64_t samplesSent_ = 0;
    std::optional<AudioError> failure_;
    bool fileOpen_ = false;
    bool created_ = false;
    bool closed_ = false;
};

}  // namespace

AudioResult<std::unique_ptr<AudioSource>> openWithFFmpeg(const std::filesystem::path& path) {
    return FFmpegSource::open(path);
}

AudioResult<std::unique_ptr<AudioSink>> createWithFFmpeg(const std::filesystem::path& path, const AudioFormat& format) {
    return FFmpegSink::create(path, format);
}

std::optional<int> probeBitRate(const std::filesystem::path& path) {
    auto input = openInput(path);
    if (!input) return std::nullopt;
    const int stream = av_find_best_stream(input->get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    int64_t bitRate = 0;
    if (stream >= 0) bitRate = (*input)->streams[stream]->codecpar->bit_rate;
    if (bitRate <= 0) bitRate = (*input)->bit_rate;
    if (bitRate <= 0 || bitRate > INT_MAX) return std::nullopt;
    return static_cast<int>(bitRate);
}

}  // namespace tavrel::platform::detail
