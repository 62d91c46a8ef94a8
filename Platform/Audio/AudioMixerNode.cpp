#include "Platform/Audio/AudioMixerNode.h"

#include <soxr.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace tavrel::platform {

namespace {

constexpr int maximumChannels = 8;

// Adds `frames` frames of `from` (its own channel count) into `to` at
// `volume`: one channel goes to all, many to one are averaged, otherwise
// channel by channel with the extra ones left out.
void mixInto(const float* const* from, int fromChannels, float* const* to, int toChannels, int frames, float volume) {
    if (fromChannels == toChannels || fromChannels == 1) {
        for (int c = 0; c < toChannels; ++c) {
            const float* source = from[fromChannels == 1 ? 0 : c];
            for (int i = 0; i < frames; ++i) to[c][i] += volume * source[i];
        }
    } else if (toChannels == 1) {
        const float share = volume / static_cast<float>(fromChannels);
        for (int c = 0; c < fromChannels; ++c)
            for (int i = 0; i < frames; ++i) to[0][i] += share * from[c][i];
    } else {
        for (int c = 0; c < std::min(fromChannels, toChannels); ++c)
            for (int i = 0; i < frames; ++i) to[c][i] += volume * from[c][i];
    }
}

// The converter's buffers grow on first use; one large call of silence
// here, on the owner's thread, grows them once beyond what rendering needs,
// so that the render thread never allocates. The silence is a whole number
// of frames at both rates, and the frames it still owes are dropped when
// they come out, so the input's timeline is kept. Gives the frames owed.
int64_t prime(soxr_t converter, double inputRate, double outputRate, int channels, int64_t room) {
    const auto in = static_cast<int64_t>(inputRate), out = static_cast<int64_t>(outputRate);
    if (static_cast<double>(in) != inputRate || static_cast<double>(out) != outputRate || in <= 0 || out <= 0) return 0;
    const int64_t divisor = std::gcd(in, out);
    const int64_t inStep = in / divisor, outStep = out / divisor;
    if (inStep > (1 << 20)) return 0;
    const int64_t steps = std::max<int64_t>(1, (8 * room + 32768 + inStep - 1) / inStep);
    const int64_t frames = steps * inStep;
    const int64_t made = steps * outStep;
    std::vector<float> silence(static_cast<std::size_t>(frames), 0.0f);
    std::vector<float> sink(static_cast<std::size_t>(made + 64) * static_cast<std::size_t>(channels));
    const float* from[maximumChannels];
    float* to[maximumChannels];
    for (int c = 0; c < channels; ++c) {
        from[c] = silence.data();
        to[c] = sink.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(made + 64);
    }
    std::size_t used = 0, got = 0;
    int64_t taken = 0;
    if (soxr_process(converter, from, static_cast<std::size_t>(frames), &used, to, static_cast<std::size_t>(made + 64), &got))
        return 0;
    taken += static_cast<int64_t>(got);
    // Whatever it can give without more input.
    for (int turn = 0; turn < 16; ++turn) {
        got = 0;
        if (soxr_process(converter, from, 0, &used, to, static_cast<std::size_t>(made + 64), &got) || got == 0) break;
        taken += static_cast<int64_t>(got);
    }
    return std::max<int64_t>(made - taken, 0);
}

}  // namespace

struct AudioMixerNode::Input {
    const AudioNode* source = nullptr;
    PullInput pull;
    std::atomic<float> volume{1};
    bool connected = false;
    // Render resources.
    soxr_t converter = nullptr;
    std::optional<AudioBuffer> pulled;     // at the input's rate
    std::optional<AudioBuffer> converted;  // at the mixer's rate
    int64_t sampleTime = 0;                // the input's own timeline
    int64_t pending = 0;                   // pulled frames the converter has not taken
    int64_t pendingAt = 0;
    int64_t owed = 0;                      // primed silence still to come out of the converter

    ~Input() { drop(); }
    void drop() {
        if (converter) soxr_delete(converter);
        converter = nullptr;
        pulled.reset();
        converted.reset();
    }
};

AudioMixerNode::AudioMixerNode(double sampleRate, int channels) : rate_(sampleRate), channels_(channels) {}

AudioMixerNode::~AudioMixerNode() = default;

bool AudioMixerNode::acceptsInput(const AudioNode& source) const {
    return source.outputRate() > 0 && source.outputChannels() > 0 && source.outputChannels() <= maximumChannels;
}

AudioMixerNode::Input* AudioMixerNode::find(const AudioNode& source) const {
    for (const auto& input : inputs_)
        if (input->source == &source) return input.get();
    return nullptr;
}

void AudioMixerNode::setVolume(const AudioNode& source, float volume) {
    Input* input = find(source);
    if (!input) {
        // Only before preparing: the input list is not touched while rendering.
        inputs_.push_back(std::make_unique<Input>());
        input = inputs_.back().get();
        input->source = &source;
    }
    input->volume.store(volume, std::memory_order_relaxed);
}

float AudioMixerNode::volume(const AudioNode& source) const {
    const Input* input = find(source);
    return input ? input->volume.load(std::memory_order_relaxed) : 1.0f;
}

void AudioMixerNode::connectInputs(std::span<const AudioInput> inputs) {
    for (auto& input : inputs_) input->connected = false;
    for (const auto& given : inputs) {
        Input* input = find(*given.source);
        if (!input) {
            inputs_.push_back(std::make_unique<Input>());
            input = inputs_.back().get();
            input->source = given.source;
        }
        input->pull = given.pull;
        input->connected = true;
    }
}

AudioStatus AudioMixerNode::allocateRenderResources(int maximumFrames) {
    deallocateRenderResources();
    maximumFrames_ = maximumFrames;
    for (auto& input : inputs_) {
        if (!input->connected) continue;
        const int channels = input->source->outputChannels();
        const double inputRate = input->source->outputRate();
        // Room for a whole block of the input however the rates stand.
        const auto room = static_cast<int64_t>(std::ceil(maximumFrames * std::max(1.0, inputRate / rate_))) + 16;
        input->pulled = AudioBuffer::make(channels, room);
        input->converted = AudioBuffer::make(channels, maximumFrames);
        if (!input->pulled || !input->converted) return audioNoConnection;
        input->sampleTime = INT64_MIN;  // taken from the first render
        input->pending = 0;
        input->pendingAt = 0;
        if (inputRate != rate_) {
            const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
            const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
            soxr_error_t error = nullptr;
            input->converter = soxr_create(inputRate, rate_, static_cast<unsigned>(channels), &error, &io, &quality, nullptr);
            if (!input->converter || error) return audioNoConnection;
            input->owed = prime(input->converter, inputRate, rate_, channels, room);
        }
    }
    return audioNoError;
}

void AudioMixerNode::deallocateRenderResources() {
    for (auto& input : inputs_) input->drop();
}

AudioStatus AudioMixerNode::render(const RenderContext& when, int frames, AudioChannels output, const PullInput&) {
    if (frames > maximumFrames_ || static_cast<int>(output.size()) < channels_) return audioNoConnection;
    float* out[maximumChannels];
    for (int c = 0; c < channels_; ++c) {
        if (!output[c].data) return audioNoConnection;
        out[c] = output[c].data;
        std::memset(out[c], 0, static_cast<std::size_t>(frames) * sizeof(float));
        output[c].bytes = static_cast<int64_t>(frames) * 4;
    }
    for (auto& owned : inputs_) {
        Input& input = *owned;
        if (!input.connected || !input.pulled) continue;
        const int channels = input.pulled->channels();
        AudioChannel refs[maximumChannels];
        const float* from[maximumChannels];
        // One timeline: an input's sample time is the mixer's, at the input's rate.
        if (!input.converter) input.sampleTime = when.sampleTime;
        else if (input.sampleTime == INT64_MIN)
            input.sampleTime = std::llround(static_cast<double>(when.sampleTime) * input.source->outputRate() / rate_);
        if (!input.converter) {
            for (int c = 0; c < channels; ++c) refs[c] = {input.pulled->channel(c), 0};
            const AudioStatus status = input.pull({input.sampleTime, when.hostTime}, frames, {refs, static_cast<std::size_t>(channels)});
            input.sampleTime += frames;
            if (status != audioNoError) continue;  // a failing input is silent
            for (int c = 0; c < channels; ++c) from[c] = refs[c].data;
            mixInto(from, channels, out, channels_, frames, input.volume.load(std::memory_order_relaxed));
            continue;
        }
        // Pull what the converter needs to make `frames` frames.
        const double ratio = input.source->outputRate() / rate_;
        int64_t made = 0;
        bool failed = false;
        for (int turn = 0; made < frames && turn < 64 && !failed; ++turn) {
            if (input.pending == 0) {
                const auto need = std::clamp<int64_t>(static_cast<int64_t>(std::ceil((frames - made) * ratio)), 1,
                                                      input.pulled->capacity());
                for (int c = 0; c < channels; ++c) refs[c] = {input.pulled->channel(c), 0};
                const AudioStatus status =
                    input.pull({input.sampleTime, when.hostTime}, static_cast<int>(need), {refs, static_cast<std::size_t>(channels)});
                input.sampleTime += need;
                if (status != audioNoError) {
                    failed = true;
                    break;
                }
                for (int c = 0; c < channels; ++c)
                    if (refs[c].data != input.pulled->channel(c))
                        std::memcpy(input.pulled->channel(c), refs[c].data, static_cast<std::size_t>(need) * sizeof(float));
                input.pending = need;
                input.pendingAt = 0;
            }
            const float* in[maximumChannels];
            float* into[maximumChannels];
            for (int c = 0; c < channels; ++c) {
                in[c] = input.pulled->channel(c) + input.pendingAt;
                into[c] = input.converted->channel(c) + made;
            }
            std::size_t used = 0, got = 0;
            if (soxr_process(input.converter, in, static_cast<std::size_t>(input.pending), &used, into,
                             static_cast<std::size_t>(frames - made), &got))
                failed = true;
            if (input.owed > 0 && got > 0) {
                // The primed silence is not part of the input.
                const auto drop = static_cast<std::size_t>(std::min<int64_t>(input.owed, static_cast<int64_t>(got)));
                for (int c = 0; c < channels; ++c) std::memmove(into[c], into[c] + drop, (got - drop) * sizeof(float));
                got -= drop;
                input.owed -= static_cast<int64_t>(drop);
            }
            input.pending -= static_cast<int64_t>(used);
            input.pendingAt += static_cast<int64_t>(used);
            made += static_cast<int64_t>(got);
        }
        if (failed) continue;
        for (int c = 0; c < channels; ++c) {
            // What the converter has not caught up with yet is silence.
            if (made < frames) std::memset(input.converted->channel(c) + made, 0, static_cast<std::size_t>(frames - made) * sizeof(float));
            from[c] = input.converted->channel(c);
        }
        mixInto(from, channels, out, channels_, frames, input.volume.load(std::memory_order_relaxed));
    }
    return audioNoError;
}

}  // namespace tavrel::platform
