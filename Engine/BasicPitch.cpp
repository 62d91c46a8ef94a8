#include "Engine/BasicPitch.h"

#include "Engine/Resample.h"
#include "Engine/Runtime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace v2m {

using namespace pitchModel;

int64_t frameCount(int64_t n) {
    if (n <= 0) return 0;
    return ((n - 1) / windowHop) * keptFrames + std::min<int64_t>(((n - 1) % windowHop) / frameHop, keptFrames - 1) + 1;
}

int64_t windowCount(int64_t n) {
    if (n <= 0) return 0;
    const int64_t frames = frameCount(n);
    return std::max((frames + keptFrames - 1) / keptFrames, (n + 40003) / windowHop);
}

std::vector<float> loudnessCurve(const float* samples, std::size_t count, int32_t sampleRate) {
    const int64_t hop = sampleRate / 100;
    const int64_t length = (static_cast<int64_t>(sampleRate) * 3) / 100;
    const int64_t n = static_cast<int64_t>(count);
    if (n == 0 || hop <= 0) return {};
    const int64_t values = n < length ? 1 : (n - length) / hop + 1;
    std::vector<float> curve(static_cast<std::size_t>(values));
    for (int64_t k = 0; k < values; ++k) {
        const int64_t begin = k * hop;
        const int64_t end = std::min(begin + length, n);
        const int64_t m = end - begin;
        double sum = 0.0;
        for (int64_t i = begin; i < end; ++i) sum += static_cast<double>(samples[i]) * static_cast<double>(samples[i]);
        const double divisor = m < 2 ? 1.0 : static_cast<double>(m);
        curve[static_cast<std::size_t>(k)] = static_cast<float>(20.0 * std::log10(std::sqrt(sum / divisor) + 1e-12));
    }
    return curve;
}

namespace {

struct TypeInfoDeleter {
    void operator()(OrtTypeInfo* info) const { ortFunctions().ReleaseTypeInfo(info); }
};
struct ValueDeleter {
    void operator()(OrtValue* value) const { ortFunctions().ReleaseValue(value); }
};
struct ShapeDeleter {
    void operator()(OrtTensorTypeAndShapeInfo* info) const { ortFunctions().ReleaseTensorTypeAndShapeInfo(info); }
};
struct OptionsDeleter {
    void operator()(OrtSessionOptions* options) const { ortFunctions().ReleaseSessionOptions(options); }
};
using TypeInfo = std::unique_ptr<OrtTypeInfo, TypeInfoDeleter>;
using Value = std::unique_ptr<OrtValue, ValueDeleter>;
using Shape = std::unique_ptr<OrtTensorTypeAndShapeInfo, ShapeDeleter>;

std::string takeName(char* name, OrtAllocator* allocator) {
    std::string copy = name != nullptr ? name : "";
    if (name != nullptr) check(ortFunctions().AllocatorFree(allocator, name));
    return copy;
}

std::vector<int64_t> dimensionsOf(const OrtTensorTypeAndShapeInfo* info) {
    const auto& f = ortFunctions();
    std::size_t count = 0;
    check(f.GetDimensionsCount(info, &count));
    std::vector<int64_t> dims(count);
    check(f.GetDimensions(info, dims.data(), count));
    return dims;
}

}  // namespace

BasicPitch::BasicPitch(const std::string& modelPath, int32_t intraOpThreads) {
    const auto& f = ortFunctions();
    try {
        check(f.CreateCpuMemoryInfo(ort::AllocatorType::arena, ort::MemType::defaultType, &memory_));
        OrtSessionOptions* rawOptions = nullptr;
        check(f.CreateSessionOptions(&rawOptions));
        std::unique_ptr<OrtSessionOptions, OptionsDeleter> options(rawOptions);
        check(f.SetSessionGraphOptimizationLevel(options.get(), ort::GraphOptimizationLevel::all));
        if (intraOpThreads > 0) check(f.SetIntraOpNumThreads(options.get(), intraOpThreads));

        OrtEnv* environment = sharedEnvironment(modelPath);
        try {
            check(f.CreateSession(environment, modelPath.c_str(), options.get(), &session_));
        } catch (const RuntimeError& error) {
            throw std::runtime_error("loading " + modelPath + ": " + error.what());
        }

        OrtAllocator* allocator = nullptr;
        check(f.GetAllocatorWithDefaultOptions(&allocator));

        std::size_t inputs = 0;
        check(f.SessionGetInputCount(session_, &inputs));
        std::string firstInput;
        if (inputs == 1) {
            char* name = nullptr;
            check(f.SessionGetInputName(session_, 0, allocator, &name));
            firstInput = takeName(name, allocator);
        }
        if (inputs != 1 || firstInput != inputName)
            throw std::runtime_error(modelPath + ": expected one input named " + inputName);

        OrtTypeInfo* rawInfo = nullptr;
        check(f.SessionGetInputTypeInfo(session_, 0, &rawInfo));
        TypeInfo info(rawInfo);
        const OrtTensorTypeAndShapeInfo* tensor = nullptr;
        check(f.CastTypeInfoToTensorInfo(info.get(), &tensor));
        const std::vector<int64_t> dims = tensor != nullptr ? dimensionsOf(tensor) : std::vector<int64_t>{};
        ort::ElementType element = ort::ElementType::undefined;
        if (tensor != nullptr) check(f.GetTensorElementType(tensor, &element));
        if (dims.size() != 3 || dims[1] != windowLength || dims[2] != 1 || element != ort::ElementType::float32)
            throw std::runtime_error(modelPath + ": input is not [batch, 43844, 1]");

        std::size_t outputs = 0;
        check(f.SessionGetOutputCount(session_, &outputs));
        for (std::size_t i = 0; i < outputs; ++i) {
            char* name = nullptr;
            check(f.SessionGetOutputName(session_, i, allocator, &name));
            outputNames_.push_back(takeName(name, allocator));
        }
        for (const char* wanted : {notesName, onsetsName})
            if (std::find(outputNames_.begin(), outputNames_.end(), wanted) == outputNames_.end())
                throw std::runtime_error(modelPath + ": no output named " + wanted);
    } catch (...) {
        release();
        throw;
    }
}

BasicPitch::~BasicPitch() { release(); }

void BasicPitch::release() {
    if (session_ != nullptr) ortFunctions().ReleaseSession(session_);
    if (memory_ != nullptr) ortFunctions().ReleaseMemoryInfo(memory_);
    session_ = nullptr;
    memory_ = nullptr;
}

BasicPitch::WindowOutput BasicPitch::runWindow(std::vector<float>& window) {
    const auto& f = ortFunctions();
    const int64_t shape[3] = {1, windowLength, 1};
    const char* inputNames[1] = {inputName};
    const char* outputNames[2] = {notesName, onsetsName};
    OrtValue* rawInput = nullptr;
    check(f.CreateTensorWithDataAsOrtValue(memory_, window.data(), window.size() * sizeof(float), shape, 3,
                                           ort::ElementType::float32, &rawInput));
    Value input(rawInput);
    OrtValue* rawOutputs[2] = {nullptr, nullptr};
    const OrtValue* inputs[1] = {input.get()};
    OrtStatus* status = f.Run(session_, nullptr, inputNames, inputs, 1, outputNames, 2, rawOutputs);
    Value outputs[2] = {Value(rawOutputs[0]), Value(rawOutputs[1])};
    check(status);

    WindowOutput result;
    for (int o = 0; o < 2; ++o) {
        OrtTensorTypeAndShapeInfo* rawShape = nullptr;
        check(f.GetTensorTypeAndShape(outputs[o].get(), &rawShape));
        Shape outShape(rawShape);
        if (dimensionsOf(outShape.get()) != std::vector<int64_t>{1, framesPerWindow, bins})
            throw std::runtime_error("basic-pitch: unexpected output shape");
        void* raw = nullptr;
        check(f.GetTensorMutableData(outputs[o].get(), &raw));
        const float* data = static_cast<const float*>(raw);
        (o == 0 ? result.notes : result.onsets).assign(data, data + framesPerWindow * bins);
    }
    return result;
}

BasicPitchActivations BasicPitch::infer(const float* samples, std::size_t count, const Progress& progress,
                                        const Cancel& cancel) {
    const int64_t n = static_cast<int64_t>(count);
    BasicPitchActivations result;
    result.frames = frameCount(n);
    result.windows = windowCount(n);
    result.noteActivations.assign(static_cast<std::size_t>(result.frames * bins), 0.0f);
    result.onsetActivations.assign(static_cast<std::size_t>(result.frames * bins), 0.0f);

    std::vector<float> window(static_cast<std::size_t>(windowLength));
    for (int64_t i = 0; i < result.windows; ++i) {
        if (cancel && cancel()) throw Cancelled();
        const int64_t origin = i * windowHop - leadIn;
        for (int64_t j = 0; j < windowLength; ++j) {
            const int64_t at = origin + j;
            const float sample = at >= 0 && at < n ? samples[at] : 0.0f;
            window[static_cast<std::size_t>(j)] = std::isfinite(sample) ? sample : 0.0f;
        }
        const WindowOutput output = runWindow(window);
        for (int64_t r = 0; r < keptFrames && i * keptFrames + r < result.frames; ++r) {
            const std::size_t to = static_cast<std::size_t>((i * keptFrames + r) * bins);
            const std::size_t from = static_cast<std::size_t>((firstKeptRow + r) * bins);
            std::memcpy(result.noteActivations.data() + to, output.notes.data() + from, bins * sizeof(float));
            std::memcpy(result.onsetActivations.data() + to, output.onsets.data() + from, bins * sizeof(float));
        }
        if (progress) progress(static_cast<double>(i + 1) / static_cast<double>(result.windows));
    }
    return result;
}

PolyAnalysis analysePoly(const std::string& modelPath, const float* samples, std::size_t count, int32_t sampleRate,
                         int32_t intraOpThreads, const Progress& progress, const Cancel& cancel) {
    PolyAnalysis analysis;
    if (count == 0) return analysis;
    const std::vector<float> resampled = resample(samples, count, sampleRate, pitchModel::sampleRate);
    BasicPitch model(modelPath, intraOpThreads);
    Progress forward;
    if (progress) forward = [&progress](double fraction) { progress(0.95 * fraction); };
    analysis.activations = model.infer(resampled.data(), resampled.size(), forward, cancel);
    if (cancel && cancel()) throw Cancelled();
    analysis.loudnessDb = loudnessCurve(samples, count, sampleRate);
    return analysis;
}

}  // namespace v2m
