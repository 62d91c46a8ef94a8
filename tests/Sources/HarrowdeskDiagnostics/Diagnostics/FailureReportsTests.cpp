#include "Sources/HarrowdeskDiagnostics/Diagnostics/FailureReports.h"

#include "QVXCore/Support/SerialQueue.h"
#include "TestSupport/LoopbackHTTPServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>

namespace tavrel::app {
namespace {

using ExportRun::Status;
using ExportRun::Step;

ExportRun::Outcome stoppedRun(std::vector<std::string> sentences) {
    ExportRun::Outcome outcome;
    for (auto& sentence : sentences) {
        ExportRun::SessionOutcome session;
        session.name = "Ballad";
        session.stoppedAt = Step::stems;
        session.statuses = {{Step::open, Status::done("Opened.")}, {Step::stems, Status::stopped(sentence)}};
        outcome.sessions.push_back(std::move(session));
    }
    return outcome;
}

// The queue against a fake account service on 127.0.0.1 whose answer the
// test sets; posts wait in `jobs` until the test runs them.
class FailureReportsTest : public ::testing::Test {
protected:
    FailureReports::Environment environment() {
        FailureReports::Environment env;
        env.app = "1.2.0";
        env.os = "12.0.0";
        env.dawVersion = [](DAWKind) { return std::optional<std::string>("11.1"); };
        env.logicLanguage = [] { return std::optional<std::string>("en"); };
        env.accountBase = server.baseURL() + "/";
        env.storeAlways = [this](bool on) { stored.push_back(on); };
        env.transport = std::make_shared<Kestrix::CurlTransport>();
        env.background = [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
        return env;
    }
    // Runs the posts started so far and hands their answers to the queue.
    void runPosts() {
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
        MainQueue::drain();
    }
    ~FailureReportsTest() override { MainQueue::resetForTests(); }

    std::atomic<int> status{200};
    test::LoopbackHTTPServer server{[this](const test::LoopbackHTTPServer::Seen&) {
        return test::LoopbackHTTPServer::Answer(status.load(), "{}");
    }};
    std::deque<std::function<void()>> jobs;
    std::vector<bool> stored;
};

TEST_F(FailureReportsTest, OnlyAnAnswerOf200EmptiesTheQueue) {
    struct Case {
        int status;
        bool accepted;
    };
    for (const auto& c : {Case{500, false}, Case{201, false}, Case{200, true}}) {
        FailureReports queue(environment());
        status = c.status;
        queue.record(stoppedRun({"Disk full.", "No room."}), DAWKind::logic, {"Kick"});
        ASSERT_EQ(queue.waiting().size(), 2u);
        queue.send();
        runPosts();
        EXPECT_EQ(queue.waiting().empty(), c.accepted) << c.status;
        EXPECT_EQ(queue.sent(), c.accepted) << c.status;
    }
    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].path, "/v1/failures");
    EXPECT_EQ(seen[0].headers.at("content-type"), "application/json");
    const auto body = Json::parse(seen[0].body).value();
    ASSERT_EQ(body["reports"].size(), 2u);
    EXPECT_EQ(body["reports"][0]["language"], "en");
    EXPECT_EQ(body["reports"][0]["steps"], (Json::Value{"open done", "stems stopped"}));
}

TEST_F(FailureReportsTest, UserStopsAndCheckRunsSendNothing) {
    auto env = environment();
    env.storedAlways = true;
    env.checkMode = true;
    FailureReports check(env);
    check.record(stoppedRun({"Disk full."}), DAWKind::proTools, {});
    EXPECT_EQ(check.waiting().size(), 1u);
    EXPECT_FALSE(check.waiting()[0].language) << "a language only for Logic";
    check.send();
    check.setAlways(false);
    EXPECT_TRUE(jobs.empty());
    EXPECT_TRUE(stored.empty()) << "check mode stores nothing";

    FailureReports queue(environment());
    queue.record(stoppedRun({"Stopped: you pressed Esc."}), DAWKind::logic, {});
    EXPECT_TRUE(queue.waiting().empty());
    queue.send();
    EXPECT_TRUE(jobs.empty()) << "an empty queue makes no request";
    queue.setAlways(true);
    EXPECT_TRUE(jobs.empty()) << "the switch sends nothing by itself";
    EXPECT_EQ(stored, std::vector<bool>{true});
}

TEST_F(FailureReportsTest, TwoQuickPressesPostOnce) {
    FailureReports queue(environment());
    queue.record(stoppedRun({"Disk full."}), DAWKind::logic, {});
    queue.send();
    queue.send();
    EXPECT_EQ(jobs.size(), 1u);
    runPosts();
    EXPECT_EQ(server.seen().size(), 1u);
    EXPECT_TRUE(queue.sent());
}

TEST_F(FailureReportsTest, ReportRecordedDuringAPostSurvivesItsSuccess) {
    FailureReports queue(environment());
    queue.record(stoppedRun({"Disk full."}), DAWKind::logic, {});
    queue.send();
    queue.record(stoppedRun({"The bounce stalled."}), DAWKind::logic, {});
    runPosts();
    ASSERT_EQ(queue.waiting().size(), 1u);
    EXPECT_EQ(queue.waiting()[0].reason, "The bounce stalled.");
    EXPECT_FALSE(queue.sent());
    queue.send();
    runPosts();
    EXPECT_TRUE(queue.waiting().empty());
    EXPECT_TRUE(queue.sent());
    EXPECT_EQ(server.seen().size(), 2u);
}

TEST_F(FailureReportsTest, AlwaysSendsAtOnceAndRecordingClearsSent) {
    auto env = environment();
    env.storedAlways = true;
    FailureReports queue(env);
    queue.record(stoppedRun({"Disk full."}), DAWKind::logic, {});
    EXPECT_EQ(jobs.size(), 1u);
    runPosts();
    EXPECT_TRUE(queue.sent());
    queue.record(ExportRun::Outcome{}, DAWKind::logic, {});
    EXPECT_FALSE(queue.sent()) << "a new run hides the thanks at once";
}

}  // namespace
}  // namespace tavrel::app
