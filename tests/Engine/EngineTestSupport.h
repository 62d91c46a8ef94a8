// Paths and helpers shared by the engine's tests.
#pragma once

#include "Engine/Runtime.h"
#include "Engine/v2m.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace tavrel::test::engine {

inline std::string testModel(const std::string& name) { return std::string(ENGINE_TEST_MODELS) + "/" + name + ".onnx"; }

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

// Loads the real runtime, or says why it cannot.
inline std::string loadRealRuntime() {
    if (!exists(ENGINE_RUNTIME_PATH)) return "no ONNX Runtime at " ENGINE_RUNTIME_PATH " (run scripts/install-deps)";
    char error[512] = {};
    if (v2mLoadRuntime(ENGINE_RUNTIME_PATH, error, sizeof error) != 1) return std::string("loading failed: ") + error;
    return {};
}

// Runs `body` in a fresh process (the runtime cannot be unloaded) and
// expects it to pass there.
inline int runAndReport(const std::function<void()>& body) {
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        body();
    }
    int failures = 0;
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult& result = results.GetTestPartResult(i);
        if (!result.failed()) continue;
        ++failures;
        std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?", result.line_number(),
                     result.message());
    }
    return failures == 0 ? 0 : 1;
}

// Runs `body` in a fresh process (the runtime cannot be unloaded) and
// expects it to pass there; the child's failures are shown.
inline void inFreshProcess(const std::function<void()>& body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(runAndReport(body)), ::testing::ExitedWithCode(0), "");
}

}  // namespace tavrel::test::engine
