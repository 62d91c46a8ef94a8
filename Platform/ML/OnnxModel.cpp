#include "Platform/ML/OnnxModel.h"

#include "Engine/OrtApi.h"

#include <dlfcn.h>

#include <mutex>
#include <numeric>
#include <optional>

namespace tavrel::platform::ML {

namespace {

struct Runtime {
    std::mutex lock;
    bool loaded = false;
    ort::Functions functions{};
    OrtEnv* environment = nullptr;
};

Runtime& runtime() {
    static Runtime shared;
    return shared;
}

// The status's message; the status is released. None for success.
std::optional<std::string> failed(const ort::Functions& f, OrtStatus* status) {
    if (status == nullptr) return std::nullopt;
    const char* text = f.GetErrorMessage(status);
    std::string message = text != nullptr && *text != '\0' ? text : "ONNX Runtime failed";
    f.ReleaseStatus(status);
    return message;
}

std::expected<const ort::Functions*, std::string> loadRuntime(const std::filesystem::path& library) {
    Runtime& shared = runtime();
    std::lock_guard guard(shared.lock);
    if (shared.loaded) return &shared.functions;
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = dlerror();
        return std::unexpected(std::string(text != nullptr ? text : "dlopen failed"));
    }
    auto getApiBase = reinterpret_cast<OrtGetApiBaseFunction>(dlsym(handle, "OrtGetApiBase"));
    const OrtApiBase* base = getApiBase != nullptr ? getApiBase() : nullptr;
    const OrtApi* api = base != nullptr ? base->GetApi(ort::apiVersion) : nullptr;
    if (api == nullptr) {
        dlclose(handle);
        return std::unexpected(std::string("this ONNX Runtime does not offer the API version needed"));
    }
    ort::Functions functions = ort::functionsOf(api);
    OrtEnv* environment = nullptr;
    if (auto problem = failed(functions, functions.CreateEnv(ort::LoggingLevel::error, "tavrel-ml", &environment))) {
        dlclose(handle);
        return std::unexpected(*problem);
    }
    shared.functions = functions;
    shared.environment = environment;
    shared.loaded = true;  // the library and its environment stay for the process
    return &shared.functions;
}

}  // namespace

struct Model::Session {
    const ort::Functions* f = nullptr;
    OrtSession* session = nullptr;
    OrtMemoryInfo* memory = nullptr;

    ~Session() {
        if (session != nullptr) f->ReleaseSession(session);
        if (memory != nullptr) f->ReleaseMemoryInfo(memory);
    }
};

Model::Model(std::unique_ptr<Session> session) : session_(std::move(session)) {}
Model::~Model() = default;

std::expected<std::shared_ptr<Model>, Model::Failure> Model::load(const std::filesystem::path& runtimeLibrary,
                                                                  const std::filesystem::path& modelFile) {
    auto functions = loadRuntime(runtimeLibrary);
    if (!functions) return std::unexpected(functions.error());
    const ort::Functions& f = **functions;

    auto session = std::make_unique<Session>();
    session->f = &f;
    OrtSessionOptions* options = nullptr;
    if (auto problem = failed(f, f.CreateSessionOptions(&options))) return std::unexpected(*problem);
    std::optional<std::string> problem = failed(f, f.SetIntraOpNumThreads(options, 1));
    if (!problem) problem = failed(f, f.SetSessionGraphOptimizationLevel(options, ort::GraphOptimizationLevel::all));
    if (!problem)
        problem = failed(f, f.CreateSession(runtime().environment, modelFile.c_str(), options, &session->session));
    f.ReleaseSessionOptions(options);
    if (!problem)
        problem = failed(f, f.CreateCpuMemoryInfo(ort::AllocatorType::arena, ort::MemType::defaultType,
                                                  &session->memory));
    if (problem) return std::unexpected(*problem);
    return std::shared_ptr<Model>(new Model(std::move(session)));
}

std::expected<Tensor, Model::Failure> Model::run(const std::string& inputName, const Tensor& input,
                                                  const std::string& outputName) const {
    const ort::Functions& f = *session_->f;
    int64_t elements = 1;
    for (int64_t dimension : input.shape) {
        if (dimension < 0) return std::unexpected(std::string("a negative dimension"));
        elements *= dimension;
    }
    if (elements != static_cast<int64_t>(input.values.size()))
        return std::unexpected(std::string("the input's values do not fill its shape"));

    std::vector<float> data = input.values;  // the runtime takes a mutable buffer
    OrtValue* inputValue = nullptr;
    if (auto problem = failed(f, f.CreateTensorWithDataAsOrtValue(session_->memory, data.data(),
                                                                   data.size() * sizeof(float), input.shape.data(),
                                                                   input.shape.size(), ort::ElementType::float32,
                                                                   &inputValue)))
        return std::unexpected(*problem);
    const char* inputNames[1] = {inputName.c_str()};
    const char* outputNames[1] = {outputName.c_str()};
    const OrtValue* inputs[1] = {inputValue};
    OrtValue* outputValue = nullptr;
    auto problem = failed(f, f.Run(session_->session, nullptr, inputNames, inputs, 1, outputNames, 1, &outputValue));
    f.ReleaseValue(inputValue);
    if (problem) {
        if (outputValue != nullptr) f.ReleaseValue(outputValue);
        return std::unexpected(*problem);
    }

    Tensor output;
    OrtTensorTypeAndShapeInfo* info = nullptr;
    problem = failed(f, f.GetTensorTypeAndShape(outputValue, &info));
    ort::ElementType element = ort::ElementType::undefined;
    std::size_t dimensions = 0, count = 0;
    if (!problem) problem = failed(f, f.GetTensorElementType(info, &element));
    if (!problem) problem = failed(f, f.GetDimensionsCount(info, &dimensions));
    if (!problem) {
        output.shape.resize(dimensions);
        problem = failed(f, f.GetDimensions(info, output.shape.data(), dimensions));
    }
    if (!problem) problem = failed(f, f.GetTensorShapeElementCount(info, &count));
    if (info != nullptr) f.ReleaseTensorTypeAndShapeInfo(info);
    if (!problem && element != ort::ElementType::float32) problem = "the output is not of 32-bit floats";
    void* raw = nullptr;
    if (!problem) problem = failed(f, f.GetTensorMutableData(outputValue, &raw));
    if (!problem && count > 0 && raw == nullptr) problem = "the output holds no data";
    if (!problem) {
        const auto* values = static_cast<const float*>(raw);
        output.values.assign(values, values + count);
    }
    f.ReleaseValue(outputValue);
    if (problem) return std::unexpected(*problem);
    return output;
}

}  // namespace tavrel::platform::ML
