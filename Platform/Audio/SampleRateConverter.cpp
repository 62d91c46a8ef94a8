#include "Platform/Audio/SampleRateConverter.h"

#include <soxr.h>

#include <vector>

namespace tavrel::platform {

struct SampleRateConverter::State {
    soxr_t soxr = nullptr;
    int channels = 0;
    AudioBuffer output;
    std::vector<const float*> inputs;
    std::vector<float*> outputs;

    State(soxr_t s, int c, AudioBuffer out) : soxr(s), channels(c), output(std::move(out)), inputs(c), outputs(c) {
        for (int ch = 0; ch < c; ++ch) outputs[ch] = output.channel(ch);
    }
    ~State() { soxr_delete(soxr); }

    // One call of the library; in == nullptr flushes.
    Result run(const float* const* in, std::size_t frames, std::size_t* used, std::size_t* made) {
        const soxr_error_t error = soxr_process(soxr, in, frames, used, outputs.data(),
                                                static_cast<std::size_t>(output.capacity()), made);
        if (error) return std::unexpected(std::string(error));
        return {};
    }

    Result hand(std::size_t made, const Sink& sink) {
        if (made == 0) return {};
        output.setFrameLength(static_cast<int64_t>(made));
        if (!sink(output)) return std::unexpected(std::string("stopped"));
        return {};
    }
};

SampleRateConverter::SampleRateConverter(std::unique_ptr<State> state) : state_(std::move(state)) {}
SampleRateConverter::SampleRateConverter(SampleRateConverter&&) noexcept = default;
SampleRateConverter& SampleRateConverter::operator=(SampleRateConverter&&) noexcept = default;
SampleRateConverter::~SampleRateConverter() = default;

std::expected<SampleRateConverter, std::string> SampleRateConverter::make(double inputRate, double outputRate,
                                                                          int channels, int64_t outputCapacity) {
    if (!(inputRate > 0) || !(outputRate > 0) || channels <= 0) return std::unexpected(std::string("bad rates"));
    auto output = AudioBuffer::make(channels, outputCapacity);
    if (!output) return std::unexpected(std::string("no buffers"));
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ | SOXR_LINEAR_PHASE, 0);
    soxr_error_t error = nullptr;
    soxr_t soxr = soxr_create(inputRate, outputRate, static_cast<unsigned>(channels), &error, &io, &quality, nullptr);
    if (!soxr || error) {
        soxr_delete(soxr);
        return std::unexpected(std::string(error ? error : "unknown"));
    }
    return SampleRateConverter(std::make_unique<State>(soxr, channels, std::move(*output)));
}

SampleRateConverter::Result SampleRateConverter::process(const AudioBuffer& input, const Sink& sink) {
    auto& s = *state_;
    if (input.channels() != s.channels) return std::unexpected(std::string("the channel counts differ"));
    const auto frames = static_cast<std::size_t>(input.frameLength());
    std::size_t offset = 0;
    while (offset < frames) {
        for (int ch = 0; ch < s.channels; ++ch) s.inputs[ch] = input.channel(ch) + offset;
        std::size_t used = 0, made = 0;
        if (auto ran = s.run(s.inputs.data(), frames - offset, &used, &made); !ran) return ran;
        offset += used;
        if (auto handed = s.hand(made, sink); !handed) return handed;
        if (used == 0 && made == 0) break;
    }
    return {};
}

SampleRateConverter::Result SampleRateConverter::finish(const Sink& sink) {
    auto& s = *state_;
    for (;;) {
        std::size_t made = 0;
        if (auto ran = s.run(nullptr, 0, nullptr, &made); !ran) return ran;
        if (made == 0) return {};
        if (auto handed = s.hand(made, sink); !handed) return handed;
    }
}

}  // namespace tavrel::platform
