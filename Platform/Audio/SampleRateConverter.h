#pragma once

#include "Platform/Audio/AudioBuffer.h"

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace tavrel::platform {

// Streams audio in the processing format from one rate to another at the
// highest quality (very high quality, linear phase). Output comes out in
// buffers of a fixed capacity handed to a sink. Move-only.
class SampleRateConverter {
public:
    // The sink takes each output buffer; false stops the conversion.
    using Sink = std::function<bool(const AudioBuffer&)>;
    // An error is the converter's own sentence; "stopped" when the sink said so.
    using Result = std::expected<void, std::string>;

    static std::expected<SampleRateConverter, std::string> make(double inputRate, double outputRate, int channels,
                                                                int64_t outputCapacity);
    SampleRateConverter(SampleRateConverter&&) noexcept;
    SampleRateConverter& operator=(SampleRateConverter&&) noexcept;
    ~SampleRateConverter();

    // Converts the buffer's frames; output the converter holds back waits
    // for later input or finish().
    Result process(const AudioBuffer& input, const Sink& sink);
    // The end of the input: gives what is still held.
    Result finish(const Sink& sink);

private:
    struct State;
    explicit SampleRateConverter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace tavrel::platform
