// Every declared slot of the runtime's function table, called on the real
// library with a generated model whose names, shapes and outputs are known.
#include "EngineTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

namespace tavrel::test::engine {
namespace {

void expectOk(OrtStatus* status, const char* what) {
    if (status == nullptr) return;
    ADD_FAILURE() << what << ": " << v2m::ortFunctions().GetErrorMessage(status);
    v2m::ortFunctions().ReleaseStatus(status);
}

struct TensorFacts {
    ort::ElementType element = ort::ElementType::undefined;
    std::vector<int64_t> dims;
    std::size_t elements = 0;
};

TensorFacts factsOf(const OrtTensorTypeAndShapeInfo* info) {
    const auto& f = v2m::ortFunctions();
    TensorFacts facts;
    std::size_t count = 0;
    expectOk(f.GetTensorElementType(info, &facts.element), "GetTensorElementType");
    expectOk(f.GetDimensionsCount(info, &count), "GetDimensionsCount");
    facts.dims.resize(count);
    expectOk(f.GetDimensions(info, facts.dims.data(), count), "GetDimensions");
    expectOk(f.GetTensorShapeElementCount(info, &facts.elements), "GetTensorShapeElementCount");
    return facts;
}

TensorFacts typeInfoFacts(OrtTypeInfo* info) {
    const OrtTensorTypeAndShapeInfo* tensor = nullptr;
    expectOk(v2m::ortFunctions().CastTypeInfoToTensorInfo(info, &tensor), "CastTypeInfoToTensorInfo");
    EXPECT_NE(tensor, nullptr);
    TensorFacts facts = tensor != nullptr ? factsOf(tensor) : TensorFacts{};
    v2m::ortFunctions().ReleaseTypeInfo(info);
    return facts;
}

void exerciseEverySlot() {
    const auto& f = v2m::ortFunctions();
    OrtEnv* env = nullptr;
    expectOk(f.CreateEnv(ort::LoggingLevel::warning, "vocal-midi", &env), "CreateEnv");
    ASSERT_NE(env, nullptr);
    OrtSessionOptions* options = nullptr;
    expectOk(f.CreateSessionOptions(&options), "CreateSessionOptions");
    expectOk(f.SetSessionGraphOptimizationLevel(options, ort::GraphOptimizationLevel::all), "SetOptimization");
    expectOk(f.SetIntraOpNumThreads(options, 1), "SetIntraOpNumThreads");

    // A failing call: its code and message.
    OrtSession* session = nullptr;
    OrtStatus* failed = f.CreateSession(env, "/nonexistent/model.onnx", options, &session);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(f.GetErrorCode(failed), ort::ErrorCode::noSuchFile);
    EXPECT_NE(std::string(f.GetErrorMessage(failed)).find("/nonexistent/model.onnx"), std::string::npos)
        << f.GetErrorMessage(failed);
    f.ReleaseStatus(failed);

    expectOk(f.CreateSession(env, testModel("probe").c_str(), options, &session), "CreateSession");
    ASSERT_NE(session, nullptr);
    OrtAllocator* allocator = nullptr;
    expectOk(f.GetAllocatorWithDefaultOptions(&allocator), "GetAllocatorWithDefaultOptions");

    std::size_t inputs = 0, outputs = 0;
    expectOk(f.SessionGetInputCount(session, &inputs), "SessionGetInputCount");
    expectOk(f.SessionGetOutputCount(session, &outputs), "SessionGetOutputCount");
    EXPECT_EQ(inputs, 1u);
    ASSERT_EQ(outputs, 2u);
    auto name = [&](bool input, std::size_t index) {
        char* raw = nullptr;
        expectOk(input ? f.SessionGetInputName(session, index, allocator, &raw)
                       : f.SessionGetOutputName(session, index, allocator, &raw),
                 "Session name");
        std::string copy = raw != nullptr ? raw : "";
        expectOk(f.AllocatorFree(allocator, raw), "AllocatorFree");
        return copy;
    };
    EXPECT_EQ(name(true, 0), "probe_in");
    EXPECT_EQ(name(false, 0), "probe_out");
    EXPECT_EQ(name(false, 1), "probe_count");

    OrtTypeInfo* info = nullptr;
    expectOk(f.SessionGetInputTypeInfo(session, 0, &info), "SessionGetInputTypeInfo");
    TensorFacts in = typeInfoFacts(info);
    EXPECT_EQ(in.element, ort::ElementType::float32);
    EXPECT_EQ(in.dims, (std::vector<int64_t>{2, 3}));
    EXPECT_EQ(in.elements, 6u);
    expectOk(f.SessionGetOutputTypeInfo(session, 1, &info), "SessionGetOutputTypeInfo");
    EXPECT_EQ(typeInfoFacts(info).element, ort::ElementType::int32);

    OrtMemoryInfo* memory = nullptr;
    expectOk(f.CreateCpuMemoryInfo(ort::AllocatorType::arena, ort::MemType::defaultType, &memory), "CpuMemoryInfo");
    float data[6] = {0, 1, 2, 3, 4, 5};
    const int64_t shape[2] = {2, 3};
    OrtValue* input = nullptr;
    expectOk(f.CreateTensorWithDataAsOrtValue(memory, data, sizeof data, shape, 2, ort::ElementType::float32, &input),
             "CreateTensorWithDataAsOrtValue");
    const char* inputNames[1] = {"probe_in"};
    const char* outputNames[2] = {"probe_count", "probe_out"};
    OrtValue* results[2] = {nullptr, nullptr};
    const OrtValue* feeds[1] = {input};
    expectOk(f.Run(session, nullptr, inputNames, feeds, 1, outputNames, 2, results), "Run");
    ASSERT_NE(results[0], nullptr);
    ASSERT_NE(results[1], nullptr);

    OrtTensorTypeAndShapeInfo* outShape = nullptr;
    expectOk(f.GetTensorTypeAndShape(results[1], &outShape), "GetTensorTypeAndShape");
    TensorFacts out = factsOf(outShape);
    f.ReleaseTensorTypeAndShapeInfo(outShape);
    EXPECT_EQ(out.element, ort::ElementType::float32);
    EXPECT_EQ(out.dims, (std::vector<int64_t>{2, 3}));
    void* raw = nullptr;
    expectOk(f.GetTensorMutableData(results[1], &raw), "GetTensorMutableData");
    const float* doubled = static_cast<const float*>(raw);
    expectOk(f.GetTensorMutableData(results[0], &raw), "GetTensorMutableData");
    const int32_t* counted = static_cast<const int32_t*>(raw);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(doubled[i], 2.0f * static_cast<float>(i) + 1.0f) << i;
        EXPECT_EQ(counted[i], i) << i;
    }

    f.ReleaseValue(results[0]);
    f.ReleaseValue(results[1]);
    f.ReleaseValue(input);
    f.ReleaseMemoryInfo(memory);
    f.ReleaseSession(session);
    f.ReleaseSessionOptions(options);
    f.ReleaseEnv(env);
}

TEST(EngineOrtApi, EveryDeclaredSlotAnswersOnTheRealLibrary) {
    if (!exists(ENGINE_RUNTIME_PATH) || !exists(testModel("probe")))
        GTEST_SKIP() << "needs the ONNX Runtime and the test models (run scripts/install-deps, then build)";
    inFreshProcess([] {
        const std::string problem = loadRealRuntime();
        EXPECT_EQ(problem, "");
        if (problem.empty()) exerciseEverySlot();
    });
}

}  // namespace
}  // namespace tavrel::test::engine
