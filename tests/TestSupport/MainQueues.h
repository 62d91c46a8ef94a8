#pragma once

#include "QVXCore/Support/SerialQueue.h"
#include "Sources/HarrowdeskDiagnostics/Shell/Edition.h"
#include "Sources/HarrowdeskDiagnostics/Shell/MainScheduler.h"

#include <gtest/gtest.h>

#include <optional>

namespace tavrel::test {

// A view test of the full edition whose main queue and scheduler start and
// end empty, so nothing one test queued runs in the next.
class MainQueuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainQueue::resetForTests();
        app::MainScheduler::resetForTests();
        app::Edition::setCurrentForTests(app::Edition::Case::full);
    }
    void TearDown() override {
        app::Edition::setCurrentForTests(std::nullopt);
        app::MainScheduler::resetForTests();
        MainQueue::resetForTests();
    }
};

}  // namespace tavrel::test
