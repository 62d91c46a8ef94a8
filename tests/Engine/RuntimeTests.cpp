// Loading the runtime, the error buffer and handing out results. Each test
// that depends on the runtime not being loaded yet runs in a fresh process.
#include "EngineTestSupport.h"

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

namespace tavrel::test::engine {
namespace {

std::string loadError(const char* path) {
    char error[512];
    std::memset(error, 'x', sizeof error);
    EXPECT_EQ(v2mLoadRuntime(path, error, sizeof error), 0) << path;
    return error;
}

bool stillMapped(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) dlclose(handle);
    return handle != nullptr;
}

int32_t transcribeSilence(uint64_t count, v2mNote** notes, uint64_t* noteCount, char* error, int32_t length) {
    std::vector<float> samples(count, 0.0f);
    return v2mTranscribeMelodic(testModel("standin").c_str(), samples.data(), count, 22050, 0, 0, 0, 0, notes,
                                noteCount, error, length);
}

TEST(EngineRuntime, LifecycleFromUnloadedToLoaded) {
    if (!exists(ENGINE_RUNTIME_PATH) || !exists(testModel("standin")))
        GTEST_SKIP() << "needs the ONNX Runtime and the test models (run scripts/install-deps, then build)";
    inFreshProcess([] {
        char error[256] = {};
        v2mNote* notes = nullptr;
        uint64_t count = 99;
        EXPECT_EQ(transcribeSilence(100, &notes, &count, error, sizeof error), 0);
        EXPECT_STREQ(error, "ONNX Runtime not loaded");
        EXPECT_EQ(notes, nullptr);
        EXPECT_EQ(count, 99u);

        // The loader's own text for a path that cannot be opened.
        const char* missing = "/nonexistent/libonnxruntime.so.1";
        EXPECT_EQ(dlopen(missing, RTLD_NOW | RTLD_LOCAL), nullptr);
        const std::string expected = dlerror();
        EXPECT_EQ(loadError(missing), expected);

        // Libraries that open but do not serve are refused, and closed again.
        EXPECT_EQ(loadError(ENGINE_FIXTURE_NO_API_BASE), "OrtGetApiBase not found");
        EXPECT_FALSE(stillMapped(ENGINE_FIXTURE_NO_API_BASE));
        EXPECT_EQ(loadError(ENGINE_FIXTURE_NULL_API),
                  "this ONNX Runtime does not offer the API version the engine was built for");
        EXPECT_FALSE(stillMapped(ENGINE_FIXTURE_NULL_API));
        EXPECT_FALSE(v2m::runtimeLoaded());

        // After failures a good path loads; after that any path answers 1.
        EXPECT_EQ(v2mLoadRuntime(ENGINE_RUNTIME_PATH, error, sizeof error), 1) << error;
        EXPECT_TRUE(stillMapped(ENGINE_RUNTIME_PATH));
        EXPECT_EQ(v2mLoadRuntime(missing, nullptr, 0), 1);
        EXPECT_EQ(v2mLoadRuntime(ENGINE_FIXTURE_NO_API_BASE, nullptr, 0), 1);
        EXPECT_FALSE(stillMapped(ENGINE_FIXTURE_NO_API_BASE));

        // No samples: success, no notes, and still an array to free.
        EXPECT_EQ(transcribeSilence(0, &notes, &count, error, sizeof error), 1) << error;
        EXPECT_EQ(count, 0u);
        EXPECT_NE(notes, nullptr);
        v2mFree(notes);
    });
}

TEST(EngineRuntime, ErrorBufferIsAlwaysTerminatedAndNeverOverrun) {
    inFreshProcess([] {
        const std::string message = "ONNX Runtime not loaded";
        struct Case {
            int32_t length;
            std::string text;
        };
        const std::vector<Case> cases = {
            {1, ""},
            {5, "ONNX"},
            {static_cast<int32_t>(message.size()), message.substr(0, message.size() - 1)},
            {static_cast<int32_t>(message.size() + 1), message},
            {40, message},
        };
        for (const Case& c : cases) {
            std::vector<char> buffer(static_cast<std::size_t>(c.length) + 4, '#');
            v2mNote* notes = nullptr;
            uint64_t count = 0;
            EXPECT_EQ(transcribeSilence(10, &notes, &count, buffer.data(), c.length), 0);
            EXPECT_EQ(std::string(buffer.data()), c.text) << "length " << c.length;
            for (int32_t i = static_cast<int32_t>(c.text.size()); i < c.length; ++i)
                EXPECT_EQ(buffer[static_cast<std::size_t>(i)], '\0') << "length " << c.length << " at " << i;
            EXPECT_EQ(std::string(buffer.data() + c.length, 4), "####") << "length " << c.length;
        }
        // Nothing is written without a buffer, and the call still fails.
        char untouched[4] = {'#', '#', '#', '#'};
        v2mNote* notes = nullptr;
        uint64_t count = 0;
        EXPECT_EQ(transcribeSilence(10, &notes, &count, nullptr, 10), 0);
        EXPECT_EQ(transcribeSilence(10, &notes, &count, untouched, 0), 0);
        EXPECT_EQ(std::string(untouched, 4), "####");
        EXPECT_EQ(v2mLoadRuntime("/nonexistent/runtime.so", nullptr, 0), 0);
    });
}

TEST(EngineLibrary, ExportsOnlyThePlainFunctions) {
    void* library = dlopen(ENGINE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name : {"v2mLoadRuntime", "v2mTranscribeMelodic", "v2mTranscribeDrums", "v2mFree"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    // Internal operations stay hidden (their mangled names), and so does
    // what the engine instantiates of the C++ library.
    for (const char* name : {"_ZN3v2m13runtimeLoadedEv", "_ZN3v2m10loadRuntimeEPKc", "_ZN3v2m10engineLockEv",
                             "_ZZNSt8__detail18__to_chars_10_implImEEvPcjT_E8__digits"})
        EXPECT_EQ(dlsym(library, name), nullptr) << name;
    v2mFree(nullptr);
    dlclose(library);
}

}  // namespace
}  // namespace tavrel::test::engine
