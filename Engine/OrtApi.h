// What the project uses of ONNX Runtime's C interface, declared from its
// public documentation. The runtime hands out one table of function pointers
// (`OrtApi`) through `OrtGetApiBase()->GetApi(version)`; each function is
// reached by its fixed slot in that table, so only the slots below are named.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct OrtApi;  // opaque: a table of function pointers, read by slot
struct OrtStatus;
struct OrtEnv;
struct OrtSession;
struct OrtSessionOptions;
struct OrtRunOptions;
struct OrtMemoryInfo;
struct OrtValue;
struct OrtTypeInfo;
struct OrtTensorTypeAndShapeInfo;
struct OrtAllocator;

struct OrtApiBase {
    const OrtApi* (*GetApi)(uint32_t version);
    const char* (*GetVersionString)();
};

using OrtGetApiBaseFunction = const OrtApiBase* (*)();

}  // extern "C"

namespace ort {

// The table version the engine was written against.
inline constexpr uint32_t apiVersion = 28;

enum class ErrorCode : int {
    ok = 0, fail = 1, invalidArgument = 2, noSuchFile = 3, noModel = 4, engineError = 5,
    runtimeException = 6, invalidProtobuf = 7, modelLoaded = 8, notImplemented = 9,
    invalidGraph = 10, executionProviderFail = 11,
};

enum class LoggingLevel : int { verbose = 0, info = 1, warning = 2, error = 3, fatal = 4 };
enum class AllocatorType : int { invalid = -1, device = 0, arena = 1 };
enum class MemType : int { cpuInput = -2, cpuOutput = -1, defaultType = 0 };
enum class GraphOptimizationLevel : int { disableAll = 0, basic = 1, extended = 2, all = 99 };
enum class ElementType : int { undefined = 0, float32 = 1, uint8 = 2, int8 = 3, int32 = 6, int64 = 7 };

// Slot of each function in the table, from the start of the table.
enum class Slot : std::size_t {
    GetErrorCode = 1,
    GetErrorMessage = 2,
    CreateEnv = 3,
    CreateSession = 7,
    Run = 9,
    CreateSessionOptions = 10,
    SetSessionGraphOptimizationLevel = 23,
    SetIntraOpNumThreads = 24,
    SessionGetInputCount = 30,
    SessionGetOutputCount = 31,
    SessionGetInputTypeInfo = 33,
    SessionGetOutputTypeInfo = 34,
    SessionGetInputName = 36,
    SessionGetOutputName = 37,
    CreateTensorWithDataAsOrtValue = 49,
    GetTensorMutableData = 51,
    CastTypeInfoToTensorInfo = 55,
    GetTensorElementType = 60,
    GetDimensionsCount = 61,
    GetDimensions = 62,
    GetTensorShapeElementCount = 64,
    GetTensorTypeAndShape = 65,
    CreateCpuMemoryInfo = 69,
    AllocatorFree = 76,
    GetAllocatorWithDefaultOptions = 78,
    ReleaseEnv = 92,
    ReleaseStatus = 93,
    ReleaseMemoryInfo = 94,
    ReleaseSession = 95,
    ReleaseValue = 96,
    ReleaseTypeInfo = 98,
    ReleaseTensorTypeAndShapeInfo = 99,
    ReleaseSessionOptions = 100,
};

// The functions behind the slots above, typed. A null status means success.
struct Functions {
    ErrorCode (*GetErrorCode)(const OrtStatus*);
    const char* (*GetErrorMessage)(const OrtStatus*);
    OrtStatus* (*CreateEnv)(LoggingLevel, const char* logId, OrtEnv** out);
    OrtStatus* (*CreateSession)(const OrtEnv*, const char* modelPath, const OrtSessionOptions*,
                                OrtSession** out);
    OrtStatus* (*Run)(OrtSession*, const OrtRunOptions*, const char* const* inputNames,
                      const OrtValue* const* inputs, std::size_t inputCount,
                      const char* const* outputNames, std::size_t outputCount, OrtValue** outputs);
    OrtStatus* (*CreateSessionOptions)(OrtSessionOptions** out);
    OrtStatus* (*SetSessionGraphOptimizationLevel)(OrtSessionOptions*, GraphOptimizationLevel);
    OrtStatus* (*SetIntraOpNumThreads)(OrtSessionOptions*, int threads);
    OrtStatus* (*SessionGetInputCount)(const OrtSession*, std::size_t* out);
    OrtStatus* (*SessionGetOutputCount)(const OrtSession*, std::size_t* out);
    OrtStatus* (*SessionGetInputTypeInfo)(const OrtSession*, std::size_t index, OrtTypeInfo** out);
    OrtStatus* (*SessionGetOutputTypeInfo)(const OrtSession*, std::size_t index, OrtTypeInfo** out);
    OrtStatus* (*SessionGetInputName)(const OrtSession*, std::size_t index, OrtAllocator*, char** out);
    OrtStatus* (*SessionGetOutputName)(const OrtSession*, std::size_t index, OrtAllocator*, char** out);
    OrtStatus* (*CreateTensorWithDataAsOrtValue)(const OrtMemoryInfo*, void* data, std::size_t byteCount,
                                                 const int64_t* shape, std::size_t shapeLength,
                                                 ElementType, OrtValue** out);
    OrtStatus* (*GetTensorMutableData)(OrtValue*, void** out);
    OrtStatus* (*CastTypeInfoToTensorInfo)(const OrtTypeInfo*, const OrtTensorTypeAndShapeInfo** out);
    OrtStatus* (*GetTensorElementType)(const OrtTensorTypeAndShapeInfo*, ElementType* out);
    OrtStatus* (*GetDimensionsCount)(const OrtTensorTypeAndShapeInfo*, std::size_t* out);
    OrtStatus* (*GetDimensions)(const OrtTensorTypeAndShapeInfo*, int64_t* values, std::size_t count);
    OrtStatus* (*GetTensorShapeElementCount)(const OrtTensorTypeAndShapeInfo*, std::size_t* out);
    OrtStatus* (*GetTensorTypeAndShape)(const OrtValue*, OrtTensorTypeAndShapeInfo** out);
    OrtStatus* (*CreateCpuMemoryInfo)(AllocatorType, MemType, OrtMemoryInfo** out);
    OrtStatus* (*AllocatorFree)(OrtAllocator*, void* pointer);
    OrtStatus* (*GetAllocatorWithDefaultOptions)(OrtAllocator** out);
    void (*ReleaseEnv)(OrtEnv*);
    void (*ReleaseStatus)(OrtStatus*);
    void (*ReleaseMemoryInfo)(OrtMemoryInfo*);
    void (*ReleaseSession)(OrtSession*);
    void (*ReleaseValue)(OrtValue*);
    void (*ReleaseTypeInfo)(OrtTypeInfo*);
    void (*ReleaseTensorTypeAndShapeInfo)(OrtTensorTypeAndShapeInfo*);
    void (*ReleaseSessionOptions)(OrtSessionOptions*);
};

namespace detail {
template <typename Function>
Function at(const OrtApi* api, Slot slot) {
    auto* table = reinterpret_cast<void* const*>(api);
    return reinterpret_cast<Function>(table[static_cast<std::size_t>(slot)]);
}
}  // namespace detail

// Reads the typed functions out of a table handed out by GetApi.
inline Functions functionsOf(const OrtApi* api) {
    Functions f{};
#define TAVREL_ORT_SLOT(name) f.name = detail::at<decltype(f.name)>(api, Slot::name)
    TAVREL_ORT_SLOT(GetErrorCode);
    TAVREL_ORT_SLOT(GetErrorMessage);
    TAVREL_ORT_SLOT(CreateEnv);
    TAVREL_ORT_SLOT(CreateSession);
    TAVREL_ORT_SLOT(Run);
    TAVREL_ORT_SLOT(CreateSessionOptions);
    TAVREL_ORT_SLOT(SetSessionGraphOptimizationLevel);
    TAVREL_ORT_SLOT(SetIntraOpNumThreads);
    TAVREL_ORT_SLOT(SessionGetInputCount);
    TAVREL_ORT_SLOT(SessionGetOutputCount);
    TAVREL_ORT_SLOT(SessionGetInputTypeInfo);
    TAVREL_ORT_SLOT(SessionGetOutputTypeInfo);
    TAVREL_ORT_SLOT(SessionGetInputName);
    TAVREL_ORT_SLOT(SessionGetOutputName);
    TAVREL_ORT_SLOT(CreateTensorWithDataAsOrtValue);
    TAVREL_ORT_SLOT(GetTensorMutableData);
    TAVREL_ORT_SLOT(CastTypeInfoToTensorInfo);
    TAVREL_ORT_SLOT(GetTensorElementType);
    TAVREL_ORT_SLOT(GetDimensionsCount);
    TAVREL_ORT_SLOT(GetDimensions);
    TAVREL_ORT_SLOT(GetTensorShapeElementCount);
    TAVREL_ORT_SLOT(GetTensorTypeAndShape);
    TAVREL_ORT_SLOT(CreateCpuMemoryInfo);
    TAVREL_ORT_SLOT(AllocatorFree);
    TAVREL_ORT_SLOT(GetAllocatorWithDefaultOptions);
    TAVREL_ORT_SLOT(ReleaseEnv);
    TAVREL_ORT_SLOT(ReleaseStatus);
    TAVREL_ORT_SLOT(ReleaseMemoryInfo);
    TAVREL_ORT_SLOT(ReleaseSession);
    TAVREL_ORT_SLOT(ReleaseValue);
    TAVREL_ORT_SLOT(ReleaseTypeInfo);
    TAVREL_ORT_SLOT(ReleaseTensorTypeAndShapeInfo);
    TAVREL_ORT_SLOT(ReleaseSessionOptions);
#undef TAVREL_ORT_SLOT
    return f;
}

}  // namespace ort
