#pragma once

#include "QVXCore/DAW/DAWKind.h"
#include "QVXCore/Diagnostics/FailureReport.h"
#include "QVXCore/Export/ExportRun.h"
#include "QVXCore/Naming/KestrixTransport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrel::app {

// The application's one queue of failure reports of export runs: the
// reports of the last recorded run wait in memory (nothing of them is
// written to disk) until the user sends them, or go at once when the user
// chose "always". Lives on the main thread; the post runs on `background`
// and its answer comes back through the main queue. Plain C++: the export
// page and the settings window bind to it.
class FailureReports {
public:
    // What the queue needs of the running program; the application fills it
    // at start-up, tests by hand.
    struct Environment {
        std::string app = "dev";  // the application's version
        std::string os = "0.0.0";
        std::function<std::optional<std::string>(DAWKind)> dawVersion;
        std::function<std::optional<std::string>()> logicLanguage;  // only while Logic runs
        std::string accountBase;  // the account service; "v1/failures" is appended
        bool checkMode = false;   // any "--" argument: nothing sent, the switch not stored
        bool renderingInterface = false;
        std::optional<bool> storedAlways;  // "sendFailureReports" as read at start
        std::function<void(bool)> storeAlways;
        std::shared_ptr<Kestrix::Transport> transport;
        std::function<void(std::function<void()>)> background;

        // From the running process, the settings and the shared transport.
        static Environment current();
    };

    static constexpr const char* settingKey = "sendFailureReports";

    explicit FailureReports(Environment environment);
    static FailureReports& shared();

    bool always() const { return always_; }
    // Publishes the switch and, outside check mode, stores it. Sends nothing.
    void setAlways(bool on);
    const std::vector<FailureReport>& waiting() const { return waiting_; }
    bool sent() const { return sent_; }
    // A post is under way.
    bool sending() const { return sending_; }

    // The stopped sessions of a run replace what waited; with "always" on
    // they are sent at once.
    void record(const ExportRun::Outcome& outcome, DAWKind daw, const std::vector<std::string>& names);
    // Posts what waits. One post at a time: a press while one is under way
    // does nothing, and a success removes only the reports it carried.
    void send();

    // Render fixtures; they act only in an interface render.
    void stageWaiting(std::vector<FailureReport> reports);
    void stageSent();

    // Called on the main thread after every change of the three states.
    void onChange(std::function<void()> observer) { observer_ = std::move(observer); }

    // The request a post of these reports makes.
    Kestrix::Request request(const std::vector<FailureReport>& reports) const;

private:
    void finish(const std::vector<uint64_t>& carried, bool accepted);
    void changed();

    Environment env_;
    bool always_ = false;
    std::vector<FailureReport> waiting_;
    std::vector<uint64_t> waitingIds_;  // one per waiting report
    uint64_t nextId_ = 1;
    bool sent_ = false;
    bool sending_ = false;
    std::function<void()> observer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavrel::app
