#include "QVXCore/Support/SerialQueue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tavrel {
namespace {

TEST(SerialQueue, RunsJobsInOrderOnItsOwnThread) {
    SerialQueue queue("qvx.test.order");
    std::vector<int> seen;  // touched only on the queue
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 500; ++i) {
        queue.async([&, i] {
            seen.push_back(i);
            threads.push_back(std::this_thread::get_id());
        });
    }
    // sync waits behind everything queued before it.
    const std::size_t count = queue.sync([&] { return seen.size(); });
    EXPECT_EQ(count, 500u);
    for (int i = 0; i < 500; ++i) ASSERT_EQ(seen[i], i);
    EXPECT_NE(threads.front(), std::this_thread::get_id());
    for (auto id : threads) ASSERT_EQ(id, threads.front());

    EXPECT_FALSE(queue.isCurrent());
    EXPECT_TRUE(queue.sync([&] { return queue.isCurrent(); }));
    EXPECT_EQ(queue.label(), "qvx.test.order");
}

TEST(SerialQueue, SyncPassesResultsAndErrorsAndRefusesToWaitForItself) {
    SerialQueue queue("qvx.test.sync");
    EXPECT_EQ(queue.sync([] { return std::string("done"); }), "done");
    EXPECT_THROW(queue.sync([]() -> int { throw std::runtime_error("broken"); }), std::runtime_error);

    bool refused = false;
    queue.sync([&] {
        try {
            queue.sync([] {});
        } catch (const std::logic_error&) {
            refused = true;
        }
    });
    EXPECT_TRUE(refused);

    // A failing async job does not stop the queue.
    queue.async([] { throw std::runtime_error("ignored"); });
    EXPECT_EQ(queue.sync([] { return 7; }), 7);
}

TEST(SerialQueue, DestructionFinishesQueuedJobs) {
    int ran = 0;
    {
        SerialQueue queue("qvx.test.finish");
        for (int i = 0; i < 100; ++i) queue.async([&] { ++ran; });
    }
    EXPECT_EQ(ran, 100);
}

class MainQueueTest : public ::testing::Test {
protected:
    void SetUp() override { MainQueue::resetForTests(); }
    void TearDown() override { MainQueue::resetForTests(); }
};

TEST_F(MainQueueTest, DrainRunsPostedJobsInOrderWithThoseTheyPost) {
    std::vector<std::string> order;
    MainQueue::post([&] {
        order.push_back("a");
        MainQueue::post([&] { order.push_back("c"); });
    });
    SerialQueue worker("qvx.test.worker");
    worker.sync([&] { MainQueue::post([&] { order.push_back("b"); }); });
    EXPECT_TRUE(order.empty());  // nothing runs until drained

    EXPECT_EQ(MainQueue::drain(), 3u);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(MainQueue::drain(), 0u);
}

TEST_F(MainQueueTest, BoundDispatcherReceivesWaitingAndNewJobs) {
    std::vector<int> order;
    MainQueue::post([&] { order.push_back(1); });
    std::vector<std::function<void()>> loop;
    MainQueue::bind([&](std::function<void()> job) { loop.push_back(std::move(job)); });
    MainQueue::post([&] { order.push_back(2); });
    EXPECT_EQ(MainQueue::drain(), 0u);
    ASSERT_EQ(loop.size(), 2u);
    for (auto& job : loop) job();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));

    MainQueue::resetForTests();  // unbinds and drops waiting jobs
    MainQueue::post([&] { order.push_back(3); });
    EXPECT_EQ(loop.size(), 2u);
    MainQueue::resetForTests();
    EXPECT_EQ(MainQueue::drain(), 0u);
}

}  // namespace
}  // namespace tavrel
